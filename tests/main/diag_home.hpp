#pragma once
// One diagnostics state per test process, logging into a temporary data folder (the state is
// set once per run, so every test of the process shares it).
#include <cstdlib>

#include "diagnostics/log_writer.hpp"
#include "main/temp_dir.hpp"

namespace quillmar::testing {

inline const TempDir& diagnostics_home() {
    static TempDir* home = [] {
        auto* h = new TempDir();
        ::setenv("HOME", h->path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (h->path() / "data").c_str(), 1);
        (void)diagnostics::init_diagnostics("9.9.9", "production", "windows-x86_64",
                                            "11111111-2222-4333-8444-555555555555");
        return h;
    }();
    return *home;
}

}  // namespace quillmar::testing
