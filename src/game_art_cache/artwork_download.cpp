/*
 * Fetches one image over HTTP into a file while a process-wide counter limits how many fetches run
 * at once. A call first takes a slot, then streams the body through two callbacks: the status
 * callback opens the temporary file and the data callback fills it. The callbacks can only answer
 * stop or go on, so they leave the cause in shared locals, which are turned into one error text
 * after the transfer ends. The slot is given back on every return path once it has been taken.
 */
#include "game_art_cache/artwork_download.hpp"

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "diagnostics/log_writer.hpp"
#include "platform/atomic_file.hpp"
#include "platform/clock.hpp"
#include "platform/http_client.hpp"
#include "support/os_error.hpp"

namespace quillmar::game_art_cache {

namespace fs = std::filesystem;

namespace {

std::atomic<int> g_in_flight{0};

// Raised only from a value below the limit, so no number of threads gets past three.
bool take_slot(const ArtworkDownloadLimits& limits) {
    // An attempt is also used up when another thread changes the counter between the load and the
    // exchange. With the defaults, 600 tries 25 ms apart give up after at least 15 seconds.
    for (int attempt = 0; attempt < limits.wait_attempts; ++attempt) {
        int seen = g_in_flight.load();
        if (seen < kArtworkMaxParallelDownloads && g_in_flight.compare_exchange_strong(seen, seen + 1)) return true;
        std::this_thread::sleep_for(limits.wait_step);
    }
    return false;
}

// Create one only after take_slot has returned true; otherwise the counter drops for a slot that
// was never taken and a further download gets in.
struct SlotRelease {
    ~SlotRelease() { g_in_flight.fetch_sub(1); }
};

std::string status_text(std::uint16_t status) {
    std::optional<std::string_view> reason = platform::http_reason_phrase(status);
    return std::to_string(status) + " " + std::string(reason ? *reason : "<unknown status code>");
}

std::string too_large_text(std::uint64_t length) {
    return "Cover file too large (" + std::to_string(length) + " bytes, max " + std::to_string(kArtworkMaxBytes) + ").";
}

Status fetch_into(std::string_view url, const fs::path& target, const ArtworkDownloadLimits& limits) {
    platform::HttpClientOptions options;
    options.total_timeout = limits.timeout;
    options.user_agent = kArtworkUserAgent;
    const platform::HttpClient client = QM_TRY(platform::build_http_client(std::move(options)));

    // The body goes to a file of its own beside the target (another call may be fetching the same
    // image); only a complete body is renamed over the target, so a broken download never leaves
    // a file that later calls would take as cached.
    std::optional<platform::FileReplacement> file;
    // Set by either callback when the file system fails. It also tells a folder or open failure
    // apart from a refused HTTP status, since both end the transfer at the status.
    std::optional<std::string> file_error;
    std::uint16_t refused_status = 0;
    platform::HttpStreamSink sink;
    sink.on_status = [&](std::uint16_t status) {
        // Refused before any folder or file is made, so an error page is never stored as an image.
        if (status < 200 || status > 299) {
            refused_status = status;
            return false;
        }
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            file_error = support::os_error_text(ec);
            return false;
        }
        auto opened = platform::FileReplacement::begin(target, {.own_temporary = true});
        if (!opened) {
            file_error = opened.error();
            return false;
        }
        file.emplace(std::move(*opened));
        return true;
    };
    sink.on_data = [&](std::string_view chunk) {
        if (Status s = file->file().write(chunk); !s) {
            file_error = s.error();
            return false;
        }
        return true;
    };

    platform::HttpRequest request;
    request.method = platform::HttpMethod::Get;
    request.url = std::string(url);
    const platform::HttpStreamOutcome out =
        QM_TRY(platform::stream_http_request(client, request, kArtworkMaxBytes, sink));
    switch (out.end) {
        case platform::HttpStreamEnd::Complete:
            break;
        case platform::HttpStreamEnd::StoppedAtStatus:
            if (file_error) return err(*file_error);
            return err("HTTP " + status_text(refused_status) + " for " + std::string(url));
        case platform::HttpStreamEnd::TooLarge:
            // The transfer stops at the first byte past the limit; an announced length says more.
            return err(too_large_text(out.content_length && *out.content_length > kArtworkMaxBytes
                                          ? *out.content_length
                                          : kArtworkMaxBytes + 1));
        case platform::HttpStreamEnd::SinkFailed:
            return err(file_error.value_or(support::os_error_text(EIO)));
        case platform::HttpStreamEnd::ReadFailed:
            return err(out.error);
    }
    if (!file) return err(support::os_error_text(EIO));  // on_status opens it before any body; never else
    // The target is replaced only here, after the transfer has ended as complete.
    return file->commit();
}

}  // namespace

Status download_artwork_file(std::string_view url, const fs::path& target, const ArtworkDownloadLimits& limits) {
    if (!take_slot(limits)) return err(kTooManyDownloadsText);
    SlotRelease release;

    // The clock starts after the slot is taken, so time spent queueing never counts as a slow
    // download.
    const platform::SteadyTime start = platform::steady_now();
    // A failure returns here, so only successful downloads reach the slow check.
    QM_TRY(fetch_into(url, target, limits));
    const std::uint64_t ms = platform::elapsed_whole_ms(start, platform::steady_now());
    if (ms >= kArtworkDownloadSlowMs) {
        (void)diagnostics::write_log_record("WARN", "shell.artcache", "artwork_download_slow", std::nullopt,
                                            Json{{"durationMs", ms}});
    }
    return ok_status();
}

int art_downloads_in_flight() { return g_in_flight.load(); }

}  // namespace quillmar::game_art_cache
