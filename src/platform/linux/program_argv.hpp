#pragma once
// A SpawnRequest checked and turned into what start_program takes: shared by a plain start and
// a start inside a launch group, whose keeper gets the same texts after its own.
//
//   Result<ProgramArgv> p = program_argv(request);
//   p->texts.insert(p->texts.begin(), "keeper");
//   int rc = start_program(&pid, p->pointers().data(), {.working_dir = nullptr});
#include <optional>
#include <string>
#include <vector>

#include "platform/spawn.hpp"
#include "support/result.hpp"

namespace quillmar::platform {

struct ProgramArgv {
    std::vector<std::string> texts;  // the program (absolute unless looked up in PATH), then its arguments
    std::optional<std::string> working_dir;
    bool search_path = false;

    // NUL-terminated pointers into `texts`, valid while it is unchanged.
    std::vector<char*> pointers() {
        std::vector<char*> out;
        out.reserve(texts.size() + 1);
        for (std::string& t : texts) out.push_back(t.data());
        out.push_back(nullptr);
        return out;
    }
};

// Fails with "nul byte found in provided data" when a text holds a NUL, or with the system's
// text when the program's path cannot be made absolute.
Result<ProgramArgv> program_argv(const SpawnRequest& request);

}  // namespace quillmar::platform
