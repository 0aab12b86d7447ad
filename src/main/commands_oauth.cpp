#include <thread>

#include "commands/oauth/oauth_window.hpp"
#include "main/command_table.hpp"
#include "support/panic.hpp"

namespace quillmar::main_app {

namespace {

constexpr std::string_view kOpenOAuthWindow = "open_oauth_window";

// The task: reads the arguments, opens the window (marshalled to the main thread), replies.
CommandResult run_open_oauth_window(const std::optional<Json>& body, webview::App* app) {
    const CommandArgs args{kOpenOAuthWindow, body ? &*body : nullptr};
    oauth::OAuthWindowRequest req;
    req.url = QM_TRY(read_text(args, "url"));
    req.window_label = QM_TRY(read_text(args, "windowLabel"));
    req.code_query_param = QM_TRY(read_text(args, "codeQueryParam"));
    req.pkce_verifier = QM_TRY(read_optional_text(args, "pkceVerifier"));
    if (!app) return err("The application is not running.");
    return to_reply(oauth::open_oauth_window(*app, req, oauth::run_on_main_thread_and_wait(*app)));
}

}  // namespace

std::vector<CommandEntry> oauth_commands() {
    return {
        {kOpenOAuthWindow, kOpenSystemBrowser,
         [](const CommandArgs& args, CommandContext& ctx) -> std::optional<CommandResult> {
             std::optional<Json> body;
             if (args.body) body = *args.body;
             std::thread([body = std::move(body), app = ctx.app, respond = ctx.respond_later] {
                 try {
                     respond(run_open_oauth_window(body, app));
                 } catch (...) {
                     support::report_escaped_exception(std::current_exception());
                     respond(err("Command open_oauth_window failed unexpectedly"));
                 }
             }).detach();
             return std::nullopt;
         }},
    };
}

}  // namespace quillmar::main_app
