#pragma once
// The folders every test of this program works in: one temporary HOME per process with the XDG
// folders inside it, and one diagnostics state (the writer allows one per run).
#include <filesystem>
#include <string>

#include "common/test_home.hpp"

namespace quillmar::testing {

inline const std::filesystem::path& test_home() { return process_test_home("qm-diag-cmds"); }

// Set up before main, so no test can reach the real folders by running before test_home().
inline const bool kTestHomeReady = (test_home(), true);

inline constexpr const char* kTestCorrelationId = "6f1d2c3b-4a5e-4f60-8172-93a4b5c6d7e8";

inline const std::string& diagnostics_init_error() { return process_diagnostics_error("2.3.4", kTestCorrelationId); }

// For tests that need the real log writer and application-data root.
#define QM_REQUIRE_DIAGNOSTICS() ASSERT_EQ(::quillmar::testing::diagnostics_init_error(), "")

}  // namespace quillmar::testing
