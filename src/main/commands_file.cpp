/*
 * Offers the web UI one unlogged command, which tells on the files lane whether a path names an
 * existing file.
 */
#include "main/command_table.hpp"
#include "platform/existing_file.hpp"

namespace quillmar::main_app {

std::vector<CommandEntry> file_commands() {
    return {
        {"is_existing_file_path", kLocalGameChecks, Logged::no,
         bind_command(arg(read_text, "path"),
                      [](const std::string& path) { return platform::is_existing_file_path(path); }),
         Lane::files},
    };
}

}  // namespace quillmar::main_app
