#include "diagnostics/log_writer.hpp"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "app_data/app_data_root.hpp"
#include "diagnostics/redact/redact.hpp"
#include "platform/app_data_dir.hpp"
#include "platform/clock.hpp"
#include "platform/private_files.hpp"
#include "support/os_error.hpp"
#include "support/poison_mutex.hpp"
#include "support/text.hpp"
#include "support/time_text.hpp"

namespace quillmar::diagnostics {

namespace fs = std::filesystem;

namespace {

struct DiagState {
    fs::path logs_dir;
    std::string app_version;
    std::string environment;
    std::string platform;
    std::string correlation_id;
    support::PoisonMutex last_invoke_lock;  // the inner lock
    std::optional<std::string> last_invoke;
};

// Set once per run and never replaced (only reset_diagnostics_for_tests clears it, holding
// state_lock()); read again under state_lock() by every reader and writer.
std::atomic<DiagState*> g_state{nullptr};

support::PoisonMutex& state_lock() {
    static support::PoisonMutex m;
    return m;
}

#if defined(__GLIBC__)
constexpr const char* kReadMode = "rbe";  // O_CLOEXEC: no log file leaks into spawned games
#else
constexpr const char* kReadMode = "rb";
#endif

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Closes explicitly so that a failed flush is reported rather than lost.
Status close_file(FilePtr& f) {
    std::FILE* raw = f.release();
    if (raw && std::fclose(raw) != 0) return err(support::last_os_error_text());
    return ok_status();
}

bool path_taken(const fs::path& p) {
    std::error_code ec;
    fs::file_status s = fs::symlink_status(p, ec);
    // Anything but a clean "not found" counts as taken: never risk replacing an archive.
    return fs::exists(s) || (ec && ec != std::errc::no_such_file_or_directory);
}

// The rotated file's path. The documented name is "<file>.<stamp>"; a second rotation within
// the same second gets "<file>.<stamp>.1" (then .2, ...) so that it never replaces the earlier
// rotated file or its archive.
fs::path choose_rotated_path(const fs::path& file, const std::string& stamp) {
    const std::string base = file.filename().string() + "." + stamp;
    const fs::path dir = file.parent_path();
    for (unsigned n = 0;; ++n) {
        fs::path candidate = dir / (n == 0 ? base : base + "." + std::to_string(n));
        fs::path archive = candidate;
        archive += ".gz";
        if (!path_taken(candidate) && !path_taken(archive)) return candidate;
    }
}

// One gzip member: header 1f 8b 08 00, mtime 0, xfl 0, os 255, deflate level 6.
Status gzip_file(const fs::path& source, const fs::path& archive) {
    FilePtr in(std::fopen(source.c_str(), kReadMode));
    if (!in) return err(support::last_os_error_text());
    FilePtr out(platform::open_private_file(archive, platform::FileOpen::truncate));
    if (!out) return err(support::last_os_error_text());

    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return err("gzip compressor could not start");
    }
    struct Ender {
        z_stream* zs;
        ~Ender() { deflateEnd(zs); }
    } ender{&zs};
    gz_header header{};
    header.os = 255;
    if (deflateSetHeader(&zs, &header) != Z_OK) return err("gzip compressor rejected its header");

    std::vector<unsigned char> inbuf(256 * 1024), outbuf(256 * 1024);
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        std::size_t got = std::fread(inbuf.data(), 1, inbuf.size(), in.get());
        if (got < inbuf.size()) {
            if (std::ferror(in.get())) return err(support::last_os_error_text());
            flush = Z_FINISH;
        }
        zs.next_in = inbuf.data();
        zs.avail_in = static_cast<uInt>(got);
        do {
            zs.next_out = outbuf.data();
            zs.avail_out = static_cast<uInt>(outbuf.size());
            int rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR) return err("gzip compression failed");
            std::size_t have = outbuf.size() - zs.avail_out;
            if (have && std::fwrite(outbuf.data(), 1, have, out.get()) != have) {
                int e = errno;
                return err(support::os_error_text(e));
            }
        } while (zs.avail_out == 0);
    }
    // On the disk before the rotated file goes: a crash must not leave an empty archive only.
    QM_TRY(platform::sync_file(out.get()));
    QM_TRY(close_file(out));
    return close_file(in);
}

// Compresses a rotated file into its archive and deletes it. A failure removes what was written
// of the archive: the rotated file keeps every line.
Status archive_rotated_file(const fs::path& rotated, const fs::path& archive) {
    std::error_code ec;
    if (Status s = gzip_file(rotated, archive); !s) {
        fs::remove(archive, ec);
        return s;
    }
    fs::remove(rotated, ec);  // a failed deletion leaves the rotated file beside its archive
    return ok_status();
}

// "app.log.20261216-083137" or "app.log.20261216-083137.1": a log file moved aside.
bool is_rotated_log_name(std::string_view name) {
    auto digits = [](std::string_view t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    for (const char* log : kLogFileNames) {
        const std::string prefix = std::string(log) + ".";
        if (!support::starts_with(name, prefix)) continue;
        std::string_view rest = name.substr(prefix.size());  // yyyymmdd-hhmmss[.n]
        if (rest.size() < 15 || !digits(rest.substr(0, 8)) || rest[8] != '-' || !digits(rest.substr(9, 6))) {
            return false;
        }
        rest.remove_prefix(15);
        return rest.empty() || (rest[0] == '.' && digits(rest.substr(1)));
    }
    return false;
}

// A rotation cut short (the program killed while it compressed) leaves the rotated file beside
// an empty or partial archive: the archive is made again from the rotated file, whole.
void finish_interrupted_rotations(const fs::path& logs_dir) {
    std::error_code ec;
    std::vector<fs::path> archives;
    for (fs::directory_iterator it(logs_dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entry_ec;
        if (fs::is_regular_file(it->path(), entry_ec) && is_unfinished_archive(it->path())) {
            archives.push_back(it->path());
        }
    }
    for (const fs::path& archive : archives) {
        const fs::path rotated = fs::path(archive).replace_extension();
        (void)archive_rotated_file(rotated, archive);
    }
}

Status rotate_if_due(const fs::path& file) {
    std::error_code ec;
    fs::file_status st = fs::status(file, ec);
    if (ec || !fs::is_regular_file(st)) return ok_status();  // nothing to rotate (yet)
    std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return err(support::os_error_text(ec));
    if (size < kRotateBytes) return ok_status();

    const std::string stamp = support::file_stamp(platform::system_now());
    const fs::path rotated = choose_rotated_path(file, stamp);
    fs::rename(file, rotated, ec);
    if (ec) return err(support::os_error_text(ec));

    fs::path archive = rotated;
    archive += ".gz";
    return archive_rotated_file(rotated, archive);
}

// Deletes every regular file directly in `logs_dir` last modified strictly before now - 14 days.
Status prune_old_files(const fs::path& logs_dir) {
    using namespace std::chrono;
    const platform::SystemTime now = platform::system_now();
    const auto retention = seconds(kRetentionSeconds);
    // A cut-off before the clock's range is the Unix epoch.
    const bool representable =
        now.time_since_epoch() >= platform::SystemTime::duration::min() +
                                      duration_cast<platform::SystemTime::duration>(retention);
    const platform::SystemTime cutoff = representable ? now - retention : platform::SystemTime{};
    std::error_code ec;
    fs::directory_iterator it(logs_dir, ec);
    if (ec) return err(support::os_error_text(ec));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code entry_ec;
        const fs::path path = it->path();
        if (!fs::is_regular_file(fs::status(path, entry_ec)))
            continue;  // links followed; folders kept
        fs::file_time_type mtime = fs::last_write_time(path, entry_ec);
        if (entry_ec) continue;
        if (file_clock::to_sys(mtime) < cutoff) fs::remove(path, entry_ec);
    }
    return ok_status();
}

DiagState* state() {
    return g_state.load(std::memory_order_acquire);
}

bool has(std::string_view text, std::string_view needle) {
    return support::contains(text, needle);
}

}  // namespace

Result<fs::path> resolve_logs_dir() {
    return app_data::resolve_app_data_dir("logs");
}

bool is_unfinished_archive(const fs::path& file) {
    const std::string name = file.filename().string();
    if (!support::ends_with(name, ".gz")) return false;
    const std::string rotated = name.substr(0, name.size() - 3);
    std::error_code ec;
    return is_rotated_log_name(rotated) && fs::is_regular_file(file.parent_path() / rotated, ec);
}

Status init_diagnostics(std::string app_version, std::string environment, std::string platform,
                        std::string correlation_id) {
    fs::path logs_dir = QM_TRY(resolve_logs_dir());
    QM_TRY(prune_old_files(logs_dir));
    finish_interrupted_rotations(logs_dir);
    auto s = std::make_unique<DiagState>();  // lives until the process ends
    s->logs_dir = std::move(logs_dir);
    s->app_version = std::move(app_version);
    s->environment = std::move(environment);
    s->platform = std::move(platform);
    s->correlation_id = std::move(correlation_id);
    DiagState* none = nullptr;
    // The first state wins; a later (or concurrent) call keeps it.
    if (g_state.compare_exchange_strong(none, s.get(), std::memory_order_acq_rel)) s.release();
    return ok_status();
}

std::vector<int> route_log_record(std::string_view level, std::string_view module,
                                  std::string_view event) {
    std::vector<int> targets{1};
    if (has(module, "startup") || has(event, "boot")) targets.push_back(0);
    if (has(module, "api") || has(module, "network") || support::starts_with(event, "http_"))
        targets.push_back(4);
    if (has(module, "perf") || has(event, "slow") || has(event, "_timing")) targets.push_back(5);
    if (level == "ERROR" || level == "WARN") {
        targets.push_back(2);
    } else if (level == "FATAL") {
        targets.push_back(2);
        targets.push_back(3);
    }
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    return targets;
}

Status write_log_record(std::string_view level, std::string_view module, std::string_view event,
                        std::optional<std::string> error_code, std::optional<Json> context,
                        std::optional<std::string> stack) {
    if (!state()) return err(kNotInitializedText);
    auto guard = state_lock().lock();
    if (guard.poisoned()) return err(support::kPoisonedLockText);
    DiagState* s = state();
    if (!s) return err(kNotInitializedText);

    std::optional<Json> redacted;
    if (context) redacted = redact_json(std::move(*context), 0);
    const platform::SystemTime now = platform::system_now();

    OrderedJson record = OrderedJson::object();
    record["timestamp"] = support::rfc3339_millis_z(now);
    record["level"] = std::string(level);
    record["module"] = std::string(module);
    record["event"] = std::string(event);
    record["correlation_id"] = s->correlation_id;
    record["app_version"] = s->app_version;
    record["environment"] = s->environment;
    record["platform"] = s->platform;
    if (error_code) record["error_code"] = std::move(*error_code);
    // Converting the sorted value keeps its members in ascending byte order at every depth.
    if (redacted) record["context"] = support::to_ordered(*redacted);
    if (stack) record["stack"] = std::move(*stack);
    std::string line = support::dump_json(record);
    line.push_back('\n');

    for (int target : route_log_record(level, module, event)) {
        const fs::path file = s->logs_dir / kLogFileNames[target];
        QM_TRY(rotate_if_due(file));
        QM_TRY(platform::append_whole(file, line));
    }
    return ok_status();
}

void record_last_invoke(std::string_view command) {
    if (!state()) return;
    auto guard = state_lock().lock();
    if (guard.poisoned()) return;
    DiagState* s = state();
    if (!s) return;
    auto inner = s->last_invoke_lock.lock();
    if (inner.poisoned()) return;
    s->last_invoke = std::string(command);
}

namespace {
template <class F>
std::optional<std::string> read_state(F&& read) {
    if (!state()) return std::nullopt;
    auto guard = state_lock().lock();
    if (guard.poisoned()) return std::nullopt;
    DiagState* s = state();
    if (!s) return std::nullopt;
    return read(*s);
}
}  // namespace

std::optional<std::string> current_correlation_id() {
    return read_state([](DiagState& s) { return std::optional<std::string>(s.correlation_id); });
}
std::optional<std::string> current_app_version() {
    return read_state([](DiagState& s) { return std::optional<std::string>(s.app_version); });
}
std::optional<std::string> current_environment() {
    return read_state([](DiagState& s) { return std::optional<std::string>(s.environment); });
}
std::optional<std::string> current_last_invoke() {
    return read_state([](DiagState& s) -> std::optional<std::string> {
        auto inner = s.last_invoke_lock.lock();
        if (inner.poisoned()) return std::nullopt;
        return s.last_invoke;
    });
}

bool diagnostics_lock_held_by_current_thread() {
    return state_lock().held_by_current_thread();
}

void reset_diagnostics_for_tests() {
    // Under the lock, so no reader or writer still uses the state being freed.
    auto guard = state_lock().lock();
    delete g_state.exchange(nullptr, std::memory_order_acq_rel);
    state_lock().clear_poison();
}

}  // namespace quillmar::diagnostics
