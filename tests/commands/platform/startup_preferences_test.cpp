/*
 * Covers the startup preferences from the file's text up to the commands that store and load them.
 * Saving changes the autostart entry first and writes the file second, so a refused autostart
 * leaves the file as it was, while a failed write leaves the new autostart state in place.
 * FakeAutostart replaces the system's operations where a test must make a step fail or watch the
 * entry; the last test uses the real ones.
 */
#include "commands/platform/startup_preferences.hpp"

#include <gtest/gtest.h>

#include "app_data/app_data_root.hpp"
#include "common/test_home.hpp"

namespace quillmar::commands::platform_commands {
namespace {

using platform::AutostartKey;
using platform::AutostartOps;

TEST(StartupPreferencesFile, ExactBytes) {
    // The text is fixed byte for byte: two-space indent, launchOnStartup first, no newline at the
    // end.
    EXPECT_EQ(startup_preferences_text({.launch_on_startup = false, .start_minimized = true}),
              "{\n  \"launchOnStartup\": false,\n  \"startMinimized\": true\n}");
    EXPECT_EQ(startup_preferences_text({.launch_on_startup = true, .start_minimized = false}),
              "{\n  \"launchOnStartup\": true,\n  \"startMinimized\": false\n}");
}

TEST(StartupPreferencesFile, StrictLoading) {
    // The expected result for a rejected file. One bad member rejects everything; the good one is
    // not kept with a default beside it.
    const std::optional<StartupPreferences> none;
    const StartupPreferences tf{.launch_on_startup = true, .start_minimized = false};
    // Member order and outer JSON whitespace are free, and an unknown name may even occur twice,
    // like "theme". A known name may not, even when both values agree. Names are matched with
    // case, values must be real booleans, and a byte order mark, anything after the object or
    // invalid UTF-8 rejects the file.
    struct Case {
        // A std::string because the last row contains NUL bytes, at which a C string would end.
        // Its length of 49 is 47 bytes of JSON, the written \0 and the literal's own terminator.
        std::string bytes;
        std::optional<StartupPreferences> want;
    } cases[] = {
        {"{\n  \"launchOnStartup\": true,\n  \"startMinimized\": false\n}", tf},
        {R"({"startMinimized":false,"launchOnStartup":true})", tf},
        {" \t\r\n{\"launchOnStartup\":true,\"startMinimized\":false}\n \t\r\n", tf},
        // Other members are ignored, whatever they hold, even the same names deeper down.
        {R"({"theme":{"launchOnStartup":"x","a":[1,{"startMinimized":null}]},"launchOnStartup":true,"startMinimized":false,"theme":7})", tf},
        {R"({"launchOnStartup":true,"startMinimized":false,"launchOnStartup":true})", none},
        {R"({"launchOnStartup":true,"startMinimized":false,"startMinimized":false})", none},
        {R"({"launchOnStartup":"true","startMinimized":false})", none},
        {R"({"launchOnStartup":1,"startMinimized":false})", none},
        {R"({"launchOnStartup":null,"startMinimized":false})", none},
        {R"({"launchOnStartup":{},"startMinimized":false})", none},
        {R"({"launchOnStartup":[true],"startMinimized":false})", none},
        {R"({"launchOnStartup":true})", none},
        {R"({"startMinimized":false})", none},
        {R"({"LaunchOnStartup":true,"startMinimized":false})", none},
        {"\xEF\xBB\xBF{\"launchOnStartup\":true,\"startMinimized\":false}", none},
        {R"({"launchOnStartup":true,"startMinimized":false} x)", none},
        {R"({"launchOnStartup":true,"startMinimized":false}{})", none},
        {R"({"launchOnStartup":true,"startMinimized":false},)", none},
        {R"({"launchOnStartup":true,"startMinimized":false)", none},
        {"[true,false]", none},
        {"true", none},
        {"", none},
        {"{\"launchOnStartup\":true,\"startMinimized\":false,\"x\":\"\xff\"}", none},
        {std::string("{\"launchOnStartup\":true,\"startMinimized\":false}\0", 49), none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_startup_preferences(c.bytes), c.want) << c.bytes;
    }
}

// Autostart operations that record what they were asked and fail where told to.
struct FakeAutostart {
    // A field that is set makes its operation fail with that text; an empty one lets it succeed.
    std::optional<std::string> open_error, exe_error, set_error, delete_error;
    // Plays the part of the system's autostart entry. The operations test for their error before
    // they change it, so a failed step leaves it as it was.
    bool entry_present = false;

    // The returned functions keep a pointer to this object, so the fake has to outlive them and
    // they see errors set later.
    AutostartOps ops() {
        return {
            .open_key = [this]() -> Result<AutostartKey> {
                if (open_error) return err(*open_error);
                return AutostartKey{};
            },
            .set_value = [this](const AutostartKey&, const std::string&) -> Status {
                if (set_error) return err(*set_error);
                entry_present = true;
                return {};
            },
            .delete_value = [this](const AutostartKey&) -> Result<bool> {
                if (delete_error) return err(*delete_error);
                // Clears the flag and returns its old value, so deleting an entry that is not
                // there reports false and not an error.
                return std::exchange(entry_present, false);
            },
            .executable_path = [this]() -> Result<std::string> {
                if (exe_error) return err(*exe_error);
                return std::string("/opt/quillmar/quillmar");
            },
        };
    }
};

TEST(SetAutostart, EachStepsFailureHasItsOwnText) {
    // Opening the key comes up in both directions, the path and the set step only when enabling,
    // the delete step only when disabling. Enabling an entry that exists and disabling one that
    // does not both succeed.
    struct Case {
        bool enabled;
        std::string failing_step;  // "open", "exe", "set", "delete" or none
        bool entry_before;
        const char* error;         // empty: success
    } cases[] = {
        {true, "open", false, "Could not open autostart registry key: refused"},
        {false, "open", true, "Could not open autostart registry key: refused"},
        {true, "exe", false, "Could not read application path: refused"},
        {true, "set", false, "Could not enable autostart: refused"},
        {true, "", false, ""},
        {true, "", true, ""},
        {false, "", true, ""},
        {false, "", false, ""},
        {false, "delete", true, "Could not disable autostart: refused"},
    };
    for (const Case& c : cases) {
        FakeAutostart fake;
        fake.entry_present = c.entry_before;
        // Points at the error field of the step to break, or is null when the row names none, so a
        // single assignment serves all the rows.
        std::optional<std::string>* step = c.failing_step == "open"     ? &fake.open_error
                                           : c.failing_step == "exe"    ? &fake.exe_error
                                           : c.failing_step == "set"    ? &fake.set_error
                                           : c.failing_step == "delete" ? &fake.delete_error
                                                                        : nullptr;
        if (step) *step = "refused";
        Status s = set_autostart(c.enabled, fake.ops());
        EXPECT_EQ(s.ok() ? std::string() : s.error(), c.error) << c.enabled << " " << c.failing_step;
        // Success leaves the entry as requested, failure as it was before: the failed delete has
        // to leave the entry present.
        EXPECT_EQ(fake.entry_present, s.ok() ? c.enabled : c.entry_before) << c.enabled << " " << c.failing_step;
    }
}

// The preferences file lives in the application-data root, which is resolved from XDG_DATA_HOME:
// each test has a home of its own.
class StartupPreferencesCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Resolved here and not in a constructor of its own, because home_ is built before SetUp
        // runs and the root depends on it.
        auto root = app_data::resolve_app_data_root();
        ASSERT_TRUE(root.ok()) << root.error();
        settings_ = *root / "settings";
        file_ = settings_ / "startup-preferences.json";
        // Each test starts without the settings folder, so those that need a file have to put it
        // there themselves.
        std::filesystem::remove_all(settings_);
    }
    testing::TestHome home_;
    testing::FreshState fresh_;
    std::filesystem::path settings_, file_;
};

TEST_F(StartupPreferencesCommands, SetStoresWhatItReturnsAndGetReadsItBack) {
    EXPECT_EQ(load_startup_preferences(), StartupPreferences{});  // no file: the defaults
    // Loading creates the folder even though there is no file to read.
    EXPECT_TRUE(std::filesystem::is_directory(settings_));

    FakeAutostart fake;
    // Launching at startup forces start_minimized on: {true, false} goes in, and {true, true} is
    // returned, written and read back.
    auto saved = set_startup_preferences({.launch_on_startup = true, .start_minimized = false}, fake.ops());
    ASSERT_TRUE(saved.ok()) << saved.error();
    const StartupPreferences both{.launch_on_startup = true, .start_minimized = true};
    EXPECT_EQ(*saved, both);
    EXPECT_EQ(testing::read_file(file_), startup_preferences_text(both));
    EXPECT_TRUE(fake.entry_present);
    EXPECT_EQ(load_startup_preferences(), both);

    // With launching off nothing is forced, so start_minimized stays false.
    saved = set_startup_preferences({.launch_on_startup = false, .start_minimized = false}, fake.ops());
    ASSERT_TRUE(saved.ok()) << saved.error();
    // Parentheses instead of braces, because the comma in a braced list would split the macro's
    // arguments.
    EXPECT_EQ(*saved, StartupPreferences(false, false));
    EXPECT_EQ(testing::read_file(file_), startup_preferences_text({false, false}));
    EXPECT_FALSE(fake.entry_present);

    // Turning it off again, with no entry there, still succeeds.
    EXPECT_TRUE(set_startup_preferences({false, true}, fake.ops()).ok());
    EXPECT_EQ(load_startup_preferences(), StartupPreferences(false, true));
}

TEST_F(StartupPreferencesCommands, ExtraMemberIsReadAndDroppedOnTheNextSave) {
    testing::write_file(file_, R"({"launchOnStartup":true,"startMinimized":true,"theme":"dark"})");
    EXPECT_EQ(load_startup_preferences(), StartupPreferences(true, true));
    FakeAutostart fake;
    ASSERT_TRUE(set_startup_preferences({true, true}, fake.ops()).ok());
    // A save writes the complete text from the two values and does not edit the old file, so
    // "theme" is lost.
    EXPECT_EQ(testing::read_file(file_), startup_preferences_text({true, true}));
}

TEST_F(StartupPreferencesCommands, AutostartFailureLeavesTheFileAlone) {
    // Differs from the values requested below, so that a write would be noticed.
    testing::write_file(file_, startup_preferences_text({false, false}));
    FakeAutostart fake;
    fake.set_error = "denied";
    auto saved = set_startup_preferences({true, true}, fake.ops());
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Could not enable autostart: denied");
    EXPECT_EQ(testing::read_file(file_), startup_preferences_text({false, false}));
}

TEST_F(StartupPreferencesCommands, FileFailureKeepsTheAutostartChangeAndLeavesNoPartialFile) {
    // A folder in the file's place: the replacement cannot be renamed over it.
    std::filesystem::create_directories(file_ / "x");
    FakeAutostart fake;
    auto saved = set_startup_preferences({true, false}, fake.ops());
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Could not save startup preferences: Is a directory (os error 21)");
    // The entry was switched on before the file failed, and it is not rolled back.
    EXPECT_TRUE(fake.entry_present);
    EXPECT_EQ(load_startup_preferences(), StartupPreferences{});
    // The blocking folder has to go first, so that whatever the loop still finds is a leftover of
    // the failed save, such as its temporary file.
    std::filesystem::remove_all(file_);
    for (const auto& e : std::filesystem::directory_iterator(settings_)) ADD_FAILURE() << "left behind: " << e.path();
}

TEST_F(StartupPreferencesCommands, FailedWriteNeverTruncatesTheStoredFile) {
    testing::write_file(file_, startup_preferences_text({true, true}));
    // Takes the name of the temporary file that a save writes before renaming it into place.
    std::filesystem::create_directories(settings_ / "startup-preferences.json.tmp");  // the write itself fails
    FakeAutostart fake;
    auto saved = set_startup_preferences({false, false}, fake.ops());
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Could not save startup preferences: Is a directory (os error 21)");
    // The stored file is replaced only by that rename, which is never reached, so the old text is
    // intact.
    EXPECT_EQ(testing::read_file(file_), startup_preferences_text({true, true}));
}

TEST_F(StartupPreferencesCommands, UnreadableFileGivesTheDefaults) {
    std::filesystem::create_directories(file_);  // reading a folder fails with EISDIR
    // The read error is not passed on; the caller just gets the defaults.
    EXPECT_EQ(load_startup_preferences(), StartupPreferences{});
}

TEST_F(StartupPreferencesCommands, RealAutostartEntryFollowsThePreference) {
    // The entry lies under the test home's config folder, and without an ops argument the commands
    // use the real operations on it.
    const auto entry = home_.config() / "autostart" / "Quillmar.desktop";
    ASSERT_TRUE(set_startup_preferences({true, false}).ok());
    // The entry starts the running program, here the test binary, so the expected path comes from
    // /proc/self/exe. The quotes enclose the path alone and leave --autostart as a separate
    // argument.
    EXPECT_EQ(testing::read_file(entry),
              "[Desktop Entry]\nType=Application\nName=Quillmar\nExec=\"" +
                  std::filesystem::read_symlink("/proc/self/exe").string() + "\" --autostart\n");
    ASSERT_TRUE(set_startup_preferences({false, false}).ok());
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Disabling again with the entry already gone succeeds with the real operations as well as
    // with the fake.
    EXPECT_TRUE(set_startup_preferences({false, false}).ok());
}

}  // namespace
}  // namespace quillmar::commands::platform_commands
