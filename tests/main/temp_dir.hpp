#pragma once
#include "common/temp_dir.hpp"
