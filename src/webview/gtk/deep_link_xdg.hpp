#pragma once
// Deep-link schemes on a freedesktop desktop: one .desktop entry that claims
// x-scheme-handler/<scheme> for each scheme and starts the program with the link, made the
// default handler through xdg-utils' xdg-mime.
//
//   XdgSchemeRegistration r = default_xdg_scheme_registration("Quillmar", "quillmar-handler.desktop");
//   Status s = register_xdg_scheme_handlers(r, {"quillmar"});
//
// Writes "$XDG_DATA_HOME/applications/<file>" (else ~/.local/share/...) in one rename, so a
// failed write leaves the previous entry, then runs
// `xdg-mime default <file> x-scheme-handler/<scheme>` per scheme, each bounded by a time-out.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/result.hpp"
#include "webview/deep_link.hpp"

namespace quillmar::webview {

struct XdgSchemeRegistration {
    std::filesystem::path applications_dir;  // where the entry goes
    std::filesystem::path program;           // what the entry starts, with the link as argument
    std::string desktop_file_name;           // "quillmar-handler.desktop"
    std::string app_name;                    // the entry's Name
    std::filesystem::path xdg_mime = "xdg-mime";  // found on PATH unless it holds a "/"
    std::chrono::milliseconds timeout{10'000};    // per xdg-mime run; then it is killed
};

// The user's applications folder and the running program (/proc/self/exe). Fails when neither
// XDG_DATA_HOME nor HOME is set or the program path cannot be read.
Result<XdgSchemeRegistration> default_xdg_scheme_registration(std::string app_name, std::string desktop_file_name);

// The entry's text: Exec quotes the program as the desktop-entry format asks ("%u" is the link).
// Fails for a program path that cannot be written into an entry (line breaks, not UTF-8).
Result<std::string> scheme_handler_entry(const XdgSchemeRegistration& r, const std::vector<std::string>& schemes);

Status register_xdg_scheme_handlers(const XdgSchemeRegistration& r, const std::vector<std::string>& schemes);

// A registrar for make_deep_links() that computes the default registration when it runs.
DeepLinkRegistrar make_xdg_deep_link_registrar(std::string app_name, std::string desktop_file_name);

}  // namespace quillmar::webview
