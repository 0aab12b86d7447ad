/*
 * Reads a whole file into memory through the drive map, in chunks and under a byte cap. Every
 * failure gives an empty result, and going over the cap also leaves a log record.
 */
#include "install_files/store_file.hpp"

#include <filesystem>
#include <fstream>

#include "diagnostics/log_writer.hpp"
#include "support/json.hpp"

namespace quillmar::install_files {

std::optional<std::string> read_store_file(const platform::DriveMap& drives, std::string_view windows_path,
                                           std::uint64_t max_bytes) {
    auto host = drives.to_host(windows_path);
    std::error_code ec;
    if (!host || !std::filesystem::is_regular_file(*host, ec)) return std::nullopt;
    std::ifstream in(*host, std::ios::binary);
    if (!in) return std::nullopt;
    // Read up to one byte past the cap rather than trusting the size: the file may grow meanwhile.
    std::string text;
    char buf[65536];
    // A short last chunk sets the fail bit but still has a count, so it is kept; the next read
    // counts 0 and ends the loop. With a cap of 65536, a file of 65536 bytes passes, and one of
    // 65537 is refused after its second read.
    while (text.size() <= max_bytes && in.read(buf, sizeof buf).gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return std::nullopt;
    if (text.size() > max_bytes) {
        const std::uintmax_t size = std::filesystem::file_size(*host, ec);
        Json context = Json::object();
        context["file"] = host->filename().string();
        context["bytes"] = ec ? static_cast<std::uintmax_t>(text.size()) : size;
        context["limitBytes"] = max_bytes;
        (void)diagnostics::write_log_record("WARN", "shell.resolve", "store_file_too_large", std::nullopt,
                                            std::move(context));
        return std::nullopt;
    }
    return text;
}

}  // namespace quillmar::install_files
