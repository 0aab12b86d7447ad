#include "diagnostics/export/diagnostics_export.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <set>

#include "common/child_process.hpp"
#include "diagnostics/log_archive.hpp"
#include "diagnostics/log_writer.hpp"
#include "platform/clock.hpp"
#include "common/test_home.hpp"
#include "diagnostics/zip_reader.hpp"

namespace quillmar::diagnostics {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

platform::SystemTime utc(long long unix_seconds, std::chrono::nanoseconds extra = 0ns) {
    return platform::SystemTime{} + std::chrono::seconds(unix_seconds) +
           std::chrono::duration_cast<platform::SystemTime::duration>(extra);
}

TEST(ExportNames, FilterLowerCasesByUnicode) {
    struct Case {
        const char* name;
        bool exportable;
    } cases[] = {
        {"app.log", true},
        {"app.log.20261216-083000.gz", true},
        {"a.db-wal", true},
        {"a.sqlite-shm", true},
        {"offline.db", false},
        {"OFFLINE.DB", false},
        {"Cache.SQLite", false},
        {"a.sqlite3", false},
        {"a.sqlite-wal", false},
        {"MyKeychain.txt", false},
        {"User-Credentials.log", false},
        {"credentials", false},
        {"\u212A" "EYCHAIN.txt", false},   // KELVIN SIGN lower-cases to "k"
        {"CRED\u212A.txt", true},
        {"A.SQL\u0130TE", true},           // "İ" lower-cases to "i" + U+0307: no longer ".sqlite"
        {"\u00c9t\u00c9.DB", false},
        {"db", true},
        {"keychai", true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_exportable_log_file(c.name), c.exportable) << c.name;
}

TEST(ExportDescriptions, SystemInfoAndBuildInfoText) {
    const auto t = utc(1797409897);  // 2026-12-16T08:31:37Z
    EXPECT_EQ(system_info_json(t, "2.3.4", "production", std::string("abc")),
              "{\n  \"exportedAt\": \"2026-12-16T08:31:37+00:00\",\n  \"platform\": \"windows\",\n"
              "  \"arch\": \"x86_64\",\n  \"appVersion\": \"2.3.4\",\n  \"environment\": \"production\",\n"
              "  \"correlationId\": \"abc\"\n}");
    EXPECT_NE(system_info_json(t, "0.0.0", "production", std::nullopt).find("\"correlationId\": null\n}"),
              std::string::npos);
    EXPECT_EQ(build_info_json(), "{\n  \"identifier\": \"com.quillmar.desktop\",\n  \"product\": \"Quillmar\"\n}");

    struct Case {
        std::chrono::nanoseconds past_second;
        const char* exported_at;
    } cases[] = {
        {0ns, "2026-12-16T08:31:37+00:00"},
        {250ms, "2026-12-16T08:31:37.250+00:00"},
        {1us, "2026-12-16T08:31:37.000001+00:00"},
        {120us, "2026-12-16T08:31:37.000120+00:00"},
        {1ns, "2026-12-16T08:31:37.000000001+00:00"},
    };
    for (const Case& c : cases) {
        Json info = Json::parse(system_info_json(utc(1797409897, c.past_second), "1", "production", std::nullopt));
        EXPECT_EQ(info["exportedAt"], c.exported_at);
    }
    EXPECT_EQ(default_export_name(t), "quillmar-diagnostics-20261216-083137.zip");
}

TEST(ExportSelfCheck, ForbiddenNamesAndPatterns) {
    testing::TempDir dir;
    const fs::path zip = dir.path() / "check.zip";
    struct Case {
        std::vector<std::pair<std::string, std::string>> entries;
        const char* error;  // empty: passes
    } cases[] = {
        {{{"system-info.json", "{}"}, {"logs/app.log", "Bearer [REDACTED] bearer [REDACTED] eyJ"}}, ""},
        {{{"logs/app.log", R"({"refresh_token":"[REDACTED]"})"}},
         "ZIP entry `logs/app.log` contains forbidden pattern: refresh_token literal"},
        {{{"logs/app.log", "Authorization: Bearer eyAbc"}}, "ZIP entry `logs/app.log` contains forbidden pattern: bearer prefix"},
        {{{"logs/app.log", "token eyJhbGciOiJIUzI1NiJ9"}}, "ZIP entry `logs/app.log` contains forbidden pattern: jwt prefix"},
        {{{"logs/app.log", "C:\\Users\\x\\quillmar_offline.db"}}, "ZIP entry `logs/app.log` contains forbidden pattern: offline db path"},
        {{{"logs/app.log", R"({"authorizationCode":"abc"})"}}, "ZIP entry `logs/app.log` contains forbidden pattern: epic code dump"},
        // Several literals in one entry: the first in table order; several entries: the first entry.
        {{{"logs/a.log", "quillmar_offline.db Bearer ey"}}, "ZIP entry `logs/a.log` contains forbidden pattern: bearer prefix"},
        {{{"logs/b.log", "ok"}, {"logs/c.log", "eyJhbGciOi"}, {"logs/a.log", "Bearer ey"}},
         "ZIP entry `logs/c.log` contains forbidden pattern: jwt prefix"},
        // Invalid UTF-8 around a literal does not hide it.
        {{{"logs/bin.gz", "\xff\xfe" "eyJhbGciOi" "\xc0"}}, "ZIP entry `logs/bin.gz` contains forbidden pattern: jwt prefix"},
        // A token in a quoted URL's query; redacted or empty values pass.
        {{{"logs/app.log", R"({"message":"GET https://h/cb?state=1&code=4/0Ab"})"}},
         "ZIP entry `logs/app.log` contains forbidden pattern: sensitive query parameter"},
        {{{"logs/app.log", "https://h/#Access_Token=x"}},
         "ZIP entry `logs/app.log` contains forbidden pattern: sensitive query parameter"},
        {{{"logs/app.log", "https://h/cb?code=[REDACTED]&token=&state=[REDACTED]&codes=1&states=2 code=5"}}, ""},
        {{{"logs/Offline.DB", "x"}}, "ZIP contains forbidden file: logs/Offline.DB"},
        {{{"logs\\sub\\keychain.txt", "x"}}, "ZIP contains forbidden file: logs\\sub\\keychain.txt"},
        {{{"logs/credentials/", ""}}, "ZIP contains forbidden file: logs/credentials/"},
        {{{"logs/sub/", ""}, {"logs/sub/x.log", "fine"}}, ""},
    };
    for (const Case& c : cases) {
        testing::write_zip(zip, c.entries);
        Status s = check_diagnostics_zip(zip);
        EXPECT_EQ(s.ok() ? std::string() : s.error(), c.error) << c.entries.front().first;
    }
    testing::write_file(zip, "not a zip at all");
    EXPECT_FALSE(check_diagnostics_zip(zip).ok());
    EXPECT_EQ(check_diagnostics_zip(dir.path() / "missing.zip").error(), "No such file or directory (os error 2)");
}

// The self-check refuses whatever redaction would have replaced, in the texts of a record as the
// writer had them (escapes undone, a stack line by line), in a line that is no record, and in
// the records of a rotated archive; what only looks like a secret in the escaped form passes.
TEST(ExportSelfCheck, RefusesWhatRedactionWouldHaveReplaced) {
    testing::TempDir dir;
    const fs::path zip = dir.path() / "check.zip";
    const std::string e = "ZIP entry `logs/app.log` contains forbidden pattern: ";
    struct Case {
        std::string content;
        std::string error;  // empty: passes
    } cases[] = {
        {R"({"level":"ERROR","stack":"Error\n    at f (x.js:1:2)\nfor ana@example.com"})" "\n", e + "e-mail address"},
        {R"({"context":{"message":"sent Cookie: sid=1"}})" "\n", e + "cookie value"},
        {R"({"context":{"url":"https://h/cb?id_token=x"}})" "\n", e + "sensitive query parameter"},
        {R"({"error_code":"bearer abc"})" "\n", e + "bearer token"},
        {R"({"stack":"eyJabcdefghijk.a.b"})" "\n", e + "JSON web token"},
        {R"({"module":"ui"})" "\n" "root@localhost wrote a line that is no record\n", e + "e-mail address"},
        {R"({"stack":"Decorators:\n@Component\n@quillmar-app://localhost/x.js:1:2\nrender@quillmar-app://localhost/x.js:3:4",)"
         R"("context":{"tab":"\t@localhost","Cookie: [REDACTED]":"Bearer [REDACTED]"}})" "\n",
         ""},
        {R"({"context":{"url":"https://h/?code=[REDACTED]&state=[REDACTED]"}})" "\n", ""},
    };
    for (const Case& c : cases) {
        testing::write_zip(zip, {{"logs/app.log", c.content}});
        Status s = check_diagnostics_zip(zip);
        EXPECT_EQ(s.ok() ? std::string() : s.error(), c.error) << c.content;
    }
    const std::string archived = R"({"module":"ui","context":{"message":"for ana@example.com"}})" "\n";
    testing::write_zip(zip, {{"logs/app.log.20261216-083000.gz", testing::gzip_bytes(archived)}});
    EXPECT_EQ(check_diagnostics_zip(zip).error(),
              "ZIP entry `logs/app.log.20261216-083000.gz` contains forbidden pattern: e-mail address");
    testing::write_zip(zip, {{"logs/app.log.20261216-083000.gz", testing::gzip_bytes(R"({"module":"ui"})" "\n")}});
    EXPECT_TRUE(check_diagnostics_zip(zip).ok());
}

// Exports of a log folder whose content each test sets.
class Export : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(testing::start_diagnostics("2.3.4"), "");
        auto dir = resolve_logs_dir();
        ASSERT_TRUE(dir.ok()) << dir.error();
        logs_ = *dir;
        for (const auto& e : fs::directory_iterator(logs_)) fs::remove_all(e.path());
        out_ = home_.root() / "out";
        fs::remove_all(out_);
        fs::create_directories(out_);
    }

    // Deflate at level 6 of `bytes`, as a ZIP entry holds it (raw stream).
    static std::size_t deflated_size_level6(const std::string& bytes) {
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&z, bytes.size()), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z.avail_in = static_cast<uInt>(bytes.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        std::size_t n = z.total_out;
        deflateEnd(&z);
        return n;
    }

    testing::TestHome home_;
    testing::FreshState fresh_;
    fs::path logs_, out_;
};

TEST_F(Export, ArchiveLayoutEntryOptionsAndFilter) {
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "{\"level\":\"INFO\",\"event\":\"line " + std::to_string(i % 37) + "\"}\n";
    const std::map<std::string, std::string> taken = {
        {"app.log", big},
        {"app.log.20261216-083000.gz", std::string("\x1f\x8b\x08\x00\xff\x00", 6)},
        {"a.db-wal", "wal"},
        {"a.sqlite-shm", "shm"},
        {"sub/inner.log", "inner"},
        {"sub/deeper/x.log", "x"},
        {"\u00e9v\u00e9nements.log", "unicode name"},
    };
    for (const auto& [name, content] : taken) testing::write_file(logs_ / name, content);
    for (const char* name : {"offline.db", "Cache.SQLite", "a.sqlite3", "a.sqlite-wal", "MyKeychain.txt",
                             "User-Credentials.log", "credentials/inside.log", "sub/secret.DB"}) {
        testing::write_file(logs_ / name, "must not be exported");
    }

    const platform::ScopedClock clock({.system_now = [] { return utc(1797409897, 250ms); }, .steady_now = {}});
    auto path = export_diagnostics_zip((out_ / "support.zip").string());
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, (out_ / "support.zip").string());

    const auto entries = testing::read_zip(*path);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "system-info.json");
    EXPECT_EQ(entries[1].name, "build-info.json");
    Json info = Json::parse(entries[0].content);
    EXPECT_EQ(info["exportedAt"], "2026-12-16T08:31:37.250+00:00");
    EXPECT_EQ(info["appVersion"], "2.3.4");
    EXPECT_EQ(info["environment"], "production");
    EXPECT_EQ(info["correlationId"], testing::kTestCorrelationIdDefault);
    EXPECT_EQ(entries[1].content, build_info_json());

    std::map<std::string, std::string> logs_in_zip;
    for (std::size_t i = 2; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i].name.rfind("logs/", 0), 0u) << entries[i].name;
        logs_in_zip[entries[i].name.substr(5)] = entries[i].content;
    }
    EXPECT_EQ(logs_in_zip, taken);

    for (const auto& e : entries) {
        EXPECT_EQ(e.info.compression_method, static_cast<uLong>(Z_DEFLATED)) << e.name;
        EXPECT_EQ(e.info.dosDate, (0ul << 25) | (1ul << 21) | (1ul << 16)) << e.name;  // 1980-01-01 00:00:00
        EXPECT_EQ(e.info.compressed_size, deflated_size_level6(e.content)) << e.name;
        EXPECT_EQ(e.info.flag & 1ul, 0ul) << e.name;  // not encrypted
        // Readers decode a name as UTF-8 only when the entry says so.
        const bool ascii = std::all_of(e.name.begin(), e.name.end(), [](char ch) { return (ch & 0x80) == 0; });
        EXPECT_EQ((e.info.flag & 0x800ul) != 0, !ascii) << e.name;
    }
}

TEST_F(Export, EntriesFollowTheFolderListingOrder) {
    for (const char* name : {"c.log", "a.log", "b.log", "e.log", "d.log"}) testing::write_file(logs_ / name, name);
    std::vector<std::string> listed;
    for (const auto& e : fs::directory_iterator(logs_)) listed.push_back("logs/" + e.path().filename().string());
    auto path = export_diagnostics_zip((out_ / "order.zip").string());
    ASSERT_TRUE(path.ok()) << path.error();
    auto names = testing::zip_names(*path);
    names.erase(names.begin(), names.begin() + 2);
    // The writer may add app.log between our listing and the export: compare our files only.
    std::erase_if(names, [](const std::string& n) { return n == "logs/app.log"; });
    EXPECT_EQ(names, listed);
}

TEST_F(Export, DefaultDestinationIsTheLogFolderAndEarlierExportsStayOut) {
    testing::write_file(logs_ / "app.log", "{}\n");
    const platform::ScopedClock first({.system_now = [] { return utc(1797409897); }, .steady_now = {}});
    for (std::optional<std::string> dest : {std::optional<std::string>(), std::optional<std::string>(" \t\u00a0")}) {
        auto path = export_diagnostics_zip(dest);
        ASSERT_TRUE(path.ok()) << path.error();
        EXPECT_EQ(*path, (logs_ / "quillmar-diagnostics-20261216-083137.zip").string());
    }
    const platform::ScopedClock second({.system_now = [] { return utc(1797409900); }, .steady_now = {}});
    auto later = export_diagnostics_zip(std::nullopt);
    ASSERT_TRUE(later.ok()) << later.error();
    EXPECT_EQ(*later, (logs_ / "quillmar-diagnostics-20261216-083140.zip").string());
    for (const std::string& name : testing::zip_names(*later)) {
        EXPECT_EQ(name.find(".zip"), std::string::npos) << "an export inside an export: " << name;
    }

    // An archive written into the log folder under another name never holds itself.
    auto custom = export_diagnostics_zip((logs_ / "support-bundle.bin").string());
    ASSERT_TRUE(custom.ok()) << custom.error();
    for (const std::string& name : testing::zip_names(*custom)) EXPECT_NE(name, "logs/support-bundle.bin");
}

TEST_F(Export, ArchiveBesideItsRotatedFileStaysOutAndTheExportIsUserOnly) {
    // A rotation still under way (or cut short): the rotated file holds every line, its archive
    // may be half-written.
    testing::write_file(logs_ / "app.log.20261216-083000", "{\"n\":1}\n");
    testing::write_file(logs_ / "app.log.20261216-083000.gz", std::string("\x1f\x8b\x08", 3));
    testing::write_file(logs_ / "app.log.20261216-083001", "{\"n\":2}\n");
    testing::write_file(logs_ / "app.log.20261216-083001.gz.tmp", std::string("\x1f\x8b\x08", 3));
    testing::write_file(logs_ / "app.log.20261215-070000.gz", std::string("\x1f\x8b\x08\x00", 4));
    const mode_t old_mask = ::umask(022);
    auto path = export_diagnostics_zip((out_ / "rotating.zip").string());
    ::umask(old_mask);
    ASSERT_TRUE(path.ok()) << path.error();
    const auto names = testing::zip_names(*path);
    auto has = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    EXPECT_TRUE(has("logs/app.log.20261216-083000"));
    EXPECT_FALSE(has("logs/app.log.20261216-083000.gz"));
    EXPECT_TRUE(has("logs/app.log.20261216-083001"));
    EXPECT_FALSE(has("logs/app.log.20261216-083001.gz.tmp")) << "an archive being written stays out";
    EXPECT_TRUE(has("logs/app.log.20261215-070000.gz")) << "a finished archive goes in";
    struct stat st {};
    ASSERT_EQ(::stat(path->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// After a crash the archives are made in the background while the program runs: an export
// meanwhile takes each rotated log once, whole, as itself or as its finished archive.
TEST_F(Export, AnExportWhileTheArchivesOfACrashAreMadeTakesEachLogOnce) {
    std::string lines;
    for (int i = 0; i < 40000; ++i) lines += "{\"n\":" + std::to_string(i) + "}\n";
    std::vector<std::string> rotated;
    for (int i = 0; i < 8; ++i) rotated.push_back("app.log.20261215-10101" + std::to_string(i));
    for (int round = 0; round < 3; ++round) {
        for (const std::string& name : rotated) testing::write_file(logs_ / name, lines);
        finish_interrupted_rotations(logs_);  // what start-up leaves to the archive thread
        auto path = export_diagnostics_zip((out_ / ("meanwhile" + std::to_string(round) + ".zip")).string());
        ASSERT_TRUE(wait_for_log_archives(std::chrono::seconds(60)));
        ASSERT_TRUE(path.ok()) << path.error();
        const std::vector<testing::ZipEntry> entries = testing::read_zip(*path);
        for (const std::string& name : rotated) {
            int found = 0;
            for (const testing::ZipEntry& e : entries) {
                const bool archive = e.name == "logs/" + name + ".gz";
                if (e.name != "logs/" + name && !archive) continue;
                ++found;
                EXPECT_TRUE((archive ? testing::gunzip(e.content) : e.content) == lines) << e.name;
            }
            EXPECT_EQ(found, 1) << name << " in round " << round;
        }
        for (const std::string& name : rotated) fs::remove(logs_ / (name + ".gz"));
    }
}

TEST_F(Export, DestinationErrors) {
    auto missing_folder = export_diagnostics_zip((out_ / "no-such-folder" / "x.zip").string());
    ASSERT_FALSE(missing_folder.ok());
    EXPECT_EQ(missing_folder.error(), "No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(out_ / "no-such-folder"));

    auto nul = export_diagnostics_zip((out_ / "a.zip").string() + std::string("\0.txt", 5));
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.error(), "Invalid argument (os error 22)");
    EXPECT_FALSE(fs::exists(out_ / "a.zip"));

    auto trimmed = export_diagnostics_zip("  " + (out_ / "t.zip").string() + "\n");
    ASSERT_TRUE(trimmed.ok()) << trimmed.error();
    EXPECT_EQ(*trimmed, (out_ / "t.zip").string());
}

// A refused export leaves no file, in the log folder or elsewhere: its archive would hold what
// the check found.
TEST_F(Export, ARefusedExportLeavesNoFile) {
    struct Case {
        const char* content;
        const char* error;
    } cases[] = {
        {R"({"context":{"refresh_token":"[REDACTED]"}})" "\n",
         "ZIP entry `logs/leak.log` contains forbidden pattern: refresh_token literal"},
    };
    for (const Case& c : cases) {
        testing::write_file(logs_ / "leak.log", c.content);
        for (const std::optional<std::string>& dest : {std::optional<std::string>((out_ / "leak.zip").string()),
                                                       std::optional<std::string>()}) {
            auto path = export_diagnostics_zip(dest);
            ASSERT_FALSE(path.ok());
            EXPECT_EQ(path.error(), c.error);
            EXPECT_EQ(testing::entry_names(out_), std::vector<std::string>{}) << "left in the destination folder";
            for (const std::string& name : testing::entry_names(logs_)) {
                EXPECT_TRUE(name == "leak.log" || name == "app.log") << "left in the log folder: " << name;
            }
        }
    }
}

// Logs as an earlier version wrote them, whose records hold what redaction replaces now: the
// export packs them through redaction (every text of a record, a stack line by line, the
// members of sensitive names, archives inside), and holds none of their secrets. A line with
// nothing to replace, and a file or archive of such lines, goes in byte for byte.
TEST_F(Export, RecordsOfAnEarlierVersionGoInRedacted) {
    const std::string clean = R"({"timestamp":"2026-11-30T10:00:02.000Z","level":"INFO","module":"ui.launch",)"
                              R"("event":"launch_started","context":{"kind":"STEAM","ratio":1.5}})";
    struct Line {
        std::string written;   // as the earlier version wrote it
        std::string exported;  // as the export packs it
    } lines[] = {
        {R"j({"level":"INFO","module":"ui.oauth","context":{"url":"https://q.example/cb?code=[REDACTED]&state=st-1234"}})j",
         R"j({"level":"INFO","module":"ui.oauth","context":{"url":"https://q.example/cb?code=[REDACTED]&state=[REDACTED]"}})j"},
        {R"j({"level":"ERROR","context":{"message":"401: bearer abc123def"},"stack":"Error: 401\n    at send )j"
         R"j((Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln)\n    at x (a.js:1:2)"})j",
         R"j({"level":"ERROR","context":{"message":"401: Bearer [REDACTED]"},"stack":"Error: 401\n    at send )j"
         R"j((Authorization: Bearer [REDACTED])\n    at x (a.js:1:2)"})j"},
        // A stack as an older version wrote it, unredacted.
        {R"j({"stack":"Error: refresh failed\nBearer 0.AUIA-x7\nfor ana@example.com"})j",
         R"j({"stack":"Error: refresh failed\nBearer [REDACTED]\nfor [REDACTED]"})j"},
        {R"j({"context":{"form":{"Password":"hunter2","user":"x"},"list":[{"accessToken":{"v":1}}]}})j",
         R"j({"context":{"form":{"Password":"[REDACTED]","user":"x"},"list":[{"accessToken":"[REDACTED]"}]}})j"},
        {"not a record: cookie: sid=s3cr3t", "not a record: cookie: [REDACTED]"},
        {clean, clean},
    };
    std::string written, exported;
    for (const Line& l : lines) {
        written += l.written + "\n";
        exported += l.exported + "\n";
    }
    const std::string clean_file = clean + "\n" + clean + "\n";
    testing::write_file(logs_ / "old.log", written);
    testing::write_file(logs_ / "old.log.20261129-080000.gz", testing::gzip_bytes(written));
    testing::write_file(logs_ / "clean.log.20261129-080000.gz", testing::gzip_bytes(clean_file));
    testing::write_file(logs_ / "clean.log", clean_file);

    auto path = export_diagnostics_zip((out_ / "upgrade.zip").string());
    ASSERT_TRUE(path.ok()) << path.error();
    std::map<std::string, std::string> in_zip;
    for (const auto& e : testing::read_zip(*path)) in_zip[e.name] = e.content;
    EXPECT_EQ(in_zip["logs/old.log"], exported);
    EXPECT_EQ(testing::gunzip(in_zip["logs/old.log.20261129-080000.gz"]), exported);
    EXPECT_EQ(in_zip["logs/clean.log"], clean_file);
    EXPECT_EQ(in_zip["logs/clean.log.20261129-080000.gz"], testing::gzip_bytes(clean_file));
    for (const auto& [name, content] : in_zip) {
        for (const char* secret : {"st-1234", "abc123def", "eyJ", "AUIA", "ana@", "hunter2", "s3cr3t"}) {
            EXPECT_EQ(content.find(secret), std::string::npos) << name << " holds " << secret;
        }
    }
    // What stands in the folder is not changed.
    EXPECT_EQ(testing::read_file(logs_ / "old.log"), written);
}

// An existing file at the destination is replaced only when it is an earlier export (or empty):
// a path typed wrong, or chosen by a page, wipes no document, waits for no FIFO, and a link to an
// earlier export is followed.
TEST_F(Export, ReplacesOnlyAnEarlierExport) {
    testing::write_file(logs_ / "app.log", "{}\n");
    const fs::path earlier = out_ / "support.zip";
    ASSERT_TRUE(export_diagnostics_zip(earlier.string()).ok());
    const fs::path link = out_ / "latest.zip";
    fs::create_symlink(earlier, link);
    testing::write_file(out_ / "empty.zip", "");
    testing::write_file(out_ / "notes.txt", "my notes");
    testing::write_zip(out_ / "photos.zip", {{"a.jpg", "jpeg"}});
    ASSERT_EQ(::mkfifo((out_ / "pipe.zip").c_str(), 0600), 0);
    fs::create_directory(out_ / "folder.zip");
    const auto refused = [](const fs::path& p) { return "Not replaced: " + p.string() + " is not an earlier diagnostics export"; };
    struct Case {
        fs::path dest;
        std::string result;  // "exported", or the error
    } cases[] = {
        {earlier, "exported"},
        {link, "exported"},
        {out_ / "empty.zip", "exported"},
        {out_ / "notes.txt", refused(out_ / "notes.txt")},
        {out_ / "photos.zip", refused(out_ / "photos.zip")},
        {out_ / "pipe.zip", refused(out_ / "pipe.zip")},
        {out_ / "folder.zip", "Is a directory (os error 21)"},
    };
    for (const Case& c : cases) {
        const std::string before = fs::is_regular_file(c.dest) ? testing::read_file(c.dest) : "";
        const auto said = testing::in_child_within(std::chrono::seconds(10), [&] {
            auto r = export_diagnostics_zip(c.dest.string());
            return r ? std::string("exported") : r.error();
        });
        ASSERT_TRUE(said) << "the export waited at " << c.dest;
        EXPECT_EQ(*said, c.result) << c.dest;
        if (c.result == "exported") {
            EXPECT_EQ(testing::zip_names(c.dest).at(0), "system-info.json") << c.dest;
        } else if (fs::is_regular_file(c.dest)) {
            EXPECT_TRUE(testing::read_file(c.dest) == before) << c.dest << " was changed";
        }
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_fifo(out_ / "pipe.zip"));
    for (const std::string& name : testing::entry_names(out_)) {
        EXPECT_EQ(name.find(".part"), std::string::npos) << "a temporary file was left: " << name;
    }
}

TEST_F(Export, LinkLoopIsWalkedOnce) {
    testing::write_file(logs_ / "sub" / "a.log", "a");
    fs::create_directory_symlink("..", logs_ / "sub" / "up");
    auto path = export_diagnostics_zip((out_ / "loop.zip").string());
    ASSERT_TRUE(path.ok()) << path.error();
    auto names = testing::zip_names(*path);
    EXPECT_EQ(std::count(names.begin(), names.end(), "logs/sub/a.log"), 1);
    EXPECT_LT(names.size(), 10u);
}

}  // namespace
}  // namespace quillmar::diagnostics
