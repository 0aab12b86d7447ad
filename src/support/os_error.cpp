#include "support/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace quillmar::support {

std::string os_error_text(int code) {
    char buf[256];
    // GNU strerror_r returns the message pointer (which may or may not be buf).
    const char* msg = strerror_r(code, buf, sizeof buf);
    return std::string(msg) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& ec) {
    if (ec.category() == std::system_category() || ec.category() == std::generic_category()) {
        return os_error_text(ec.value());
    }
    return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace quillmar::support
