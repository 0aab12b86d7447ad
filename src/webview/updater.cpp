/*
 * Serves the page's two updater commands, each on a worker thread of its own. A check asks the
 * feeds in turn until one can be fetched, makes sure the signature names a newer version, and
 * keeps the release in the shared state under a number. An install looks that number up, streams
 * the release into a temporary file, verifies the bytes against the signature and renames the file
 * over the program. So a page has to check before it can install, and the version rules run in
 * both steps. Progress goes out through the channel, the outcome through the responder.
 */
#include "webview/updater.hpp"

#include <atomic>

#include "platform/atomic_file.hpp"
#include "platform/http_client.hpp"
#include "support/text.hpp"
#include "webview/updater_signature.hpp"

namespace quillmar::webview {

namespace {

using Clock = std::chrono::steady_clock;

// A page can install a release by its number while it is among this many latest finds. Once 1 to 8
// are stored, storing 9 drops 1, and an install that names 1 gets an unknown-id error.
constexpr std::size_t kKeptReleases = 8;
constexpr std::uint64_t kProgressStep = 64 * 1024;  // progress events are sent per this many bytes

// A status without a known reason phrase is given as the bare number, so 404 reads "404 Not Found"
// and an unlisted code is just its digits.
std::string status_text(std::uint16_t status) {
    std::string s = std::to_string(status);
    if (auto reason = platform::http_reason_phrase(status)) s += " " + std::string(*reason);
    return s;
}

// Either sign is enough: the client's text says so, or the whole time has passed. With a timeout
// of 25000 ms, a reset connection reported after 25010 ms counts as a time-out, whatever its text.
bool timed_out(std::string_view error, Clock::time_point started, std::chrono::milliseconds timeout) {
    return support::ascii_lower(error).find("timed out") != std::string::npos || Clock::now() - started >= timeout;
}

// The client's own texts may name the URL; only their gist is passed on.
std::string transport_error(std::string_view what, std::string_view error, Clock::time_point started,
                            std::chrono::milliseconds timeout) {
    if (timed_out(error, started, timeout)) {
        return std::string(what) + " timed out after " + std::to_string(timeout.count()) + " ms";
    }
    return std::string(what) + " failed: network error, the update server could not be reached";
}

Result<platform::HttpClient> client_for(std::chrono::milliseconds timeout) {
    return platform::build_http_client({.total_timeout = timeout, .user_agent = std::string("Quillmar-Updater")});
}

// The feed body of one endpoint; none for "no update" (204).
Result<std::optional<std::string>> fetch_feed(const std::string& url, std::chrono::milliseconds timeout,
                                              std::uint64_t max_bytes) {
    // Checked before a client is built, so a refused address causes no traffic. The error leaves
    // the address out.
    if (!is_allowed_update_url(url)) return err("Update feed address is not an https URL");
    const auto client = QM_TRY(client_for(timeout));
    std::string body;
    platform::HttpStreamSink sink;
    // The sink holds a reference to the local body, which works because the request has ended by
    // the time its result is read. Without a status callback, the body of an error reply is
    // collected too, up to max_bytes, and dropped at the status check below.
    sink.on_data = [&body](std::string_view chunk) {
        body.append(chunk);
        return true;
    };
    const auto started = Clock::now();
    auto out = platform::stream_http_request(
        client, {.method = platform::HttpMethod::Get, .url = url, .headers = {{"Accept", "application/json"}}, .body = std::nullopt},
        max_bytes, sink);
    if (!out) return err(transport_error("Update check", out.error(), started, timeout));
    switch (out->end) {
        case platform::HttpStreamEnd::Complete:
        case platform::HttpStreamEnd::StoppedAtStatus:
        case platform::HttpStreamEnd::SinkFailed:
            break;
        case platform::HttpStreamEnd::TooLarge:
            return err("Update feed is invalid: larger than " + std::to_string(max_bytes) + " bytes");
        case platform::HttpStreamEnd::ReadFailed:
            return err(transport_error("Update check", out->error, started, timeout));
    }
    // An empty optional means "no update" and differs from an empty body, which goes on to the
    // feed parser.
    if (out->status == 204) return std::optional<std::string>();
    if (out->status != 200) return err("Update feed answered " + status_text(out->status));
    return std::optional<std::string>(std::move(body));
}

// Streams the release into the open temporary file and judges how the transfer ended. Success
// means that every byte was written, that the count matches the announced length if there was one,
// and that the file was synced. It says nothing about the signature, which the caller checks
// afterwards.
Status download_to(platform::File& file, const UpdaterSettings& settings, const UpdateRelease& release,
                   std::chrono::milliseconds timeout, const DownloadEvents& events) {
    const auto client = QM_TRY(client_for(timeout));
    std::optional<std::uint64_t> length;
    std::uint64_t unreported = 0;
    std::string write_error;
    platform::HttpStreamSink sink;
    // The length is put aside here because the status callback, which reports it, does not receive
    // it. If none was announced, the started event carries an empty value.
    auto on_length = [&length](std::optional<std::uint64_t> l) { length = l; };
    sink.on_status = [&](std::uint16_t status) {
        // Stopping at any other status keeps an error page out of the file, and the page gets no
        // started event for it.
        if (status != 200) return false;
        if (events.started) events.started(length);
        return true;
    };
    sink.on_data = [&](std::string_view chunk) {
        if (Status w = file.write(chunk); !w) {
            // The callback can return no more than false, so the reason is kept here for the
            // SinkFailed case below.
            write_error = w.error();
            return false;
        }
        unreported += chunk.size();
        // Small chunks are added up so that the page is not flooded with events. Chunks of 16384
        // bytes give one event of 65536 for every four.
        if (unreported >= kProgressStep) {
            if (events.progress) events.progress(unreported);
            unreported = 0;
        }
        return true;
    };
    const auto started = Clock::now();
    auto out = platform::stream_http_request(client, {.method = platform::HttpMethod::Get, .url = release.url, .headers = {}, .body = std::nullopt},
                                             settings.max_download_bytes, sink, on_length);
    if (!out) return err(transport_error("Update download", out.error(), started, timeout));
    // Reports the rest below one step, so the reported sizes add up to what was written. A
    // download of 150000 bytes in 16384-byte chunks gives 65536, 65536 and here 18928. This runs
    // before the outcome is judged, so a broken transfer reports its last bytes too.
    if (unreported > 0 && events.progress) events.progress(unreported);
    switch (out->end) {
        case platform::HttpStreamEnd::StoppedAtStatus:
            return err("Update download answered " + status_text(out->status));
        case platform::HttpStreamEnd::TooLarge:
            return err("Update download is larger than the limit of " + std::to_string(settings.max_download_bytes) +
                       " bytes");
        case platform::HttpStreamEnd::SinkFailed:
            return err("Could not save the update: " + write_error);
        case platform::HttpStreamEnd::ReadFailed:
            if (timed_out(out->error, started, timeout)) {
                return err("Update download timed out after " + std::to_string(timeout.count()) + " ms");
            }
            return err("Update download was cut off (network error) after " + std::to_string(out->body_bytes) +
                       " bytes");
        case platform::HttpStreamEnd::Complete:
            break;
    }
    // Even a stream that ended normally must match its announced length: 600 bytes of an announced
    // 1000 is an error here, before any signature work.
    if (out->content_length && *out->content_length != out->body_bytes) {
        return err("Update download was cut off (network error) after " + std::to_string(out->body_bytes) + " of " +
                   std::to_string(*out->content_length) + " bytes");
    }
    // Flushed here, so that a disk that cannot keep it is a failed save, not a failed install.
    if (Status s = file.sync(); !s) return err("Could not save the update: " + s.error());
    return ok_status();
}

// The new program keeps the mode of the one it replaces.
Status install(platform::FileReplacement& file) {
    // The mode is set on the temporary file before the rename, so the target path does not hold a
    // program with the wrong mode in between.
    if (Status s = file.keep_program_mode(); !s) return err("Could not install the update: " + s.error());
    if (Status s = file.commit(); !s) return err("Could not install the update: " + s.error());
    return ok_status();
}

// A missing body, a missing key or null gives the fallback. Zero, negative numbers, fractions and
// strings are errors rather than defaults, and so is anything above 86400000 ms, which is 24
// hours.
Result<std::chrono::milliseconds> timeout_arg(const Json* body, std::chrono::milliseconds fallback) {
    if (!body || !body->is_object()) return fallback;
    auto it = body->find("timeout");
    if (it == body->end() || it->is_null()) return fallback;
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() == 0 || it->get<std::uint64_t>() > 86'400'000) {
        return err("invalid args `timeout` for command: expected a positive number of milliseconds");
    }
    return std::chrono::milliseconds(it->get<std::uint64_t>());
}

// What is signed binds the version: the trusted comment names it ("version:1.2.0"), so a feed
// cannot offer an older signed build under a newer number. The release must be that version and
// newer than the running one.
Status check_signed_version(const MinisignPublicKey& key, const MinisignSignature& sig, const UpdateRelease& release,
                            const Version& current, const std::string& current_text) {
    // This must come first: the version is read from the trusted comment, whose text counts for
    // nothing until its own signature has been verified.
    QM_TRY(verify_trusted_comment(key, sig));
    const std::optional<std::string> signed_text = trusted_comment_field(sig.trusted_comment, "version");
    const std::optional<Version> signed_version = signed_text ? parse_version(*signed_text) : std::nullopt;
    if (!signed_version) {
        return err("Update signature verification failed: its trusted comment names no version (\"version:<version>\")");
    }
    const std::optional<Version> offered = parse_version(release.version);
    // If the feed offers 1.2.0 but the comment says 1.1.0, the release is refused here. Versions
    // are compared as parsed values, not as text.
    if (!offered || compare_versions(*signed_version, *offered) != std::strong_ordering::equal) {
        return err("Update signature verification failed: it was signed for version " + *signed_text + ", not " +
                   release.version);
    }
    if (compare_versions(*signed_version, current) != std::strong_ordering::greater) {
        return err("Update signature verification failed: version " + *signed_text +
                   " is not newer than the running " + current_text);
    }
    return ok_status();
}

OrderedJson optional_json(const std::optional<std::string>& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); }

// Clears the application link when the plugin goes with the application.
struct LinkCloser {
    // Shared with the channels, which may outlive the application. They find a null app under the
    // same mutex and drop their messages.
    std::shared_ptr<AppLink> link;
    ~LinkCloser() {
        std::lock_guard lock(link->mutex);
        link->app = nullptr;
    }
};

// Answers the responder once on each path: an error, null for no update, or the release's
// description with the number an install must send back.
void run_check(const std::shared_ptr<UpdaterState>& state, Responder responder, std::chrono::milliseconds timeout) {
    auto found = check_for_update(state->settings, timeout);
    if (!found) return responder.respond(err(found.error()));
    if (!*found) return responder.respond(OrderedJson(nullptr));
    const UpdateRelease& r = **found;
    std::uint32_t rid = 0;
    {
        // Checks can run at the same time, so taking a number and storing under it share one lock.
        // The map is ordered by number, so its first entry is the oldest. The lock is released
        // before the answer goes out.
        std::lock_guard lock(state->mutex);
        rid = state->next_rid++;
        state->releases[rid] = r;
        while (state->releases.size() > kKeptReleases) state->releases.erase(state->releases.begin());
    }
    OrderedJson reply;
    reply["rid"] = rid;
    reply["currentVersion"] = state->settings.current_version;
    reply["version"] = r.version;
    reply["date"] = optional_json(r.date);
    reply["body"] = optional_json(r.notes);
    responder.respond(std::move(reply));
}

// One flag for the whole process, since installs replace the same program file.
std::atomic<bool> g_installing{false};

void run_install(const std::shared_ptr<UpdaterState>& state, Responder responder, UpdateRelease release,
                 Channel channel, std::chrono::milliseconds timeout) {
    // The exchange sets the flag and returns its old value in one step, so of two installs that
    // start together exactly one goes on.
    if (g_installing.exchange(true)) return responder.respond(err("An update is already being installed"));
    DownloadEvents events;
    // The callbacks refer to this function's channel, which is enough because the download below
    // calls them before it returns.
    events.started = [&channel](std::optional<std::uint64_t> length) {
        Json m;
        m["event"] = "Started";
        m["data"]["contentLength"] = length ? Json(*length) : Json(nullptr);
        channel.send(m);
    };
    events.progress = [&channel](std::uint64_t n) {
        Json m;
        m["event"] = "Progress";
        m["data"]["chunkLength"] = n;
        channel.send(m);
    };
    events.finished = [&channel] { channel.send(Json{{"event", "Finished"}}); };
    Status s = download_and_install_update(state->settings, release, timeout, events);
    // Cleared before the answer is sent, so that a page which retries as soon as it hears of a
    // failure is not turned away.
    g_installing = false;
    responder.respond(s ? Result<OrderedJson>(OrderedJson(nullptr)) : Result<OrderedJson>(err(s.error())));
}

}  // namespace

Result<std::optional<UpdateRelease>> check_for_update(const UpdaterSettings& settings,
                                                      std::chrono::milliseconds timeout) {
    // Nothing is offered that could not be verified later.
    const MinisignPublicKey key = QM_TRY(parse_updater_public_key(settings.pubkey));
    const auto current = parse_version(settings.current_version);
    if (!current) return err("The running version " + settings.current_version + " is not a semantic version");
    if (settings.endpoints.empty()) return err("No update feed is configured in this build");

    std::string last_error;
    for (const auto& url : settings.endpoints) {
        // Each endpoint gets the full timeout, so three dead ones at 30000 ms can take about 90
        // seconds. A failed fetch alone moves on to the next; "no update", a malformed feed or a
        // bad signature ends the check.
        auto body = fetch_feed(url, timeout, settings.max_feed_bytes);
        if (!body) {
            last_error = body.error();
            continue;
        }
        if (!*body) return std::optional<UpdateRelease>();
        UpdateRelease release = QM_TRY(parse_update_feed(**body));
        if (compare_versions(*parse_version(release.version), *current) != std::strong_ordering::greater) {
            return std::optional<UpdateRelease>();
        }
        // An offer whose signature does not bind its version is refused now, not after the download.
        const MinisignSignature sig = QM_TRY(parse_minisign_signature(release.signature));
        QM_TRY(check_signed_version(key, sig, release, *current, settings.current_version));
        return std::optional<UpdateRelease>(std::move(release));
    }
    return err(last_error);
}

Status download_and_install_update(const UpdaterSettings& settings, const UpdateRelease& release,
                                   std::chrono::milliseconds timeout, const DownloadEvents& events) {
    // All that can be refused without the network comes first, before a temporary file exists. The
    // version rules are repeated here because this function can be called without a preceding
    // check.
    const MinisignPublicKey key = QM_TRY(parse_updater_public_key(settings.pubkey));
    const MinisignSignature sig = QM_TRY(parse_minisign_signature(release.signature));
    const auto current = parse_version(settings.current_version);
    if (!current) return err("The running version " + settings.current_version + " is not a semantic version");
    QM_TRY(check_signed_version(key, sig, release, *current, settings.current_version));
    if (!is_allowed_update_url(release.url)) return err("Update download address is not an https URL");
    if (settings.target.empty()) return err("Could not install the update: the program's path is unknown");

    // The download has a temporary file of its own beside the program; the rename itself reaches
    // the disk with the folder.
    auto file = platform::FileReplacement::begin(settings.target, {.sync_folder = true, .own_temporary = true});
    if (!file) return err("Could not save the update: " + file.error());
    QM_TRY(download_to(file->file(), settings, release, timeout, events));
    // Tells the page that the bytes have arrived, not that they are installed: verification and
    // the rename can still fail, and the command's answer reports that.
    if (events.finished) events.finished();
    // Works on the finished file by its path, so it has to follow the sync in download_to and
    // precede install, which puts the file in the program's place.
    QM_TRY(verify_minisign_file(key, sig, file->temp_path()));
    return install(*file);
}

std::shared_ptr<UpdaterState> make_updater(UpdaterSettings settings) {
    auto state = std::make_shared<UpdaterState>();
    state->settings = std::move(settings);
    return state;
}

Plugin updater_plugin(std::shared_ptr<UpdaterState> state) {
    // Held by the invoke callback through a shared pointer, so copies of the callback share one
    // closer and the link is cleared when the last is gone. The temporary used here clears the
    // link as well, so this must run before init sets the app.
    auto closer = std::make_shared<LinkCloser>(LinkCloser{state->link});
    Plugin p;
    p.name = std::string(kUpdaterPluginName);
    p.init = [state](App& app) {
        std::lock_guard lock(state->link->mutex);
        state->link->app = &app;
        return ok_status();
    };
    p.invoke = [state, closer](Invoke& call) {
        const Json* body = call.json();
        // Returning true means the command belongs to this plugin, even if the answer was an
        // error.
        if (call.command == "plugin:updater|check") {
            auto timeout = timeout_arg(body, state->settings.default_check_timeout);
            if (!timeout) {
                call.responder.respond(err(timeout.error()));
                return true;
            }
            run_on_own_thread("qm-update-check", call,
                              [state, responder = call.responder, t = *timeout] { run_check(state, responder, t); });
            return true;
        }
        if (call.command == "plugin:updater|download_and_install") {
            auto timeout = timeout_arg(body, state->settings.default_download_timeout);
            if (!timeout) {
                call.responder.respond(err(timeout.error()));
                return true;
            }
            const Json none;
            const Json& on_event = body && body->is_object() && body->contains("onEvent") ? (*body)["onEvent"] : none;
            auto channel = parse_channel(on_event, call.window_label, state->link);
            if (!channel) {
                call.responder.respond(err("invalid args `onEvent` for command: " + channel.error()));
                return true;
            }
            const Json& rid = body && body->is_object() && body->contains("rid") ? (*body)["rid"] : none;
            if (!rid.is_number_unsigned()) {
                call.responder.respond(err("invalid args `rid` for command: expected an update's resource id"));
                return true;
            }
            std::optional<UpdateRelease> release;
            {
                std::lock_guard lock(state->mutex);
                auto it = state->releases.find(static_cast<std::uint32_t>(rid.get<std::uint64_t>()));
                // The number is compared again in full width because the lookup cut it to 32 bits:
                // 4294967297 becomes 1 and would otherwise fetch release 1. The release is copied
                // under the lock, so a later check may drop the entry while the install runs.
                if (it != state->releases.end() && it->first == rid.get<std::uint64_t>()) release = it->second;
            }
            if (!release) {
                call.responder.respond(err("Unknown update resource id " + rid.dump()));
                return true;
            }
            run_on_own_thread("qm-update-inst", call,
                              [state, responder = call.responder, r = std::move(*release), ch = std::move(*channel),
                               t = *timeout]() mutable { run_install(state, responder, std::move(r), std::move(ch), t); });
            return true;
        }
        return false;
    };
    return p;
}

}  // namespace quillmar::webview
