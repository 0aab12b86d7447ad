/*
 * Checks parse_semantic_version() against a table of texts, each giving either its parts or
 * nothing.
 */
#include "support/semantic_version.hpp"

#include <gtest/gtest.h>

namespace quillmar::support {
namespace {

TEST(SemanticVersion, ParsesOnlyWellFormedVersions) {
    struct Case {
        const char* text;
        // The suffixes are held without their - or +, and only the first hyphen separates, so
        // 1.0.0-alpha-1 gives alpha-1. Leading zeros are refused in numeric pre-release parts too,
        // as is a number too large to hold.
        std::optional<SemanticVersion> expected;
    };
    const Case cases[] = {
        {"1.1.0", SemanticVersion{1, 1, 0, "", ""}},
        {"0.0.0", SemanticVersion{0, 0, 0, "", ""}},
        {"10.20.30-rc.1+build.5", SemanticVersion{10, 20, 30, "rc.1", "build.5"}},
        {"1.0.0-alpha-1", SemanticVersion{1, 0, 0, "alpha-1", ""}},
        {"1.1", std::nullopt},
        {"1.1.0.0", std::nullopt},
        {"01.1.0", std::nullopt},
        {"1.1.0-", std::nullopt},
        {"1.1.0-01", std::nullopt},
        {"1.1.0+", std::nullopt},
        {"v1.1.0", std::nullopt},
        {"1.1.x", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999.0.0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_semantic_version(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace quillmar::support
