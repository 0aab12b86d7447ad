/*
 * Checks how button events on the tray icon turn into tray events and menu openings, and how a
 * menu text is written for the panel. Both tests run a table of inputs through functions that take
 * plain values and return their answer, so no icon is set up.
 */
#include "webview/gtk/tray_events.hpp"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include "webview/gtk/status_notifier.hpp"

namespace quillmar::webview {
namespace {

using Kind = TrayIconEvent::Kind;

TEST(TrayEvents, ButtonsBecomeClicksAndOnlyTheRightPressOpensTheMenu) {
    struct Case {
        int type;
        unsigned button;
        // Empty where no event is expected, as for the third press of a triple click; mouse and
        // state are then filler that is not compared.
        std::optional<Kind> kind;
        MouseButton mouse;
        ButtonState state;
        bool menu;          // with show_menu_on_left_click off
        bool menu_on_left;  // with it on
    } cases[] = {
        {GDK_BUTTON_PRESS, 1, Kind::click, MouseButton::left, ButtonState::down, false, true},
        {GDK_BUTTON_RELEASE, 1, Kind::click, MouseButton::left, ButtonState::up, false, false},
        {GDK_2BUTTON_PRESS, 1, Kind::double_click, MouseButton::left, ButtonState::up, false, false},
        {GDK_BUTTON_PRESS, 3, Kind::click, MouseButton::right, ButtonState::down, true, true},
        {GDK_BUTTON_RELEASE, 3, Kind::click, MouseButton::right, ButtonState::up, false, false},
        {GDK_BUTTON_PRESS, 2, Kind::click, MouseButton::middle, ButtonState::down, false, false},
        {GDK_3BUTTON_PRESS, 1, std::nullopt, MouseButton::left, ButtonState::up, false, false},
    };
    for (const auto& c : cases) {
        auto e = tray_event_for_button(c.type, c.button);
        ASSERT_EQ(e.has_value(), c.kind.has_value()) << c.type << "/" << c.button;
        if (e) {
            EXPECT_EQ(e->kind, *c.kind) << c.type << "/" << c.button;
            EXPECT_EQ(e->button, c.mouse) << c.type << "/" << c.button;
            // The state of a double click is not compared, so the up in its row says nothing about
            // what the function returns.
            if (e->kind == Kind::click) {
                EXPECT_EQ(e->state, c.state) << c.type << "/" << c.button;
            }
        }
        EXPECT_EQ(tray_menu_pops_up(c.type, c.button, false), c.menu) << c.type << "/" << c.button;
        EXPECT_EQ(tray_menu_pops_up(c.type, c.button, true), c.menu_on_left) << c.type << "/" << c.button;
    }
}

// The panel's dbusmenu takes an underscore for the mark of the next letter as the item's access
// key and does not show it: every underscore of a menu text is doubled, a lone one too.
TEST(TrayEvents, EveryUnderscoreOfAMenuTextIsShown) {
    // The doubling goes by underscore, not by run: a__b has two and gets four. The last row puts
    // one between two-byte UTF-8 letters, whose bytes must come through unchanged.
    const std::pair<std::string, std::string> texts[] = {
        {"Quit Quillmar", "Quit Quillmar"},
        {"", ""},
        {"_", "__"},
        {"Save_game", "Save__game"},
        {"_Quit", "__Quit"},
        {"Quit_", "Quit__"},
        {"a__b", "a____b"},
        {"_x_y_", "__x__y__"},
        {"Caf\xc3\xa9_\xc3\xbc", "Caf\xc3\xa9__\xc3\xbc"},
    };
    for (const auto& [text, label] : texts) EXPECT_EQ(dbusmenu_label(text), label) << text;
}

}  // namespace
}  // namespace quillmar::webview
