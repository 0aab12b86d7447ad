// The layering of src/: today's tree keeps src/README.md's tables, and the check finds each kind
// of fault in small trees of its own.
#include "layers/layer_check.hpp"

#include <gtest/gtest.h>

#include "common/temp_dir.hpp"

namespace quillmar::layers {
namespace {

// Runs check_layers over the project's own source tree and over small trees written to a temporary
// folder, and compares the faults it returns with the expected ones. Both lists are joined into
// text with one fault per line, so a mismatch prints as readable lines and the order of faults
// counts as well as their wording. Each small tree pairs a README table with a few source files,
// and both are plain strings in the case list.
std::string lines(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += s + "\n";
    return out;
}

// QM_SOURCE_DIR has to be a string literal, since it is joined to "/src" at compile time. Empty
// text means no fault; otherwise the failure message shows the faults themselves.
TEST(Layering, SourceTreeKeepsTheTable) { EXPECT_EQ(lines(check_layers(QM_SOURCE_DIR "/src")), ""); }

// Rows run bottom up, because a row may name only rows already read. SQLite has headers listed but
// no row names it, so including sqlite3.h is a fault in every folder. The system's headers are
// named only after "in the backends also", which leaves them to platform/linux; even main, whose
// cell says "everything", gets no outside library from that word.
constexpr const char* kTable = R"(# Layers

| folder | may use |
| --- | --- |
| `support` | the C++ library, ICU; nothing of ours |
| `platform` (`platform/linux`: the backends) | `support`; libcurl; in the backends also GLib, the system's headers |
| `commands/*` (one folder per command family) | any module above except `main`; not each other |
| `main` | everything: the program |

Rules that go with the table.

| outside library | its headers |
| --- | --- |
| ICU | `unicode/` |
| libcurl | `curl/` |
| GLib | `glib.h`, `gio/` |
| SQLite | `sqlite3.h` |
)";

// The path is relative to src/, which the test puts in front when it writes the file.
struct File {
    const char* path;
    const char* text;
};

// Expected faults stand in the order the check reports them: those of the README first, then by
// sorted file path, then by line. The table is the last member so that a case can leave it out and
// get kTable.
struct Case {
    const char* name;
    std::vector<File> files;
    std::vector<std::string> faults;
    const char* readme = kTable;
};

// Includes are matched at the start of a line, with blanks allowed around the "#", so a
// commented-out include passes while "  #  include" is still caught. A file in platform/linux is
// named differently by the two kinds of fault: `platform/linux` for an outside library, since
// backends have libraries of their own, but `platform` for an include of ours, since the backend
// shares its module's row.
TEST(Layering, FindsEachFault) {
    const Case cases[] = {
        {"includes of the own module, of rows it may use and of libraries pass",
         {{"platform/linux/a.cpp", "#include \"platform/a.hpp\"\n#include <vector>\n#include \"support/s.hpp\"\n"},
          {"commands/a/x.cpp", "#include \"commands/a/x.hpp\"\n#include \"platform/a.hpp\"\n"},
          {"main/m.cpp", "#include \"commands/a/x.hpp\"\n#include \"commands/b/y.hpp\"\n#include \"platform/a.hpp\"\n"},
          {"support/s.cpp", "// #include \"platform/a.hpp\" is what this file must not do\n"}},
         {}},
        {"the C++ library anywhere, a library where its row names it, the system's headers in a backend",
         {{"support/u.cpp", "#include <unicode/uchar.h>\n#include <cstdio>\n// #include <sqlite3.h> is not included\n"},
          {"platform/http.cpp", "#include <curl/curl.h>\n"},
          {"platform/linux/b.cpp",
           "#include <glib.h>\n#include <gio/gio.h>\n#include <sys/stat.h>\n#include <unistd.h>\n"},
          {"commands/a/x.cpp", "#include <optional>\n"}},
         {}},
        {"a library the row does not name, one for the backends outside them, the system's headers elsewhere",
         {{"support/s.cpp", "#include <vector>\n#include <sqlite3.h>\n"},
          {"platform/p.cpp", "#include <unistd.h>\n#include <gio/gio.h>\n"},
          {"platform/linux/a.cpp", "#include <sqlite3.h>\n"},
          {"commands/a/x.cpp", "#include <curl/curl.h>\n"},
          {"main/m.cpp", "#include <pthread.h>\n"}},
         {"src/commands/a/x.cpp:1: #include <curl/curl.h>: `commands/a` may not use libcurl",
          "src/main/m.cpp:1: #include <pthread.h>: `main` may not use the system's headers",
          "src/platform/linux/a.cpp:1: #include <sqlite3.h>: `platform/linux` may not use SQLite",
          "src/platform/p.cpp:1: #include <unistd.h>: `platform` may not use the system's headers",
          "src/platform/p.cpp:2: #include <gio/gio.h>: `platform` may not use GLib",
          "src/support/s.cpp:2: #include <sqlite3.h>: `support` may not use SQLite"}},
        {"an include that points up",
         {{"support/s.cpp", "#include \"support/s.hpp\"\n  #  include \"platform/a.hpp\"  // why\n"}},
         {"src/support/s.cpp:2: #include \"platform/a.hpp\": `support` may not use `platform`"}},
        {"command families do not use each other",
         {{"commands/a/x.cpp", "#include \"commands/b/y.hpp\"\n"}},
         {"src/commands/a/x.cpp:1: #include \"commands/b/y.hpp\": `commands/a` may not use `commands/b`"}},
        {"nothing below main includes main",
         {{"commands/a/x.cpp", "#include \"main/m.hpp\"\n"}, {"platform/linux/b.cpp", "\n#include \"main/m.hpp\"\n"}},
         {"src/commands/a/x.cpp:1: #include \"main/m.hpp\": `commands/a` may not use `main`",
          "src/platform/linux/b.cpp:2: #include \"main/m.hpp\": `platform` may not use `main`"}},
        {"a folder the table leaves out, a file beside a family's folders, an include without its folder",
         {{"extra/e.cpp", "#include \"support/s.hpp\"\n"},
          {"commands/loose.hpp", "#pragma once\n"},
          {"support/s.cpp", "#include \"s.hpp\"\n"}},
         {"src/commands/loose.hpp: in no folder of the table of src/README.md",
          "src/extra/e.cpp: in no folder of the table of src/README.md",
          "src/support/s.cpp:1: #include \"s.hpp\": in no folder of the table (includes start with their folder)"}},
        {"a row that may use a row below it, and a row or a backend without a folder",
         {},
         {"src/README.md: `support` may use only the rows above it, not `platform`",
          "src/README.md: `platform/gone` is no folder of src/",
          "src/README.md: `gone` is no folder of src/"},
         "| folder | may use |\n|---|---|\n| `support` | `platform` |\n| `platform` (`platform/gone`) | `support` |\n"
         "| `commands/*` | any module above |\n| `main` | everything |\n| `gone` | `support` |\n"},
        {"no table", {}, {"src/README.md: no table \"| folder | may use |\""}, "# Layers\n\nNone yet.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one case's files out of the next one's scan.
        quillmar::testing::TempDir dir("qm-layers");
        dir.write("src/README.md", c.readme);
        // These stubs give every folder of kTable a place on disk; without them each case using
        // that table would also report rows that are "no folder of src/". They are scanned too,
        // but include nothing and so add no fault. The check reads the path of an include and does
        // not look for its target.
        for (const char* header : {"support/s.hpp", "platform/a.hpp", "platform/linux/b.hpp", "commands/a/x.hpp",
                                   "commands/b/y.hpp", "main/m.hpp"}) {
            dir.write(std::string("src/") + header, "#pragma once\n");
        }
        for (const File& f : c.files) dir.write(std::string("src/") + f.path, f.text);
        EXPECT_EQ(lines(check_layers(dir / "src")), lines(c.faults));
    }
}

}  // namespace
}  // namespace quillmar::layers
