#include "main/command_table.hpp"
#include "platform/existing_file.hpp"

namespace quillmar::main_app {

std::vector<CommandEntry> file_commands() {
    return {
        {"is_existing_file_path", kLocalGameChecks, Logged::no,
         [](const CommandArgs& args, const CommandContext&) -> BoundCommand {
             std::string path = QM_TRY(read_text(args, "path"));
             return [path] { return CommandResult(OrderedJson(platform::is_existing_file_path(path))); };
         },
         Lane::state},
    };
}

}  // namespace quillmar::main_app
