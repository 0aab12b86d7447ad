#pragma once
// PKCE verifiers of the sign-in windows, by window label, kept until the window delivers its
// result (then handed out with it) or the process ends.
//
//   store_pkce_verifier("oauth-discord-1", "  <43..512 bytes>  ");  // stored trimmed
//   std::optional<std::string> v = take_pkce_verifier("oauth-discord-1");  // and removed
#include <optional>
#include <string>
#include <string_view>

namespace quillmar::commands::oauth {

inline constexpr std::size_t kMinPkceVerifierBytes = 43;
inline constexpr std::size_t kMaxPkceVerifierBytes = 512;

// Trims the verifier; one shorter than 43 or longer than 512 bytes is ignored, as is every
// verifier once the store's lock is poisoned. Replaces a verifier stored for the label.
void store_pkce_verifier(std::string_view label, std::string_view verifier);
// Removes and returns the verifier of `label`; none when there is none or the lock is poisoned.
std::optional<std::string> take_pkce_verifier(std::string_view label);

}  // namespace quillmar::commands::oauth
