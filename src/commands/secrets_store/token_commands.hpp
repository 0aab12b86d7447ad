#pragma once
// The bodies of the six token commands (the command table records, times and logs them).
// Records carry lengths only, never a token.
//
//   auto token = auth_get_token();                    // Result<optional<string>>
//   auto done = auth_set_token("  jwt  ", clear_both);  // stored trimmed; blank runs clear_both
#include <functional>
#include <optional>
#include <string>

#include "support/result.hpp"

namespace quillmar::commands::secrets_store {

inline constexpr std::size_t kMinRefreshLength = 10;

Result<std::optional<std::string>> auth_get_token();
Result<std::optional<std::string>> auth_get_refresh_token();
// A blank token (after trimming) runs `clear_tokens` instead and gives its result: the caller
// passes the clear command as a whole, so that it is recorded as itself.
Status auth_set_token(const std::string& token, const std::function<Status()>& clear_tokens);
Status auth_set_refresh_token(const std::string& token);
Status auth_clear_token();
Status auth_clear_refresh_token();

}  // namespace quillmar::commands::secrets_store
