/*
 * Checks the desktop entry that starts the program at login, from its text to the file on disk.
 * The text is compared byte for byte and also read back through GLib, so the escaping is tested
 * against a real reader. The backend is driven in order: open_key creates the folder and gives the
 * key, which set_value and delete_value then use. Other tests cover the choice of folder and the
 * program's own path, which comes from a process's exe link even when the file behind it was
 * removed or replaced.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/autostart.hpp"
#include "platform/linux/autostart_entry.hpp"
#include "platform/linux/exe_link.hpp"
#include "common/test_home.hpp"

extern char** environ;

namespace quillmar::platform {
namespace {

// What a desktop-entry reader (GLib, as session managers use it) makes of the Exec line: the
// string-level unescaping, the quoting, then "%%" as a literal percent sign.
std::vector<std::string> exec_argv(const std::string& entry) {
    // A failure at any step leaves the result empty, so the caller's comparison fails instead of
    // crashing.
    GKeyFile* kf = g_key_file_new();
    std::vector<std::string> out;
    if (g_key_file_load_from_data(kf, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) {
        gchar* exec = g_key_file_get_string(kf, "Desktop Entry", "Exec", nullptr);
        gchar** argv = nullptr;
        if (exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
            for (gchar** a = argv; *a; ++a) {
                std::string arg = *a;
                // Erasing one sign and stepping past the other keeps the pairs apart: "%%%%"
                // becomes "%%", not "%".
                for (std::size_t p = 0; (p = arg.find("%%", p)) != std::string::npos; ++p) arg.erase(p, 1);
                out.push_back(arg);
            }
            g_strfreev(argv);
        }
        g_free(exec);
    }
    g_key_file_free(kf);
    return out;
}

TEST(AutostartEntry, ExactBytes) {
    auto text = autostart_entry_text("/opt/Quillmar/quillmar");
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, "[Desktop Entry]\nType=Application\nName=Quillmar\nExec=\"/opt/Quillmar/quillmar\" --autostart\n");

    // Escaping happens twice, first for the quotes and then for the entry's string value. A quote
    // becomes \" and then \\", and a backslash becomes two and then four; a percent sign is only
    // doubled.
    struct Case {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/home/a b/quillmar", R"("/home/a b/quillmar")"},
        {R"(/x/"q"/bin)", R"("/x/\\"q\\"/bin")"},
        {"/x/$HOME/`id`", R"("/x/\\$HOME/\\`id\\`")"},
        {R"(/x\y)", R"("/x\\\\y")"},
        {"/100%/q%u", R"("/100%%/q%%u")"},
    };
    for (const Case& c : cases) {
        auto q = desktop_exec_quote(c.path);
        ASSERT_TRUE(q.ok()) << c.path;
        EXPECT_EQ(*q, c.exec) << c.path;
    }
}

TEST(AutostartEntry, ReadersGetThePathBackAsOneArgument) {
    // The backslash at the end of one path would escape the closing quote if it were left as it
    // is, and %u and %f are field codes that a launcher replaces.
    for (std::string path : {"/opt/Quillmar/quillmar", "/home/a b/my apps/quillmar", R"(/x/"q" 'r'/bin)",
                             "/x/$HOME/$(id)/`id`", R"(/x\y\\z\)", "/100%/q%u %f", "/ünï/cødé/☃"}) {
        auto text = autostart_entry_text(path);
        ASSERT_TRUE(text.ok()) << path;
        EXPECT_EQ(exec_argv(*text), (std::vector<std::string>{path, "--autostart"})) << *text;
    }
}

TEST(AutostartEntry, LineBreakInThePathIsRefused) {
    // A raw line break would end the Exec line, and the rest of the first path would then be read
    // as a second Exec key.
    for (std::string path : {"/opt/a\nExec=/bin/evil", "/opt/a\r/b"}) {
        auto text = autostart_entry_text(path);
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error(), "the path holds a line break, which an autostart entry cannot hold");
    }
}

using testing::ScopedEnv;

TEST(AutostartDir, ConfigHomeWhenAbsoluteElseHome) {
    testing::TestHome home;
    {
        ScopedEnv cfg("XDG_CONFIG_HOME", "/somewhere/cfg");
        EXPECT_EQ(*autostart_dir(), "/somewhere/cfg/autostart");
    }
    // A bare nullptr would give the list mixed types and not compile, hence the cast. A relative
    // value falls back to the home folder just as an empty one does.
    for (const char* ignored : {"relative/cfg", "", static_cast<const char*>(nullptr)}) {
        ScopedEnv cfg("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(*autostart_dir(), home.home() / ".config" / "autostart");
    }
}

TEST(AutostartBackend, WritesRemovesAndReportsTheEntry) {
    testing::TestHome home;
    const AutostartOps ops = system_autostart_ops();
    auto key = ops.open_key();
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(key->location, home.config() / "autostart");
    EXPECT_TRUE(std::filesystem::is_directory(key->location));
    const auto entry = key->location / "Quillmar.desktop";

    ASSERT_TRUE(ops.set_value(*key, "/opt/My Apps/quillmar").ok());
    EXPECT_EQ(testing::read_file(entry),
              "[Desktop Entry]\nType=Application\nName=Quillmar\nExec=\"/opt/My Apps/quillmar\" --autostart\n");
    EXPECT_FALSE(std::filesystem::exists(key->location / "Quillmar.desktop.tmp"));

    Status refused = ops.set_value(*key, "/opt/a\nb");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(testing::read_file(entry).find("/opt/My Apps/quillmar"), std::string::npos) << "old entry kept";

    // True means an entry was removed and false that there was none, so removing twice is no
    // error.
    EXPECT_EQ(ops.delete_value(*key).value(), true);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(ops.delete_value(*key).value(), false);

    std::filesystem::create_directories(entry / "sub");  // something that cannot be unlinked
    auto blocked = ops.delete_value(*key);
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error(), "Is a directory (os error 21)");
    std::filesystem::remove_all(entry);
}

TEST(AutostartBackend, ExecutablePathIsThisProgram) {
    auto exe = system_autostart_ops().executable_path();
    ASSERT_TRUE(exe.ok()) << exe.error();
    EXPECT_EQ(*exe, std::filesystem::read_symlink("/proc/self/exe").string());
}

// An upgrade replaces the program file while it runs: the entry must name where the program now
// is, not the kernel's "<path> (deleted)", which names no file at all.
TEST(AutostartBackend, ProgramReplacedWhileRunningKeepsItsPath) {
    testing::TestHome home;
    const auto dir = home.root() / "upgraded app";
    std::filesystem::create_directories(dir);
    const auto program = dir / "quillmar";
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
        std::string path = program.string(), seconds = "30";
        char* argv[] = {path.data(), seconds.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        // The file is unlinked, not overwritten: Linux refuses writes to a program that is
        // running, while an unlinked one runs on and its exe link gains the kernel's suffix.
        std::filesystem::remove(program);
        if (replaced) testing::write_file(program, "the new version");
        // Read while the process lives, since its exe link cannot be read once it is gone.
        auto got = program_path_from_exe_link("/proc/" + std::to_string(pid) + "/exe");
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(*got, program.string());
    }
    EXPECT_EQ(without_deleted_suffix("/opt/q (deleted) (deleted)"), "/opt/q (deleted)") << "only the kernel's one";
    // Without the space before it, the word belongs to the file's name and stays.
    EXPECT_EQ(without_deleted_suffix("/opt/q(deleted)"), "/opt/q(deleted)");
}

TEST(AutostartBackend, FolderThatCannotBeCreatedIsAnError) {
    testing::TestHome home;
    testing::write_file(home.root() / "plain-file", "x");
    // The config home is a plain file, so no folder can be made below it.
    home.set("XDG_CONFIG_HOME", home.root() / "plain-file");
    auto key = system_autostart_ops().open_key();
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace quillmar::platform
