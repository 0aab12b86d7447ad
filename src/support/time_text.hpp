#pragma once
// UTC time texts used in records, exports and file names.
#include <chrono>
#include <string>

namespace quillmar::support {

using SystemTime = std::chrono::system_clock::time_point;

// "2026-12-16T08:31:37.123Z" (always three fraction digits).
std::string rfc3339_millis_z(SystemTime t);
// "2026-12-16T08:31:37+00:00", or with a fraction of 3, 6 or 9 digits as needed.
std::string rfc3339_offset_auto(SystemTime t);
// "20261216-083137".
std::string file_stamp(SystemTime t);

}  // namespace quillmar::support
