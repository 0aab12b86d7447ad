#pragma once
// A credential store with entries and scripted error codes, installed for one test.
#include <map>
#include <string>
#include <vector>

#include "platform/credential_store.hpp"

namespace quillmar::testing {

// The blob of a credential: the text as UTF-16LE (ASCII and Latin-1 only, enough for tests).
inline std::string utf16le(std::string_view latin1) {
    std::string out;
    for (char c : latin1) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

struct FakeCredentialStore {
    std::map<std::string, platform::CredentialRead, std::less<>> entries;  // target -> answer
    std::vector<std::string> reads;
    std::vector<std::string> removed;
    platform::ScopedCredentialStore installed{platform::CredentialStore{
        .read =
            [this](std::string_view target) {
                reads.emplace_back(target);
                auto it = entries.find(target);
                if (it == entries.end()) return platform::CredentialRead{.error = platform::kErrorNotFound, .blob = {}};
                return it->second;
            },
        .remove =
            [this](std::string_view target) {
                removed.emplace_back(target);
                return entries.erase(std::string(target)) ? 0u : platform::kErrorNotFound;
            },
    }};

    void put(const std::string& target, std::string blob) { entries[target] = {.error = 0, .blob = std::move(blob)}; }
    void fail(const std::string& target, std::uint32_t code) { entries[target] = {.error = code, .blob = {}}; }
};

}  // namespace quillmar::testing
