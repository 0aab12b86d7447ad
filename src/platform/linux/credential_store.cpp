#include "platform/credential_store.hpp"

namespace quillmar::platform {

// There is no older credential store to move tokens from on Linux: every entry is missing.
CredentialStore system_credential_store() {
    return CredentialStore{
        .read = [](std::string_view) { return CredentialRead{.error = kErrorNotFound, .blob = {}}; },
        .remove = [](std::string_view) { return kErrorNotFound; },
    };
}

}  // namespace quillmar::platform
