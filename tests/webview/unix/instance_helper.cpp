// Takes the single-instance guard in <dir> for <identifier>, handing over the arguments after
// them. Prints "primary" or "handed-over", then (as the first process) one line per hand-over:
// the arguments joined by "|", then " @" and the folder. The first process runs until killed.
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "webview/unix/single_instance.hpp"

using namespace quillmar::webview;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    SecondInstance self;
    for (int i = 3; i < argc; ++i) self.argv.emplace_back(argv[i]);
    char cwd[4096];
    self.cwd = ::getcwd(cwd, sizeof cwd) ? cwd : "";
    // Hand-overs may arrive before "primary" is out: they wait for it.
    static std::mutex out;
    std::unique_lock first_line(out);
    auto g = SingleInstanceGuard::acquire(argv[1], argv[2], self, [](SecondInstance s) {
        std::lock_guard l(out);
        std::string line;
        for (std::size_t i = 0; i < s.argv.size(); ++i) line += (i ? "|" : "") + s.argv[i];
        std::printf("%s @%s\n", line.c_str(), s.cwd.c_str());
        std::fflush(stdout);
    });
    if (!g) {
        std::printf("error %s\n", g.error().c_str());
        return 1;
    }
    if ((*g)->role() == InstanceRole::handed_over) {
        std::printf("handed-over\n");
        return 0;
    }
    std::printf("primary\n");
    std::fflush(stdout);
    first_line.unlock();
    for (;;) ::pause();
}
