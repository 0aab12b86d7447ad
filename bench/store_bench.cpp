// What one store lookup costs: loading a Wine-sized machine hive (the registry is read afresh
// on every call) and scanning an install folder of many files; and the hostile shapes of the
// store files, hives and folders, each at two sizes so that the growth shows.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/prefix_fixture.hpp"
#include "install_files/exe_scan.hpp"
#include "platform/wine_prefix.hpp"
#include "steam_install/find_steam_app_executable.hpp"
#include "store_install_resolve/store_resolvers.hpp"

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

// A new modification time for `file`, as a program writing the hive again gives it: the next
// lookup indexes the hive afresh.
void touch(const fs::path& file) {
    static long tick = 0;
    const timespec times[2] = {{1'700'000'000 + ++tick, 0}, {1'700'000'000 + tick, 0}};
    if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) std::abort();
}

// A libraryfolders.vdf of `range(0)` bytes of distinct library paths on the mapped drive, none
// holding the game: every library is tried.
void BM_SteamLibraryFolders(benchmark::State& state) {
    store_testing::PrefixFixture p;
    p.user_hive("[Software\\\\Valve\\\\Steam] 1700000000\n\"SteamPath\"=\"c:/steam\"\n");
    std::string vdf = "\"libraryfolders\"\n{\n";
    for (int i = 0; vdf.size() < static_cast<std::size_t>(state.range(0)); ++i) {
        vdf += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Library" + std::to_string(i) + "\"\n\t}\n";
    }
    p.write("C:\\steam\\steamapps\\libraryfolders.vdf", vdf + "}\n");
    state.counters["file_bytes"] = static_cast<double>(vdf.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(steam_install::find_steam_app_executable(570, p.host()));
    }
}
BENCHMARK(BM_SteamLibraryFolders)->Arg(1 << 20)->Arg(4'000'000)->Unit(benchmark::kMillisecond);

// An install folder holding the game and `range(0)` links to itself.
void BM_ExeScanSelfLinks(benchmark::State& state) {
    store_testing::PrefixFixture p;
    p.write("C:\\Game\\Game.exe", 100);
    p.write("C:\\Game\\data\\tool.exe", 10);
    for (int i = 0; i < state.range(0); ++i) fs::create_directory_symlink(".", p.host("C:\\Game\\self" + std::to_string(i)));
    platform::WindowsHost host = p.host();
    for (auto _ : state) {
        benchmark::DoNotOptimize(install_files::pick_game_executable(host.drives, "C:\\Game"));
    }
}
BENCHMARK(BM_ExeScanSelfLinks)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond);

// A machine hive holding the Ubisoft install key `range(0)` times over, each time with one more
// value: one naming a folder that does not exist, the next one of a few folders without an
// executable. The hive changes before each lookup.
void BM_UbisoftRepeatedKey(benchmark::State& state) {
    store_testing::PrefixFixture p;
    for (int i = 0; i < 20; ++i) p.write("C:\\Games\\Installed" + std::to_string(i) + "\\readme.txt", 10);
    std::string hive;
    for (int i = 0; i < state.range(0); ++i) {
        const std::string folder = i % 2 ? "Installed" + std::to_string(i % 20) : "Missing" + std::to_string(i);
        hive += "[Software\\\\Wow6432Node\\\\Ubisoft\\\\Launcher\\\\Installs\\\\635] 1700000000\n"
                "\"InstallDir\"=\"C:\\\\Games\\\\" + folder + "\"\n";
    }
    p.machine_hive(hive);
    state.counters["hive_bytes"] = static_cast<double>(fs::file_size(p.root() / "system.reg"));
    for (auto _ : state) {
        touch(p.root() / "system.reg");
        benchmark::DoNotOptimize(store_install_resolve::resolve_ubisoft_executable("635", p.host()));
    }
}
BENCHMARK(BM_UbisoftRepeatedKey)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

// A GOG lookup in a machine hive of a used prefix (`range(0)` keys of other software and the
// game's key), the hive having changed since the last lookup: the whole hive is indexed again.
void BM_GogHiveIndex(benchmark::State& state) {
    store_testing::PrefixFixture p;
    p.write("C:\\GOG Games\\Foo\\Foo.exe", 10);
    const fs::path file = p.root() / "system.reg";
    write_machine_hive(file, static_cast<int>(state.range(0)));
    std::ofstream(file, std::ios::app) << "[Software\\\\Wow6432Node\\\\GOG.com\\\\Games\\\\1207658924] 1700000000\n"
                                          "\"exe\"=\"C:\\\\GOG Games\\\\Foo\\\\Foo.exe\"\n";
    state.counters["hive_bytes"] = static_cast<double>(fs::file_size(file));
    for (auto _ : state) {
        touch(file);
        benchmark::DoNotOptimize(store_install_resolve::resolve_gog_executable(1207658924, p.host()));
    }
}
BENCHMARK(BM_GogHiveIndex)->Arg(15'000)->Arg(150'000)->Unit(benchmark::kMillisecond);

}  // namespace
