#include "diagnostics/export/diagnostics_export.hpp"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "diagnostics/export/export_redaction.hpp"
#include "diagnostics/log_archive.hpp"
#include "diagnostics/log_writer.hpp"
#include "diagnostics/redact/redact.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file.hpp"
#include "platform/file_identity.hpp"
#include "support/contains_nul.hpp"
#include "support/json.hpp"
#include "support/os_error.hpp"
#include "support/text.hpp"
#include "support/time_text.hpp"

namespace quillmar::diagnostics {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIdentifier = "com.quillmar.desktop";
constexpr const char* kProduct = "Quillmar";
constexpr unsigned long kUtf8NameFlag = 0x800;  // general purpose bit 11: the name is UTF-8

struct ForbiddenPattern {
    std::string_view label;
    std::string_view literal;
};
constexpr ForbiddenPattern kForbiddenPatterns[] = {
    {"refresh_token literal", "\"refresh_token\":\""},
    {"bearer prefix", "Bearer ey"},
    {"jwt prefix", "eyJhbGciOi"},
    {"offline db path", "quillmar_offline.db"},
    {"epic code dump", "\"authorizationCode\":\""},
};

std::string unicode_lower(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

// minizip works on a file already open (so opening errors are the file system's own texts) and
// reports a failed read, write or seek only as a number: the text is kept here.
struct ZipFile {
    platform::File* file = nullptr;
    std::optional<std::string> error;  // the first failure

    template <class T>
    std::optional<T> check(Result<T> r) {
        if (r) return std::move(*r);
        if (!error) error = r.error();
        return std::nullopt;
    }
    bool check(Status s) {
        if (!s && !error) error = s.error();
        return static_cast<bool>(s);
    }
};

voidpf ZCALLBACK open_cb(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK read_cb(voidpf, voidpf stream, void* buf, uLong size) {
    auto* f = static_cast<ZipFile*>(stream);
    uLong done = 0;
    while (done < size) {  // minizip takes a short read for the end
        const std::optional<std::size_t> n =
            f->check(f->file->read(static_cast<char*>(buf) + done, size - done));
        if (!n || *n == 0) break;
        done += static_cast<uLong>(*n);
    }
    return done;
}
uLong ZCALLBACK write_cb(voidpf, voidpf stream, const void* buf, uLong size) {
    auto* f = static_cast<ZipFile*>(stream);
    return f->check(f->file->write(std::string_view(static_cast<const char*>(buf), size))) ? size : 0;
}
ZPOS64_T ZCALLBACK tell_cb(voidpf, voidpf stream) {
    auto* f = static_cast<ZipFile*>(stream);
    return f->check(f->file->position()).value_or(static_cast<ZPOS64_T>(-1));
}
long ZCALLBACK seek_cb(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* f = static_cast<ZipFile*>(stream);
    std::optional<std::uint64_t> base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = f->check(f->file->position());
    if (origin == ZLIB_FILEFUNC_SEEK_END) base = f->check(f->file->size());
    return base && f->check(f->file->seek(*base + offset)) ? 0 : -1;
}
// The file's owner closes it.
int ZCALLBACK close_cb(voidpf, voidpf) { return 0; }
int ZCALLBACK error_cb(voidpf, voidpf stream) { return static_cast<ZipFile*>(stream)->error ? 1 : 0; }

zlib_filefunc64_def file_functions(ZipFile* f) {
    zlib_filefunc64_def d{};
    d.zopen64_file = open_cb;
    d.zread_file = read_cb;
    d.zwrite_file = write_cb;
    d.ztell64_file = tell_cb;
    d.zseek64_file = seek_cb;
    d.zclose_file = close_cb;
    d.zerror_file = error_cb;
    d.opaque = f;
    return d;
}

// The text of a failed read, write or seek.
std::string io_error_text(const ZipFile& f) { return f.error.value_or(support::os_error_text(EIO)); }

// minizip reports numbers; ZIP_ERRNO / UNZ_ERRNO mean a file operation failed (the file says why).
std::string zip_error_text(int code, const ZipFile& f) {
    switch (code) {
        case ZIP_ERRNO:
            return io_error_text(f);
        case ZIP_PARAMERROR:
            return "invalid argument to the ZIP component (code -102)";
        case ZIP_BADZIPFILE:
            return "invalid ZIP archive (code -103)";
        case ZIP_INTERNALERROR:
            return "internal error of the ZIP component (code -104)";
        case UNZ_CRCERROR:
            return "ZIP entry checksum mismatch (code -105)";
        case UNZ_END_OF_LIST_OF_FILE:
            return "ZIP archive has no such entry (code -100)";
        default:
            return "ZIP component failed (code " + std::to_string(code) + ")";
    }
}

bool is_ascii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

struct ZipWriter {
    ZipFile file;
    zipFile zip = nullptr;
    zip_fileinfo info{};                             // one set of options for every entry
    std::optional<platform::FileIdentity> archive;  // the file being written: never taken into itself
};

Status add_entry(ZipWriter& w, const std::string& name, std::string_view bytes) {
    const unsigned long flags = is_ascii(name) ? 0 : kUtf8NameFlag;
    const int zip64 = bytes.size() >= 0xffffffffULL ? 1 : 0;
    int rc = zipOpenNewFileInZip4_64(w.zip, name.c_str(), &w.info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                     -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags, zip64);
    if (rc != ZIP_OK) return err(zip_error_text(rc, w.file));
    std::size_t off = 0;
    do {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - off, 1u << 30));
        rc = zipWriteInFileInZip(w.zip, bytes.data() + off, chunk);
        if (rc != ZIP_OK) return err(io_error_text(w.file));
        off += chunk;
    } while (off < bytes.size());
    rc = zipCloseFileInZip(w.zip);
    if (rc != ZIP_OK) return err(io_error_text(w.file));
    return {};
}

Result<std::string> read_whole_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return err(support::last_os_error_text());
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return err(support::last_os_error_text());
    return buf.str();
}

// An earlier export in the log folder would otherwise be packed into every later one, each
// archive holding all the ones before it.
bool is_earlier_export(std::string_view name) { return support::ends_with(unicode_lower(name), ".zip"); }

Status add_dir_to_zip(ZipWriter& w, const fs::path& dir, const std::string& prefix,
                      std::vector<platform::FileIdentity>& walk) {
    const std::optional<platform::FileIdentity> self = platform::file_identity(dir);
    if (!self) return {};
    // A link back up the tree would otherwise be walked until paths grow too long.
    for (const platform::FileIdentity& id : walk) {
        if (id == *self) return {};
    }
    walk.push_back(*self);

    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return err(support::os_error_text(ec));
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = support::utf8_lossy(it->path().filename().string());
        if (!is_exportable_log_file(name)) continue;
        const std::string entry_name = prefix + "/" + name;
        std::error_code entry_ec;
        const fs::file_status entry = fs::status(it->path(), entry_ec);  // links followed
        if (entry_ec) continue;
        if (fs::is_directory(entry)) {
            QM_TRY(add_dir_to_zip(w, it->path(), entry_name, walk));
        } else if (fs::is_regular_file(entry)) {
            // An archive whose rotated file is still beside it may be incomplete; the rotated
            // file goes in with every line.
            if ((w.archive && platform::file_identity(it->path()) == w.archive) || is_earlier_export(name) ||
                is_unfinished_archive(it->path())) {
                continue;
            }
            // Records of an earlier version may hold what redaction replaces now.
            const std::string bytes = QM_TRY(redacted_for_export(QM_TRY(read_whole_file(it->path()))));
            QM_TRY(add_entry(w, entry_name, bytes));
        }
    }
    walk.pop_back();
    if (ec) return err(support::os_error_text(ec));
    return {};
}

Status check_entry_content(const std::string& name, std::string_view content) {
    // The literals are ASCII, and replacing invalid UTF-8 with U+FFFD never touches an ASCII
    // byte, so searching the raw bytes finds exactly what searching the lossy text would.
    for (const ForbiddenPattern& p : kForbiddenPatterns) {
        if (support::contains(content, p.literal)) {
            return err("ZIP entry `" + name + "` contains forbidden pattern: " + std::string(p.label));
        }
    }
    // What was packed went through redaction: this finds what it still missed.
    if (auto found = redactable_in_text(content)) {
        return err("ZIP entry `" + name + "` contains forbidden pattern: " + std::string(*found));
    }
    return {};
}

std::string_view last_name_part(std::string_view name) {
    std::string_view n = name;
    if (!n.empty() && (n.back() == '/' || n.back() == '\\')) n.remove_suffix(1);
    const std::size_t cut = n.find_last_of("/\\");
    if (cut != std::string_view::npos) n = n.substr(cut + 1);
    return n.empty() ? name : n;
}

}  // namespace

Status check_diagnostics_zip(const fs::path& archive) {
    platform::File in = QM_TRY(platform::File::open_for_reading(archive));
    ZipFile f{&in, {}};
    zlib_filefunc64_def funcs = file_functions(&f);
    unzFile uz = unzOpen2_64("archive", &funcs);
    if (!uz) return err(f.error ? *f.error : zip_error_text(UNZ_BADZIPFILE, f));
    struct Closer {
        unzFile uz;
        ~Closer() { unzClose(uz); }
    } closer{uz};

    for (int rc = unzGoToFirstFile(uz); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(uz)) {
        if (rc != UNZ_OK) return err(zip_error_text(rc, f));
        unz_file_info64 info{};
        rc = unzGetCurrentFileInfo64(uz, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        if (rc != UNZ_OK) return err(zip_error_text(rc, f));
        std::string name(info.size_filename, '\0');
        rc = unzGetCurrentFileInfo64(uz, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0);
        if (rc != UNZ_OK) return err(zip_error_text(rc, f));

        if (!is_exportable_log_file(last_name_part(name))) return err("ZIP contains forbidden file: " + name);
        if (name.empty() || name.back() == '/') continue;

        rc = unzOpenCurrentFile(uz);
        if (rc != UNZ_OK) return err(zip_error_text(rc, f));
        std::string content;
        char buf[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(uz, buf, sizeof buf)) > 0) content.append(buf, static_cast<std::size_t>(n));
        const int close_rc = unzCloseCurrentFile(uz);
        if (n < 0) return err(n == UNZ_ERRNO ? io_error_text(f) : "ZIP entry cannot be decompressed (code " + std::to_string(n) + ")");
        if (close_rc != UNZ_OK) return err(zip_error_text(close_rc, f));
        const std::optional<std::string> inflated = gunzip(content);
        QM_TRY(check_entry_content(name, inflated ? *inflated : content));
    }
    return {};
}

bool is_exportable_log_file(std::string_view name) {
    const std::string lower = unicode_lower(name);
    for (std::string_view end : {".db", ".sqlite", ".sqlite3", ".sqlite-wal"}) {
        if (support::ends_with(lower, end)) return false;
    }
    return !support::contains(lower, "keychain") && !support::contains(lower, "credential");
}

std::string system_info_json(platform::SystemTime exported_at, const std::string& app_version,
                             const std::string& environment, const std::optional<std::string>& correlation_id) {
    OrderedJson j = OrderedJson::object();
    j["exportedAt"] = support::rfc3339_offset_auto(exported_at);
    j["platform"] = "windows";
    j["arch"] = "x86_64";
    j["appVersion"] = app_version;
    j["environment"] = environment;
    j["correlationId"] = correlation_id ? OrderedJson(*correlation_id) : OrderedJson(nullptr);
    return support::dump_json_pretty(j);
}

std::string build_info_json() {
    Json j = Json::object();
    j["identifier"] = kIdentifier;
    j["product"] = kProduct;
    return support::dump_json_pretty(j);
}

std::string default_export_name(platform::SystemTime now) {
    return "quillmar-diagnostics-" + support::file_stamp(now) + ".zip";
}

namespace {

// Whether the ZIP archive at `path` begins as an export does: its two description entries.
bool holds_an_earlier_export(const fs::path& path) {
    Result<platform::File> in = platform::File::open_for_reading(path);
    if (!in) return false;
    ZipFile f{&*in, {}};
    zlib_filefunc64_def funcs = file_functions(&f);
    unzFile uz = unzOpen2_64("archive", &funcs);
    if (!uz) return false;
    std::vector<std::string> names;
    for (int rc = unzGoToFirstFile(uz); rc == UNZ_OK && names.size() < 2; rc = unzGoToNextFile(uz)) {
        char name[32] = {};
        if (unzGetCurrentFileInfo64(uz, nullptr, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        names.emplace_back(name);
    }
    unzClose(uz);
    return names == std::vector<std::string>{"system-info.json", "build-info.json"};
}

// An export replaces what is at its path only when that is an earlier export or an empty file:
// a path typed wrong, or chosen by a page, costs no document, and a FIFO there is not waited on.
Status check_replaceable(const fs::path& archive) {
    std::error_code ec;
    const fs::file_status st = fs::status(archive, ec);  // links followed
    // Nothing there, or a folder that cannot be looked into: making the file says why.
    if (ec) return {};
    if (fs::is_directory(st)) return err(support::os_error_text(EISDIR));
    if (fs::is_regular_file(st)) {
        const std::uintmax_t size = fs::file_size(archive, ec);
        if (!ec && (size == 0 || holds_an_earlier_export(archive))) return {};
    }
    return err("Not replaced: " + archive.string() + " is not an earlier diagnostics export");
}

}  // namespace

Status write_diagnostics_zip(const fs::path& archive, const std::string& app_version, const std::string& environment,
                             const std::optional<std::string>& correlation_id) {
    const fs::path logs = QM_TRY(resolve_logs_dir());
    // A NUL would cut the path short and the archive would land somewhere else.
    if (support::contains_nul(archive.native())) return err(support::os_error_text(EINVAL));
    // A link at the path is followed: the archive takes the place of what it points to.
    std::error_code ec;
    fs::path target = archive;
    if (fs::is_symlink(fs::symlink_status(archive, ec))) {
        fs::path resolved = fs::weakly_canonical(archive, ec);
        if (!ec) target = std::move(resolved);
    }
    QM_TRY(check_replaceable(target));

    // Written beside its path under a name of its own and put there only once it passed its
    // check: a refused or broken export leaves no file, and an earlier one stays until then.
    platform::FileReplacement part = QM_TRY(platform::FileReplacement::begin(target, {.own_temporary = true}));
    ZipWriter w;
    w.file.file = &part.file();
    w.archive = platform::file_identity(part.temp_path());
    zlib_filefunc64_def funcs = file_functions(&w.file);
    w.zip = zipOpen2_64("archive", APPEND_STATUS_CREATE, nullptr, &funcs);
    if (!w.zip) return err(zip_error_text(ZIP_ERRNO, w.file));
    w.info.tmz_date.tm_year = 1980;
    w.info.tmz_date.tm_mon = 0;
    w.info.tmz_date.tm_mday = 1;

    Status s = add_entry(w, "system-info.json",
                         system_info_json(platform::system_now(), app_version, environment, correlation_id));
    if (s) s = add_entry(w, "build-info.json", build_info_json());
    if (s) {
        // Archives may be finished meanwhile (start-up's, after a crash, take a while): their
        // rotated files stay until the folder is packed, so each goes in once, with every line.
        const auto kept = keep_rotated_files();
        std::vector<platform::FileIdentity> walk;
        s = add_dir_to_zip(w, logs, "logs", walk);
    }
    const int rc = zipClose(w.zip, nullptr);
    if (!s) return s;
    if (rc != ZIP_OK) return err(zip_error_text(rc, w.file));
    QM_TRY(check_diagnostics_zip(part.temp_path()));
    return part.commit();
}

Result<std::string> export_diagnostics_zip(const std::optional<std::string>& destination) {
    const std::string app_version = current_app_version().value_or("0.0.0");
    const std::string environment = current_environment().value_or("production");
    fs::path archive;
    std::string archive_text;
    const std::string_view dest = destination ? support::trim_white_space(*destination) : std::string_view{};
    if (!dest.empty()) {
        archive_text = std::string(dest);
        archive = fs::path(archive_text);
    } else {
        archive = QM_TRY(resolve_logs_dir()) / default_export_name(platform::system_now());
        archive_text = support::utf8_lossy(archive.string());
    }
    QM_TRY(write_diagnostics_zip(archive, app_version, environment, current_correlation_id()));
    return archive_text;
}

}  // namespace quillmar::diagnostics
