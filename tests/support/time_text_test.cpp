/*
 * Checks three ways of writing a UTC time as text: fixed milliseconds with Z, an offset form with
 * a varying fraction, and a compact stamp for files.
 */
#include "support/time_text.hpp"

#include <gtest/gtest.h>

namespace quillmar::support {
namespace {

using namespace std::chrono;

// A whole second, so each case adds exactly the fraction it tests.
const SystemTime kSecond = sys_days{2026y / 12 / 16} + 8h + 31min + 37s;

// A time and its text in the form a test checks.
struct TimeCase {
    SystemTime t;
    const char* text;
};

TEST(TimeText, MillisecondsWithZ) {
    // Times before 1970 round down to the earlier second: one millisecond before the epoch is
    // 59.999, not a negative fraction.
    const TimeCase cases[] = {
        {kSecond, "2026-12-16T08:31:37.000Z"},
        {kSecond + 123ms, "2026-12-16T08:31:37.123Z"},
        {kSecond + 999999us, "2026-12-16T08:31:37.999Z"},  // truncated, not rounded
        {SystemTime{}, "1970-01-01T00:00:00.000Z"},
        {SystemTime{} - 1ms, "1969-12-31T23:59:59.999Z"},
        {sys_days{2000y / 2 / 29} + 23h + 59min + 59s, "2000-02-29T23:59:59.000Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(rfc3339_millis_z(c.t), c.text);
}

TEST(TimeText, OffsetFormUsesAsManyFractionDigitsAsNeeded) {
    // The fraction has 0, 3, 6 or 9 digits, the fewest that lose nothing: 100ms gives .100 and 1us
    // gives .000001.
    const TimeCase cases[] = {
        {kSecond, "2026-12-16T08:31:37+00:00"},
        {kSecond + 123ms, "2026-12-16T08:31:37.123+00:00"},
        {kSecond + 100ms, "2026-12-16T08:31:37.100+00:00"},
        {kSecond + 123456us, "2026-12-16T08:31:37.123456+00:00"},
        {kSecond + 1us, "2026-12-16T08:31:37.000001+00:00"},
        {kSecond + 123456789ns, "2026-12-16T08:31:37.123456789+00:00"},
        {kSecond + 1ns, "2026-12-16T08:31:37.000000001+00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(rfc3339_offset_auto(c.t), c.text);
}

TEST(TimeText, FileStamp) {
    // The 999ms are dropped and do not carry the stamp to second 38.
    EXPECT_EQ(file_stamp(kSecond + 999ms), "20261216-083137");
    EXPECT_EQ(file_stamp(sys_days{2000y / 1 / 2} + 3h + 4min + 5s), "20000102-030405");
}

}  // namespace
}  // namespace quillmar::support
