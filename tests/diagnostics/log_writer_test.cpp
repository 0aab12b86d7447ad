/*
 * Runs the log writer against real files in a temporary home and judges it by what the logs folder
 * then holds: names, bytes, modes and the errors returned. The diagnostics state is shared by the
 * whole process, so the fixture pairs a fresh state with its own home and a clock that stands
 * still, which makes timestamps and archive names exact. A typical rotation test calls init(),
 * fills app.log up to kRotateBytes, writes one record and then calls wait_for_log_archives(),
 * since archives are compressed in the background. The recovery tests put leftover files in place
 * before init(), because the start is what picks them up.
 */
#include "diagnostics/log_writer.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/child_process.hpp"
#include "common/test_home.hpp"
#include "diagnostics/log_archive.hpp"
#include "diagnostics/zip_reader.hpp"
#include "platform/clock.hpp"

namespace quillmar::diagnostics {
namespace {

using namespace std::chrono;
using namespace quillmar::testing;

// Shows up in records as 2026-12-16T08:31:37.123Z and in rotated names as 20261216-083137. The
// names drop the milliseconds, so all rotations under this clock compete for the same name.
const platform::SystemTime kNow = sys_days{2026y / 12 / 16} + 8h + 31min + 37s + 123ms;

// The lambda keeps its own copy of t, so the clock stays valid after the call and gives the same
// instant however often it is read.
platform::Clock fixed_clock(platform::SystemTime t) {
    return {.system_now = [t] { return t; }, .steady_now = {}};
}

// Members are built in the order written and destroyed in reverse, so home_ is there before the
// state and the clock, and goes last. Keep that order when adding members.
class LogWriter : public ::testing::Test {
  protected:
    // Called by the tests themselves and not from SetUp(), so that a test can first lay out files
    // or check the state before any start. A failed ASSERT here leaves only this helper; the
    // calling test carries on.
    void init() {
        auto s = init_diagnostics("1.2.3", "production", "windows-x86_64",
                                  "0b7c2f4e-9a1d-4c3b-8e2f-5d6a7b8c9d0e");
        ASSERT_TRUE(s.ok()) << s.error();
    }
    TestHome home_;
    FreshState fresh_;
    platform::ScopedClock clock_{fixed_clock(kNow)};
};

TEST_F(LogWriter, BeforeInitialisationNothingIsWritten) {
    auto s = write_log_record("INFO", "shell.startup", "app_boot");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Diagnostics not initialized");
    // This call has no result to report a failure with: without a state the command is simply
    // dropped, as the empty current_last_invoke() below shows.
    record_last_invoke("auth_get_token");
    EXPECT_EQ(current_correlation_id(), std::nullopt);
    EXPECT_EQ(current_last_invoke(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(home_.logs() / "app.log"));
}

TEST_F(LogWriter, FailedInitialisationLeavesTheStateEmpty) {
    // The data folder lies under a regular file: the root cannot be created.
    write_file(home_.data() / "file", "x");
    home_.set("XDG_DATA_HOME", home_.data() / "file" / "data");
    auto s = init_diagnostics("1.2.3", "production", "windows-x86_64", "id");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Not a directory (os error 20)");
    // A failed start must not leave half a state behind: the write gets the same error as one made
    // before any start.
    auto w = write_log_record("INFO", "shell.startup", "app_boot");
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error(), "Diagnostics not initialized");
}

// Needs no fixture, as routing depends on the three texts alone. The vectors are compared in
// order, and the order matters: a write goes through the files in turn and stops at the first that
// fails.
TEST(LogRouting, LevelModuleAndEventChooseTheFilesInOrder) {
    // Levels match exactly: "error", "WARNING" and "Fatal" reach app.log alone. Event prefixes
    // include the underscore and must stand at the start, so "http_" adds network.log while "http"
    // and "xhttp_" do not. Causes add up without duplicates: "perf.api.startup" with
    // "http_boot_slow" at ERROR gives five files.
    struct Case {
        const char* level;
        const char* module;
        const char* event;
        std::vector<std::string> files;
    } cases[] = {
        {"INFO", "shell.offline", "library_cache_saved", {"app.log"}},
        {"WARN", "shell.ipc", "invoke_slow", {"app.log", "error.log", "performance.log"}},
        {"FATAL",
         "shell.startup",
         "offline_key_load_failed",
         {"startup.log", "app.log", "error.log", "crash.log"}},
        {"FATAL", "shell.panic", "app_panic", {"app.log", "error.log", "crash.log"}},
        {"ERROR", "shell.ipc", "invoke_failed", {"app.log", "error.log"}},
        {"INFO", "ui.api", "request_sent", {"app.log", "network.log"}},
        {"INFO", "ui.shell", "ui_boot_done", {"startup.log", "app.log"}},
        {"INFO", "ui.network", "x", {"app.log", "network.log"}},
        {"INFO", "ui.perf", "x", {"app.log", "performance.log"}},
        {"DEBUG", "ui", "render_timing", {"app.log", "performance.log"}},
        {"error", "ui", "x", {"app.log"}},
        {"WARNING", "ui", "x", {"app.log"}},
        {"Fatal", "ui", "x", {"app.log"}},
        {"INFO", "ui", "http", {"app.log"}},
        {"INFO", "ui", "http_", {"app.log", "network.log"}},
        {"INFO", "ui", "http_request_failed", {"app.log", "network.log"}},
        {"INFO", "ui", "xhttp_", {"app.log"}},
        {"INFO", "ui.API", "x", {"app.log"}},
        {"INFO", "Shell.Startup", "BOOT", {"app.log"}},
        {"ERROR",
         "perf.api.startup",
         "http_boot_slow",
         {"startup.log", "app.log", "error.log", "network.log", "performance.log"}},
        {"FATAL",
         "network",
         "slow_boot",
         {"startup.log", "app.log", "error.log", "crash.log", "network.log", "performance.log"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        // Routing returns indexes into kLogFileNames; they are turned into names so that a
        // mismatch prints readably.
        for (int i : route_log_record(c.level, c.module, c.event)) got.push_back(kLogFileNames[i]);
        EXPECT_EQ(got, c.files) << c.level << " " << c.module << " " << c.event;
    }
}

// The event "invoke_slow" at WARN has three targets. Comparing the whole folder listing also
// proves that the start creates no empty log files: a file appears with its first record.
TEST_F(LogWriter, RecordLandsInEachRoutedFileOnly) {
    init();
    ASSERT_TRUE(
        write_log_record("WARN", "shell.ipc", "invoke_slow", std::string("QM-SHELL-IPC-001")).ok());
    EXPECT_EQ(file_names(home_.logs()),
              (std::vector<std::string>{"app.log", "error.log", "performance.log"}));
    const std::string line = read_file(home_.logs() / "app.log");
    EXPECT_EQ(read_file(home_.logs() / "error.log"), line);
    EXPECT_EQ(read_file(home_.logs() / "performance.log"), line);
}

TEST_F(LogWriter, FailureAtOneFileStopsTheLaterFiles) {
    init();
    // A folder where "startup.log" should be: the first target cannot be opened.
    std::filesystem::create_directory(home_.logs() / "startup.log");
    // This record is routed to startup.log, app.log, error.log and crash.log, in that order, so
    // the blocked file is the first one tried and none of the others may come into being.
    auto s = write_log_record("FATAL", "shell.startup", "offline_key_load_failed");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Is a directory (os error 21)");
    for (const char* name : {"app.log", "error.log", "crash.log"}) {
        EXPECT_FALSE(std::filesystem::exists(home_.logs() / name)) << name;
    }
}

// Compares raw bytes, because a parsed comparison would not notice a changed member order.
TEST_F(LogWriter, RecordMembersKeepTheirOrderAndTheContextIsSorted) {
    init();
    // Given out of order on purpose. Keys sort by byte value, so the capital in "Alpha" puts it
    // before "durationMs", and the nested object is sorted too. The text value checks escaping:
    // the quote, newline and control character are escaped while é stays as it is.
    Json ctx = {{"zeta", 1},
                {"Alpha", {{"b", true}, {"a", nullptr}}},
                {"durationMs", 12},
                {"text", "é\"\n\x01"}};
    ASSERT_TRUE(write_log_record("ERROR", "shell.ipc", "invoke_failed",
                                 std::string("QM-SHELL-IPC-001"), ctx,
                                 std::string("stack Bearer x\nat f"))
                    .ok());
    EXPECT_EQ(
        read_file(home_.logs() / "app.log"),
        "{\"timestamp\":\"2026-12-16T08:31:37.123Z\",\"level\":\"ERROR\",\"module\":\"shell.ipc\","
        "\"event\":\"invoke_failed\",\"correlation_id\":\"0b7c2f4e-9a1d-4c3b-8e2f-5d6a7b8c9d0e\","
        "\"app_version\":\"1.2.3\",\"environment\":\"production\",\"platform\":\"windows-x86_64\","
        "\"error_code\":\"QM-SHELL-IPC-001\","
        "\"context\":{\"Alpha\":{\"a\":null,\"b\":true},\"durationMs\":12,\"text\":"
        "\"é\\\"\\n\\u0001\",\"zeta\":1},"
        "\"stack\":\"stack Bearer [REDACTED]\\nat f\"}\n");
}

// Every free text of a record passes redaction, not only the context: the level, module, event
// and error code as texts, the stack line by line, its line ends kept and nothing cut. The
// files are chosen by the texts as given.
TEST_F(LogWriter, EveryTextOfARecordIsRedacted) {
    init();
    std::string frames;
    // The 100 frames add up to 5390 characters, enough to expose a length limit on the stack. They
    // hold nothing to redact and must come back unchanged, "localhost" in their addresses
    // included.
    for (int i = 0; i < 100; ++i) frames += "\n    at f" + std::to_string(i) + " (quillmar-app://localhost/assets/x.js:1:2)";
    ASSERT_TRUE(write_log_record("ERROR", "ui.api a@b.io", "http_failed?code=4/0Ab", std::string("Bearer abc.def"),
                                 Json{{"url", "https://h/cb?state=s1"}},
                                 "Error: no session for user@localhost\nCookie: sid=1" + frames)
                    .ok());
    ASSERT_TRUE(write_log_record("WARN me@example.com", "ui", "x").ok());
    for (const char* file : {"app.log", "error.log", "network.log"}) {
        // The first line of each of these files belongs to the first record. The second record is
        // looked up further down as the second line of app.log.
        const auto lines = read_lines(home_.logs() / file);
        ASSERT_FALSE(lines.empty()) << file;
        const Json rec = Json::parse(lines[0]);
        EXPECT_EQ(rec["level"], "ERROR") << file;
        EXPECT_EQ(rec["module"], "ui.api [REDACTED]");
        EXPECT_EQ(rec["event"], "http_failed?code=[REDACTED]");
        EXPECT_EQ(rec["error_code"], "Bearer [REDACTED]");
        EXPECT_EQ(rec["context"]["url"], "https://h/cb?state=[REDACTED]");
        // The cookie rule swallows the rest of its line. Were the stack redacted as one text, it
        // could take the frames below with it, which is why they are compared as well.
        EXPECT_EQ(rec["stack"], "Error: no session for [REDACTED]\nCookie: [REDACTED]" + frames);
    }
    EXPECT_EQ(Json::parse(read_lines(home_.logs() / "app.log").at(1))["level"], "WARN [REDACTED]");
}

// Tells absent from empty: a nullopt error code leaves the member out, while an empty string is
// written as "error_code":"". The context need not be an object; a bare string is redacted as
// well. The value "abc" is hidden because of its key, accessToken, as nothing in the value itself
// looks secret.
TEST_F(LogWriter, AbsentMembersAreLeftOutAndTheContextIsRedacted) {
    init();
    ASSERT_TRUE(write_log_record("INFO", "ui", "a").ok());
    ASSERT_TRUE(
        write_log_record("INFO", "ui", "b", std::string(""), Json("mail me@example.com")).ok());
    ASSERT_TRUE(
        write_log_record("INFO", "ui", "c", std::nullopt, Json{{"accessToken", "abc"}, {"n", 1}})
            .ok());
    auto lines = read_lines(home_.logs() / "app.log");
    ASSERT_EQ(lines.size(), 3u);
    const std::string common =
        ",\"correlation_id\":\"0b7c2f4e-9a1d-4c3b-8e2f-5d6a7b8c9d0e\",\"app_version\":\"1.2.3\","
        "\"environment\":\"production\",\"platform\":\"windows-x86_64\"";
    const std::string head =
        "{\"timestamp\":\"2026-12-16T08:31:37.123Z\",\"level\":\"INFO\",\"module\":\"ui\",";
    EXPECT_EQ(lines[0], head + "\"event\":\"a\"" + common + "}");
    EXPECT_EQ(lines[1], head + "\"event\":\"b\"" + common +
                            ",\"error_code\":\"\",\"context\":\"mail [REDACTED]\"}");
    EXPECT_EQ(lines[2], head + "\"event\":\"c\"" + common +
                            ",\"context\":{\"accessToken\":\"[REDACTED]\",\"n\":1}}");
}

TEST_F(LogWriter, VanishedLogsFolderFailsWritesUntilItIsResolvedAgain) {
    init();
    std::filesystem::remove_all(home_.logs());
    auto s = write_log_record("INFO", "ui", "x");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "No such file or directory (os error 2)");
    EXPECT_FALSE(std::filesystem::exists(home_.logs())) << "the writer never creates the folder";
    // Resolving the folder creates it again, and that is enough: the state survived, so no second
    // init() is needed. The record that failed is not kept for later, hence the single line at the
    // end.
    ASSERT_TRUE(resolve_logs_dir().ok());
    EXPECT_TRUE(write_log_record("INFO", "ui", "x").ok());
    EXPECT_EQ(read_lines(home_.logs() / "app.log").size(), 1u);
}

TEST_F(LogWriter, SecondInitialisationKeepsTheFirstState) {
    init();
    // Reports success although its values are ignored, so callers cannot tell from the status
    // whose values are in force.
    ASSERT_TRUE(init_diagnostics("9.9.9", "dev", "linux", "other").ok());
    EXPECT_EQ(current_correlation_id(), "0b7c2f4e-9a1d-4c3b-8e2f-5d6a7b8c9d0e");
    EXPECT_EQ(current_app_version(), "1.2.3");
    EXPECT_EQ(current_environment(), "production");
}

TEST_F(LogWriter, LastInvokedCommandIsReplacedByTheNextOne) {
    init();
    EXPECT_EQ(current_last_invoke(), std::nullopt);
    record_last_invoke("offline_get_library");
    record_last_invoke("auth_get_token");
    EXPECT_EQ(current_last_invoke(), "auth_get_token");
}

// Four threads with 200 records each make 800 lines. A torn or merged line would break either the
// count or the JSON check. The total must stay below kRotateBytes, or a rotation would carry some
// of the lines out of app.log.
TEST_F(LogWriter, ConcurrentWritersNeverInterleaveLines) {
    init();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                (void)write_log_record("INFO", "ui", "tick", std::nullopt,
                                       Json{{"i", i}, {"t", t}, {"pad", std::string(300, 'x')}});
            }
        });
    }
    for (auto& th : threads) th.join();
    auto lines = read_lines(home_.logs() / "app.log");
    ASSERT_EQ(lines.size(), 800u);
    for (const auto& line : lines) EXPECT_TRUE(Json::accept(line)) << line.substr(0, 80);
}

// A test's fresh start can come while a thread of the test before still logs: that thread sees
// the old state or none, never one being freed, and a lock a panic poisoned is usable again.
TEST_F(LogWriter, ResetWhileOtherThreadsLogIsSafe) {
    init();
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&stop] {
            // Each round touches the state through a write, an update and two reads, so a reset
            // can fall into any of them.
            while (!stop.load()) {
                Status s = write_log_record("INFO", "ui", "tick", std::nullopt, Json{{"pad", std::string(100, 'x')}});
                // During a reset a thread may find no state, and that is the one failure allowed
                // here. Any other error text means it saw a state half torn down.
                if (!s) {
                    EXPECT_EQ(s.error(), "Diagnostics not initialized");
                }
                record_last_invoke("auth_get_token");
                (void)current_last_invoke();
                (void)current_correlation_id();
            }
        });
    }
    // Resetting and starting again 300 times under load gives the threads many chances to meet the
    // gap between the two calls.
    for (int i = 0; i < 300; ++i) {
        reset_diagnostics_for_tests();
        init();
    }
    // The threads must be gone before the next part, which poisons the lock: they would report
    // that error and fail their own check.
    stop = true;
    for (auto& th : threads) th.join();

    {
        // The clock is read while the writer holds its lock, so an exception from it leaves the
        // lock marked as poisoned. The inner scope puts a working clock back before the next
        // write.
        platform::ScopedClock throwing(
            {.system_now = []() -> platform::SystemTime { throw std::runtime_error("clock broke"); }, .steady_now = {}});
        EXPECT_THROW((void)write_log_record("INFO", "ui", "x"), std::runtime_error);
    }
    // The clock works again, yet the write is refused: the poisoned mark stays until the state is
    // reset.
    EXPECT_EQ(write_log_record("INFO", "ui", "x").error(), "poisoned lock: another task failed inside");
    reset_diagnostics_for_tests();
    init();
    EXPECT_TRUE(write_log_record("INFO", "ui", "after").ok());
}

// ---- rotation ----

using testing::gunzip;

// The size is checked before the line is added: one byte below kRotateBytes still appends, exactly
// kRotateBytes rotates first.
TEST_F(LogWriter, RotatesOnceTheFileHasReachedTheThreshold) {
    init();
    struct Case {
        std::uint64_t size;
        bool rotated;
    } cases[] = {{kRotateBytes - 1, false}, {kRotateBytes, true}, {kRotateBytes + 5000, true}};
    for (const auto& c : cases) {
        // The folder is emptied for each case because the clock stands still: an archive from the
        // case before would hold the name, and the next one would get a numbered suffix.
        std::filesystem::remove_all(home_.logs());
        std::filesystem::create_directories(home_.logs());
        const std::string old_content(c.size, 'a');
        write_file(home_.logs() / "app.log", old_content);
        ASSERT_TRUE(write_log_record("INFO", "ui", "x").ok());
        ASSERT_TRUE(wait_for_log_archives(30s));
        const std::string archive = "app.log.20261216-083137.gz";
        const std::string now_content = read_file(home_.logs() / "app.log");
        if (!c.rotated) {
            EXPECT_EQ(file_names(home_.logs()), std::vector<std::string>{"app.log"}) << c.size;
            // Guards the substr calls below, which throw when the start lies beyond the end of the
            // string.
            ASSERT_GT(now_content.size(), c.size);
            EXPECT_EQ(now_content.substr(0, c.size), old_content);
            EXPECT_TRUE(Json::accept(now_content.substr(c.size)))
                << "the line follows the old bytes";
            continue;
        }
        const std::string line = now_content;
        EXPECT_EQ(file_names(home_.logs()), (std::vector<std::string>{"app.log", archive}))
            << c.size;
        EXPECT_EQ(read_file(home_.logs() / "app.log"), line)
            << "the new file holds only the triggering line";
        const std::string gz = read_file(home_.logs() / archive);
        // A gzip file has at least a ten-byte header and an eight-byte trailer.
        ASSERT_GE(gz.size(), 18u);
        // The length is passed explicitly because the literal contains zero bytes; without it the
        // string would end after three characters.
        EXPECT_EQ(gz.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10));
        EXPECT_EQ(gunzip(gz), old_content);
    }
}

TEST_F(LogWriter, TheRecordThatFindsTheFileFullIsWrittenAtOnceAndTheCompressionHoldsUpNoRecord) {
    init();
    // Data that hardly compresses keeps the compressor busy long enough for the loop below to
    // write its records meanwhile.
    const std::string old_content = incompressible(kRotateBytes);
    write_file(home_.logs() / "app.log", old_content);
    // The name without ".gz" is the rotated file itself. It lasts until its archive is finished,
    // so its presence means that the compression is not over.
    const auto rotated = home_.logs() / "app.log.20261216-083137";
    ASSERT_TRUE(write_log_record("INFO", "ui", "crossing").ok());
    ASSERT_EQ(read_lines(home_.logs() / "app.log").size(), 1u) << "the new file holds the record at once";

    // While the rotated file is being compressed, other records are written.
    int written_meanwhile = 0;
    const auto until = steady_clock::now() + 30s;
    // Ends after three counted records, when the rotated file is gone, or after 30 seconds, so a
    // stuck compression cannot hang the test.
    while (written_meanwhile < 3 && std::filesystem::exists(rotated) && steady_clock::now() < until) {
        ASSERT_TRUE(write_log_record("INFO", "ui", "meanwhile").ok());
        // Counts a record only if the rotated file is still there after the write has returned. A
        // write that had waited for the compression would find it gone.
        if (std::filesystem::exists(rotated)) ++written_meanwhile;
    }
    EXPECT_EQ(written_meanwhile, 3) << "the records waited for the compression";

    ASSERT_TRUE(wait_for_log_archives(30s));
    EXPECT_EQ(file_names(home_.logs()), (std::vector<std::string>{"app.log", "app.log.20261216-083137.gz"}));
    EXPECT_EQ(gunzip(read_file(home_.logs() / "app.log.20261216-083137.gz")), old_content);
    const auto lines = read_lines(home_.logs() / "app.log");
    ASSERT_FALSE(lines.empty());
    // The number of lines varies with the speed of the machine, so only the first is checked: the
    // record that caused the rotation leads the new file.
    EXPECT_NE(lines[0].find("\"crossing\""), std::string::npos);
}

// A reader of the logs folder (an export, a user's tool) never finds half an archive under an
// archive's name: the name appears once, when the archive is whole.
TEST_F(LogWriter, AnArchiveTakesItsNameOnlyWhenWhole) {
    init();
    write_file(home_.logs() / "app.log", incompressible(kRotateBytes));
    // Non-blocking, so that the read loop further down ends once the queue is empty. The watch
    // starts after app.log was filled, which keeps that write out of the events.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // An archive written under its final name would raise create, modify and close events there.
    // Renaming a finished file into place raises a single IN_MOVED_TO.
    const auto events = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO;
    ASSERT_GE(inotify_add_watch(watch, home_.logs().c_str(), events), 0);
    ASSERT_TRUE(write_log_record("INFO", "ui", "crossing").ok());
    ASSERT_TRUE(wait_for_log_archives(30s));

    const std::string archive = "app.log.20261216-083137.gz";
    std::vector<std::uint32_t> archive_events;
    // The buffer is read through inotify_event pointers and needs that type's alignment.
    alignas(inotify_event) char buf[64 * 1024];
    for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;) {
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            // Events without a name have len 0 and are passed over. So are those of other files,
            // such as whatever the archive is called while it is being written.
            if (e->len && archive == e->name) archive_events.push_back(e->mask);
            // Records vary in size: len counts the name together with its zero padding, so header
            // plus len leads to the next one.
            p += sizeof(inotify_event) + e->len;
        }
    }
    close(watch);
    EXPECT_EQ(archive_events, std::vector<std::uint32_t>{IN_MOVED_TO});
    EXPECT_EQ(gunzip(read_file(home_.logs() / archive)).size(), kRotateBytes);
}

// Redaction reads nothing of the state: a record with a large context does not hold up the
// records of other threads while it is redacted.
TEST_F(LogWriter, ARecordWaitsForNoOtherRecordsRedaction) {
    init();
    Json large = Json::array();
    // 200,000 texts, each with an address and a bearer token, make the redaction long enough to
    // overlap the small record.
    for (int i = 0; i < 200000; ++i) large.push_back("player" + std::to_string(i) + "@example.com Bearer abc.def");
    std::atomic<bool> started{false};
    std::thread slow([&] {
        started = true;
        EXPECT_TRUE(write_log_record("INFO", "ui", "large_context", std::nullopt, std::move(large)).ok());
    });
    while (!started) std::this_thread::yield();
    // The flag is set just before the call, so this pause gives the other thread time to get into
    // its redaction. The test relies on that work outlasting the pause and the small write.
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(write_log_record("INFO", "ui", "small_one").ok());
    slow.join();
    const auto lines = read_lines(home_.logs() / "app.log");
    ASSERT_EQ(lines.size(), 2u);
    // The large record was started first but lands second: the lock is taken only after redaction,
    // so lines follow the order in which records become ready, not the order of the calls.
    EXPECT_NE(lines[0].find("\"small_one\""), std::string::npos) << "the small record waited for the large one";
    EXPECT_NE(lines[1].find("[REDACTED]"), std::string::npos);
}

// The first record finds kRotateBytes - 1 bytes and is appended, which takes the file over the
// threshold. The second finds it full, so the first goes into the archive and the second opens the
// new file.
TEST_F(LogWriter, FileJustBelowTheThresholdRotatesOnTheLineAfterNext) {
    init();
    write_file(home_.logs() / "app.log", std::string(kRotateBytes - 1, 'a'));
    ASSERT_TRUE(write_log_record("INFO", "ui", "first").ok());
    ASSERT_TRUE(write_log_record("INFO", "ui", "second").ok());
    ASSERT_TRUE(wait_for_log_archives(30s));
    auto lines = read_lines(home_.logs() / "app.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"second\""), std::string::npos);
    const std::string archived = gunzip(read_file(home_.logs() / "app.log.20261216-083137.gz"));
    // The archive holds the filler and the first line with its newline. The two lines differ only
    // in the event, so the newline makes up for the one letter that "first" is shorter than
    // "second".
    EXPECT_EQ(archived.size(),
              kRotateBytes - 1 + lines[0].size());  // "first\n" is as long as "second"
    EXPECT_NE(archived.find("\"first\""), std::string::npos);
}

// The first rotation takes the plain name, the later ones .1 and .2. There is no wait in between,
// so a name must also count as taken while its archive is still being made. In the sorted listing
// the plain name comes last, as digits sort before "gz".
TEST_F(LogWriter, TwoRotationsInOneSecondKeepBothArchives) {
    init();
    write_file(home_.logs() / "app.log", std::string(kRotateBytes, 'a'));
    ASSERT_TRUE(write_log_record("INFO", "ui", "x").ok());
    write_file(home_.logs() / "app.log", std::string(kRotateBytes, 'b'));
    ASSERT_TRUE(write_log_record("INFO", "ui", "x").ok());
    write_file(home_.logs() / "app.log", std::string(kRotateBytes, 'c'));
    ASSERT_TRUE(write_log_record("INFO", "ui", "x").ok());
    ASSERT_TRUE(wait_for_log_archives(30s));
    EXPECT_EQ(
        file_names(home_.logs()),
        (std::vector<std::string>{"app.log", "app.log.20261216-083137.1.gz",
                                  "app.log.20261216-083137.2.gz", "app.log.20261216-083137.gz"}));
    EXPECT_EQ(gunzip(read_file(home_.logs() / "app.log.20261216-083137.gz")),
              std::string(kRotateBytes, 'a'));
    EXPECT_EQ(gunzip(read_file(home_.logs() / "app.log.20261216-083137.1.gz")),
              std::string(kRotateBytes, 'b'));
    EXPECT_EQ(gunzip(read_file(home_.logs() / "app.log.20261216-083137.2.gz")),
              std::string(kRotateBytes, 'c'));
}

TEST_F(LogWriter, TakenArchiveNameIsSkippedNotReplaced) {
    // The start comes before the obstacles are laid out, so its search for leftover rotated files
    // does not meet them.
    init();
    const std::string content(kRotateBytes, 'a');
    write_file(home_.logs() / "app.log", content);
    // Either form of a name blocks it: the folder holds the plain one through its ".gz", the
    // leftover file holds .1 without any archive. The first free choice is therefore .2.
    std::filesystem::create_directory(home_.logs() / "app.log.20261216-083137.gz");
    write_file(home_.logs() / "app.log.20261216-083137.1", "left by an earlier failed rotation");
    ASSERT_TRUE(write_log_record("INFO", "ui", "x").ok());
    ASSERT_TRUE(wait_for_log_archives(30s));
    EXPECT_TRUE(std::filesystem::is_directory(home_.logs() / "app.log.20261216-083137.gz"));
    EXPECT_EQ(read_file(home_.logs() / "app.log.20261216-083137.1"),
              "left by an earlier failed rotation");
    EXPECT_EQ(gunzip(read_file(home_.logs() / "app.log.20261216-083137.2.gz")), content);
}

// ---- pruning ----

TEST_F(LogWriter, InitialisationPrunesFilesStrictlyOlderThanFourteenDays) {
    const auto logs = home_.logs();
    std::filesystem::create_directories(logs / "sub");
    // Age is reckoned from the injected clock, so the borderline cases can be set exactly: a file
    // at the cutoff stays, one a nanosecond older goes.
    const platform::SystemTime cutoff = kNow - seconds(kRetentionSeconds);
    // Only the modification time decides, not the name or the date inside it. Folders are neither
    // removed nor entered, so sub/inner.log survives despite its age.
    struct Case {
        const char* name;
        platform::SystemTime mtime;
        bool kept;
    } cases[] = {
        {"app.log", kNow, true},
        {"at-cutoff.log", cutoff, true},
        {"just-before.log", cutoff - 1ns, false},
        {"app.log.20261101-000000.gz", cutoff - 1s, false},
        {"quillmar-diagnostics-20261101-000000.zip", cutoff - 24h, false},
        {"notes.txt", cutoff + 1s, true},
        {"sub/inner.log", cutoff - 24h, true},
    };
    for (const auto& c : cases) {
        write_file(logs / c.name, "x");
        std::filesystem::last_write_time(logs / c.name, file_clock::from_sys(c.mtime));
    }
    // Has to follow the loop: creating inner.log updates the folder's own modification time and
    // would make it look new.
    std::filesystem::last_write_time(logs / "sub", file_clock::from_sys(cutoff - 24h));
    init();
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(logs / c.name), c.kept) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(logs / "sub"));

    // A second initialisation prunes again.
    std::filesystem::last_write_time(logs / "notes.txt", file_clock::from_sys(cutoff - 1s));
    // The values passed here are ignored because a state exists already, but the clean-up runs all
    // the same.
    ASSERT_TRUE(init_diagnostics("x", "y", "z", "w").ok());
    EXPECT_FALSE(std::filesystem::exists(logs / "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(logs / "at-cutoff.log"));
}

// ---- a full disk, a killed rotation, file modes ----

// Lets the file grow by `room` bytes only, as a full disk would: the write that crosses the
// limit is cut short and the next one fails.
class FileSizeLimit {
  public:
    // The argument is the largest size a file may reach, not the room left, so callers add the
    // present size themselves. SIGXFSZ would end the process by default; once ignored, the write
    // fails with an error instead. Only the soft limit is lowered, so it can be raised again
    // without privileges. It applies to the whole process, background threads included.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the signal handler. The other way round, a write by another
    // thread in between could end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit saved_{};
    sighandler_t old_handler_{};
};

TEST_F(LogWriter, RecordThatDoesNotFitIsWrittenNotAtAll) {
    init();
    ASSERT_TRUE(write_log_record("INFO", "ui", "before").ok());
    const std::string before = read_file(home_.logs() / "app.log");
    {
        // Leaves 40 bytes, fewer than a record needs, so part of the line reaches the file before
        // the write fails. The writer must take that part away again, or the next record would be
        // glued to it.
        FileSizeLimit full(before.size() + 40);
        auto s = write_log_record("INFO", "ui", "does_not_fit");
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), "File too large (os error 27)");
    }
    EXPECT_EQ(read_file(home_.logs() / "app.log"), before) << "no half line is left behind";
    ASSERT_TRUE(write_log_record("INFO", "ui", "after").ok());
    const auto lines = read_lines(home_.logs() / "app.log");
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) EXPECT_TRUE(Json::accept(line)) << line;
    EXPECT_NE(lines[1].find("\"after\""), std::string::npos);
}

TEST_F(LogWriter, ArchiveOfAnInterruptedRotationIsRedoneAtStart) {
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "{\"n\":" + std::to_string(i) + "}\n";
    // Supplies both the finished archive and, cut in half, the torn one.
    const std::string whole = gzip_bytes(lines);
    // The case without an archive has to stay first: each round leaves its .gz behind, and only
    // the later cases overwrite it.
    struct Case {
        const char* what;
        std::optional<std::string> archive;
    } cases[] = {
        {"killed before the archive was begun", std::nullopt},
        {"killed before the first byte", ""},
        {"killed half-way", whole.substr(0, whole.size() / 2)},
        {"complete, the rotated file not deleted", whole},
    };
    const std::string rotated = "error.log.20261215-101010";
    std::filesystem::create_directories(home_.logs());
    for (const auto& c : cases) {
        write_file(home_.logs() / rotated, lines);
        if (c.archive) write_file(home_.logs() / (rotated + ".gz"), *c.archive);
        // Not rotated logs: left alone.
        write_file(home_.logs() / "notes.txt", "mine");
        write_file(home_.logs() / "notes.txt.gz", "not gzip");
        write_file(home_.logs() / "app.log", "live\n");
        write_file(home_.logs() / "app.log.gz", "not gzip");
        // Rounds after the first call this with a state already in place, so the search for
        // leftovers has to run at each start call and not just at the first.
        ASSERT_TRUE(init_diagnostics("1.2.3", "production", "windows-x86_64", "id").ok());
        ASSERT_TRUE(wait_for_log_archives(30s));
        EXPECT_EQ(file_names(home_.logs()),
                  (std::vector<std::string>{"app.log", "app.log.gz", rotated + ".gz", "notes.txt", "notes.txt.gz"}))
            << c.what;
        // Compares to a bool, so a mismatch does not print both texts in full.
        EXPECT_EQ(gunzip(read_file(home_.logs() / (rotated + ".gz"))) == lines, true) << c.what;
        EXPECT_EQ(read_file(home_.logs() / "notes.txt.gz"), "not gzip");
        EXPECT_EQ(read_file(home_.logs() / "app.log"), "live\n");
    }
}

// Start-up does not wait for the archives a crash left to make: the window comes first, the
// archives follow on their own thread, and records are written meanwhile.
TEST_F(LogWriter, StartUpLeavesTheArchivesOfACrashToTheBackground) {
    std::filesystem::create_directories(home_.logs());
    // Slow to compress, so that both archives are still unfinished when init() returns. With small
    // files the check below could fail although the start had not waited.
    const std::string old_content = incompressible(kRotateBytes);
    const std::vector<std::string> rotated{"app.log.20261215-101010", "error.log.20261215-101010"};
    for (const std::string& name : rotated) write_file(home_.logs() / name, old_content);

    init();
    for (const std::string& name : rotated) {
        EXPECT_TRUE(std::filesystem::exists(home_.logs() / name)) << name << ": start-up waited for its archive";
    }
    ASSERT_TRUE(write_log_record("INFO", "ui", "meanwhile").ok());

    ASSERT_TRUE(wait_for_log_archives(60s));
    EXPECT_EQ(file_names(home_.logs()),
              (std::vector<std::string>{"app.log", rotated[0] + ".gz", rotated[1] + ".gz"}));
    for (const std::string& name : rotated) EXPECT_EQ(gunzip(read_file(home_.logs() / (name + ".gz"))), old_content);
    // The rotated lines go to their archives and are not put back into the live log, which holds
    // just the new record.
    EXPECT_EQ(read_lines(home_.logs() / "app.log").size(), 1u);
}

// A process killed while its archive was still to be written: the next start makes it.
TEST_F(LogWriter, ARotationCutShortByTheEndOfTheProcessIsFinishedAtTheNextStart) {
    std::filesystem::create_directories(home_.logs());
    const std::string old_content = incompressible(kRotateBytes);
    write_file(home_.logs() / "app.log", old_content);
    // The child ends through std::_Exit, which joins no threads, so its compression stops wherever
    // it is. Exit code 2 means that its start failed, 3 that its record was not written.
    testing::ChildResult r = testing::run_child(std::string(QM_TEST_BIN_DIR) + "/log_writer_child", {},
                                                home_.child_env(), home_.root());
    ASSERT_EQ(r.exit_code, 0) << r.err;

    // The child runs on the real clock, so the rotated name cannot be known beforehand and is
    // searched for by its pattern.
    std::vector<std::string> rotated;
    for (const auto& name : file_names(home_.logs())) {
        if (name.starts_with("app.log.") && is_rotated_log_name(name)) rotated.push_back(name);
    }
    ASSERT_EQ(rotated.size(), 1u) << "the process ended before the archive was finished";
    EXPECT_EQ(read_file(home_.logs() / rotated[0]), old_content) << "the rotated file holds every line";

    init();
    ASSERT_TRUE(wait_for_log_archives(30s));
    // The full listing also shows that nothing half-written by the child is left over.
    EXPECT_EQ(file_names(home_.logs()), (std::vector<std::string>{"app.log", rotated[0] + ".gz"}));
    EXPECT_EQ(gunzip(read_file(home_.logs() / (rotated[0] + ".gz"))), old_content);
    const auto lines = read_lines(home_.logs() / "app.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"before_the_crash\""), std::string::npos);
}

TEST_F(LogWriter, ArchiveThatCannotBeRedoneIsRemovedAndTheRotatedFileKept) {
    std::filesystem::create_directories(home_.logs());
    const std::string rotated = "app.log.20261215-101010";
    write_file(home_.logs() / rotated, std::string(500, 'a') + "\n");
    // Two bytes stand for an archive that was barely begun. It has to go, because under its final
    // name it would pass for a whole one.
    write_file(home_.logs() / (rotated + ".gz"), "\x1f\x8b");
    {
        // Eight bytes are fewer than a gzip header takes, so even the smallest archive fails. The
        // start itself still succeeds.
        FileSizeLimit full(8);  // no room for the new archive
        init();
        // Waits inside the scope: the archive is made on another thread, which would find the
        // limit lifted if the scope ended first.
        ASSERT_TRUE(wait_for_log_archives(30s));
    }
    EXPECT_EQ(file_names(home_.logs()), std::vector<std::string>{rotated});
    // With no archive made, the rotated file is the only copy of these lines and must stay, byte
    // for byte.
    EXPECT_EQ(read_file(home_.logs() / rotated), std::string(500, 'a') + "\n");
}

TEST_F(LogWriter, LogFilesAndArchivesAreReadableByTheUserOnly) {
    // A mask of 022 would let group and others read new files, so the strict modes checked below
    // must come from the writer and not from the environment.
    const mode_t old_mask = ::umask(022);
    init();
    write_file(home_.logs() / "app.log", std::string(kRotateBytes, 'a'));
    ASSERT_TRUE(write_log_record("ERROR", "ui", "x").ok());
    // The mask belongs to the whole process, and the archive is created in the background, so the
    // wait has to come before the old mask is restored.
    ASSERT_TRUE(wait_for_log_archives(30s));
    ::umask(old_mask);
    auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        // Drops the file type and keeps the permission bits with setuid, setgid and sticky, so a
        // stray special bit would show up too.
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode(home_.logs()), 0700u);
    // This is the file the writer created after the rotation, not the one the test filled.
    EXPECT_EQ(mode(home_.logs() / "app.log"), 0600u);
    EXPECT_EQ(mode(home_.logs() / "error.log"), 0600u);
    EXPECT_EQ(mode(home_.logs() / "app.log.20261216-083137.gz"), 0600u);
}

}  // namespace
}  // namespace quillmar::diagnostics
