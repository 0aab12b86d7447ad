/*
 * Compresses files given by a test with Brotli and presents them as an EmbeddedAssetTable, the
 * type the build's own table has. A test first adds files and script hashes, then calls table(),
 * which rebuilds its views over the stored strings. The table points into the fixture, so the
 * fixture must outlive it, and a further call to table() renews the views behind an earlier
 * result.
 */
#pragma once
// A small asset table built in memory for serving tests, so they run the same with or without
// the real web UI embedded.
#include <brotli/encode.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "manifest/embedded_assets.hpp"

namespace quillmar::manifest::testing {

class AssetFixture {
public:
    // Adds a file; `corrupt` stores a stream that does not decode.
    void add(std::string key, const std::string& bytes, bool corrupt = false) {
        // size goes into the encoder as the capacity of the buffer and comes back as the
        // compressed length, to which the string is then cut.
        std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
        std::string out(size, '\0');
        BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                              reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                              reinterpret_cast<std::uint8_t*>(out.data()));
        out.resize(size);
        // The bad bytes go in front of a good stream. The recorded decompressed size stays that of
        // the original bytes, so the entry looks normal until it is decoded.
        if (corrupt) out = "\xff\xff\xff\xff" + out;
        streams_.push_back(std::move(out));
        keys_.push_back(std::move(key));
        sizes_.push_back(bytes.size());
    }
    // A second call for the same page replaces its hashes.
    void page_hashes(std::string page, std::vector<std::string> hashes) { page_hashes_[page] = std::move(hashes); }
    void global_hash(std::string h) { global_.push_back(std::move(h)); }

    const EmbeddedAssetTable& table() {
        assets_.clear();
        for (std::size_t i = 0; i < keys_.size(); ++i)
            assets_.push_back({keys_[i], reinterpret_cast<const unsigned char*>(streams_[i].data()), streams_[i].size(),
                               sizes_[i]});
        // Lookup is a binary search by key, so the order in which a test adds files must not
        // matter.
        std::sort(assets_.begin(), assets_.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
        global_views_.assign(global_.begin(), global_.end());
        hash_views_.clear();
        pages_.clear();
        for (const auto& [page, hashes] : page_hashes_) {
            // Growing a deque at its end leaves its elements in place, so this reference stays
            // good while later pages are added.
            auto& views = hash_views_.emplace_back(hashes.begin(), hashes.end());
            pages_.push_back({page, views});
        }
        table_ = {assets_, global_views_, pages_};
        return table_;
    }

private:
    // Index i in keys_, streams_ and sizes_ is one file, so add() must append to all three.
    std::deque<std::string> keys_, streams_;
    std::vector<std::size_t> sizes_;
    std::vector<std::string> global_;
    std::map<std::string, std::vector<std::string>> page_hashes_;
    std::vector<EmbeddedAsset> assets_;
    std::vector<std::string_view> global_views_;
    std::deque<std::vector<std::string_view>> hash_views_;
    std::vector<PageScriptHashes> pages_;
    EmbeddedAssetTable table_;
};

}  // namespace quillmar::manifest::testing
