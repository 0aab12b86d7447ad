#pragma once
// The Windows credential store, where earlier versions kept the tokens: generic credentials read
// and deleted by target name. The program never writes an entry. On Linux the store has no
// entries; tests install a fake with entries and error codes.
//
//   auto r = platform::credential_store().read("auth_jwt_v1.com.quillmar.desktop");
//   if (r.error == 0) use(r.blob);   // the raw blob (the token as UTF-16LE)
//   platform::ScopedCredentialStore fake({.read = ..., .remove = ...});
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/scoped_backend.hpp"

namespace quillmar::platform {

// Windows error codes the credential store answers with.
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorNotFound = 1168;
inline constexpr std::uint32_t kErrorNoSuchLogonSession = 1312;
inline constexpr std::uint32_t kErrorInvalidFlags = 1004;
inline constexpr std::uint32_t kErrorBadUsername = 2202;

struct CredentialRead {
    std::uint32_t error = 0;  // 0 when `blob` was read
    std::string blob;         // the credential's blob bytes, as stored
};

struct CredentialStore {
    // Reads the generic credential of `target`.
    std::function<CredentialRead(std::string_view target)> read;
    // Deletes the generic credential of `target`; 0 or the error code.
    std::function<std::uint32_t(std::string_view target)> remove;
};

// The store in use: the platform's own, or the one a test installed.
CredentialStore credential_store();
// The platform's own store (Linux: always "not found").
CredentialStore system_credential_store();

// Installs a store for the lifetime of the object (tests only); one without both functions
// leaves the platform's own in use.
using ScopedCredentialStore = ScopedBackend<CredentialStore>;

}  // namespace quillmar::platform
