#include "diagnostics/log_archive.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <vector>

#include "diagnostics/log_writer.hpp"
#include "platform/atomic_file.hpp"
#include "platform/serial_worker.hpp"
#include "support/os_error.hpp"
#include "support/text.hpp"

namespace quillmar::diagnostics {

namespace fs = std::filesystem;

namespace {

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

constexpr std::size_t kPiece = 256 * 1024;

// One gzip member: header 1f 8b 08 00, mtime 0, xfl 0, os 255, deflate level 6. `next` gives the
// input a piece at a time (an empty one at the end); `out` takes the compressed bytes.
Status gzip_pieces(const std::function<Result<std::string_view>()>& next,
                   const std::function<Status(std::string_view)>& out) {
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

    std::vector<unsigned char> outbuf(kPiece);
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const std::string_view piece = QM_TRY(next());
        if (piece.empty()) flush = Z_FINISH;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        zs.avail_in = static_cast<uInt>(piece.size());
        do {
            zs.next_out = outbuf.data();
            zs.avail_out = static_cast<uInt>(outbuf.size());
            if (deflate(&zs, flush) == Z_STREAM_ERROR) return err("gzip compression failed");
            const std::size_t have = outbuf.size() - zs.avail_out;
            if (have) QM_TRY(out(std::string_view(reinterpret_cast<const char*>(outbuf.data()), have)));
        } while (zs.avail_out == 0);
    }
    return ok_status();
}

// The archive is written under a name of its own beside it and takes its name only once it is
// whole and on the disk: a reader never meets half an archive, and a crash leaves the rotated file
// with every line.
Status gzip_file(const fs::path& source, const fs::path& archive) {
    FilePtr in(std::fopen(source.c_str(), kReadMode));
    if (!in) return err(support::last_os_error_text());
    platform::FileReplacement part =
        QM_TRY(platform::FileReplacement::begin(archive, {.owner_only = true, .sync_folder = true}));
    std::vector<char> inbuf(kPiece);
    QM_TRY(gzip_pieces(
        [&]() -> Result<std::string_view> {
            const std::size_t got = std::fread(inbuf.data(), 1, inbuf.size(), in.get());
            if (got < inbuf.size() && std::ferror(in.get())) return err(support::last_os_error_text());
            return std::string_view(inbuf.data(), got);
        },
        [&](std::string_view bytes) { return part.file().write(bytes); }));
    QM_TRY(part.commit());
    return close_file(in);
}

// Held shared by the readers of the folder while they read, and alone by the deletion of a
// rotated file once its archive is whole.
std::shared_mutex& rotated_files_lock() {
    static std::shared_mutex m;
    return m;
}

bool is_plain_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec));
}

// Compresses a rotated file into its archive and deletes it. A failure leaves no archive: the
// rotated file keeps every line. A rotated file that is gone has been archived
// already (by start-up's pass), and an archive name taken by something else than a file is left.
void archive_rotated_file(const fs::path& rotated, const fs::path& archive) {
    std::error_code ec;
    if (!is_plain_file(rotated)) return;
    if (fs::exists(fs::symlink_status(archive, ec)) && !is_plain_file(archive)) return;
    if (Status s = gzip_file(rotated, archive); !s) {
        // What stands under the archive's name beside its rotated file was left unfinished (by an
        // earlier version, which wrote archives under their names).
        fs::remove(archive, ec);
        return;
    }
    std::unique_lock keep(rotated_files_lock());
    fs::remove(rotated, ec);  // a failed deletion leaves the rotated file beside its archive
}

fs::path archive_of(const fs::path& rotated) {
    fs::path archive = rotated;
    archive += ".gz";
    return archive;
}

// The archive thread: made once and never destroyed, so a compression still running when the
// process ends finds it there (start-up finishes what the end cut short).
platform::SerialWorker& archiver() {
    static platform::SerialWorker* worker = new platform::SerialWorker("qm-log-archive");
    return *worker;
}

}  // namespace

void archive_in_background(fs::path rotated, fs::path archive) {
    // Without the archive thread the rotated file stays as it is, every line in it, and the next
    // start makes its archive.
    (void)archiver().post(
        [rotated = std::move(rotated), archive = std::move(archive)] { archive_rotated_file(rotated, archive); });
}

void finish_interrupted_rotations(const fs::path& logs_dir) {
    // Queued behind the archives handed over before, and never waited for: start-up goes on to
    // the window while a crash's archives are made.
    (void)archiver().post([logs_dir] {
        std::error_code ec;
        std::vector<fs::path> rotated;
        for (fs::directory_iterator it(logs_dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (is_rotated_log_name(it->path().filename().string()) && is_plain_file(it->path())) {
                rotated.push_back(it->path());
            }
        }
        for (const fs::path& file : rotated) archive_rotated_file(file, archive_of(file));
    });
}

Result<std::string> gzip_text(std::string_view text) {
    std::string out;
    bool given = false;
    QM_TRY(gzip_pieces(
        [&]() -> Result<std::string_view> {
            if (given) return std::string_view();
            given = true;
            return text;
        },
        [&](std::string_view bytes) {
            out.append(bytes);
            return ok_status();
        }));
    return out;
}

bool wait_for_log_archives(std::chrono::milliseconds limit) { return archiver().wait_idle(limit); }

std::shared_lock<std::shared_mutex> keep_rotated_files() { return std::shared_lock(rotated_files_lock()); }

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

bool is_unfinished_archive(const fs::path& file) {
    const std::string name = file.filename().string();
    if (is_archive_being_written(name)) return true;
    if (!support::ends_with(name, ".gz")) return false;
    const std::string rotated = name.substr(0, name.size() - 3);
    std::error_code ec;
    return is_rotated_log_name(rotated) && fs::is_regular_file(file.parent_path() / rotated, ec);
}

bool is_archive_being_written(std::string_view name) {
    return support::ends_with(name, kWritingSuffix) &&
           is_rotated_log_name(name.substr(0, name.size() - std::string_view(kWritingSuffix).size()));
}

}  // namespace quillmar::diagnostics
