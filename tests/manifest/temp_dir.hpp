#pragma once
#include "common/temp_dir.hpp"

namespace quillmar::manifest::testing {
using quillmar::testing::TempDir;
}  // namespace quillmar::manifest::testing
