#pragma once
// File-system and OS errors as the user sees them: "<message> (os error N)".
// Never std::filesystem_error::what(): it embeds paths and a different shape.
#include <string>
#include <system_error>

namespace quillmar::support {

// The OS message for errno value `code` followed by " (os error N)".
std::string os_error_text(int code);
// The same for a std::error_code from std::filesystem or the OS.
std::string os_error_text(const std::error_code& ec);
// os_error_text(errno), read at the call.
std::string last_os_error_text();

}  // namespace quillmar::support
