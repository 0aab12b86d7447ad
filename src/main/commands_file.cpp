#include <filesystem>
#include <system_error>

#include "main/command_table.hpp"
#include "support/contains_nul.hpp"
#include "support/text.hpp"

namespace quillmar::main_app {

namespace {

// True when the trimmed path names an existing entry that is not a folder, links followed.
// Never an error: whatever cannot be inspected counts as no file.
bool is_existing_file_path(std::string_view raw) {
    std::string_view path = support::trim_white_space(raw);
    if (path.empty()) return false;
    // The OS would silently cut the name at a NUL and answer for another path.
    if (support::contains_nul(path)) return false;
    std::error_code ec;
    auto st = std::filesystem::status(std::filesystem::path(std::string(path)), ec);
    if (ec) return false;
    return std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

}  // namespace

std::vector<CommandEntry> file_commands() {
    return {
        {"is_existing_file_path", kLocalGameChecks, Logged::no,
         [](const CommandArgs& args, const CommandContext&) -> BoundCommand {
             std::string path = QM_TRY(read_text(args, "path"));
             return [path] { return CommandResult(OrderedJson(is_existing_file_path(path))); };
         },
         Lane::state},
    };
}

}  // namespace quillmar::main_app
