#pragma once
// The command functions of the six token commands: each records itself as the last invoked
// command, is timed and writes its "shell.ipc" outcome record (diagnostics::instrument_command).
// Records carry lengths only, never a token.
//
//   auto token = auth_get_token();          // Result<optional<string>>
//   auto done = auth_set_token("  jwt  ");  // stored trimmed; blank runs auth_clear_token
#include <optional>
#include <string>

#include "support/result.hpp"

namespace quillmar::commands::secrets_store {

inline constexpr std::size_t kMinRefreshLength = 10;

Result<std::optional<std::string>> auth_get_token();
Result<std::optional<std::string>> auth_get_refresh_token();
Status auth_set_token(const std::string& token);
Status auth_set_refresh_token(const std::string& token);
Status auth_clear_token();
Status auth_clear_refresh_token();

}  // namespace quillmar::commands::secrets_store
