#pragma once
// The made-up Epic client the sign-in tests exchange codes as, against a loopback server.
#include <chrono>

#include "commands/platform/signin_requests.hpp"
#include "common/loopback_server.hpp"

namespace quillmar::commands::platform_commands {

inline constexpr const char* kClientId = "0123456789abcdef0123456789abcdef";
inline constexpr const char* kClientSecret = "fedcba9876543210fedcba9876543210";

inline EpicTokenEndpoint test_epic_endpoint(const testing::LoopbackServer& server,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return {.base = server.base_url(), .client_id = kClientId, .client_secret = kClientSecret, .timeout = timeout};
}

}  // namespace quillmar::commands::platform_commands
