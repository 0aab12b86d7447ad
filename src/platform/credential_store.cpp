/*
 * Hands out either the installed store or the platform's own whole, never one function from each.
 */
#include "platform/credential_store.hpp"

namespace quillmar::platform {

CredentialStore credential_store() {
    CredentialStore installed = ScopedCredentialStore::installed();
    if (installed.read && installed.remove) return installed;
    return system_credential_store();
}

}  // namespace quillmar::platform
