#pragma once
// The web UI compiled into the program: every file as one Brotli stream under its URL path,
// with the content-security-policy hashes of its scripts. Generated when the program is built
// (src/manifest/build.cmake); identical files share one stream.
//
//   const auto& table = manifest::embedded_web_ui();
//   std::optional<std::string> page = manifest::lookup_asset(table, "/login/index.html");
//   std::vector<std::string> hashes = manifest::page_csp_hashes(table, "/login/index.html");
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::manifest {

struct EmbeddedAsset {
    std::string_view key;                // "/login/index.html"
    const unsigned char* data = nullptr;  // one Brotli stream
    std::size_t size = 0;                 // compressed bytes
    std::size_t decompressed_size = 0;
};

struct PageScriptHashes {
    std::string_view page_key;
    std::span<const std::string_view> hashes;  // "'sha256-...'" of each inline script, page order
};

// References to static data only: cheap to copy, safe to share between threads.
struct EmbeddedAssetTable {
    std::span<const EmbeddedAsset> assets;               // ascending byte order of key
    std::span<const std::string_view> global_script_hashes;  // one per script file
    std::span<const PageScriptHashes> page_hashes;       // ascending byte order of page key
};

// The table generated from the web UI build (or from the small fixture site when the program is
// built without the web UI).
const EmbeddedAssetTable& embedded_web_ui();

// The entry under exactly `key`, or null. Allocates nothing.
const EmbeddedAsset* find_asset(const EmbeddedAssetTable& table, std::string_view key);

// The decompressed bytes under exactly `key`; none when the key is missing or its stream does
// not decode to its recorded size. Decodes into a new buffer on every call.
std::optional<std::string> lookup_asset(const EmbeddedAssetTable& table, std::string_view key);

// The global script hashes followed by the page's own inline-script hashes (only the global
// ones for a key without an entry).
std::vector<std::string> page_csp_hashes(const EmbeddedAssetTable& table, std::string_view page_key);

}  // namespace quillmar::manifest
