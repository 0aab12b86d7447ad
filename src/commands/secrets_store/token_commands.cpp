/*
 * Reads, stores and clears the access and refresh tokens through the token store, adding trimming,
 * the meaning of a blank value, and log records. Setting a token trims it first, then either
 * clears (blank input) or stores and records. The access token's read and both stores send a
 * failure through a helper that writes an ERROR record and hands the same text back as the
 * command's error.
 */
#include "commands/secrets_store/token_commands.hpp"

#include "commands/secrets_store/token_store.hpp"
#include "diagnostics/log_writer.hpp"
#include "support/text.hpp"

namespace quillmar::commands::secrets_store {

namespace {
constexpr const char* kTokenLogModule = "shell.keyring";
}

Result<std::optional<std::string>> auth_get_token() {
    auto r = read_secret(kAccessTokenName);
    if (!r) return err(log_keychain_read_failure("get_access", std::move(r).take_error().message));
    return r;
}

Result<std::optional<std::string>> auth_get_refresh_token() { return read_secret(kRefreshTokenName); }

Status auth_set_token(const std::string& token, const std::function<Status()>& clear_tokens) {
    std::string_view trimmed = support::trim_white_space(token);
    if (trimmed.empty()) return clear_tokens();
    Status s = store_secret(kAccessTokenName, trimmed);
    if (!s) return err(log_keychain_write_failure("set_access", std::move(s).take_error().message));
    (void)diagnostics::write_log_record("DEBUG", kTokenLogModule, "access_token_stored");
    return ok_status();
}

Status auth_set_refresh_token(const std::string& token) {
    std::string_view trimmed = support::trim_white_space(token);
    if (trimmed.empty()) return delete_secret(kRefreshTokenName);
    // Built afresh for each record, since a record takes its context by move and a short token is
    // recorded twice.
    auto length_context = [&] {
        Json ctx = Json::object();
        ctx["refreshLength"] = trimmed.size();
        return ctx;
    };
    // A short token is only warned about and still stored: 9 bytes give the warning, 10 do not.
    if (trimmed.size() < kMinRefreshLength) {
        Json ctx = length_context();
        ctx["minRefreshLength"] = kMinRefreshLength;
        (void)diagnostics::write_log_record("WARN", kTokenLogModule, "refresh_token_short_on_store",
                                            std::string("QM-SHELL-KEYRING-002"), std::move(ctx));
    }
    Status s = store_secret(kRefreshTokenName, trimmed);
    if (!s) return err(log_keychain_write_failure("set_refresh", std::move(s).take_error().message));
    (void)diagnostics::write_log_record("DEBUG", kTokenLogModule, "refresh_token_stored", std::nullopt,
                                        length_context());
    return ok_status();
}

Status auth_clear_token() {
    QM_TRY(delete_secret(kAccessTokenName));
    return delete_secret(kRefreshTokenName);
}

Status auth_clear_refresh_token() { return delete_secret(kRefreshTokenName); }

}  // namespace quillmar::commands::secrets_store
