#include "diagnostics/log_writer.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "app_data/app_data_root.hpp"
#include "diagnostics/log_archive.hpp"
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

    // The compression runs on the archive thread, not under the lock every record waits for:
    // the record that found the file full goes into the new file at once.
    fs::path archive = rotated;
    archive += ".gz";
    archive_in_background(rotated, std::move(archive));
    return ok_status();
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
    // Every free text of the record passes redaction, not the context alone: a page sends all of
    // them, and a token or an address in any would reach the files and the export. The stack is
    // redacted line by line and not cut, so it stays readable. Redaction reads nothing of the
    // state: a large context is worked through before the lock, so the other threads' records do
    // not wait for it.
    std::optional<Json> redacted;
    if (context) redacted = redact_json(std::move(*context), 0);
    std::string level_text = redact_text(level), module_text = redact_text(module), event_text = redact_text(event);
    if (error_code) error_code = redact_text(*error_code);
    if (stack) stack = redact_lines(*stack);

    auto guard = state_lock().lock();
    if (guard.poisoned()) return err(support::kPoisonedLockText);
    DiagState* s = state();
    if (!s) return err(kNotInitializedText);
    const platform::SystemTime now = platform::system_now();

    OrderedJson record = OrderedJson::object();
    record["timestamp"] = support::rfc3339_millis_z(now);
    record["level"] = std::move(level_text);
    record["module"] = std::move(module_text);
    record["event"] = std::move(event_text);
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

    // The files are chosen by the texts as given.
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
    // The next test must not find this one's archives still being written.
    (void)wait_for_log_archives(std::chrono::minutes(1));
    // Under the lock, so no reader or writer still uses the state being freed.
    auto guard = state_lock().lock();
    delete g_state.exchange(nullptr, std::memory_order_acq_rel);
    state_lock().clear_poison();
}

}  // namespace quillmar::diagnostics
