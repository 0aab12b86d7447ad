#pragma once
// Deep links: URLs of our schemes given on the command line, at this start or handed over by a
// second start, reach the page of the window "main".
//
//   auto links = make_deep_links({.schemes = {"quillmar"}}, argv, make_xdg_deep_link_registrar(...));
//   builder.plugin(deep_link_plugin(links));          // "plugin:deep-link|get_current"
//   handle_deep_link_args(app, *links, second.argv);  // second start: current + event
//   Status s = register_deep_link_schemes(*links);   // setup step
//
// Page side:
//   const urls = await invoke("plugin:deep-link|get_current");   // ["quillmar:/x/"] or null
//   listen("deep-link://new-url", (e) => handle(e.payload));      // ["quillmar:/y/"]
//
// The current URLs are handed out once: the first get_current after they arrived returns them
// and clears them, so a page that sends the user elsewhere (a signed-out user to the sign-in
// page) does not find the same link again on its next load and loop back to it. A page that
// gets the event takes the URLs with get_current as well, so a link it has handled (one naming
// the page already shown among them) is not followed again by a later page load; a page still
// loading, which missed the event, finds them there.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"
#include "webview/app.hpp"

namespace quillmar::webview {

inline constexpr std::string_view kDeepLinkPluginName = "deep-link";
inline constexpr std::string_view kDeepLinkNewUrlEvent = "deep-link://new-url";

// Registers the schemes with the desktop, so links of them start or reach the program.
using DeepLinkRegistrar = std::function<Status(const std::vector<std::string>& schemes)>;

struct DeepLinkSettings {
    std::vector<std::string> schemes;  // lower case, as configured
    std::string window_label = "main";  // the page that receives the links
};

struct DeepLinkState {
    DeepLinkSettings settings;
    DeepLinkRegistrar registrar;
    std::mutex mutex;
    std::optional<std::vector<std::string>> current;  // not yet handed out; none: nothing new
};

// The arguments after the program path that are URLs of one of `schemes` (compared without
// regard to case), in their order. Arguments that are not valid UTF-8 or hold control
// characters are no URLs.
std::vector<std::string> deep_link_urls(const std::vector<std::string>& argv, const std::vector<std::string>& schemes);

// The state with this start's URLs (if any) as the current ones.
std::shared_ptr<DeepLinkState> make_deep_links(DeepLinkSettings settings, const std::vector<std::string>& argv,
                                               DeepLinkRegistrar registrar);

// The current URLs, once: later calls give none until new URLs arrive.
std::optional<std::vector<std::string>> take_current_deep_links(DeepLinkState& state);

// A second start's command line: its URLs become the current ones and are emitted to the page
// as the new-URL event. A command line without URLs changes nothing.
void handle_deep_link_args(App& app, DeepLinkState& state, const std::vector<std::string>& argv);

// Every configured scheme, through the registrar. Fails with the registrar's text.
Status register_deep_link_schemes(DeepLinkState& state);

// "plugin:deep-link|get_current" answers the current URLs (or null); the plugin's other
// commands are unknown.
Plugin deep_link_plugin(std::shared_ptr<DeepLinkState> state);

}  // namespace quillmar::webview
