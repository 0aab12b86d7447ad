/*
 * Describes the commands that read, store and clear the auth token and the refresh token. Each
 * entry binds its reader and body to Lane::state and is logged. Storing the auth token can run the
 * clearing entry through run_nested, so both ways of clearing share one entry.
 */
#include "commands/secrets_store/token_commands.hpp"
#include "main/dispatch.hpp"

namespace quillmar::main_app {

namespace secrets = commands::secrets_store;

namespace {

// Another command run whole from inside a body: its own breadcrumb and record, within the
// caller's span.
Status run_nested(const CommandEntry& entry, const CommandContext& ctx) {
    // An object rather than a null pointer, since null stands for a call that carried raw bytes.
    static const Json no_arguments = Json::object();
    // Runs on the current thread and ignores entry.lane; an exception passes through to whoever
    // answers the outer call.
    CommandResult r = run_command(entry, {entry.name, &no_arguments}, ctx);
    // Only a failure is handed on; a successful reply is dropped.
    if (!r) return std::move(r).take_error();
    return ok_status();
}

}  // namespace

std::vector<CommandEntry> auth_commands() {
    // Named: a blank token given to auth_set_token runs this command itself.
    const CommandEntry clear_token{"auth_clear_token", kSecureAuthStorage, Logged::yes,
                                   bind_command(secrets::auth_clear_token), Lane::state};
    return {
        {"auth_get_token", kSecureAuthStorage, Logged::yes, bind_command(secrets::auth_get_token),
         Lane::state},
        {"auth_set_token", kSecureAuthStorage, Logged::yes,
         bind_command(arg(read_text, "token"), call_context,
                      [clear_token](const std::string& token, const CommandContext& ctx) {
                          // The entry is captured by copy because the local one is gone by the
                          // time a call arrives.
                          return secrets::auth_set_token(token, [&] { return run_nested(clear_token, ctx); });
                      }),
         Lane::state},
        clear_token,
        {"auth_get_refresh_token", kSecureAuthStorage, Logged::yes,
         bind_command(secrets::auth_get_refresh_token), Lane::state},
        {"auth_set_refresh_token", kSecureAuthStorage, Logged::yes,
         bind_command(arg(read_text, "token"), secrets::auth_set_refresh_token), Lane::state},
        {"auth_clear_refresh_token", kSecureAuthStorage, Logged::yes,
         bind_command(secrets::auth_clear_refresh_token), Lane::state},
    };
}

}  // namespace quillmar::main_app
