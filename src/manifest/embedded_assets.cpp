/*
 * Looks up web UI files and script hashes in the generated tables and unpacks files on demand.
 * Both lookups are binary searches, so they depend on the tables being sorted by byte order of
 * their keys.
 */
#include "manifest/embedded_assets.hpp"

#include <algorithm>

#include <brotli/decode.h>

namespace quillmar::manifest {

const EmbeddedAsset* find_asset(const EmbeddedAssetTable& table, std::string_view key) {
    auto it = std::lower_bound(table.assets.begin(), table.assets.end(), key,
                               [](const EmbeddedAsset& a, std::string_view k) { return a.key < k; });
    // lower_bound gives the first key not less than the wanted one, which may be a different key,
    // so equality is tested separately.
    if (it == table.assets.end() || it->key != key) return nullptr;
    return &*it;
}

std::optional<std::string> lookup_asset(const EmbeddedAssetTable& table, std::string_view key) {
    const EmbeddedAsset* asset = find_asset(table, key);
    if (!asset) return std::nullopt;
    std::string out(asset->decompressed_size, '\0');
    std::size_t decoded = out.size();
    // The buffer has exactly the recorded size, so a stream that would decode to more fails.
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    // Gives an empty file a valid output address; the capacity passed is still 0.
    std::uint8_t empty = 0;
    // A stream that decodes to fewer bytes is refused as well, since the buffer's tail would
    // remain zero bytes.
    if (BrotliDecoderDecompress(asset->size, asset->data, &decoded, out.empty() ? &empty : dst) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded != asset->decompressed_size)
        return std::nullopt;
    return out;
}

std::vector<std::string> page_csp_hashes(const EmbeddedAssetTable& table, std::string_view page_key) {
    std::vector<std::string> out(table.global_script_hashes.begin(), table.global_script_hashes.end());
    auto it = std::lower_bound(table.page_hashes.begin(), table.page_hashes.end(), page_key,
                               [](const PageScriptHashes& p, std::string_view k) { return p.page_key < k; });
    if (it != table.page_hashes.end() && it->page_key == page_key) out.insert(out.end(), it->hashes.begin(), it->hashes.end());
    return out;
}

}  // namespace quillmar::manifest
