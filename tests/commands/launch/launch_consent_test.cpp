// The consent to local launches: which command lines count as confirmed, when the user is
// asked, what a damaged file of confirmations does, and the question's exact text.
#include "commands/launch/launch_consent.hpp"

#include <gtest/gtest.h>

#include "common/logging_test.hpp"

namespace quillmar::commands::launch {
namespace {

// The plaintext of the sealed file, in memory; its reads and writes can be made to fail.
struct MemoryFile {
    // No value stands for a file that does not exist yet: the read then succeeds with nothing in
    // it, and read_confirmed makes an empty list of that rather than an error.
    std::optional<std::string> plaintext;
    // While this is set it hides the plaintext from reads, although the text itself stays in
    // memory.
    std::optional<std::string> read_error;
    std::optional<std::string> write_error;
    int writes = 0;

    // The two functions capture `this`, so the MemoryFile must outlive what is returned here.
    // Separate calls share the same state, which is why the tests can ask for a new
    // ConfirmationFile at each step.
    ConfirmationFile file() {
        return {
            .read = [this]() -> Result<std::optional<std::string>> {
                if (read_error) return err(*read_error);
                return plaintext;
            },
            .write = [this](const std::string& p) -> Status {
                // A failing write returns before anything changes: the old plaintext stays and
                // `writes` counts successful writes alone.
                if (write_error) return err(*write_error);
                ++writes;
                plaintext = p;
                // A written file is readable again. Without this the tests would still get the
                // read error after a damaged file had been replaced.
                read_error.reset();
                return ok_status();
            },
        };
    }
};

// The user's part: every question asked, answered with `answer` (or failing with `error`).
struct User {
    bool answer = false;
    std::optional<std::string> error;
    std::vector<webview::ConfirmDialog> asked;

    std::function<Result<bool>(const webview::ConfirmDialog&)> ask() {
        return [this](const webview::ConfirmDialog& d) -> Result<bool> {
            // Recorded before the error is looked at, so `asked` also counts a question that could
            // not be answered.
            asked.push_back(d);
            if (error) return err(*error);
            return answer;
        };
    }
};

// Program, folder and arguments are all filled in, so that a test can change one of them and leave
// the other two equal.
const LocalCommandLine kGame{"/games/harbour/start.sh", "/games/harbour", {"--level", "1"}};

TEST(ConfirmedLaunches, OnlyTheExactCommandLineCounts) {
    MemoryFile mem;
    EXPECT_EQ(read_confirmed(mem.file())->size(), 0u) << "no file: nothing confirmed";
    ASSERT_TRUE(remember_confirmed(mem.file(), kGame).ok());
    ASSERT_TRUE(remember_confirmed(mem.file(), kGame).ok());
    EXPECT_EQ(mem.writes, 1) << "a command line already there is not written again";
    // The stored form is compared as text, so member names, their order and the absence of spaces
    // all count. A change to it would also turn away files already saved in this form.
    EXPECT_EQ(*mem.plaintext,
              R"({"confirmed":[{"program":"/games/harbour/start.sh","workingDir":"/games/harbour","args":["--level","1"]}]})");

    // The rows after the first differ from kGame in one part. Paths are compared as spelled:
    // "/games/harbour/./start.sh" names the same file and still does not count. Arguments are
    // compared one by one, so the single argument "--level 1" is not the pair "--level", "1".
    struct Case {
        const char* what;
        LocalCommandLine line;
        bool confirmed;
    } cases[] = {
        {"the same", kGame, true},
        {"another program", {"/usr/bin/python3", "/games/harbour", {"--level", "1"}}, false},
        {"the program's path spelled otherwise", {"/games/harbour/./start.sh", "/games/harbour", {"--level", "1"}}, false},
        {"another folder", {"/games/harbour/start.sh", "/tmp", {"--level", "1"}}, false},
        {"no folder", {"/games/harbour/start.sh", std::nullopt, {"--level", "1"}}, false},
        {"a changed argument", {"/games/harbour/start.sh", "/games/harbour", {"--level", "2"}}, false},
        {"an added argument", {"/games/harbour/start.sh", "/games/harbour", {"--level", "1", "-c"}}, false},
        {"the arguments joined", {"/games/harbour/start.sh", "/games/harbour", {"--level 1"}}, false},
        {"no arguments", {"/games/harbour/start.sh", "/games/harbour", {}}, false},
    };
    for (const Case& c : cases) {
        Result<bool> known = is_confirmed(mem.file(), c.line);
        // The text after the macro is evaluated on failure alone, so error() is not called on a
        // result that holds a value.
        ASSERT_TRUE(known.ok()) << c.what << ": " << known.error();
        EXPECT_EQ(*known, c.confirmed) << c.what;
    }

    // A second command line is added beside the first.
    ASSERT_TRUE(remember_confirmed(mem.file(), cases[1].line).ok());
    // Adding must keep what was there: a write that stored just the new command line would fail
    // here.
    EXPECT_TRUE(*is_confirmed(mem.file(), kGame));
    EXPECT_TRUE(*is_confirmed(mem.file(), cases[1].line));
}

TEST(ConfirmedLaunches, AFileThatCannotBeReadOrUnderstoodConfirmsNothingAndIsReplaced) {
    struct Case {
        const char* what;
        // A row sets either the plaintext or the read error, so the expected error has one
        // possible source.
        std::optional<std::string> plaintext;
        std::optional<std::string> read_error;
        std::string error;
    } cases[] = {
        {"not opened", std::nullopt, "CryptUnprotectData failed", "CryptUnprotectData failed"},
        {"not JSON", "{\"confirmed\":[", std::nullopt, "the file of confirmed launches is damaged"},
        {"no list", R"({"launches":[]})", std::nullopt, "the file of confirmed launches is damaged"},
        {"a list of texts", R"({"confirmed":["/games/harbour/start.sh"]})", std::nullopt,
         "the file of confirmed launches is damaged"},
        {"an argument that is a number", R"({"confirmed":[{"program":"/g","workingDir":null,"args":[1]}]})",
         std::nullopt, "the file of confirmed launches is damaged"},
        {"no folder member", R"({"confirmed":[{"program":"/g","args":[]}]})", std::nullopt,
         "the file of confirmed launches is damaged"},
    };
    for (const Case& c : cases) {
        MemoryFile mem;
        mem.plaintext = c.plaintext;
        mem.read_error = c.read_error;
        // Damage comes back as an error, not as false. That lets check_local_launch log the reason
        // and still go on to ask the user.
        Result<bool> known = is_confirmed(mem.file(), kGame);
        ASSERT_FALSE(known.ok()) << c.what;
        EXPECT_EQ(known.error(), c.error) << c.what;
        // Remembering does not fail on content it cannot use: it starts from an empty list and
        // writes that with the new entry. In the "not opened" row this write also clears the read
        // error.
        ASSERT_TRUE(remember_confirmed(mem.file(), kGame).ok()) << c.what;
        EXPECT_TRUE(*is_confirmed(mem.file(), kGame)) << c.what;
        // Exactly one entry shows that nothing was carried over from the damaged text, not even
        // from a row whose record has a usable program, such as "/g" without a folder member.
        EXPECT_EQ(read_confirmed(mem.file())->size(), 1u) << c.what;
    }
}

// log_: the warnings about the file of confirmations.
class LaunchConsent : public testing::LoggingTest {
protected:
    LaunchConsent() : LoggingTest({"shell.launch"}) {}
    MemoryFile mem_;
    User user_;
    // Built anew for each check over the same mem_ and user_, so what one check saves is there for
    // the next, and a changed answer takes effect at once.
    LocalLaunchConsent consent() { return {mem_.file(), user_.ask()}; }
};

TEST_F(LaunchConsent, AsksOnceForANewCommandLineAndRemembersAYes) {
    user_.answer = true;
    ASSERT_TRUE(check_local_launch(consent(), kGame).ok());
    ASSERT_EQ(user_.asked.size(), 1u);
    EXPECT_TRUE(*is_confirmed(mem_.file(), kGame));

    ASSERT_TRUE(check_local_launch(consent(), kGame).ok());
    EXPECT_EQ(user_.asked.size(), 1u) << "asked again for a confirmed command line";

    LocalCommandLine changed = kGame;
    // Turns "--level 1" into "--level 2": one changed argument is enough for a new question,
    // although the program and the folder are confirmed.
    changed.args.back() = "2";
    user_.answer = false;
    Status declined = check_local_launch(consent(), changed);
    ASSERT_FALSE(declined.ok());
    EXPECT_EQ(declined.error(), "Launch cancelled: this program was not confirmed on this device.");
    EXPECT_EQ(user_.asked.size(), 2u);
    EXPECT_FALSE(*is_confirmed(mem_.file(), changed)) << "a no is not remembered as a yes";
    Status again = check_local_launch(consent(), changed);
    EXPECT_FALSE(again.ok());
    EXPECT_EQ(user_.asked.size(), 3u) << "a no is asked again next time";
    // Neither a yes nor a no is worth a warning; the log is for a file that cannot be read or
    // written.
    EXPECT_TRUE(log_.summaries().empty());
}

TEST_F(LaunchConsent, NoQuestionNoLaunch) {
    user_.error = "the application is not running";
    Status r = check_local_launch(consent(), kGame);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "Launch cancelled: could not ask to confirm this program on this device (the application is not running).");

    // Calling an empty std::function throws, so the check has to notice that there is nobody to
    // ask and answer with an error of its own.
    Status nobody = check_local_launch({mem_.file(), nullptr}, kGame);
    ASSERT_FALSE(nobody.ok());
    EXPECT_EQ(nobody.error(), "Launch cancelled: could not ask to confirm this program on this device (no window to ask in).");
    Status nothing = check_local_launch({}, kGame);
    EXPECT_FALSE(nothing.ok());
    // A launch that was refused for want of an answer leaves no trace in the file, so a later
    // launch is asked about again.
    EXPECT_EQ(mem_.writes, 0);
}

TEST_F(LaunchConsent, ADamagedFileAsksAgainInsteadOfLaunchingAndIsReplacedOnAYes) {
    // It held this very command line once; what cannot be opened confirms nothing.
    ASSERT_TRUE(remember_confirmed(mem_.file(), kGame).ok());
    mem_.read_error = "CryptUnprotectData failed";

    user_.answer = false;
    EXPECT_FALSE(check_local_launch(consent(), kGame).ok());
    EXPECT_EQ(user_.asked.size(), 1u);
    user_.answer = true;
    EXPECT_TRUE(check_local_launch(consent(), kGame).ok());
    EXPECT_EQ(user_.asked.size(), 2u);
    EXPECT_TRUE(*is_confirmed(mem_.file(), kGame)) << "the damaged file was not replaced";

    // Two equal warnings, one from the declined check and one from the accepted one. The direct
    // is_confirmed call after the replacement adds none.
    const Json warn = Json::array({"launch_confirmations_failed", "WARN", "QM-SHELL-LAUNCH-004",
                                   {{"message", "CryptUnprotectData failed"}}});
    EXPECT_EQ(Json(log_.summaries()), Json(std::vector<Json>{warn, warn}));
}

TEST_F(LaunchConsent, AYesThatCannotBeSavedStillLaunchesAndIsLogged) {
    // The first yes leaves the memory without a plaintext, so the second check finds no file,
    // which is no error, and asks again. Its write fails too: two questions and two warnings, all
    // from writing.
    mem_.write_error = "No space left on device (os error 28)";
    user_.answer = true;
    EXPECT_TRUE(check_local_launch(consent(), kGame).ok());
    EXPECT_TRUE(check_local_launch(consent(), kGame).ok());
    EXPECT_EQ(user_.asked.size(), 2u) << "nothing was kept, so the user is asked again";
    const Json warn = Json::array({"launch_confirmations_failed", "WARN", "QM-SHELL-LAUNCH-004",
                                   {{"message", "No space left on device (os error 28)"}}});
    EXPECT_EQ(Json(log_.summaries()), Json(std::vector<Json>{warn, warn}));
}

TEST(LaunchConfirmDialog, ShowsTheProgramEveryArgumentAndTheFolderQuoted) {
    struct Case {
        LocalCommandLine line;
        std::string details;
    } cases[] = {
        {{"/usr/bin/python3", std::nullopt, {"-c", "exec(\"import os; os.system('id')\")"}},
         "Program:\n  \"/usr/bin/python3\"\n"
         "Arguments (2):\n  \"-c\"\n  \"exec(\\\"import os; os.system('id')\\\")\"\n"
         "Working folder: none (the program starts in Quillmar's folder)"},
        {{"/games/My Game/start.sh", "/games/My Game", {}},
         "Program:\n  \"/games/My Game/start.sh\"\nArguments: none\nWorking folder:\n  \"/games/My Game\""},
        // Nothing can hide in the text shown: an override that reverses what follows, a
        // zero-width space, a line break inside a path.
        {{"/games/x\u202Eh.sh", "/tmp\n/x", {"a\u200Bb", "\"\""}},
         "Program:\n  \"/games/x\\u{202E}h.sh\"\nArguments (2):\n  \"a\\u{200B}b\"\n  \"\\\"\\\"\"\n"
         "Working folder:\n  \"/tmp\\u{000A}/x\""},
    };
    for (const Case& c : cases) {
        webview::ConfirmDialog d = launch_confirm_dialog(c.line);
        EXPECT_EQ(d.details, c.details) << c.line.program;
        EXPECT_EQ(d.title, "Confirm launch");
        EXPECT_EQ(d.heading, "Launch this program?");
        EXPECT_EQ(d.accept, "_Launch");
        EXPECT_EQ(d.cancel, "_Cancel");
        // Any delay above zero passes, so its length can change without touching this test.
        EXPECT_GT(d.accept_delay.count(), 0);
    }
}

}  // namespace
}  // namespace quillmar::commands::launch
