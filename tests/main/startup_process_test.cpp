// Start-up in child processes: exit codes, standard-error lines and the start-up records.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>

#include <unistd.h>

#include "common/art_server.hpp"
#include "common/child_process.hpp"
#include "common/log_records.hpp"
#include "common/offline_fixture.hpp"
#include "common/temp_dir.hpp"
#include "common/test_home.hpp"
#include "commands/secrets_store/token_commands.hpp"
#include "support/json.hpp"

namespace quillmar::main_app {
namespace {

namespace fs = std::filesystem;

// The page of "main" asked to end the program.
const std::string kAskedToQuit = R"(op emit main {"event":"quit-requested","payload":null})";

// Fixture for the cases that start the child program. Each test gets its own TestHome, the child
// runs with that home's environment, and the test then reads what the child left under `root` or
// printed.
struct Startup : ::testing::Test {
    testing::TestHome home{"qm-startup"};
    // Built from `home`, so it must stay declared after it: members are initialised in declaration
    // order.
    fs::path root = home.app_data();

    // Runs the child to its end and returns its exit code and both output streams. A run that hits
    // the time limit fails the test here, but the result still goes back to the caller.
    testing::ChildResult run(const std::string& scenario, std::vector<std::string> args = {}) {
        // The scenario goes in front because the child reads it as its first argument.
        // `run("quit-while-busy", {url})` therefore gives the child the scenario, then the URL it
        // takes for itself; anything further would be the program's own command line.
        args.insert(args.begin(), scenario);
        std::vector<std::string> env = home.child_env();
        env.push_back("PATH=/usr/bin:/bin");
        testing::ChildResult r =
            testing::run_child(std::string(QM_TEST_BIN_DIR) + "/startup_child", args, env, home.root());
        // This has to be an EXPECT: the ASSERT forms return without a value, which does not
        // compile in a function that returns a result.
        EXPECT_FALSE(r.timed_out) << "startup_child " << scenario << " was still running at the limit and was killed";
        return r;
    }
    std::vector<Json> records(const std::string& file) const { return testing::log_records_at(root / "logs" / file); }
    static std::vector<std::string> events(const std::vector<Json>& recs) {
        std::vector<std::string> out;
        for (const Json& r : recs) out.push_back(r["event"]);
        return out;
    }
    // Splits on newlines and drops them, so "a" and "a\n" both give one line and empty text gives
    // none. A test that cares about the final newline has to check the raw text as well.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Compares whole lines, so a longer operation that merely contains the wanted text does not
    // count.
    static bool has_line(const std::string& text, const std::string& line) {
        for (const auto& l : lines(text)) {
            if (l == line) return true;
        }
        return false;
    }
    // A run with a plain file where the data root's folder `folder` must be.
    testing::ChildResult run_with_file_for(const std::string& folder) {
        // Creates the data root but not the folder itself, which leaves the name free for the
        // plain file. The temporary stream closes at the end of its statement, so the file is
        // complete before the child starts.
        fs::create_directories(root);
        std::ofstream(root / folder) << "not a folder";
        return run("run");
    }
    // Standard error must be one line that starts with `prefix`; `rest` gets what follows it.
    static void one_line_after(const std::string& err, const std::string& prefix, std::string& rest) {
        // The text goes out through `rest` because ASSERT needs a void function. A failed ASSERT
        // leaves just this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
        // their own test too.
        auto err_lines = lines(err);
        ASSERT_EQ(err_lines.size(), 1u) << err;
        ASSERT_TRUE(err_lines[0].starts_with(prefix)) << err;
        rest = err_lines[0].substr(prefix.size());
    }
    void write_preferences(const std::string& text) {
        // An output stream does not create missing folders, so the settings folder has to exist
        // first.
        fs::create_directories(root / "settings");
        std::ofstream(root / "settings" / "startup-preferences.json") << text;
    }
};

// Covers the plain path: the window is created and stays visible, the tray's Quit reaches the
// page, and the page's exit call ends the process with zero. The five start-up records must come
// in exactly this order, since the checks below pick them by index.
TEST_F(Startup, NormalRunWritesTheStartupRecordsAndQuitEndsWithZero) {
    auto r = run("run");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(has_line(r.out, "op create main")) << r.out;
    EXPECT_TRUE(has_line(r.out, "op context-menu-off main")) << r.out;
    EXPECT_FALSE(has_line(r.out, "op hide main")) << r.out;
    EXPECT_TRUE(has_line(r.out, kAskedToQuit)) << "the page ends the program: " << r.out;

    auto recs = records("startup.log");
    ASSERT_EQ(events(recs), (std::vector<std::string>{"app_boot", "offline_store_ready", "sysinfo_snapshot",
                                                      "startup_flags", "tray_installed"}));
    const std::string id = recs[0]["correlation_id"];
    // The pattern is that of a random (version 4) UUID: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << id;
    const std::string version = recs[0]["app_version"];
    // The correlation id and version of the first record must recur in the whole run, which is
    // what lets a reader group the lines of one start.
    for (const Json& rec : recs) {
        EXPECT_EQ(rec["correlation_id"], id);
        EXPECT_EQ(rec["app_version"], version);
        EXPECT_EQ(rec["environment"], "production");
        EXPECT_EQ(rec["platform"], "windows-x86_64");
        EXPECT_EQ(rec["module"], "shell.startup");
        EXPECT_EQ(rec["level"], "INFO");
    }
    EXPECT_EQ(recs[0]["context"], (Json{{"appVersion", version}, {"correlationId", id},
                                        {"environment", "production"}, {"platform", "windows-x86_64"}}));
    EXPECT_EQ(recs[1]["context"], (Json{{"encryptedPayloads", true}, {"perUserDb", true}}));
    EXPECT_TRUE(recs[2]["context"]["totalMemoryMb"].is_number_unsigned());
    EXPECT_TRUE(recs[2]["context"]["availableMemoryMb"].is_number_unsigned());
    EXPECT_GT(recs[2]["context"]["totalMemoryMb"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(recs[3]["context"],
              (Json{{"launchOnStartup", false}, {"launchedFromAutostart", false}, {"startMinimized", true}}));
    EXPECT_TRUE(fs::exists(root / "secrets" / "vrnuhhg_rm_h7.bin"));

    // A second run has its own correlation id and the same offline key.
    const std::string key_before = testing::read_file(root / "secrets" / "vrnuhhg_rm_h7.bin");
    // The second run uses the same home, so it finds the key file the first one made and must
    // leave its bytes unchanged.
    ASSERT_EQ(run("run").exit_code, 0);
    auto again = records("startup.log");
    // The log is appended to, not replaced: five records from the first run and five from the
    // second, so index 5 is the second run's "app_boot".
    ASSERT_EQ(again.size(), 10u);
    EXPECT_NE(again[5]["correlation_id"], id);
    EXPECT_EQ(testing::read_file(root / "secrets" / "vrnuhhg_rm_h7.bin"), key_before);
}

// Quitting while an art download waits for a server that never answers and a token is still
// being stored: the token is kept and the process ends at once, without waiting for the download.
TEST_F(Startup, QuitWhileCommandsRunKeepsWhatTheyStoreAndEndsWithZero) {
    testing::ArtServer server;
    server.route("/cover.jpg", testing::ArtServer::image("JPEG"));
    // The route has an image to give, but the hold keeps the answer back, so the download is still
    // open when the user quits.
    server.hold("/cover.jpg");
    const auto start = std::chrono::steady_clock::now();
    auto r = run("quit-while-busy", {server.url("/cover.jpg")});
    // The bound is generous for a slow machine; it just has to tell a prompt end from one that
    // waits on the held download.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the end waited for the download";
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Read from the test's own process after the child has ended, so the token can only be found
    // if it was really stored and not just held in the child's memory.
    EXPECT_EQ(commands::secrets_store::auth_get_token().value(), std::optional<std::string>("stored-before-quit"));
    EXPECT_FALSE(fs::exists(home.artwork() / "busy-game" / "cover.jpg"));
}

// The tray's Quit, or the system's request to end (a logout's SIGTERM), while a game's play
// session is stored: the page, asked first, queues the session's end and clears the session
// without waiting for either, and ends the program; both are on disk once the process has ended.
TEST_F(Startup, AQuitKeepsThePagesLastWritesAndEndsWithZero) {
    for (const char* by : {"tray", "signal"}) {
        SCOPED_TRACE(by);
        // Both passes share one home and one user id. Without this, rows left by the "tray" pass
        // could satisfy or spoil the checks of the "signal" pass.
        fs::remove_all(root / "users");
        auto r = run("quit-with-session", {by});
        ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
        EXPECT_TRUE(has_line(r.out, kAskedToQuit)) << r.out;
        testing::RawDb db(root / "users" / "u-quit" / "quillmar_offline.db");
        // A row's columns are joined with "|", so "end|0" is one queued event of type "end" that
        // has not been synced. Exactly one row is expected.
        EXPECT_EQ(db.rows("SELECT event_type, synced FROM telemetry_queue"), std::vector<std::string>{"end|0"});
        EXPECT_EQ(db.rows("SELECT COUNT(*) FROM play_session"), std::vector<std::string>{"0"});
    }
}

// The child moves the fake backend's clock forward by the quit bound instead of sleeping, so the
// test does not wait that time out. The program must then quit by itself with code 0, although the
// page was asked and made no exit call.
TEST_F(Startup, APageThatNeverAnswersStillEndsTheRunWithZero) {
    auto r = run("quit-unanswered");
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_TRUE(has_line(r.out, kAskedToQuit)) << r.out;
    EXPECT_TRUE(has_line(r.out, "op quit 0")) << r.out;
}

// Each row gives the stored preferences and command line, then the flags to be logged and whether
// the window is hidden. With no file, launchOnStartup is false and startMinimized is true. The
// flag counts in any position but must match exactly: {"x", "--autostart"} sets
// launchedFromAutostart, while "--Autostart", "--autostart=1" and " --autostart" do not.
TEST_F(Startup, AutostartFlagAndStoredPreferences) {
    struct Case {
        const char* preferences;  // null: no file
        std::vector<std::string> args;
        // In these rows `hidden` is true just when launch_on_startup and from_autostart both are.
        // start_minimized is logged but does not decide it: the fifth row has it false and the
        // window is still hidden.
        bool launch_on_startup, start_minimized, from_autostart, hidden;
    } cases[] = {
        {nullptr, {}, false, true, false, false},
        {nullptr, {"--autostart"}, false, true, true, false},
        {R"({"launchOnStartup": true, "startMinimized": true})", {}, true, true, false, false},
        {R"({"launchOnStartup": true, "startMinimized": true})", {"--autostart"}, true, true, true, true},
        {R"({"launchOnStartup": true, "startMinimized": false})", {"x", "--autostart"}, true, false, true, true},
        {R"({"launchOnStartup": false, "startMinimized": false})", {"--autostart"}, false, false, true, false},
        {R"({"launchOnStartup": true, "startMinimized": true})", {"--Autostart"}, true, true, false, false},
        {R"({"launchOnStartup": true, "startMinimized": true})", {"--autostart=1"}, true, true, false, false},
        {R"({"launchOnStartup": true, "startMinimized": true})", {" --autostart"}, true, true, false, false},
    };
    for (const auto& c : cases) {
        std::string args;
        for (const auto& a : c.args) args += "[" + a + "]";
        SCOPED_TRACE(std::string(c.preferences ? c.preferences : "no file") + " " + args);
        // Clears the previous row's preferences and logs. The log would otherwise grow from row to
        // row, and index 3 would keep pointing at the first row's "startup_flags".
        fs::remove_all(root);
        if (c.preferences) write_preferences(c.preferences);
        auto r = run("run", c.args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        auto recs = records("startup.log");
        ASSERT_GE(recs.size(), 4u);
        EXPECT_EQ(recs[3]["event"], "startup_flags");
        EXPECT_EQ(recs[3]["context"], (Json{{"launchOnStartup", c.launch_on_startup},
                                            {"launchedFromAutostart", c.from_autostart},
                                            {"startMinimized", c.start_minimized}}));
        EXPECT_EQ(has_line(r.out, "op hide main"), c.hidden) << r.out;
        EXPECT_FALSE(has_line(r.out, "op minimize main")) << r.out;
    }
}

// The same preferences and flag hide the window when there is a tray. Without one, a hidden window
// would have no icon to bring it back, so it is minimised instead.
TEST_F(Startup, WithoutTrayAnAutostartedWindowIsMinimised) {
    write_preferences(R"({"launchOnStartup": true, "startMinimized": true})");
    auto r = run("no-tray", {"--autostart"});
    // 77 is the child's own fallback for a loop that ended with no exit code set. The page was
    // never asked to quit, so it makes no exit call either.
    ASSERT_EQ(r.exit_code, 77) << "no tray, so nothing quits the loop: " << r.err;
    EXPECT_EQ(r.err, "[quillmar] failed to create tray icon: no tray host\n");
    EXPECT_TRUE(has_line(r.out, "op minimize main")) << r.out;
    EXPECT_FALSE(has_line(r.out, "op hide main")) << r.out;
    auto recs = records("startup.log");
    // The failure takes the place of "tray_installed" as the last start-up record, and it is
    // written to error.log as well.
    ASSERT_EQ(recs.back()["event"], "tray_install_failed");
    EXPECT_EQ(records("error.log").back()["event"], "tray_install_failed");
}

// The scenario clears the version from the shell context before start-up. The fallback must show
// both in the field of each record and inside the first record's context.
TEST_F(Startup, MissingVersionIsReportedAsZero) {
    ASSERT_EQ(run("no-version").exit_code, 0);
    auto recs = records("app.log");
    ASSERT_FALSE(recs.empty());
    for (const Json& rec : recs) EXPECT_EQ(rec["app_version"], "0.0.0") << rec.dump();
    EXPECT_EQ(recs[0]["context"]["appVersion"], "0.0.0");
}

TEST_F(Startup, UnreadableOfflineKeyEndsWithOneBeforeAnyWindow) {
    auto r = run_with_file_for("secrets");
    EXPECT_EQ(r.exit_code, 1);
    std::string message;
    // The text after the prefix is kept because the crash record further down must carry the very
    // same message.
    ASSERT_NO_FATAL_FAILURE(one_line_after(r.err, "[quillmar] Failed to load offline encryption key: ", message));
    EXPECT_TRUE(r.err.ends_with("\n"));
    EXPECT_EQ(r.out, "") << "no window was created";
    auto crash = records("crash.log");
    ASSERT_EQ(crash.size(), 1u);
    EXPECT_EQ(crash[0]["event"], "offline_key_load_failed");
    EXPECT_EQ(crash[0]["level"], "FATAL");
    EXPECT_EQ(crash[0]["error_code"], "QM-SHELL-SQLITE-001");
    EXPECT_EQ(crash[0]["context"], (Json{{"message", message}}));
    // The start stops right after "app_boot": the fatal record goes to this log as well as
    // crash.log, and no "offline_store_ready" follows.
    EXPECT_EQ(events(records("startup.log")), (std::vector<std::string>{"app_boot", "offline_key_load_failed"}));
}

// The master key that opens the sealed offline key is gone or may not be used: the specified
// line and exit code, then one line that names the file and says what to do, and doing that
// lets the next start through.
TEST_F(Startup, UnusableMasterKeyNamesTheFileAndTheRemedy) {
    // The master key lives under the config folder, outside `root`, while the offline key it opens
    // lies in `root`. Either can therefore be lost or removed without the other.
    const fs::path key_dir = home.config() / "quillmar-user-key";
    const fs::path key = key_dir / "master.key";
    const fs::path secrets = root / "secrets";
    const std::string afresh = "remove " + secrets.string() + " to start afresh (you will be asked to sign in again)";
    // Shared by the cases where the key is refused for its mode, its folder's mode, its owner or
    // being a link, before its contents matter.
    const std::string refused = "[quillmar] The master key " + key.string() +
                                " cannot be used: it and its folder must be yours alone (modes 0600 and 0700) and "
                                "not links; fix that, or remove both " +
                                key_dir.string() + " and " + secrets.string() +
                                " to start afresh (you will be asked to sign in again).";
    // `spoil` damages a working set-up, `advice` is the exact line the user must then see, and
    // `remedy` carries out that advice so the test can prove it works.
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string advice;            // the second line
        std::function<void()> remedy;  // what the advice says to do
    };
    // A deleted or replaced master key can no longer open the stored secrets, so the remedy
    // removes those. Wrong modes leave the key itself good, so restoring them is enough. The link
    // case follows the other half of the advice and removes both folders.
    std::vector<Case> cases = {
        {"deleted", [&] { fs::remove(key); },
         "[quillmar] The master key " + key.string() + " is missing, so " + (secrets / "vrnuhhg_rm_h7.bin").string() +
             " cannot be opened: " + afresh + ".",
         [&] { fs::remove_all(secrets); }},
        {"replaced", [&] { std::ofstream(key, std::ios::trunc) << std::string(32, 'k'); },
         "[quillmar] " + (secrets / "vrnuhhg_rm_h7.bin").string() + " cannot be opened with the master key " +
             key.string() + ": " + afresh + ".",
         [&] { fs::remove_all(secrets); }},
        {"loose mode", [&] { fs::permissions(key, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read); },
         refused, [&] { fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write); }},
        {"loose folder", [&] { fs::permissions(key_dir, fs::perms::owner_all | fs::perms::others_exec); },
         refused, [&] { fs::permissions(key_dir, fs::perms::owner_all); }},
        {"a link", [&] {
             // The link leads to the genuine key, so the refusal can only come from its being a
             // link and not from wrong contents.
             fs::rename(key, key_dir / "elsewhere.key");
             fs::create_symlink(key_dir / "elsewhere.key", key);
         },
         refused, [&] { fs::remove_all(key_dir); fs::remove_all(secrets); }},
    };
    if (::geteuid() == 0) {  // only root can hand the file to another user
        cases.push_back({"wrong owner", [&] { ASSERT_EQ(::chown(key.c_str(), 65534, 65534), 0); }, refused,
                         [&] { ASSERT_EQ(::chown(key.c_str(), 0, 0), 0); }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both places are cleared together so that the next run makes a matching pair. Clearing
        // one alone would start the case with a key and secrets that do not belong together.
        fs::remove_all(root);
        fs::remove_all(key_dir);
        ASSERT_EQ(run("run").exit_code, 0);
        // The spoiling steps act on this file, so a case without it would prove nothing.
        ASSERT_TRUE(fs::exists(key));
        c.spoil();
        auto r = run("run");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(lines(r.err), (std::vector<std::string>{
                                    "[quillmar] Failed to load offline encryption key: CryptUnprotectData failed",
                                    c.advice}))
            << r.err;
        EXPECT_EQ(r.out, "");
        // The last run starts from exactly what the advice leaves behind, so advice that did not
        // help would fail here.
        c.remedy();
        auto again = run("run");
        EXPECT_EQ(again.exit_code, 0) << again.err;
    }
}

// Unlike a blocked secrets folder, a blocked logs folder is not fatal: one line goes to standard
// error, the window is still created and the run ends with zero.
TEST_F(Startup, DiagnosticsFailureIsPrintedAndTheProgramStillRuns) {
    auto r = run_with_file_for("logs");
    EXPECT_EQ(r.exit_code, 0);
    std::string reason;
    ASSERT_NO_FATAL_FAILURE(one_line_after(r.err, "[quillmar] diagnostics init failed: ", reason));
    EXPECT_TRUE(has_line(r.out, "op create main")) << r.out;
    EXPECT_TRUE(fs::is_regular_file(root / "logs")) << "nothing was written in its place";
}

// A panic and an ordinary exception thrown while the context is built must end alike: the thread's
// message with its own reason first, the general line last, and exit code 101.
TEST_F(Startup, ContextThatPanicsEndsWith101) {
    for (const char* scenario : {"context-panics", "context-throws"}) {
        auto r = run(scenario);
        EXPECT_EQ(r.exit_code, 101) << scenario;
        auto err_lines = lines(r.err);
        ASSERT_FALSE(err_lines.empty());
        EXPECT_EQ(err_lines.back(), "generated context panicked during creation");
        EXPECT_NE(r.err.find("thread 'qm-context' panicked at"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(scenario) == "context-panics" ? "asset table is broken" : "stray failure"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(root)) << "nothing is written before the log exists";
    }
}

// The backend's start error is joined to a fixed prefix, and the same full message must appear on
// standard error and in the single crash record.
TEST_F(Startup, BuildFailureIsAPanicLoggedFatalEndingWith101) {
    auto r = run("build-fails");
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_NE(r.err.find("error while running Quillmar: cannot open display"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    auto crash = records("crash.log");
    ASSERT_EQ(crash.size(), 1u);
    EXPECT_EQ(crash[0]["event"], "app_panic");
    EXPECT_EQ(crash[0]["context"]["message"], "error while running Quillmar: cannot open display");
}

TEST_F(Startup, SecondStartWritesItsRecordsHandsOverAndShowsNothing) {
    auto r = run("second", {"quillmar://session/7"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Compared as a whole, so a single "op" line from a window would fail it. The arguments handed
    // over are the program path and the URL; the scenario name is the child's own and is not among
    // them.
    EXPECT_EQ(r.out, std::string("handed-over ") + QM_TEST_BIN_DIR + "/startup_child quillmar://session/7\n");
    // The records stop at "startup_flags": the tray belongs to the instance that is already
    // running, so no tray record follows.
    EXPECT_EQ(events(records("startup.log")),
              (std::vector<std::string>{"app_boot", "offline_store_ready", "sysinfo_snapshot", "startup_flags"}));
}

// The runner the start-up cases use: a child that hangs is killed at the limit and reaped, so
// its case fails instead of holding the suite.
TEST(RunChild, AChildPastTheLimitIsKilledByItsPid) {
    testing::TempDir scratch;
    const auto t0 = std::chrono::steady_clock::now();
    // The shell prints its own pid and then `exec` puts sleep in its place under that same pid, so
    // the printed number is that of the process to be killed. The limit is 300 ms against a sleep
    // of 60 seconds.
    testing::ChildResult r =
        testing::run_child("/bin/sh", {"-c", "echo $$; exec /bin/sleep 60"}, {}, scratch.path(), std::chrono::milliseconds(300));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_TRUE(r.timed_out);
    // A killed child has no exit code of its own and is reported as -1, while what it printed
    // before the kill is still returned.
    EXPECT_EQ(r.exit_code, -1);
    const std::vector<std::string> out = Startup::lines(r.out);
    const std::string pid = out.empty() ? "" : out[0];
    // With an empty pid the next check would look at "/proc/" itself, which exists, and would fail
    // for the wrong reason.
    ASSERT_FALSE(pid.empty()) << r.out;
    // A killed process that has not been reaped keeps its /proc entry, so a missing entry shows
    // that it was waited for too.
    EXPECT_FALSE(fs::exists("/proc/" + pid)) << "the child is gone, not left running or a zombie";

    // The counterpart: a child that ends within the limit keeps its real exit code and is not
    // marked as timed out.
    testing::ChildResult quick = testing::run_child("/bin/sh", {"-c", "exit 3"}, {}, scratch.path());
    EXPECT_FALSE(quick.timed_out);
    EXPECT_EQ(quick.exit_code, 3);
}

}  // namespace
}  // namespace quillmar::main_app
