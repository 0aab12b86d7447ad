// Parsing outside input: the bounded parse against a plain one, on the shape that made the
// library's callback parser quadratic (many objects in one array) and on deep nesting.
#include <benchmark/benchmark.h>

#include <string>

#include "support/json.hpp"

namespace {

using namespace quillmar;

// About `bytes` of small objects in one array, the shape of a damaged manifest or a large body.
std::string objects_in_array(std::size_t bytes) {
    std::string s = "[";
    while (s.size() < bytes) s += "{},";
    s.back() = ']';
    return s;
}

void BM_PlainParse(benchmark::State& state) {
    const std::string text = objects_in_array(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainParse)->Arg(24'000)->Arg(240'000)->Unit(benchmark::kMillisecond);

void BM_ParseJsonBounded(benchmark::State& state) {
    const std::string text = objects_in_array(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto r = support::parse_json_bounded(text);
        if (!r) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseJsonBounded)->Arg(24'000)->Arg(240'000)->Unit(benchmark::kMillisecond);

// Nesting far past the limit fails at the limit, not at the end of the input.
void BM_ParseJsonBoundedTooDeep(benchmark::State& state) {
    const std::string text = std::string(static_cast<std::size_t>(state.range(0)), '[');
    for (auto _ : state) benchmark::DoNotOptimize(support::parse_json_bounded(text));
}
BENCHMARK(BM_ParseJsonBoundedTooDeep)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
