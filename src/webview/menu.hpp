#pragma once
// Menus whose items are known by id. A click on an item is reported as a MenuEvent carrying
// that id, to the application-wide menu listener and to the tray's own menu handler.
//
//   Result<Menu> menu = make_menu({{"qm_tray_show", "Show"}, {"qm_tray_quit", "Quit"}});
//   if (!menu) return menu.take_error();
#include <string>
#include <vector>

#include "support/result.hpp"

namespace quillmar::webview {

struct MenuItem {
    std::string id;    // reported back on a click; unique within its menu
    std::string text;  // the label shown (no mnemonic processing)
    bool enabled = true;
};

struct Menu {
    std::vector<MenuItem> items;  // shown in this order, no separators
};

struct MenuEvent {
    std::string id;
};

// Fails for an item with an empty id or text, or an id used twice in the menu.
Result<Menu> make_menu(std::vector<MenuItem> items);

}  // namespace quillmar::webview
