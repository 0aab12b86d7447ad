/*
 * Holds a process-wide map behind one lock: a verifier goes in under its window label and comes
 * out at most once, as taking it erases the entry under the same lock that found it.
 */
#include "commands/oauth/pkce_verifier_store.hpp"

#include <map>

#include "support/poison_mutex.hpp"
#include "support/text.hpp"

namespace quillmar::commands::oauth {

namespace {

struct Store {
    support::PoisonMutex mutex;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> verifiers;
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

void store_pkce_verifier(std::string_view label, std::string_view verifier) {
    const std::string_view v = support::trim_white_space(verifier);
    if (v.size() < kMinPkceVerifierBytes || v.size() > kMaxPkceVerifierBytes) return;
    auto guard = store().mutex.lock();
    if (guard.poisoned()) return;
    store().verifiers.insert_or_assign(std::string(label), std::string(v));
}

std::optional<std::string> take_pkce_verifier(std::string_view label) {
    auto guard = store().mutex.lock();
    if (guard.poisoned()) return std::nullopt;
    auto it = store().verifiers.find(label);
    if (it == store().verifiers.end()) return std::nullopt;
    // Moved out first, because the erase destroys the node.
    std::string v = std::move(it->second);
    store().verifiers.erase(it);
    return v;
}

}  // namespace quillmar::commands::oauth
