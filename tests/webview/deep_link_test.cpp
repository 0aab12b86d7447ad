// Deep links: which arguments are links, the once-only hand-out, the second-start hand-over to
// the page, and the desktop registration through xdg-mime in a temporary XDG home.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "common/fake_app.hpp"
#include "common/test_home.hpp"
#include "webview/deep_link.hpp"
#include "webview/gtk/deep_link_xdg.hpp"

namespace quillmar::webview {
namespace {

using quillmar::testing::FakeApp;
using quillmar::testing::ScopedEnv;
using quillmar::testing::TestHome;
using Args = std::vector<std::string>;

TEST(DeepLinkUrls, PicksTheArgumentsOfOurSchemes) {
    struct Case {
        const char* name;
        Args argv;
        Args expected;
    } cases[] = {
        {"program path is never a link", {"quillmar:/x/"}, {}},
        {"plain link", {"/opt/q", "quillmar:/sessions/"}, {"quillmar:/sessions/"}},
        {"scheme compared without case", {"/opt/q", "QuillMar://x"}, {"QuillMar://x"}},
        {"flags and other schemes skipped", {"/opt/q", "--autostart", "https://x.test/", "quillmarx:/a"}, {}},
        {"all links kept in order", {"/opt/q", "quillmar:/a", "--x", "quillmar:/b"}, {"quillmar:/a", "quillmar:/b"}},
        {"no scheme before the colon", {"/opt/q", ":quillmar", "/path:quillmar"}, {}},
        {"control characters make no URL", {"/opt/q", "quillmar:/a\nb", "quillmar:/a\tb"}, {}},
        {"invalid UTF-8 makes no URL", {"/opt/q", "quillmar:/\xff"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deep_link_urls(c.argv, {"quillmar"}), c.expected) << c.name;
    }
}

// The plugin and the test share one DeepLinkState. What a test feeds into *links as a second start
// is therefore what the page's next get_current call answers.
struct DeepLinks : ::testing::Test {
    std::shared_ptr<DeepLinkState> links;
    std::unique_ptr<FakeApp> app;
    void start(const Args& argv) {
        // The links of the first start are taken from argv here. The null registrar keeps these
        // tests from touching the desktop's settings.
        links = make_deep_links({.schemes = {"quillmar"}, .window_label = "main"}, argv, nullptr);
        app = std::make_unique<FakeApp>(std::vector<Plugin>{deep_link_plugin(links)});
    }
    // Having no links is an answer too: the status is 200 and the body null, not an error.
    Json get_current() {
        auto r = app->call("plugin:deep-link|get_current", Json::object());
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json();
    }
};

TEST_F(DeepLinks, StartLinksAreHandedOutOnce) {
    start({"/opt/q", "quillmar:/sessions/", "quillmar:/games/"});
    // All links of one start come in a single answer, in their order on the command line; reading
    // them empties the store.
    EXPECT_EQ(get_current(), Json::array({"quillmar:/sessions/", "quillmar:/games/"}));
    // The next page load (say the sign-in page a signed-out user is sent to) finds nothing.
    EXPECT_TRUE(get_current().is_null());
}

TEST_F(DeepLinks, NoLinksAnswersNull) {
    start({"/opt/q", "--autostart"});
    EXPECT_TRUE(get_current().is_null());
}

TEST_F(DeepLinks, SecondStartEmitsTheEventAndBecomesCurrent) {
    start({"/opt/q"});
    EXPECT_TRUE(get_current().is_null());

    // What the first instance does when a second start hands its command line over. The links go
    // out as an event and are also stored, since a page that is still loading has no listener yet.
    handle_deep_link_args(*app->app, *links, {"/usr/bin/quillmar", "quillmar:/friends/"});
    EXPECT_EQ(app->events(std::string(kDeepLinkNewUrlEvent)), std::vector<Json>{Json::array({"quillmar:/friends/"})});
    // A page that was still loading reads it instead; once.
    EXPECT_EQ(get_current(), Json::array({"quillmar:/friends/"}));
    EXPECT_TRUE(get_current().is_null());
}

TEST_F(DeepLinks, SecondStartWithoutLinksChangesNothing) {
    start({"/opt/q", "quillmar:/a/"});
    // A second start without links must not wipe those that no page has read yet.
    handle_deep_link_args(*app->app, *links, {"/usr/bin/quillmar"});
    EXPECT_TRUE(app->events(std::string(kDeepLinkNewUrlEvent)).empty());
    EXPECT_EQ(get_current(), Json::array({"quillmar:/a/"}));
}

TEST_F(DeepLinks, OtherPluginCommandsAreNotFound) {
    start({"/opt/q"});
    for (const char* cmd : {"plugin:deep-link|register", "plugin:deep-link|unregister", "plugin:deep-link|is_registered"}) {
        auto r = app->call(cmd, Json::object());
        EXPECT_EQ(r.status, 400) << cmd;
        // The message names the command without its plugin prefix: everything up to and including
        // the bar is skipped, which leaves "Command register not found".
        EXPECT_EQ(r.json(), std::string("Command ") + (std::strchr(cmd, '|') + 1) + " not found");
    }
}

TEST(DeepLinkRegistrarCall, SchemesGoToTheRegistrarAndItsErrorComesBack) {
    Args seen;
    // Records the schemes it is given and then fails, so one call shows both that they arrive and
    // that the error text comes back unchanged.
    auto links = make_deep_links({.schemes = {"quillmar"}}, {"/opt/q"}, [&](const Args& schemes) -> Status {
        seen = schemes;
        return err("xdg-mime exited with status 3");
    });
    Status s = register_deep_link_schemes(*links);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "xdg-mime exited with status 3");
    EXPECT_EQ(seen, Args{"quillmar"});

    // Without a registrar the call fails instead of passing for a registration that never took
    // place.
    auto none = make_deep_links({.schemes = {"quillmar"}}, {"/opt/q"}, nullptr);
    EXPECT_FALSE(register_deep_link_schemes(*none));
}

// ---- the freedesktop registration ----------------------------------------------------------

struct XdgHome : ::testing::Test {
    // Declared first, so it is set up before the environment guards below and destroyed after
    // them.
    TestHome home;
    // No desktop environment: xdg-mime takes its generic path (mimeapps.list).
    ScopedEnv de{"XDG_CURRENT_DESKTOP", nullptr};
    ScopedEnv session{"DESKTOP_SESSION", nullptr};
    ScopedEnv kde{"KDE_FULL_SESSION", nullptr};

    // A working registration inside the temporary home that calls the real xdg-mime. Tests change
    // single fields of it to get their own case.
    XdgSchemeRegistration registration() {
        XdgSchemeRegistration r;
        r.applications_dir = home.data() / "applications";
        // The space in the name matters: the Exec line works just if the path is quoted.
        r.program = home.root() / "stand-in program";
        quillmar::testing::write_file(r.program, "#!/bin/sh\nexit 0\n", true);
        r.desktop_file_name = "quillmar-handler.desktop";
        r.app_name = "Quillmar";
        r.xdg_mime = "/usr/bin/xdg-mime";
        return r;
    }
};

TEST_F(XdgHome, RegistersTheEntryAsTheSchemesDefaultHandler) {
    // A missing tool fails the test with a hint instead of skipping it.
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/xdg-mime")) << "xdg-utils is not installed (scripts/setup installs it)";
    auto r = registration();
    ASSERT_TRUE(register_xdg_scheme_handlers(r, {"quillmar"}));

    // Registering leaves two traces, and both are checked: the desktop entry, which says what to
    // run, and the line in mimeapps.list, which makes that entry the default for the scheme.
    const std::string entry = quillmar::testing::read_file(r.applications_dir / r.desktop_file_name);
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/quillmar;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Exec=\"" + r.program.string() + "\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(quillmar::testing::read_file(home.config() / "mimeapps.list")
                  .find("x-scheme-handler/quillmar=quillmar-handler.desktop"),
              std::string::npos);
    // Again (every start registers): the entry is replaced, not duplicated.
    ASSERT_TRUE(register_xdg_scheme_handlers(r, {"quillmar"}));
    EXPECT_EQ(quillmar::testing::read_file(r.applications_dir / r.desktop_file_name), entry);
}

TEST_F(XdgHome, ExecQuotesWhatTheEntryFormatWouldOtherwiseRead) {
    auto r = registration();
    // Two rounds of escaping apply. Inside the quoted argument a quote, a dollar sign or a
    // backslash gets a backslash in front, and then each backslash is doubled because the value is
    // a string of the entry file. So $HOME becomes \$HOME and then \\$HOME, and a single backslash
    // ends up as four. A percent sign would start a field code such as %u and is doubled instead.
    struct Case {
        std::string program, exec;
    } cases[] = {
        {"/opt/Quillmar App/quillmar", "Exec=\"/opt/Quillmar App/quillmar\" %u\n"},
        {"/opt/100%/q", "Exec=\"/opt/100%%/q\" %u\n"},
        {"/opt/$HOME/q", "Exec=\"/opt/\\\\$HOME/q\" %u\n"},
        {"/opt/a\"b/q", "Exec=\"/opt/a\\\\\"b/q\" %u\n"},
        {"/opt/a\\b/q", "Exec=\"/opt/a\\\\\\\\b/q\" %u\n"},
    };
    for (const auto& c : cases) {
        r.program = c.program;
        auto entry = scheme_handler_entry(r, {"quillmar"});
        ASSERT_TRUE(entry) << c.program;
        EXPECT_NE(entry->find(c.exec), std::string::npos) << *entry;
    }
    // A line break would end the Exec line and begin a second one, so such a path is refused, not
    // escaped.
    r.program = "/opt/a\nExec=/bin/evil";
    EXPECT_FALSE(scheme_handler_entry(r, {"quillmar"}));
}

TEST_F(XdgHome, FailuresOfTheHelperProgramAreReported) {
    auto r = registration();
    // In the script that hangs, exec puts sleep in the shell's own process, so the process being
    // waited for is the sleep itself and not a parent of it.
    struct Case {
        const char* name;
        std::string script;  // empty: no such program
        std::chrono::milliseconds timeout;
        const char* error_part;
    } cases[] = {
        {"exits non-zero", "#!/bin/sh\nexit 4\n", std::chrono::seconds(10), "exited with status 4"},
        {"hangs", "#!/bin/sh\nexec sleep 30\n", std::chrono::milliseconds(200), "did not finish within 200 ms"},
        {"missing", "", std::chrono::seconds(10), "could not be started"},
    };
    for (const auto& c : cases) {
        // Each row has its own file name, so the missing program cannot find a script written for
        // an earlier row.
        r.xdg_mime = home.root() / (std::string("xdg-mime-") + c.name);
        if (!c.script.empty()) quillmar::testing::write_file(r.xdg_mime, c.script, true);
        r.timeout = c.timeout;
        const auto started = std::chrono::steady_clock::now();
        Status s = register_xdg_scheme_handlers(r, {"quillmar"});
        ASSERT_FALSE(s) << c.name;
        EXPECT_NE(s.error().find(c.error_part), std::string::npos) << c.name << ": " << s.error();
        // Five seconds lie below both the 30 of the sleep and the 10 second timeouts. The hanging
        // script must be given up at its 200 ms, and the other two failures must be noticed
        // without waiting their timeout out.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
    }
}

// xdg-mime may leave a helper running past our start: it must hold none of our descriptors
// (the single-instance lock among them) and none of our input or output.
TEST_F(XdgHome, TheHelperGetsNullStdioAndNoneOfOurDescriptors) {
    auto r = registration();
    const auto fds = home.root() / "helper-fds";
    r.xdg_mime = home.root() / "xdg-mime-recording";
    // Writes the target of descriptor 0, that of descriptor 1, and then the numbers of all open
    // descriptors. $$ stays the process id of the script's shell even inside $(...), so the links
    // read are the shell's own and not the pipe of the substitution. The script ends with status
    // 0, so registering succeeds.
    quillmar::testing::write_file(r.xdg_mime,
                                  "#!/bin/sh\ni=$(readlink /proc/$$/fd/0); o=$(readlink /proc/$$/fd/1); l=$(ls /proc/$$/fd)\n"
                                  "printf '%s\\n%s\\n%s\\n' \"$i\" \"$o\" \"$l\" > '" + fds.string() + "'\n",
                                  true);
    // Deliberately without O_CLOEXEC, at a number the shell will not pick for itself.
    const int opened = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(opened, 0);
    // dup2 does not carry a close-on-exec flag over to the copy, so 57 stays open in a child
    // unless the launching code closes it.
    const int leaked = ::dup2(opened, 57);
    ::close(opened);
    ASSERT_EQ(leaked, 57);
    Status s = register_xdg_scheme_handlers(r, {"quillmar"});
    ::close(leaked);
    ASSERT_TRUE(s) << s.error();
    // Registering waits for the helper to end, so the file is complete by now. The first two lines
    // are read whole; what remains are numbers, read one by one.
    std::istringstream in(quillmar::testing::read_file(fds));
    std::string stdin_target, stdout_target;
    std::getline(in, stdin_target);
    std::getline(in, stdout_target);
    EXPECT_EQ(stdin_target, "/dev/null");
    EXPECT_EQ(stdout_target, "/dev/null");
    for (std::string fd; in >> fd;) EXPECT_NE(fd, std::to_string(leaked)) << "the helper inherited a descriptor of ours";
}

TEST_F(XdgHome, AnUnwritableApplicationsFolderFailsBeforeAnythingRuns) {
    auto r = registration();
    quillmar::testing::write_file(home.root() / "file", "x");
    r.applications_dir = home.root() / "file" / "applications";  // under a regular file
    // No such program exists. Had it been tried first, the error would say that it could not be
    // started; "cannot create" shows that the folder comes before it.
    r.xdg_mime = home.root() / "must-not-run";
    Status s = register_xdg_scheme_handlers(r, {"quillmar"});
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("cannot create"), std::string::npos) << s.error();
}

TEST_F(XdgHome, DefaultRegistrationUsesTheDataHomeAndThisProgram) {
    auto r = default_xdg_scheme_registration("Quillmar", "quillmar-handler.desktop");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->applications_dir, home.data() / "applications");
    EXPECT_TRUE(std::filesystem::exists(r->program));
    {
        // A relative XDG_DATA_HOME counts as unset, as the XDG base directory rules demand, so the
        // folder falls back to .local/share in the home. Otherwise the entry would land wherever
        // the program happened to be started.
        ScopedEnv relative{"XDG_DATA_HOME", "relative/data"};
        auto fallback = default_xdg_scheme_registration("Quillmar", "quillmar-handler.desktop");
        ASSERT_TRUE(fallback);
        EXPECT_EQ(fallback->applications_dir, home.home() / ".local" / "share" / "applications");
    }
}

}  // namespace
}  // namespace quillmar::webview
