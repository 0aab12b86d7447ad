/*
 * Binds the command that opens a sign-in window for a given URL, with its label, the name of the
 * code parameter and an optional PKCE verifier, and replies with a status.
 */
#include "commands/oauth/oauth_window.hpp"
#include "main/command_table.hpp"

namespace quillmar::main_app {

std::vector<CommandEntry> oauth_commands() {
    namespace oauth = commands::oauth;
    return {
        // Asynchronous: the window is opened on the main thread while the task waits for it.
        {"open_oauth_window", kOpenSystemBrowser, Logged::no,
         bind_command(arg(read_text, "url"), arg(read_text, "windowLabel"), arg(read_text, "codeQueryParam"),
                      arg(read_optional_text, "pkceVerifier"), app_handle,
                      [](const std::string& url, const std::string& label, const std::string& param,
                         const std::optional<std::string>& verifier, webview::App* app) -> Status {
                          // The handle is a pointer and may be null; it is dereferenced below, so
                          // this check has to come first.
                          if (!app) return err("The application is not running.");
                          const oauth::OAuthWindowRequest req{
                              .url = url, .window_label = label, .code_query_param = param, .pkce_verifier = verifier};
                          // The waiting happens on the lane's thread, which leaves the main thread
                          // free to open the window.
                          return oauth::open_oauth_window(*app, req, oauth::run_on_main_thread_and_wait(*app));
                      }),
         Lane::windows},
    };
}

}  // namespace quillmar::main_app
