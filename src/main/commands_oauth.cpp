#include "main/command_table.hpp"

namespace quillmar::main_app {

std::vector<CommandEntry> oauth_commands() { return {}; }

}  // namespace quillmar::main_app
