// The real program under Xvfb, with a temporary HOME: its window, its start-up records, a second
// start that hands over, and a command called from the page (through WebKitWebDriver).
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "common/test_home.hpp"
#include "common/webdriver_http.hpp"
#include "platform/linux/posix_fd.hpp"
#include "support/json.hpp"

// Last: Xlib defines macros (None, Status, Bool) that clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace quillmar::smoke {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path g_home;  // the running test's home
std::string g_binary;

// A process started by the test and ended by its pid when the test is done with it.
class Child {
public:
    explicit Child(std::vector<std::string> argv, const fs::path& out = "/dev/null") {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Child() { stop(); }
    pid_t pid() const { return pid_; }
    bool running() {
        if (!pid_ || exit_code_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        return true;
    }
    // The exit code once it ended within `limit`; none while it still runs.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
        return exit_code_;
    }
    void stop() {
        if (!running()) return;
        ::kill(pid_, SIGTERM);
        if (!wait_exit(5s)) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            exit_code_ = -1;
        }
    }

private:
    pid_t pid_ = 0;
    std::optional<int> exit_code_;
};

bool eventually(std::chrono::milliseconds limit, const std::function<bool()>& check) {
    auto end = std::chrono::steady_clock::now() + limit;
    do {
        if (check()) return true;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return check();
}

std::vector<Json> records(const std::string& file) {
    std::vector<Json> out;
    std::istringstream in(testing::read_file(g_home / "data" / "Quillmar" / "logs" / file));
    for (std::string line; std::getline(in, line);) {
        auto r = support::parse_json_bounded(line);
        if (r) out.push_back(*r);
    }
    return out;
}

// The records of one run, by correlation id.
std::vector<std::string> events_of(const std::vector<Json>& recs, const std::string& id) {
    std::vector<std::string> out;
    for (const Json& r : recs) {
        if (r["correlation_id"] == id) out.push_back(r["event"]);
    }
    return out;
}

// ---- X11 ----

struct X {
    // Windows come and go while we look at them; a vanished one is simply not found.
    Display* d = (XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }), XOpenDisplay(nullptr));
    ~X() {
        if (d) XCloseDisplay(d);
    }
    std::string title(Window w) {
        XTextProperty p;
        std::string t;
        if (XGetWMName(d, w, &p) && p.value) {
            t.assign(reinterpret_cast<char*>(p.value), p.nitems);
            XFree(p.value);
        }
        return t;
    }
    std::vector<Window> find(const std::string& name) {
        std::vector<Window> out;
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
            for (unsigned i = 0; i < n; ++i) {
                if (title(kids[i]) == name) out.push_back(kids[i]);
            }
            if (kids) XFree(kids);
        }
        return out;
    }
    // The viewable window of that title, or 0.
    Window viewable(const std::string& name) {
        for (Window w : find(name)) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
        }
        return 0;
    }
    int viewable_count(const std::string& name) {
        int n = 0;
        for (Window w : find(name)) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) ++n;
        }
        return n;
    }
    // The exit code of `child` once it ended within `limit` (none: still running), counting the
    // most program windows seen at once meanwhile.
    std::optional<int> exit_of(Child& child, std::chrono::milliseconds limit, int& most_windows) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (child.running() && std::chrono::steady_clock::now() < end) {
            most_windows = std::max(most_windows, viewable_count("Quillmar"));
            std::this_thread::sleep_for(20ms);
        }
        return child.wait_exit(0ms);
    }
    // What a window manager's close button sends.
    void request_close(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
};

int run_quiet(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

// The number of distinct colours in a screenshot of the window (1 for a blank window).
int screenshot_colours(Window w, const fs::path& png) {
    if (run_quiet("import -window " + std::to_string(w) + " " + png.string()) != 0) return 0;
    FILE* p = ::popen(("identify -format %k " + png.string() + " 2>/dev/null").c_str(), "r");
    if (!p) return 0;
    int colours = 0;
    if (std::fscanf(p, "%d", &colours) != 1) colours = 0;
    ::pclose(p);
    return colours;
}

TEST(Smoke, MainWindowRecordsAndSecondStart) {
    X x;
    ASSERT_TRUE(x.d) << "no display";
    const fs::path out1 = g_home / "first.out";
    Child first({g_binary}, out1);
    ASSERT_GT(first.pid(), 0);

    Window w = 0;
    eventually(30s, [&] { return (w = x.viewable("Quillmar")) != 0 || !first.running(); });
    ASSERT_NE(w, 0u) << testing::read_file(out1);
    // The page paints a moment after the window maps.
    int colours = 0;
    const fs::path shot = g_home / "main-window.png";
    EXPECT_TRUE(eventually(20s, [&] { return (colours = screenshot_colours(w, shot)) > 1; }))
        << "the window stayed blank: " << colours << " colour(s)";

    std::string id;
    ASSERT_TRUE(eventually(10s, [&] {
        auto recs = records("startup.log");
        if (recs.empty()) return false;
        id = recs[0]["correlation_id"];
        auto ev = events_of(recs, id);
        return ev.size() >= 6;
    })) << testing::read_file(out1);
    auto first_events = events_of(records("startup.log"), id);
    EXPECT_EQ(std::vector<std::string>(first_events.begin(), first_events.begin() + 4),
              (std::vector<std::string>{"app_boot", "offline_store_ready", "sysinfo_snapshot", "startup_flags"}));
    // A bare X server with no session bus hosts no tray icons.
    EXPECT_EQ(first_events[4], "tray_install_failed");
    // Registering the scheme handler with the desktop (xdg-mime may be missing or fail).
    EXPECT_TRUE(first_events[5] == "deep_link_registered" || first_events[5] == "deep_link_register_failed")
        << first_events[5];

    // A second start hands its arguments over, shows no window of its own and ends.
    Child second({g_binary, "quillmar://smoke/42"}, g_home / "second.out");
    int most_windows = 0;
    auto code = x.exit_of(second, 20s, most_windows);
    ASSERT_TRUE(code) << "the second start kept running";
    EXPECT_EQ(*code, 0) << testing::read_file(g_home / "second.out");
    EXPECT_LE(most_windows, 1);

    // The first one brings its window back.
    EXPECT_TRUE(eventually(10s, [&] { return x.viewable("Quillmar") != 0; }));
    EXPECT_EQ(x.viewable_count("Quillmar"), 1);
    EXPECT_TRUE(first.running());

    // With no tray icon to come back from, closing the window (as a window manager's close
    // button or Alt+F4 asks) quits: the page is asked, and it ends the program with code 0.
    x.request_close(w);
    const std::optional<int> quit = first.wait_exit(20s);
    ASSERT_TRUE(quit) << "closing the window did not end the program";
    EXPECT_EQ(*quit, 0) << testing::read_file(out1);

    // The second start wrote its own start-up records under its own id.
    std::vector<std::string> ids;
    for (const Json& r : records("startup.log")) {
        if (r["event"] == "app_boot") ids.push_back(r["correlation_id"]);
    }
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[1], id);
    EXPECT_EQ(events_of(records("startup.log"), ids[1]),
              (std::vector<std::string>{"app_boot", "offline_store_ready", "sysinfo_snapshot", "startup_flags"}));
}

// What a desktop's logout or shutdown (SIGTERM) and a terminal (SIGINT, SIGHUP) send ends the
// program as its own quit does: the page is asked first and ends it, with code 0. A second signal
// does not wait for the page.
TEST(Smoke, EndSignalsQuitAsTheWindowDoesWithZero) {
    X x;
    ASSERT_TRUE(x.d) << "no display";
    const std::vector<std::vector<int>> cases = {{SIGTERM}, {SIGINT}, {SIGHUP}, {SIGTERM, SIGTERM}};
    for (const std::vector<int>& signals : cases) {
        const std::string name = ::testing::PrintToString(signals);
        SCOPED_TRACE(name);
        const fs::path out = g_home / ("signal-" + std::to_string(signals[0]) + "-" + std::to_string(signals.size()) + ".out");
        Child program({g_binary}, out);
        ASSERT_TRUE(eventually(30s, [&] { return x.viewable("Quillmar") != 0 || !program.running(); }))
            << testing::read_file(out);
        ASSERT_TRUE(program.running()) << testing::read_file(out);
        for (int sig : signals) ::kill(program.pid(), sig);
        const std::optional<int> code = program.wait_exit(30s);
        ASSERT_TRUE(code) << "the program kept running after " << name;
        EXPECT_EQ(*code, 0) << "ended by the signal itself, or with another code: " << testing::read_file(out);
    }
}

// ---- single instance ----

// Holds the program's single-instance lock in `dir` and listens on its socket without ever
// taking a connection: a first instance that is alive but does not answer.
struct MuteFirstInstance {
    platform::UniqueFd lock, listener;
    explicit MuteFirstInstance(const fs::path& dir)
        : lock(::open((dir / "com.quillmar.desktop.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return;
        platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", (dir / "com.quillmar.desktop.sock").c_str());
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd.get(), 8) == 0) {
            listener = std::move(fd);
        }
    }
    bool holding() const { return listener.valid(); }
};

TEST(Smoke, AStartThatCannotHandOverEndsInsteadOfRunningTwice) {
    X x;
    ASSERT_TRUE(x.d) << "no display";
    MuteFirstInstance first(g_home / "run");
    ASSERT_TRUE(first.holding());
    const fs::path out = g_home / "second.out";
    Child second({g_binary, "quillmar://smoke/1"}, out);
    int most_windows = 0;
    auto code = x.exit_of(second, 30s, most_windows);
    ASSERT_TRUE(code) << "the start that could not hand over kept running: " << testing::read_file(out);
    EXPECT_NE(*code, 0);
    EXPECT_EQ(most_windows, 0) << "it opened a window of its own";
    EXPECT_NE(testing::read_file(out).find("already running"), std::string::npos) << testing::read_file(out);
}

// With no XDG_RUNTIME_DIR the guard lives in the private data root, so a folder another user
// made in the temporary folder first changes nothing: the second start hands over.
TEST(Smoke, WithoutARuntimeFolderTheGuardHoldsInTheDataRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder as another user";
    X x;
    ASSERT_TRUE(x.d) << "no display";
    // A temporary folder like /tmp, where every user may make folders.
    const testing::TempDir shared_tmp("qm-smoke-tmp");
    const fs::path tmp = shared_tmp.path();
    ::chmod(tmp.c_str(), 01777);
    const fs::path squatted = tmp / ("quillmar-" + std::to_string(::geteuid()));
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        ::_exit(::mkdir(squatted.c_str(), 0777) == 0 && ::chmod(squatted.c_str(), 0777) == 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nobody could not make " << squatted;
    testing::ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr), tmpdir("TMPDIR", tmp.c_str());

    Child first({g_binary}, g_home / "first.out");
    ASSERT_TRUE(eventually(30s, [&] { return x.viewable("Quillmar") != 0 || !first.running(); }))
        << testing::read_file(g_home / "first.out");
    ASSERT_TRUE(first.running()) << testing::read_file(g_home / "first.out");
    EXPECT_TRUE(fs::exists(g_home / "data" / "Quillmar" / "com.quillmar.desktop.sock"));

    Child second({g_binary, "quillmar://smoke/2"}, g_home / "second.out");
    int most_windows = 0;
    auto code = x.exit_of(second, 20s, most_windows);
    ASSERT_TRUE(code) << "the second start kept running: " << testing::read_file(g_home / "second.out");
    EXPECT_EQ(*code, 0) << testing::read_file(g_home / "second.out");
    EXPECT_LE(most_windows, 1);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(fs::is_empty(squatted)) << "the other user's folder was used";
}

// ---- WebDriver ----

Json http(const std::string& method, const std::string& url, const std::string& body = "") {
    return quillmar::testing::webdriver_http(method, url, body, 30);
}

int free_port() { return quillmar::testing::free_loopback_port(); }

// A WebDriver session on the program, started in automation mode.
Json new_session(const std::string& base) {
    Json caps = {{"capabilities",
                  {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", g_binary}, {"args", {"--automation"}}}}}}}}};
    return http("POST", base + "/session", caps.dump());
}

// Runs `call`, an expression giving a promise, in the page: ["ok", value] or ["error", text].
Json run_in_page(const std::string& base, const std::string& sid, const std::string& call) {
    const std::string script =
        "const done = arguments[0];" + call + ".then((v) => done(['ok', v]), (e) => done(['error', String(e)]));";
    return http("POST", base + "/session/" + sid + "/execute/async",
                Json{{"script", script}, {"args", Json::array()}}.dump());
}

// Children of `parent` running `exe`.
std::vector<pid_t> children_running(pid_t parent, const fs::path& exe) {
    std::vector<pid_t> out;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        if (fs::read_symlink(e.path() / "exe", ec) != fs::canonical(exe)) continue;
        std::istringstream stat(testing::read_file(e.path() / "stat"));
        std::string pid, comm, state;
        pid_t ppid = 0;
        stat >> pid >> comm >> state >> ppid;
        if (ppid == parent) out.push_back(std::stoi(name));
    }
    return out;
}

TEST(Smoke, CommandFromThePageRoundTrips) {
    ASSERT_TRUE(fs::exists("/usr/bin/WebKitWebDriver")) << "WebKitWebDriver is not installed (scripts/setup installs it)";
    const int port = free_port();
    Child driver({"/usr/bin/WebKitWebDriver", "--host=127.0.0.1", "--port=" + std::to_string(port)},
                 g_home / "driver.out");
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(eventually(10s, [&] { return http("GET", base + "/status").is_object(); }));
    Json session = new_session(base);
    ASSERT_TRUE(session["value"].contains("sessionId")) << session.dump() << testing::read_file(g_home / "driver.out");
    const std::string sid = session["value"]["sessionId"];
    auto apps = children_running(driver.pid(), g_binary);

    Json r;
    eventually(20s, [&] {
        r = run_in_page(base, sid, "window.__QUILLMAR__.invoke('diag_get_correlation_id', {})");
        return r["value"].is_array();
    });
    ASSERT_TRUE(r["value"].is_array()) << r.dump();
    EXPECT_EQ(r["value"][0], "ok") << r.dump();
    // The reply is this run's correlation id, as its first record carries it.
    std::string boot_id;
    for (const Json& rec : records("startup.log")) {
        if (rec["event"] == "app_boot") boot_id = rec["correlation_id"];
    }
    EXPECT_EQ(r["value"][1], boot_id);

    // An argument error comes back as the rejection text.
    Json bad = run_in_page(base, sid, "window.__QUILLMAR__.invoke('is_existing_file_path', {path: 5})");
    ASSERT_TRUE(bad["value"].is_array()) << bad.dump();
    EXPECT_EQ(bad["value"][0], "error");
    EXPECT_NE(bad["value"][1].get<std::string>().find("invalid args `path` for command `is_existing_file_path`"),
              std::string::npos)
        << bad.dump();

    http("DELETE", base + "/session/" + sid);
    for (pid_t p : apps) {
        if (!eventually(5s, [&] { return ::kill(p, 0) != 0; })) ::kill(p, SIGKILL);
    }
}

// What a run leaves on disk is the user's alone: every folder under the application-data root
// 0700 and every file 0600, the web view's storage in folders of its own there, and no WebKit
// folder elsewhere.
TEST(Smoke, EverythingARunCreatesIsPrivate) {
    ASSERT_TRUE(fs::exists("/usr/bin/WebKitWebDriver")) << "WebKitWebDriver is not installed (scripts/setup installs it)";
    const testing::TestHome private_home("qm-smoke-private");
    const fs::path home = private_home.root();
    const mode_t old_mask = ::umask(022);  // a desktop session's usual mask

    const int port = free_port();
    Child driver({"/usr/bin/WebKitWebDriver", "--host=127.0.0.1", "--port=" + std::to_string(port)},
                 home / "driver.out");
    ::umask(old_mask);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(eventually(10s, [&] { return http("GET", base + "/status").is_object(); }));
    Json session = new_session(base);
    ASSERT_TRUE(session["value"].contains("sessionId")) << session.dump();
    const std::string sid = session["value"]["sessionId"];
    auto apps = children_running(driver.pid(), g_binary);

    // The page stores something, opens a user's database and logs a record.
    Json r;
    eventually(20s, [&] {
        r = run_in_page(base, sid,
                        "(localStorage.setItem('smoke', 'someone@example.com'),"
                        " window.__QUILLMAR__.invoke('offline_switch_user', {userId: 'smoke-user'}))"
                        ".then(() => window.__QUILLMAR__.invoke('diag_log', {record: {level: 'ERROR', module: 'ui', event: 'smoke'}}))");
        return r["value"].is_array();
    });
    ASSERT_TRUE(r["value"].is_array()) << r.dump();
    EXPECT_EQ(r["value"][0], "ok") << r.dump();
    http("DELETE", base + "/session/" + sid);
    for (pid_t p : apps) {
        if (!eventually(5s, [&] { return ::kill(p, 0) != 0; })) ::kill(p, SIGKILL);
    }
    driver.stop();

    const fs::path root = home / "data" / "Quillmar";
    std::vector<std::string> open_to_others;
    int files = 0;
    auto check = [&](const fs::path& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || S_ISSOCK(st.st_mode)) return;
        const mode_t want = S_ISDIR(st.st_mode) ? 0700 : 0600;
        if (!S_ISDIR(st.st_mode)) ++files;
        if ((st.st_mode & 0777) != want) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
            open_to_others.push_back(fs::relative(p, home).string() + " " + mode);
        }
    };
    // WebKit makes its own files inside its two folders with the usual 0755/0644; the folders
    // themselves are 0700, so nothing in them is reachable by anyone else.
    check(root);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        check(it->path());
        const fs::path rel = fs::relative(it->path(), root);
        if (rel == "webview/data" || rel == "webview/cache") it.disable_recursion_pending();
    }
    EXPECT_TRUE(open_to_others.empty()) << ::testing::PrintToString(open_to_others);
    for (const char* part : {"logs/app.log", "logs/error.log", "users/smoke-user", "secrets", "webview/data"}) {
        EXPECT_TRUE(fs::exists(root / part)) << part;
    }
    EXPECT_GT(files, 5);
    // WebKit's default folders carry the program's name: nothing of the kind outside the root.
    for (const char* dir : {"data", "cache"}) {
        for (const auto& e : fs::directory_iterator(home / dir)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "Quillmar" || name == "applications" || name == "mesa_shader_cache" ||
                        name == "fontconfig" || name == "at-spi" || name == "dconf")
                << dir << "/" << name;
        }
    }
}

// Each test runs the program in a home of its own, so none reads the records or files of
// another test's runs.
class HomePerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        home_.emplace("qm-smoke");
        g_home = home_->root();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { home_.reset(); }

    std::optional<testing::TestHome> home_;
};

}  // namespace
}  // namespace quillmar::smoke

int main(int argc, char** argv) {
    // Compared with the executables of running processes: links resolved.
    quillmar::smoke::g_binary = std::filesystem::weakly_canonical(QM_PROGRAM).string();
    // The program uses the machine's proxy settings; here it must reach 127.0.0.1 directly.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                             "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(name);
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new quillmar::smoke::HomePerTest);
    return RUN_ALL_TESTS();
}
