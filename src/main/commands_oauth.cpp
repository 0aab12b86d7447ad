#include "commands/oauth/oauth_window.hpp"
#include "main/command_table.hpp"

namespace quillmar::main_app {

std::vector<CommandEntry> oauth_commands() {
    return {
        // Asynchronous: the window is opened on the main thread while the task waits for it.
        {"open_oauth_window", kOpenSystemBrowser, Logged::no,
         [](const CommandArgs& args, const CommandContext& ctx) -> BoundCommand {
             commands::oauth::OAuthWindowRequest req;
             req.url = QM_TRY(read_text(args, "url"));
             req.window_label = QM_TRY(read_text(args, "windowLabel"));
             req.code_query_param = QM_TRY(read_text(args, "codeQueryParam"));
             req.pkce_verifier = QM_TRY(read_optional_text(args, "pkceVerifier"));
             return [req, app = ctx.app]() -> CommandResult {
                 if (!app) return err("The application is not running.");
                 return to_reply(commands::oauth::open_oauth_window(*app, req, commands::oauth::run_on_main_thread_and_wait(*app)));
             };
         },
         Lane::windows},
    };
}

}  // namespace quillmar::main_app
