#pragma once
// One image download into the art cache: at most three in flight in the whole process (a
// fourth waits for a slot, then gives up), a time limit for the whole request, a size limit
// checked while the body streams in, and a temporary file renamed into place, so the target
// exists only once it is complete.
//
//   Status s = download_artwork_file("https://cdn.example/570/cover.jpg", dir / "cover.jpg");
//   // tests: download_artwork_file(url, target, {.timeout = 200ms, .wait_attempts = 4});
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::game_art_cache {

inline constexpr int kArtworkMaxParallelDownloads = 3;
inline constexpr int kArtworkDownloadWaitAttempts = 600;
inline constexpr std::chrono::milliseconds kArtworkDownloadWaitStep{25};
inline constexpr std::chrono::milliseconds kArtworkDownloadTimeout{90'000};
inline constexpr std::uint64_t kArtworkMaxBytes = 15'728'640;
inline constexpr std::uint64_t kArtworkDownloadSlowMs = 3000;
inline constexpr const char* kArtworkUserAgent = "Quillmar/1.0 (desktop; artwork cache)";
inline constexpr const char* kTooManyDownloadsText = "Too many parallel artwork downloads.";

// The program always uses the defaults; tests shorten the waits.
struct ArtworkDownloadLimits {
    std::chrono::milliseconds timeout = kArtworkDownloadTimeout;  // the whole request
    int wait_attempts = kArtworkDownloadWaitAttempts;             // tries for a free slot
    std::chrono::milliseconds wait_step = kArtworkDownloadWaitStep;
};

// Fetches `url` with GET and stores the body at `target` (its parent folders created). Fails
// with the client's error text, "HTTP <status> for <url>", "Cover file too large (N bytes, max
// 15728640).", a file-system error text, or the slot text above; a failure leaves `target` as
// it was. A success that took 3 s or more writes WARN artwork_download_slow.
Status download_artwork_file(std::string_view url, const std::filesystem::path& target,
                             const ArtworkDownloadLimits& limits = {});

// Downloads in progress right now, in the whole process.
int art_downloads_in_flight();

}  // namespace quillmar::game_art_cache
