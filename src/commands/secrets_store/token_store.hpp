#pragma once
// The access and refresh tokens, each one sealed secret file. The first read of a token with no
// file moves a value that earlier versions left in the credential store; every store and delete
// removes that older entry too.
//
//   auto token = read_secret(kAccessTokenName);     // Result<optional<string>>
//   store_secret(kRefreshTokenName, trimmed_token); // Status
//   delete_secret(kAccessTokenName);
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::commands::secrets_store {

inline constexpr const char* kAccessTokenName = "auth_jwt_v1";
inline constexpr const char* kRefreshTokenName = "auth_refresh_v1";
// The service under which earlier versions kept the tokens in the credential store.
inline constexpr const char* kLegacyService = "com.quillmar.desktop";

// The token; none when there is none or it is blank. A read error is never turned into none.
Result<std::optional<std::string>> read_secret(std::string_view name);
Status store_secret(std::string_view name, std::string_view text);
// Removes the token's file (a missing file is fine) and the older credential-store entry.
Status delete_secret(std::string_view name);
// Deletes the credential-store entry of `name`; every failure is ignored.
void delete_legacy_keyring_entry(std::string_view name);

// Write the ERROR record for a failed read or write under `op`, then hand `error` back.
std::string log_keychain_read_failure(std::string_view op, std::string error);
std::string log_keychain_write_failure(std::string_view op, std::string error);

}  // namespace quillmar::commands::secrets_store
