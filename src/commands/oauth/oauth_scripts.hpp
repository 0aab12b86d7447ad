#pragma once
// Page scripts of the sign-in windows.
#include <string_view>

namespace quillmar::commands::oauth {

// Initialization script of every sign-in and popup window: the page's own right-click menus
// never open.
std::string_view context_menu_block_script();

// Run on Epic's redirect page once it has loaded: that page shows JSON with the authorization
// code instead of redirecting, so the script turns it into a navigation the callback handler
// catches (the page URL with "code", the "redirectUrl", or the local "authorized" page).
// Retries every 120 ms, 25 times, while the page fills in.
std::string_view epic_bridge_script();

}  // namespace quillmar::commands::oauth
