// Linked into every test program: the program runs in a throw-away home from before main on, so
// no test reaches the real user's folders, whatever its order. Tests that need a clean home of
// their own still make a TestHome.
#include "common/test_home.hpp"

namespace {
const bool kProcessHomeReady = (quillmar::testing::process_test_home(), true);
}  // namespace
