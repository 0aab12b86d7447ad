// Memory figures from /proc/meminfo ("MemTotal" and "MemAvailable", in KiB).
#include "platform/system_memory.hpp"

#include <fstream>
#include <sstream>
#include <string>

namespace quillmar::platform {

namespace {
// True means the key matched, even when no number follows and `out` keeps its old value. The colon
// stops a key from matching a longer name.
bool read_kib_line(const std::string& line, const char* key, std::uint64_t& out) {
    std::string prefix = std::string(key) + ":";
    if (line.rfind(prefix, 0) != 0) return false;
    std::istringstream in(line.substr(prefix.size()));
    std::uint64_t kib = 0;
    // "MemTotal:  2048 kB" gives 2048 * 1024 = 2097152 bytes; the extraction skips the leading
    // spaces.
    if (in >> kib) out = kib * 1024;
    return true;
}
}  // namespace

SystemMemory read_system_memory() {
    SystemMemory m;
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        // A line that matched the first key is not tried against the second.
        read_kib_line(line, "MemTotal", m.total_bytes) || read_kib_line(line, "MemAvailable", m.available_bytes);
    }
    return m;
}

}  // namespace quillmar::platform
