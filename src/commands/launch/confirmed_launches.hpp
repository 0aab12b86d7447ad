#pragma once
// The local command lines the user has confirmed on this device: the list that decides whether a
// program named by the library starts at once or only after the user is asked. It lives in one
// sealed file of this device (main wires `ConfirmationFile` to the secrets folder), so neither the
// service nor another device can add to it, and a changed program, folder or argument is a
// command line of its own that was never confirmed.
//
//   LocalCommandLine line{"/games/x/start.sh", std::nullopt, {"--level", "1"}};
//   Result<bool> known = is_confirmed(file, line);   // an error: the file is damaged
//   Status saved = remember_confirmed(file, line);    // a damaged file is replaced
//
// The file's plaintext: {"confirmed":[{"program":"...","workingDir":null,"args":["..."]}]}.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace quillmar::commands::launch {

// Exactly what a local launch starts: compared byte for byte, nothing normalised.
struct LocalCommandLine {
    std::string program;                    // the path as started
    std::optional<std::string> working_dir;  // none: the shell's own folder
    std::vector<std::string> args;           // each one argument of the new process
    bool operator==(const LocalCommandLine&) const = default;
};

// The plaintext of the sealed file, read and written whole.
struct ConfirmationFile {
    std::function<Result<std::optional<std::string>>()> read;  // none: there is no file yet
    std::function<Status(const std::string& plaintext)> write;
};

// The confirmed command lines; an empty list when there is no file. A file that cannot be read,
// opened or understood is an error (never an empty list that would hide its loss).
Result<std::vector<LocalCommandLine>> read_confirmed(const ConfirmationFile& file);

// Whether `line` is one of the confirmed command lines; the read's error otherwise.
Result<bool> is_confirmed(const ConfirmationFile& file, const LocalCommandLine& line);

// Adds `line` to the confirmed ones (nothing is written when it is there already). A file that
// cannot be read is replaced by one holding only `line`: what it held can no longer be used.
Status remember_confirmed(const ConfirmationFile& file, const LocalCommandLine& line);

}  // namespace quillmar::commands::launch
