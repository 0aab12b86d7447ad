// Start-up of the real program on the current display (run it under `xvfb-run -a` when there
// is none): the time from process start to the first painted frame of the main window, and the
// memory (PSS) of the idle shell with all its processes; and the time to the first paint after a
// crash that left N rotated 10 MiB logs without their archives. Each repetition starts a fresh
// process with a temporary HOME; the aggregates give the median.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/startup_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/files.hpp"

// Last: Xlib defines macros that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

extern "C" char** environ;

fs::path program() { return fs::canonical("/proc/self/exe").parent_path() / "quillmar"; }

std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The process and every descendant (the web view's helper processes among them).
std::vector<pid_t> process_tree(pid_t root) {
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string name = e.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::istringstream stat(read_file(e.path() / "stat"));
            std::string pid, comm, state;
            pid_t ppid = 0;
            // The command name may hold spaces; it ends at the last ')'.
            std::string line = stat.str();
            auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 1));
            rest >> state >> ppid;
            if (ppid == tree[i]) tree.push_back(std::stoi(name));
        }
    }
    return tree;
}

// Proportional set size in KiB.
long pss_kib(pid_t pid) {
    std::istringstream in(read_file("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    for (std::string key; in >> key;) {
        long v = 0;
        if (key == "Pss:" && in >> v) return v;
    }
    return 0;
}

Window find_viewable(Display* d, const char* title) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        XTextProperty p;
        if (XGetWMName(d, kids[i], &p) && p.value) {
            const bool match = std::string(reinterpret_cast<char*>(p.value), p.nitems) == title;
            XFree(p.value);
            XWindowAttributes a;
            if (match && XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable) found = kids[i];
        }
    }
    if (kids) XFree(kids);
    return found;
}

// True once the window shows more than one colour.
bool painted(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.width <= 0 || a.height <= 0) return false;
    XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return false;
    const unsigned long first = XGetPixel(img, 0, 0);
    bool varied = false;
    for (int y = 0; y < a.height && !varied; y += 2) {
        for (int x = 0; x < a.width; x += 2) {
            if (XGetPixel(img, x, y) != first) {
                varied = true;
                break;
            }
        }
    }
    XDestroyImage(img);
    return varied;
}

// Starts the program with `rotated_logs` 10 MiB logs moved aside and not yet archived, as a
// crash during their rotation leaves them.
void start_to_first_paint(benchmark::State& state, int rotated_logs) {
    // Windows come and go while we look at them; a vanished one is simply not found.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        state.SkipWithError("needs a display: run under xvfb-run -a");
        return;
    }
    const fs::path bin = program();
    double pss_mib = 0;
    for (auto _ : state) {
        std::string tmpl = (fs::temp_directory_path() / "qm-bench-XXXXXX").string();
        const fs::path home = ::mkdtemp(tmpl.data());
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all);
        if (rotated_logs > 0) {
            const fs::path logs = home / "data" / "Quillmar" / "logs";
            fs::create_directories(logs);
            const std::string content = quillmar::testing::incompressible(10u << 20);
            for (int i = 0; i < rotated_logs; ++i) {
                const std::string n = std::to_string(10 + i);
                std::ofstream(logs / ("app.log.20261215-1010" + n)) << content;
            }
        }
        std::vector<std::string> env_s{"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
                                       "XDG_CONFIG_HOME=" + (home / "config").string(),
                                       "XDG_CACHE_HOME=" + (home / "cache").string(),
                                       "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                       std::string("DISPLAY=") + std::getenv("DISPLAY"), "PATH=/usr/bin:/bin"};
        if (const char* xauth = std::getenv("XAUTHORITY")) env_s.push_back(std::string("XAUTHORITY=") + xauth);
        std::vector<char*> envp;
        for (auto& e : env_s) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string bin_s = bin.string();
        char* argv[] = {bin_s.data(), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);

        pid_t pid = 0;
        const auto start = Clock::now();
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv, envp.data()) != 0) {
            state.SkipWithError("cannot start the program");
            break;
        }
        posix_spawn_file_actions_destroy(&fa);
        Window w = 0;
        bool ok = false;
        while (Clock::now() - start < 30s) {
            if (!w) w = find_viewable(d, "Quillmar");
            if (w && painted(d, w)) {
                ok = true;
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        const auto painted_at = Clock::now();
        if (!ok) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            state.SkipWithError("the window never painted");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(painted_at - start).count());

        // Idle for a moment, then count every process of the shell.
        std::this_thread::sleep_for(3s);
        long kib = 0;
        for (pid_t p : process_tree(pid)) kib += pss_kib(p);
        pss_mib = static_cast<double>(kib) / 1024.0;

        ::kill(pid, SIGTERM);
        for (int i = 0; i < 100 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        fs::remove_all(home);
    }
    state.counters["idle_pss_MiB"] = pss_mib;
    XCloseDisplay(d);
}

void BM_StartToFirstPaint(benchmark::State& state) { start_to_first_paint(state, 0); }
BENCHMARK(BM_StartToFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_StartToFirstPaintAfterACrash(benchmark::State& state) {
    start_to_first_paint(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_StartToFirstPaintAfterACrash)
    ->ArgName("rotated_logs")
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
