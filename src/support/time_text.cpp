/*
 * Turns a system clock time into UTC text for records and file names. Each public function first
 * breaks the time into calendar fields and nanoseconds through one shared helper, then prints them
 * with fixed widths, and they differ only in punctuation and in how much of the fraction they
 * keep. No time zone or locale setting is consulted.
 */
#include "support/time_text.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace quillmar::support {

namespace {
struct Parts {
    std::tm tm{};
    long long nanos = 0;  // within the second, 0..999'999'999
};

// The calendar date and the time of day in UTC (std::gmtime's parts, without its shared state).
Parts split(SystemTime t) {
    using namespace std::chrono;
    const sys_time<nanoseconds> ns = time_point_cast<nanoseconds>(t);
    // Rounding down rather than toward zero keeps the time of day non-negative before 1970: one
    // second before the epoch is 23:59:59 on the previous day.
    const sys_days day = floor<days>(ns);
    const year_month_day date{day};
    const hh_mm_ss<nanoseconds> time{ns - day};
    Parts p;
    // std::tm counts years from 1900 and months from 0, and the printing code adds both offsets
    // back. Weekday and day of year stay zero.
    p.tm.tm_year = static_cast<int>(date.year()) - 1900;
    p.tm.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    p.tm.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    p.tm.tm_hour = static_cast<int>(time.hours().count());
    p.tm.tm_min = static_cast<int>(time.minutes().count());
    p.tm.tm_sec = static_cast<int>(time.seconds().count());
    p.nanos = time.subseconds().count();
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
    // Integer division cuts the fraction instead of rounding it, so 999'999'999 ns prints .999 and
    // never carries into the seconds.
    std::snprintf(frac, sizeof frac, ".%03lld", p.nanos / 1'000'000);
    return date_time(p.tm) + frac + "Z";
}

std::string rfc3339_offset_auto(SystemTime t) {
    Parts p = split(t);
    std::string out = date_time(p.tm);
    char frac[32];
    // The shortest exact form wins: 120'000'000 ns gives .120, 1'500'000 ns gives .001500, and a
    // whole second gets no fraction.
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
