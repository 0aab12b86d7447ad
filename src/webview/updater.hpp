#pragma once
// The updater: checks the release feed, downloads the release with progress, verifies its
// minisign signature against the built-in public key and only then replaces the program file.
// The feed is not signed: a release counts only as the version its signature's trusted comment
// names ("version:1.2.0"), which must be the feed's and newer than the running one.
// The page restarts the program afterwards ("plugin:process|restart").
//
//   auto updater = make_updater({.endpoints = {feed_url}, .pubkey = key_b64,
//                                .current_version = "1.1.0", .target = program_path});
//   builder.plugin(updater_plugin(updater));
//
// Page side:
//   const u = await invoke("plugin:updater|check", {timeout: 25000});
//       // null, or {rid, version, currentVersion, date, body}
//   await invoke("plugin:updater|download_and_install", {onEvent: "__CHANNEL__:7", rid: u.rid, timeout: 600000});
//       // channel events, in order: {event: "Started", data: {contentLength}} (null when unknown),
//       // {event: "Progress", data: {chunkLength}} ..., {event: "Finished"}; then the install
//
// Both run on a worker thread; the page's event loop never waits for the network. Error texts
// keep their kind apparent and never carry the feed's or the file's URL: a time-out says
// "timed out", a signature problem names the signature, an unreachable server says "network".
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"
#include "webview/app.hpp"
#include "webview/updater_channel.hpp"
#include "webview/updater_feed.hpp"

namespace quillmar::webview {

inline constexpr std::string_view kUpdaterPluginName = "updater";

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // the feed's URLs, tried in order
    std::string pubkey;                  // Base64 of the minisign public-key file
    std::string current_version;         // the running program's version
    std::filesystem::path target;        // the program file an install replaces
    std::uint64_t max_feed_bytes = 1 << 20;
    std::uint64_t max_download_bytes = std::uint64_t{512} << 20;
    std::chrono::milliseconds default_check_timeout{30'000};
    std::chrono::milliseconds default_download_timeout{600'000};
};

// None when the feed has no newer release.
Result<std::optional<UpdateRelease>> check_for_update(const UpdaterSettings& settings,
                                                      std::chrono::milliseconds timeout);

struct DownloadEvents {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::uint64_t chunk_length)> progress;
    std::function<void()> finished;
};

// Downloads the release next to the target, verifies it, and renames it over the target.
// Nothing is left behind on failure, and the target is untouched unless everything passed.
Status download_and_install_update(const UpdaterSettings& settings, const UpdateRelease& release,
                                   std::chrono::milliseconds timeout, const DownloadEvents& events);

struct UpdaterState {
    UpdaterSettings settings;
    std::shared_ptr<AppLink> link = std::make_shared<AppLink>();
    std::mutex mutex;
    std::map<std::uint32_t, UpdateRelease> releases;  // by resource id, the latest few
    std::uint32_t next_rid = 1;
};

std::shared_ptr<UpdaterState> make_updater(UpdaterSettings settings);

// "plugin:updater|check" and "plugin:updater|download_and_install"; the plugin's other commands
// are unknown.
Plugin updater_plugin(std::shared_ptr<UpdaterState> state);

}  // namespace quillmar::webview
