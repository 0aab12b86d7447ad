/*
 * Checks that an error text is the system's message plus its number, whether it comes from a plain
 * code, a std::error_code of either category or errno.
 */
#include "support/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace quillmar::support {
namespace {

TEST(OsError, MessageFollowedByTheCode) {
    EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(std::error_code(ENOTDIR, std::generic_category())),
              "Not a directory (os error 20)");
    EXPECT_EQ(os_error_text(std::error_code(EISDIR, std::system_category())),
              "Is a directory (os error 21)");
    // Set right before the call, since other calls may overwrite errno.
    errno = EACCES;
    EXPECT_EQ(last_os_error_text(), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace quillmar::support
