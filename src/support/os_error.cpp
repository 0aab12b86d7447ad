#include "support/os_error.hpp"

#include <cerrno>

namespace quillmar::support {

std::string os_error_text(int code) {
    // The C library's own text for the number (strerror's), read safely from any thread.
    return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& ec) {
    if (ec.category() == std::system_category() || ec.category() == std::generic_category()) {
        return os_error_text(ec.value());
    }
    return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace quillmar::support
