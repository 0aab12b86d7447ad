// What one store lookup costs: loading a Wine-sized machine hive (the registry is read afresh
// on every call) and scanning an install folder of many files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "install_files/exe_scan.hpp"
#include "platform/wine_prefix.hpp"

namespace {

using namespace quillmar;
namespace fs = std::filesystem;

struct BenchPrefix {
    fs::path root;
    BenchPrefix() {
        std::string tmpl = (fs::temp_directory_path() / "qm-store-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        fs::create_directories(root / "drive_c");
    }
    ~BenchPrefix() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// About the size of a used Wine prefix's system.reg: `keys` keys of six values each.
void write_machine_hive(const fs::path& file, int keys) {
    std::ofstream out(file);
    out << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
    for (int i = 0; i < keys; ++i) {
        out << "[Software\\\\Vendor" << i % 50 << "\\\\Product" << i << "] 1700000000\n#time=1d9a0b0c0d0e0f0\n"
            << "\"InstallPath\"=\"C:\\\\Program Files\\\\Vendor\\\\Product " << i << "\"\n"
            << "\"Version\"=dword:0000000" << i % 10 << "\n"
            << "\"Expand\"=str(2):\"%ProgramFiles%\\\\Vendor\"\n"
            << "\"Blob\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,19,\\\n"
            << "  1a,1b,1c,1d,1e,1f\n"
            << "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
            << "@=\"Product " << i << "\"\n\n";
    }
}

void BM_OpenKeyFromFreshHive(benchmark::State& state) {
    BenchPrefix p;
    write_machine_hive(p.root / "system.reg", static_cast<int>(state.range(0)));
    state.counters["hive_bytes"] = static_cast<double>(fs::file_size(p.root / "system.reg"));
    for (auto _ : state) {
        platform::WindowsHost host = platform::open_windows_host({p.root});
        benchmark::DoNotOptimize(
            host.registry.open_key(platform::RegistryHive::local_machine, "Software\\Vendor1\\Product1"));
    }
}
BENCHMARK(BM_OpenKeyFromFreshHive)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// An install folder of `range(0)` files spread over folders three levels deep, a tenth of them .exe.
void BM_PickGameExecutable(benchmark::State& state) {
    BenchPrefix p;
    const int files = static_cast<int>(state.range(0));
    for (int i = 0; i < files; ++i) {
        fs::path dir = p.root / "drive_c" / "Game" / ("a" + std::to_string(i % 7)) / ("b" + std::to_string(i % 5)) /
                       ("c" + std::to_string(i % 3));
        fs::create_directories(dir);
        std::ofstream(dir / ("file" + std::to_string(i) + (i % 10 == 0 ? ".exe" : ".pak"))) << i;
    }
    platform::WindowsHost host = platform::open_windows_host({p.root});
    for (auto _ : state) {
        benchmark::DoNotOptimize(install_files::pick_game_executable(host.drives, "C:\\Game"));
    }
}
BENCHMARK(BM_PickGameExecutable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
