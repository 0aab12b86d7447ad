#pragma once
// The executable of an installed game of the Epic, GOG, EA or Ubisoft store, found from what
// each store's launcher records: Epic's .item manifests, GOG's and Ubisoft's registry keys, EA's
// folder per product. Each answers the reported path or none; none of them fails.
//
//   auto exe = resolve_gog_executable(1207658924, host);   // "C:\GOG Games\Foo\Foo.exe"
//   auto epic = resolve_epic_executable("fn:4fe75bbc", host);
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/wine_prefix.hpp"

namespace quillmar::store_install_resolve {

// The catalog item id, or the namespace and item id joined by ":"; case and surrounding white
// space are ignored.
std::optional<std::string> resolve_epic_executable(std::string_view catalog_id, const platform::WindowsHost& host);
std::optional<std::string> resolve_gog_executable(std::uint32_t product_id, const platform::WindowsHost& host);
std::optional<std::string> resolve_ea_executable(std::string_view product_id, const platform::WindowsHost& host);
std::optional<std::string> resolve_ubisoft_executable(std::string_view space_id, const platform::WindowsHost& host);

}  // namespace quillmar::store_install_resolve
