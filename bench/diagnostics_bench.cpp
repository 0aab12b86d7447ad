// Log writer throughput, redaction cost (including inputs shaped to make a backtracking regex
// engine crawl), and start-up's share of the logs a crash left: its initialisation with N
// rotated 10 MiB logs not yet archived.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "common/files.hpp"
#include "diagnostics/log_archive.hpp"
#include "diagnostics/log_writer.hpp"
#include "diagnostics/redact/redact.hpp"

namespace {

using namespace quillmar;

// One temporary data folder for the whole run: the diagnostics state is set once per process.
const std::filesystem::path& bench_home() {
    static const std::filesystem::path dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qm-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        setenv("XDG_DATA_HOME", tmpl.c_str(), 1);
        if (!diagnostics::init_diagnostics("1.2.3", "production", "windows-x86_64",
                                           "0b7c2f4e-9a1d-4c3b-8e2f-5d6a7b8c9d0e")
                 .ok()) {
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(bench_home(), ec);
        });
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

void BM_WriteRecord(benchmark::State& state) {
    bench_home();
    const Json ctx = {
        {"cmd", "offline_get_library"}, {"durationMs", 12}, {"message", "user a@b.io Bearer abc"}};
    for (auto _ : state) {
        auto s =
            diagnostics::write_log_record("DEBUG", "shell.ipc", "invoke_ok", std::nullopt, ctx);
        if (!s) state.SkipWithError(s.error().c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteRecord);

// A WARN record reaches three files.
void BM_WriteRecordThreeFiles(benchmark::State& state) {
    bench_home();
    const Json ctx = {{"cmd", "offline_set_library"}, {"durationMs", 700}};
    for (auto _ : state) {
        auto s = diagnostics::write_log_record("WARN", "shell.ipc", "invoke_slow",
                                               std::string("QM-SHELL-IPC-001"), ctx);
        if (!s) state.SkipWithError(s.error().c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteRecordThreeFiles);

// A record with a stack of many lines (a web page's error): the cost per byte stays the same
// however many lines there are. The second figure is the shape of each line: a frame as the page
// sends it, or a line of "a@b." that every address rule starts on.
void BM_WriteRecordWithStack(benchmark::State& state) {
    bench_home();
    const bool hostile = state.range(1) != 0;
    std::string stack = "Error: render failed";
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        stack += hostile ? "\n" + std::string(60, 'a') + "@b.c@d." + std::to_string(i)
                         : "\n    at f" + std::to_string(i) + " (quillmar-app://localhost/assets/index-4f2a.js:12:" +
                               std::to_string(i) + ")";
    }
    for (auto _ : state) {
        auto s = diagnostics::write_log_record("DEBUG", "ui.app", "render_failed", std::nullopt, std::nullopt, stack);
        if (!s) state.SkipWithError(s.error().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stack.size()));
}
BENCHMARK(BM_WriteRecordWithStack)
    ->ArgsProduct({{10, 1000, 20000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_InitDiagnosticsAfterACrash(benchmark::State& state) {
    bench_home();
    const std::string content = testing::incompressible(diagnostics::kRotateBytes);
    for (auto _ : state) {
        state.PauseTiming();
        diagnostics::reset_diagnostics_for_tests();
        const std::filesystem::path logs = bench_home() / "Quillmar" / "logs";
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            std::ofstream(logs / ("app.log.20261215-1010" + std::to_string(10 + i))) << content;
        }
        state.ResumeTiming();
        if (!diagnostics::init_diagnostics("1.2.3", "production", "windows-x86_64", "0b7c2f4e-9a1d-4c3b-8e2f-5d6a7b8c9d0e")) {
            state.SkipWithError("init failed");
        }
        state.PauseTiming();
        (void)diagnostics::wait_for_log_archives(std::chrono::minutes(2));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InitDiagnosticsAfterACrash)->ArgName("rotated_logs")->Arg(1)->Arg(5)->Iterations(3)->Unit(benchmark::kMillisecond);

std::string repeat(std::string_view unit, std::size_t bytes) {
    std::string s;
    s.reserve(bytes + unit.size());
    while (s.size() < bytes) s.append(unit);
    s.resize(bytes);
    return s;
}

// The inputs: plain prose, and shapes where every position starts a long failing attempt.
std::string input(int shape, std::size_t bytes) {
    switch (shape) {
        case 0:
            return repeat("The quick brown fox jumps over the lazy dog. ", bytes);
        case 1:
            return repeat("a.", bytes - 1) + "@";  // e-mail-like, '@' at the end
        case 2:
            return repeat("a@", bytes);  // '@' everywhere, no domain
        case 3:
            return repeat("a@b.", bytes);  // domain never ends in letters
        case 4:
            return repeat("eyJ", bytes);  // JWT starts, no dots
        case 5:
            return repeat("eyJaaaaaaaaaaa.", bytes);  // JWT parts, never three
        case 6:
            return repeat("Bearer ", bytes);  // the word, no token
        case 7:
            return "x@" + repeat("a.", bytes - 3) + "1";  // one address, endless domain
        case 9:
            return repeat("-eyJ", bytes / 2) + repeat("-", bytes - bytes / 2);  // token heads, one long run
        case 10:
            return repeat("a+", bytes / 2) + "@" + repeat("b.1", bytes / 2 - 1);  // address heads, no top level
        case 11:
            return repeat("Bearer\t", bytes);  // the word and white space, never a token
        case 12:
            return repeat("?code=&token", bytes);  // query names, empty values
        // Characters outside ASCII next to every place a rule asks for a word boundary.
        case 13:
            return repeat("\u00e9.", bytes - 1) + "@";  // e-mail-like, '@' at the end
        case 14:
            return repeat("\u00e9eyJ", bytes);  // JWT starts after a word character
        case 15:
            return repeat("\u00e9Bearer\u3000", bytes);  // the word, Unicode white space, no token
        case 16:
            return repeat("Cookie ", bytes);  // the header's name, never its colon
        case 17:
            return repeat("xCookie: ", bytes);  // the header inside a word, every time
        case 18:
            return repeat("fn@quillmar-app:", bytes);  // stack frames: a function and a scheme
        case 19:
            return repeat("?state=&sig", bytes);  // sign-in names, empty values
        default:
            return repeat("x Bearer a.b@c.d eyJ0123456789a.b.c ", bytes);  // all three, matching
    }
}

const char* kShapeNames[] = {"prose",         "dotted_email", "at_signs",      "open_domains",
                             "jwt_heads",     "jwt_two_parts", "bearer_words",  "long_domain",
                             "mixed_matches", "jwt_dash_run", "address_heads", "bearer_blanks",
                             "query_names",   "dotted_email_nonascii", "jwt_heads_nonascii",
                             "bearer_blanks_nonascii", "cookie_words", "cookie_in_words",
                             "frame_addresses", "signin_names"};

void BM_RedactText(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    const std::string text = input(shape, static_cast<std::size_t>(state.range(1)));
    state.SetLabel(kShapeNames[shape]);
    for (auto _ : state) benchmark::DoNotOptimize(diagnostics::redact_text(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RedactText)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 19, 1), {2000, 1 << 20}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
