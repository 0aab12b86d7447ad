#pragma once
// Whole files and folder listings, for tests that set up or check what is on disk.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quillmar::testing {

// Lines of hex digits that deflate cannot shrink much, as a busy log is to it: compressing
// 10 MiB of them takes a while.
inline std::string incompressible(std::size_t bytes) {
    std::string out(bytes, '\n');
    std::uint64_t x = 0x9e3779b97f4a7c15u;
    for (std::size_t i = 0; i < bytes; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        if ((i + 1) % 100) out[i] = "0123456789abcdef"[x & 15];
    }
    return out;
}

// The file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file with `bytes`, creating its folders; `executable` makes it a program (0755).
inline void write_file(const std::filesystem::path& p, std::string_view bytes, bool executable = false) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (executable) ::chmod(p.c_str(), 0755);
}

inline std::vector<std::string> read_lines(const std::filesystem::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Names of the regular files directly in `dir`, sorted.
inline std::vector<std::string> file_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Names of every entry directly in `dir`, sorted; empty when it cannot be listed.
inline std::vector<std::string> entry_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quillmar::testing
