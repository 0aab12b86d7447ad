#pragma once
// The asset protocol: pages load cached artwork by absolute path
// ("asset://localhost/" + the percent-encoded path), and only from inside the scope folder.
//
//   auto root = manifest::asset_scope_root(m.security.asset_protocol, app_data_root);
//   webview::SchemeResponse r = manifest::serve_local_file(request, root);
//
// The scope check compares whole path components after resolving links, so a sibling folder
// whose name merely starts the same ("files-evil") and a link that leads out are both refused.
// Answers never let the browser guess a type: a file that is not a known image is served as
// "application/octet-stream", and every answer says "X-Content-Type-Options: nosniff", so a
// downloaded file can never become a page.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "manifest/app_manifest.hpp"
#include "webview/scheme.hpp"

namespace quillmar::manifest {

// The largest number of bytes one range answer carries; a longer range is cut there and the
// page asks for the rest.
inline constexpr std::uint64_t kMaxRangeBytes = 8u << 20;

// The folder that the scope pattern names below `app_data_root` ("$APP_DATA_ROOT/library/files/**"
// -> app_data_root/library/files).
std::filesystem::path asset_scope_root(const AssetProtocol& protocol, const std::filesystem::path& app_data_root);

// True when `path` (absolute) lies strictly inside `scope_root` once links in both are resolved.
bool is_in_asset_scope(const std::filesystem::path& path, const std::filesystem::path& scope_root);

// The content type of a local file: by its signature, else by a known image extension, else
// "application/octet-stream".
std::string local_file_content_type(const std::filesystem::path& path, std::string_view head);

webview::SchemeResponse serve_local_file(const webview::SchemeRequest& request,
                                         const std::filesystem::path& scope_root);

}  // namespace quillmar::manifest
