// Large IPC bodies through the web-view core on the fake backend, from the call's arrival to its
// reply: the time it takes, and the most the heap held meanwhile beyond what it held before,
// as a multiple of the bodies' size ("peak_x"; the body as read counts once). Bodies: a library
// save as the page sends it (one string of entries), a body of as many small values as its size
// holds (refused once its parsed tree would pass its bound), and four library saves at once.
// Also the window's thread's share of one large library save: the time the core takes on the
// thread that runs the loop, from the body's hand-over to the reply (the rest is the parse
// thread's and the command's).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "bench_data.hpp"
#include "webview/app.hpp"
#include "webview/fake/fake_backend.hpp"

namespace {

// What operator new has handed out and not taken back, and the most of it since the last reset.
std::atomic<std::size_t> g_heap{0};
std::atomic<std::size_t> g_peak{0};

void note_alloc(void* p) {
    if (!p) return;
    const std::size_t now = g_heap.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    note_alloc(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (p) g_heap.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace quillmar;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1u << 20;

// An app on the fake backend whose one command answers with the size of its arguments: at once,
// or, as the program's commands do, on a thread of its own that takes the arguments along.
struct Core {
    std::shared_ptr<webview::FakeBackend> fake = std::make_shared<webview::FakeBackend>();
    std::unique_ptr<webview::App> app;
    std::vector<std::thread> lanes;

    explicit Core(bool off_the_loop = false) {
        webview::AppConfig c;
        webview::WindowConfig w;
        w.label = "main";
        c.windows.push_back(w);
        c.permission_check = [](const webview::CallOrigin&) { return true; };
        webview::AppBuilder b;
        b.invoke_handler([this, off_the_loop](webview::Invoke& call) {
            if (!off_the_loop) {
                call.responder.respond(OrderedJson(call.json() ? call.json()->size() : 0));
                return true;
            }
            lanes.emplace_back([body = std::move(call.body), responder = call.responder] {
                const Json* args = std::get_if<Json>(&body);
                responder.respond(OrderedJson(args ? args->size() : 0));
            });
            return true;
        });
        app = std::move(b.build(std::move(c), fake->backend())).value();
        app->run();
    }
    ~Core() {
        for (std::thread& t : lanes) t.join();
    }

    // Sends the bodies at once and waits for every reply; false when one is a refusal.
    bool send(const std::vector<std::string>& bodies) {
        std::vector<std::shared_ptr<webview::FakeBackend::Reply>> replies;
        for (const std::string& body : bodies) {
            replies.push_back(fake->start_call("main", std::string(webview::kAppOrigin), "save", body, "application/json"));
        }
        for (;;) {
            fake->drain();
            bool all = true;
            for (const auto& r : replies) all = all && r->status != 0;
            if (all) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        bool ok = true;
        for (const auto& r : replies) ok = ok && r->status == 200;
        return ok;
    }

    // One call whose body is handed over whole; the time spent on this thread (the loop's) until
    // its reply, waits for the parse thread left out.
    Clock::duration loop_share(const std::string& body) {
        webview::FakeBackend::ReadingCall call =
            fake->start_reading_call("main", std::string(webview::kAppOrigin), "save", "application/json");
        webview::BodyRead read{.bytes = body};
        const auto start = Clock::now();
        call.arrived(std::move(read));
        Clock::duration spent = Clock::now() - start;
        while (call.reply->status == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto t = Clock::now();
            fake->drain();
            spent += Clock::now() - t;
        }
        return spent;
    }
};

// A library save of about `mib` MiB, as the page sends it.
std::string library_save(std::size_t mib) {
    std::vector<std::string> data;
    std::string body;
    int n = static_cast<int>(mib * kMiB / 1800);
    body = support::dump_json(Json{{"entriesJson", bench::library_entries_text(n)}});
    return body;
}

// As many {"a":1} as fit in about `mib` MiB.
std::string many_values(std::size_t mib) {
    std::string s = "[";
    while (s.size() < mib * kMiB) s += "{\"a\":1},";
    s.back() = ']';
    return s;
}

void run(benchmark::State& state, const std::vector<std::string>& bodies, bool refused) {
    Core core;
    std::size_t bytes = 0;
    for (const std::string& b : bodies) bytes += b.size();
    std::size_t most = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = g_heap.load();
        g_peak = before;
        const auto start = Clock::now();
        if (core.send(bodies) == refused) state.SkipWithError(refused ? "the body was taken" : "the body was refused");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        most = std::max(most, g_peak.load() - before);
    }
    state.counters["body_MiB"] = static_cast<double>(bytes) / kMiB;
    state.counters["peak_MiB"] = static_cast<double>(most) / kMiB;
    state.counters["peak_x"] = static_cast<double>(most) / static_cast<double>(bytes);
}

void BM_IpcBody_LibrarySave(benchmark::State& state) {
    run(state, {library_save(static_cast<std::size_t>(state.range(0)))}, false);
}
BENCHMARK(BM_IpcBody_LibrarySave)->Arg(8)->Arg(32)->Arg(60)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_IpcBody_ManyValuesRefused(benchmark::State& state) {
    run(state, {many_values(static_cast<std::size_t>(state.range(0)))}, true);
}
BENCHMARK(BM_IpcBody_ManyValuesRefused)->Arg(8)->Arg(32)->Arg(60)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_IpcBody_FourLibrarySavesAtOnce(benchmark::State& state) {
    const std::string one = library_save(static_cast<std::size_t>(state.range(0)));
    run(state, {one, one, one, one}, false);
}
BENCHMARK(BM_IpcBody_FourLibrarySavesAtOnce)->Arg(16)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_IpcBody_LoopShareOfALibrarySave(benchmark::State& state) {
    Core core(true);
    // library_save's entries come out smaller than it reckons: asked for this much more, it
    // makes a body of about the size named.
    const std::string body = library_save(static_cast<std::size_t>(state.range(0)) * 6 / 5);
    for (auto _ : state) state.SetIterationTime(std::chrono::duration<double>(core.loop_share(body)).count());
    state.counters["body_MiB"] = static_cast<double>(body.size()) / kMiB;
}
BENCHMARK(BM_IpcBody_LoopShareOfALibrarySave)->Arg(11)->Arg(60)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
