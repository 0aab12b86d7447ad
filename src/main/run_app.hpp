#pragma once
// The start-up body: builds the configuration, starts diagnostics, loads the offline key,
// assembles the application and runs its event loop. Returns the process exit code.
namespace quillmar::main_app {

int run_app(int argc, char** argv);

}  // namespace quillmar::main_app
