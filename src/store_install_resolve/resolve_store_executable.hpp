#pragma once
// The body of resolve_store_executable: runs the resolver of the request's kind and, when it took
// 3000 ms or more, logs WARN store_resolve_slow under "shell.resolve" with {durationMs, found,
// kind}. The dispatcher records, times and logs the call around it.
//
//   std::optional<std::string> exe = resolve_store_executable(payload);   // this machine
#include <cstdint>
#include <optional>
#include <string>

#include "platform/wine_prefix.hpp"
#include "store_install_resolve/resolve_store_payload.hpp"

namespace quillmar::store_install_resolve {

inline constexpr std::uint64_t kStoreResolveSlowMs = 3000;

std::optional<std::string> resolve_store_executable(const ResolveStoreExePayload& payload,
                                                    const platform::WindowsHost& host);

// Reads the active Windows host afresh.
std::optional<std::string> resolve_store_executable(const ResolveStoreExePayload& payload);

}  // namespace quillmar::store_install_resolve
