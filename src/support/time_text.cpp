#include "support/time_text.hpp"

#include <cstdio>
#include <ctime>

namespace quillmar::support {

namespace {
struct Parts {
    std::tm tm{};
    long long nanos = 0;  // within the second, 0..999'999'999
};

Parts split(SystemTime t) {
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(t.time_since_epoch()).count();
    long long secs = ns / 1'000'000'000;
    long long rem = ns % 1'000'000'000;
    if (rem < 0) { rem += 1'000'000'000; --secs; }
    Parts p;
    std::time_t tt = static_cast<std::time_t>(secs);
    gmtime_r(&tt, &p.tm);
    p.nanos = rem;
    return p;
}

std::string date_time(const std::tm& tm) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}
}  // namespace

std::string rfc3339_millis_z(SystemTime t) {
    Parts p = split(t);
    char frac[32];
    std::snprintf(frac, sizeof frac, ".%03lld", p.nanos / 1'000'000);
    return date_time(p.tm) + frac + "Z";
}

std::string rfc3339_offset_auto(SystemTime t) {
    Parts p = split(t);
    std::string out = date_time(p.tm);
    char frac[32];
    if (p.nanos == 0) {
    } else if (p.nanos % 1'000'000 == 0) {
        std::snprintf(frac, sizeof frac, ".%03lld", p.nanos / 1'000'000);
        out += frac;
    } else if (p.nanos % 1'000 == 0) {
        std::snprintf(frac, sizeof frac, ".%06lld", p.nanos / 1'000);
        out += frac;
    } else {
        std::snprintf(frac, sizeof frac, ".%09lld", p.nanos);
        out += frac;
    }
    return out + "+00:00";
}

std::string file_stamp(SystemTime t) {
    Parts p = split(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", p.tm.tm_year + 1900, p.tm.tm_mon + 1,
                  p.tm.tm_mday, p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec);
    return buf;
}

}  // namespace quillmar::support
