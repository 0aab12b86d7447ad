#include "platform/credential_store.hpp"

#include <mutex>

namespace quillmar::platform {

namespace {
std::mutex& store_mutex() {
    static std::mutex m;
    return m;
}
CredentialStore& installed() {
    static CredentialStore s;
    return s;
}
}  // namespace

CredentialStore credential_store() {
    {
        std::lock_guard<std::mutex> g(store_mutex());
        if (installed().read && installed().remove) return installed();
    }
    return system_credential_store();
}

ScopedCredentialStore::ScopedCredentialStore(CredentialStore store) {
    std::lock_guard<std::mutex> g(store_mutex());
    previous_ = installed();
    installed() = std::move(store);
}

ScopedCredentialStore::~ScopedCredentialStore() {
    std::lock_guard<std::mutex> g(store_mutex());
    installed() = std::move(previous_);
}

}  // namespace quillmar::platform
