/*
 * Checks launch_game for its three kinds of request, along with the small text helpers for
 * arguments, extensions and logged paths. Steam and URI launches end in one text handed to the
 * system's opener and answer without a pid; here a recording opener takes its place, so the tests
 * look at the exact target or at its absence. Local launches run real scripts in a temporary
 * folder, and a report from the script shows the arguments, folder and open descriptors it was
 * given. A local launch first settles its path, then needs the user's consent, and then starts, so
 * a failure at one step must leave the later ones undone.
 */
#include "commands/launch/launch_game.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/opener.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"
#include "support/text.hpp"
#include "common/temp_dir.hpp"
#include "common/thread_names.hpp"
#include "local_launch_fixture.hpp"

namespace quillmar::commands::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every target handed to the opener; nothing is ever really opened.
class FakeOpener {
public:
    std::vector<std::string> targets;
    std::optional<std::string> fail_with;

private:
    // Declared after the members its lambda uses, so it is constructed last and destroyed first:
    // the lambda is not left in place once `targets` and `fail_with` are gone.
    platform::ScopedOpener scope_{[this](const std::string& t) -> Status {
        targets.push_back(t);
        // The target is recorded before the failure is returned, so a test can check what was
        // handed over even when opening fails.
        if (fail_with) return err(*fail_with);
        return ok_status();
    }};
};

TEST(LaunchSteam, OpensRungameidUriAndAnswersNoPid) {
    FakeOpener opener;
    auto r = launch_game(SteamLaunch{570});
    ASSERT_TRUE(r.ok()) << r.error();
    // The opener passes the address to another program, so there is no process of this launch to
    // name.
    EXPECT_EQ(r->pid, std::nullopt);
    EXPECT_EQ(opener.targets, (std::vector<std::string>{"steam://rungameid/570"}));

    auto zero = launch_game(SteamLaunch{0});
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error(), "Invalid Steam App ID.");
    EXPECT_EQ(opener.targets.size(), 1u);  // nothing opened for id 0

    opener.fail_with = "Launcher xdg-open failed with exit status: 3";
    // The largest 32-bit id must be written as an unsigned number; taken as signed it would read
    // -1.
    auto failed = launch_game(SteamLaunch{4294967295u});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Launcher xdg-open failed with exit status: 3");
    EXPECT_EQ(opener.targets.back(), "steam://rungameid/4294967295");
}

TEST(LaunchUri, AllowedAndRefused) {
    // The outer whitespace goes first, so a trailing line break passes while one inside is
    // refused. A text without a scheme and colon is invalid, whatever it starts with: "ms-xbl-"
    // fails this way, not as a scheme that is not allowed. Schemes are compared whole and without
    // regard to case, so "steamx" is refused; the exception is "ms-xbl-", which is accepted as the
    // beginning of a longer scheme.
    struct Case {
        const char* uri;
        const char* error;  // null: opened, trimmed
    } cases[] = {
        {"STEAM://rungameid/570", nullptr},
        {" \u3000steam://rungameid/570\n", nullptr},
        {"uplay://launch/635/0", nullptr},
        {"origin://launchgame/OFB-EAST:109552677", nullptr},
        {"goggalaxy://openGameView/1207658924", nullptr},
        {"com.epicgames.launcher://apps/Fortnite?action=launch&silent=true", nullptr},
        {"ms-xbl-1a2b3c4d://default", nullptr},
        {"MS-XBL-:x", nullptr},
        {"ms-xbl:x", "Launch URI scheme not allowed: ms-xbl"},
        {"ms-xbl-", "Invalid launch URI."},
        {"http://example.com/", "Launch URI scheme not allowed: http"},
        {"HTTPS://example.com/", "Launch URI scheme not allowed: https"},
        {"file:///usr/bin/xterm", "Launch URI scheme not allowed: file"},
        {"steamx://rungameid/570", "Launch URI scheme not allowed: steamx"},
        {"   \t", "Empty launch URI."},
        {"", "Empty launch URI."},
        {"rungameid/570", "Invalid launch URI."},
        {"steam://host name/", "Invalid launch URI."},
        // Never handed to the opener, which could read it as an option of its own.
        {"--help", "Invalid launch URI."},
        {" -steam://rungameid/570", "Invalid launch URI."},
        // A line break, a tab or another control character inside (a handler may read the target
        // line by line, or show it), and a text-direction override that shows it other than it is.
        {"steam://rungameid/570\nsteam://rungameid/10", "Invalid launch URI."},
        {"steam://rungameid/570\r\nx", "Invalid launch URI."},
        {"uplay://launch/635/0\t-x", "Invalid launch URI."},
        {"steam://run/\x01", "Invalid launch URI."},
        {"steam://run/a\x7f", "Invalid launch URI."},
        {"steam://run/a\u0085b", "Invalid launch URI."},
        {"steam://run/a\u2028b", "Invalid launch URI."},
        {"steam://run/\u202Egpj.exe", "Invalid launch URI."},
        {"steam://run/\u2066x\u2069", "Invalid launch URI."},
        {"steam://run/a\u200Fb", "Invalid launch URI."},
        {"steam://run/caf\u00e9", nullptr},
    };
    for (const Case& c : cases) {
        // A new opener for each row, so that its targets belong to this row alone.
        FakeOpener opener;
        auto r = launch_game(UriLaunch{c.uri});
        if (!c.error) {
            ASSERT_TRUE(r.ok()) << c.uri << ": " << r.error();
            EXPECT_EQ(r->pid, std::nullopt);
            EXPECT_EQ(opener.targets, (std::vector<std::string>{support::trimmed(c.uri)})) << c.uri;
        } else {
            ASSERT_FALSE(r.ok()) << c.uri;
            EXPECT_EQ(r.error(), c.error) << c.uri;
            EXPECT_TRUE(opener.targets.empty()) << c.uri;
        }
    }
}

TEST(LaunchUri, TargetReachesTheOpenerAsOneUnchangedText) {
    FakeOpener opener;
    const std::string uri = "steam://run/\"a b\"&x=1|y;z`w`$(v)'q'%20";
    auto r = launch_game(UriLaunch{uri});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(opener.targets, (std::vector<std::string>{uri}));

    opener.fail_with = "No such file or directory (os error 2)";
    auto failed = launch_game(UriLaunch{uri});
    ASSERT_FALSE(failed.ok());
    // The opener's error comes back as it is, without the "Could not launch: " that a failed local
    // start puts in front.
    EXPECT_EQ(failed.error(), "No such file or directory (os error 2)");
}

// Splits at runs of whitespace, Unicode's included, so even a no-break space separates and no
// empty argument arises. Quotes do not group: "My Title" in quotes becomes two arguments that keep
// their quote marks.
TEST(SplitLaunchArgs, Table) {
    struct Case {
        const char* in;
        std::vector<std::string> out;
    } cases[] = {
        {"-windowed  -w 1280\t-h 720", {"-windowed", "-w", "1280", "-h", "720"}},
        {"\"My Title\"", {"\"My", "Title\""}},
        {"  ", {}},
        {"", {}},
        {"a\u00a0b\u2003c\u3000d\u0085e\nf", {"a", "b", "c", "d", "e", "f"}},
        {"x&y|z;w>v", {"x&y|z;w>v"}},
        {"\u00e9t\u00e9", {"\u00e9t\u00e9"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_launch_args(c.in), c.out) << c.in;
}

// The name must end in the four characters ".exe", in any case. "game.exe.lnk" has them in the
// middle, and a file called "exe" lacks the dot.
TEST(HasExeExtension, FullCaseFoldedSuffixOnly) {
    EXPECT_TRUE(has_exe_extension("C:\\Games\\GAME.EXE"));
    EXPECT_TRUE(has_exe_extension("C:\\Games\\\u00c4.eXe"));
    EXPECT_FALSE(has_exe_extension("C:\\Games\\run.bat"));
    EXPECT_FALSE(has_exe_extension("C:\\Games\\game.exe.lnk"));
    EXPECT_FALSE(has_exe_extension("C:\\Games\\exe"));
}

// Trims, splits at both kinds of separator and keeps the last three pieces, joined with "/".
// "C:\Games\Studio\Title\bin\game.exe" has six pieces and keeps Title, bin and game.exe. With
// three pieces or fewer, as in "C:\a\b.exe", the trimmed text stays as it is, backslashes
// included.
TEST(ShortenPathForLog, Table) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\Games\\Studio\\Title\\bin\\game.exe", "\u2026/Title/bin/game.exe"},
        {"C:\\game.exe", "C:\\game.exe"},
        {"  C:\\a\\b.exe ", "C:\\a\\b.exe"},
        {"C:\\a\\\\b.exe", "\u2026/a//b.exe"},  // a doubled separator is an empty piece
        {"/opt/games/x/run.sh", "\u2026/games/x/run.sh"},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(shorten_path_for_log(c.in), c.out) << c.in;
}

TEST_F(LaunchLocal, AbsolutePathStartsWithArgumentsInTheShellsFolder) {
    fs::path exe = write_script("Game/GAME.EXE");
    // A descriptor of the shell without close-on-exec, as a lock file or socket might be.
    int fd = ::open("/dev/null", O_RDONLY);
    // dup2 leaves close-on-exec off on the new descriptor, so 200 would reach the game unless the
    // launch itself keeps it back.
    ASSERT_EQ(::dup2(fd, 200), 200);
    ::close(fd);
    // No shell reads the arguments: "$HOME", "|" and ";" have to arrive as plain text.
    auto pid = start({exe.string(), std::nullopt, "-windowed  -w 1280\t-h 720 \"My Title\" a&b|c;d $HOME"});
    ASSERT_TRUE(pid.ok()) << pid.error();
    Report r = read_report();
    EXPECT_EQ(r.args, (std::vector<std::string>{"-windowed", "-w", "1280", "-h", "720", "\"My", "Title\"", "a&b|c;d",
                                                "$HOME"}));
    EXPECT_EQ(fs::path(r.cwd), fs::current_path());
    EXPECT_EQ(r.fd200, "closed") << "only the standard handles pass to the game";
    ::close(200);
    EXPECT_TRUE(process_snapshot::is_process_running(*pid));

    ::kill(static_cast<pid_t>(*pid), SIGKILL);
    // The waiter thread reaps the game, so its pid disappears.
    EXPECT_TRUE(wait_for([&] { return !process_snapshot::is_process_running(*pid); }));
}

// The thread that waits for the game carries a name, in the system's tools and in a panic report.
TEST_F(LaunchLocal, TheGamesWaiterThreadIsNamed) {
    auto pid = start({write_script("game.sh").string(), std::nullopt, std::nullopt});
    ASSERT_TRUE(pid.ok()) << pid.error();
    // Waits instead of looking once, since the new thread may not have its name yet when start
    // returns. Linux keeps at most 15 characters of a thread name; this one has 12.
    EXPECT_TRUE(wait_for([] { return testing::has_thread_named("qm-game-wait"); }));
}

TEST_F(LaunchLocal, RelativePathResolvesAgainstTheWorkingFolderAndStartsThere) {
    write_script("Install/bin/game.sh");
    // Path and folder are trimmed before they are joined, and arguments made of blanks count as
    // none.
    auto pid = start({" bin/game.sh ", " " + (tmp_.path() / "Install").string() + "\t", "  "});
    ASSERT_TRUE(pid.ok()) << pid.error();
    Report r = read_report();
    EXPECT_TRUE(r.args.empty());
    // The game starts in Install, the working folder it was given, not in bin, where the script
    // lies.
    EXPECT_EQ(fs::path(r.cwd), tmp_.path() / "Install");
}

TEST_F(LaunchLocal, Failures) {
    // Writing a file inside it makes folder.exe a directory: a path that exists but is no program
    // file.
    write_file("folder.exe/keep", "");
    fs::path plain = write_file("plain.exe", "#!/bin/sh\nexit 0\n", false);
    // May be executed, but has neither a "#!" line nor a program header, so the system refuses it.
    // The error expected below also shows that no shell is tried instead.
    fs::path binary = write_file("binary.exe", "not a program\n");
    fs::path script = write_script("game.exe");
    std::string t = tmp_.path().string();
    // The rows follow the order of the checks: a relative path needs a folder, then the joined
    // path must be a file, then the start itself may fail. A missing folder with a relative path
    // is therefore reported as a missing executable. Strings with a NUL are built with their
    // length, as a plain literal would end at the NUL.
    struct Case {
        LocalLaunch launch;
        std::string error;
    } cases[] = {
        {{"game.exe", std::nullopt, std::nullopt},
         "A relative .exe path requires a working directory (InstallDir, as in Playnite)."},
        {{"game.exe", "", std::nullopt}, "A relative .exe path requires a working directory (InstallDir, as in Playnite)."},
        {{"game.exe", " \t ", std::nullopt},
         "A relative .exe path requires a working directory (InstallDir, as in Playnite)."},
        {{t + "/missing.bat", std::nullopt, std::nullopt}, "Executable not found: " + t + "/missing.bat"},
        {{"missing.exe", t, std::nullopt}, "Executable not found: " + t + "/missing.exe"},
        {{t + "/folder.exe", std::nullopt, std::nullopt}, "Executable not found: " + t + "/folder.exe"},
        {{plain.string(), std::nullopt, std::nullopt}, "Could not launch: Permission denied (os error 13)"},
        {{binary.string(), std::nullopt, std::nullopt}, "Could not launch: Exec format error (os error 8)"},
        {{"plain.exe", t + "/no-such-folder", std::nullopt}, "Executable not found: " + t + "/no-such-folder/plain.exe"},
        // Cut at the NUL the path would name plain.exe.
        {{plain.string() + std::string("\0.txt", 5), std::nullopt, std::nullopt},
         "Executable not found: " + plain.string() + std::string("\0.txt", 5)},
        {{script.string(), std::nullopt, std::string("-a\0-b", 5)}, "Could not launch: nul byte found in provided data"},
        {{script.string(), t + std::string("\0/x", 3), std::nullopt}, "Could not launch: nul byte found in provided data"},
    };
    for (Case& c : cases) {
        // Copied beforehand, because the launch is moved away in the next step and the messages
        // still need the path.
        const std::string path = c.launch.executable_path;
        auto r = launch_game(std::move(c.launch), consent());
        ASSERT_FALSE(r.ok()) << path;
        EXPECT_EQ(r.error(), c.error) << path;
    }
}

TEST_F(LaunchLocal, MissingWorkingFolderOfAnAbsolutePathFailsToStart) {
    fs::path exe = write_script("game.exe");
    // The program exists, so the path check passes and the error comes from the start, which
    // cannot enter the folder. The same missing folder with a relative path would fail earlier, as
    // "Executable not found".
    auto r = launch_game(LocalLaunch{exe.string(), (tmp_.path() / "gone").string(), std::nullopt}, consent());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Could not launch: No such file or directory (os error 2)");
}

// A program the user did not confirm never starts: declined, or with nobody to ask.
TEST_F(LaunchLocal, AnUnconfirmedCommandLineNeverStarts) {
    // The script creates this file when it runs, so its absence shows that nothing was started.
    const fs::path marker = tmp_.path() / "ran";
    const fs::path game = write_file("game.sh", "#!/bin/sh\ntouch '" + marker.string() + "'\n");

    user_confirms_ = false;
    auto declined = launch_game(LocalLaunch{game.string(), std::nullopt, "-c  exec(x)"}, consent());
    ASSERT_FALSE(declined.ok());
    EXPECT_EQ(declined.error(), "Launch cancelled: this program was not confirmed on this device.");
    ASSERT_EQ(asked_.size(), 1u);
    // The question shows the arguments as split, two of them here despite the double space, so the
    // user sees what the program would really get.
    EXPECT_EQ(asked_[0], "Program:\n  \"" + game.string() + "\"\nArguments (2):\n  \"-c\"\n  \"exec(x)\"\n"
                         "Working folder: none (the program starts in Quillmar's folder)");

    // Without a consent argument there is nobody to ask, and that refuses the launch instead of
    // letting it through.
    auto nobody = launch_game(LocalLaunch{game.string(), std::nullopt, std::nullopt});
    ASSERT_FALSE(nobody.ok());
    EXPECT_EQ(nobody.error(), "Launch cancelled: could not ask to confirm this program on this device (no window to ask in).");

    // Nothing is asked for a program that is not there.
    auto missing = launch_game(LocalLaunch{(tmp_.path() / "gone.sh").string(), std::nullopt, std::nullopt}, consent());
    ASSERT_FALSE(missing.ok());
    // Still the one question from the declined launch: the path is checked before the user is
    // asked.
    EXPECT_EQ(asked_.size(), 1u);

    // Gives a script that was started by mistake time to create the marker; checked at once, the
    // test could pass merely by being early.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(marker)) << "an unconfirmed program ran";
    EXPECT_FALSE(confirmations_.has_value());
}

TEST_F(LaunchLocal, AConfirmedCommandLineStartsWithoutAskingAgain) {
    write_script("Install/bin/game.sh");
    const std::string dir = (tmp_.path() / "Install").string();
    auto first = start({"bin/game.sh", dir, "-w 1280"});
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(asked_.size(), 1u);
    ASSERT_TRUE(confirmations_.has_value());
    // Remembered as it runs: the joined path, the folder, each argument.
    EXPECT_EQ(*confirmations_, R"({"confirmed":[{"program":")" + dir + R"(/bin/game.sh","workingDir":")" + dir +
                                   R"(","args":["-w","1280"]}]})");
    // Other spacing gives the same two arguments, "-w" and "1280". What is compared is the split
    // list, not the text typed in, so the earlier yes still holds.
    auto second = start({"bin/game.sh", dir, "  -w   1280 "});
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(asked_.size(), 1u) << "the same command line was asked again";

    // From here on a question is answered with no, so the changed width can start only if it is
    // wrongly taken as confirmed. The second question shows that it was not.
    user_confirms_ = false;
    auto changed = launch_game(LocalLaunch{"bin/game.sh", dir, "-w 1920"}, consent());
    EXPECT_FALSE(changed.ok());
    EXPECT_EQ(asked_.size(), 2u);
}

}  // namespace
}  // namespace quillmar::commands::launch
