/*
 * Walks the items once with a set of the ids seen, so the first bad item decides the error, and
 * moves a valid list unchanged into the Menu.
 */
#include "webview/menu.hpp"

#include <set>

namespace quillmar::webview {

Result<Menu> make_menu(std::vector<MenuItem> items) {
    std::set<std::string> seen;
    for (const auto& item : items) {
        if (item.id.empty()) return err("a menu item needs an id");
        if (item.text.empty()) return err("menu item " + item.id + " needs a text");
        if (!seen.insert(item.id).second) return err("menu item id " + item.id + " is used twice");
    }
    return Menu{std::move(items)};
}

}  // namespace quillmar::webview
