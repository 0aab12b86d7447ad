#include "main/run_app.hpp"

#include <cstdio>

namespace quillmar::main_app {

int run_app(int, char**) {
    std::fputs("[quillmar] the shell is not assembled yet\n", stderr);
    return 0;
}

}  // namespace quillmar::main_app
