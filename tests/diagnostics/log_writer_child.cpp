// A test-only program: starts the log writer in its HOME, writes one record (which rotates a full
// app.log the test left there) and ends at once, without waiting for the archive it started, as a
// crash would. Exit code 0 when the record was written.
#include <cstdio>
#include <cstdlib>

#include "diagnostics/log_writer.hpp"

using namespace quillmar;

int main() {
    if (!diagnostics::init_diagnostics("1.2.3", "production", "windows-x86_64", "id")) return 2;
    if (!diagnostics::write_log_record("INFO", "ui", "before_the_crash")) return 3;
    std::_Exit(0);
}
