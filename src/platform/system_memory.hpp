#pragma once
// Total and available physical memory of the machine, in bytes (start-up logs them).
//
//   platform::SystemMemory m = platform::read_system_memory();
//   log(m.total_bytes >> 20, m.available_bytes >> 20);
#include <cstdint>

namespace quillmar::platform {

struct SystemMemory {
    std::uint64_t total_bytes = 0;      // 0 when the system does not say
    std::uint64_t available_bytes = 0;  // 0 when the system does not say
};

SystemMemory read_system_memory();

}  // namespace quillmar::platform
