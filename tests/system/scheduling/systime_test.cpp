// Times and dates.
#include <gtest/gtest.h>

#include <time.h>

#include "rux.h"
#include "platform/threads/plat_clock.h"
#include "system/scheduling/systime.h"

namespace {

// Checks the conversions between dates and 32-bit seconds counted from 1904, and the current date,
// milliseconds and sixtieth-second ticks. Tables fix the edges by hand, and a sweep compares the
// two directions with each other and with the C library. The tests on the real clock allow for
// time moving on between readings. Expected and converted dates are compared as text, which covers
// the seven fields at once and reads well on failure.
t_datetime date(int32_t y, int32_t mo, int32_t d, int32_t h = 0, int32_t mi = 0, int32_t s = 0,
                int32_t ms = 0) {
    return t_datetime{y, mo, d, h, mi, s, ms};
}

std::string text(const t_datetime &d) {
    char buf[64];
    snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, d.hour, d.minute,
             d.second, d.millisecond);
    return buf;
}

// Seconds from 1904 to 1970.
constexpr uint32_t k1970 = 2082844800u;

TEST(Systime, DateToSeconds) {
    // Results are held to the 32-bit range instead of wrapping: dates before 1904 give 0, those
    // after 2040-02-06 06:28:15 give 0xFFFFFFFF, and milliseconds are dropped. Out-of-range fields
    // carry first: month -10 of 1905 is February 1904, 31 days in, and hour -1 on January 2 is
    // 23:00 the day before.
    struct Case {
        t_datetime date;
        uint32_t seconds;
    } cases[] = {
        {date(1904, 1, 1), 0},
        {date(1903, 12, 31, 23, 59, 59), 0},
        {date(1800, 6, 1), 0},
        {date(1904, 1, 1, 0, 0, 1), 1},
        {date(1904, 1, 1, 0, 0, 0, 999), 0},
        {date(1904, 1, 2), 86400},
        {date(1904, 2, 29), 59u * 86400},
        {date(1904, 3, 1), 60u * 86400},
        {date(1905, 1, 1), 366u * 86400},
        {date(1970, 1, 1), k1970},
        {date(2000, 1, 1), k1970 + 946684800u},
        {date(2000, 2, 29, 12, 30, 15), k1970 + 951827415u},
        {date(2040, 2, 6, 6, 28, 15), 0xFFFFFFFFu},
        {date(2040, 2, 6, 6, 28, 16), 0xFFFFFFFFu},
        {date(2100, 1, 1), 0xFFFFFFFFu},
        {date(2000000000, 1, 1), 0xFFFFFFFFu},
        {date(-2000000000, 1, 1), 0},
        // Fields beyond their range carry into the next unit.
        {date(1904, 13, 1), 366u * 86400},
        {date(1904, 1, 32), 31u * 86400},
        {date(1904, 1, 1, 24), 86400},
        {date(1904, 1, 1, 0, 0, 60), 60},
        {date(1904, 1, 0), 0},
        {date(1904, 0, 1), 0},
        {date(1905, -10, 1), 31u * 86400},
        {date(1904, 1, 2, -1), 23u * 3600},
        {date(1904, 1, 1, 0, 0, -1), 0},
    };
    for (const Case &c : cases) EXPECT_EQ(systime_datetoseconds(&c.date), c.seconds) << text(c.date);
    EXPECT_EQ(systime_datetoseconds(nullptr), 0u);
}

TEST(Systime, SecondsToDate) {
    struct Case {
        uint32_t seconds;
        t_datetime date;
    } cases[] = {
        {0, date(1904, 1, 1)},
        {86400, date(1904, 1, 2)},
        {59u * 86400, date(1904, 2, 29)},
        {60u * 86400 - 1, date(1904, 2, 29, 23, 59, 59)},
        {366u * 86400, date(1905, 1, 1)},
        {k1970, date(1970, 1, 1)},
        {k1970 + 951827415u, date(2000, 2, 29, 12, 30, 15)},
        {0xFFFFFFFFu, date(2040, 2, 6, 6, 28, 15)},
    };
    for (const Case &c : cases) {
        // Filled with other values first, so a field the call leaves alone, such as the 777
        // milliseconds, shows up in the text.
        t_datetime d = date(1, 1, 1, 1, 1, 1, 777);
        systime_secondstodate(c.seconds, &d);
        EXPECT_EQ(text(d), text(c.date)) << c.seconds;
    }
    // A null target must be tolerated; the test is that the call returns.
    systime_secondstodate(5, nullptr);
}

TEST(Systime, SecondsAndDatesRoundTrip) {
    // The step is 17 days and 3584 seconds, so the time of day shifts along with the date. The
    // 64-bit counter can pass the limit and end the loop, where a 32-bit one would wrap.
    for (uint64_t s = 0; s <= 0xFFFFFFFFull; s += 86399ull * 17 + 3601) {
        t_datetime d;
        systime_secondstodate(static_cast<uint32_t>(s), &d);
        ASSERT_EQ(systime_datetoseconds(&d), s) << text(d);
        // And the date agrees with the C library's calendar (UTC, no zone involved).
        time_t unix_time = static_cast<time_t>(s) - static_cast<time_t>(k1970);
        // Seconds before 1970 come out negative, hence the signed subtraction above.
        tm utc;
        gmtime_r(&unix_time, &utc);
        ASSERT_EQ(text(d), text(date(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                                     utc.tm_sec)));
    }
}

TEST(Systime, TheCurrentLocalDate) {
    // Taken on both sides of the reading, so a second that ticks over in between does not fail the
    // test.
    uint32_t before = systime_seconds();
    t_datetime now;
    systime_datetime(&now);
    uint32_t after = systime_seconds();
    EXPECT_GE(now.year, 2023u);
    EXPECT_GE(now.month, 1u);
    EXPECT_LE(now.month, 12u);
    EXPECT_GE(now.day, 1u);
    EXPECT_LE(now.day, 31u);
    EXPECT_LE(now.hour, 23u);
    EXPECT_LE(now.minute, 59u);
    EXPECT_LE(now.second, 59u);
    EXPECT_LE(now.millisecond, 999u);
    uint32_t seconds = systime_datetoseconds(&now);
    EXPECT_LE(before, seconds);
    EXPECT_LE(seconds, after);
    // The local date differs from the zone-free count of the epoch by the zone's offset only.
    time_t t = time(nullptr);
    tm local;
    localtime_r(&t, &local);
    // Local time is the UTC count plus the zone's offset, 3600 for a zone one hour east; the
    // tolerance of 5 seconds covers the gap between the two readings.
    int64_t utc_seconds = int64_t(t) + k1970;
    EXPECT_NEAR(double(seconds), double(utc_seconds + local.tm_gmtoff), 5.0);
    systime_datetime(nullptr);
}

TEST(Systime, TicksAreSixtiethsComputedWithoutOverflow) {
    struct Case {
        uint64_t ms;
        uint32_t ticks;
    } cases[] = {
        {0, 0},
        {16, 0},
        {17, 1},
        {1000, 60},
        {71582788, 4294967},         // the last count whose product fits 32 bits
        {71582789, 4294967},         // a 32-bit product would wrap to 0 here (about 20 hours)
        {72000000, 4320000},         // 20 hours
        {4294967295ull, 257698037},  // where a 32-bit millisecond count wraps
        {71582788266ull, 4294967295u},
        {71582788267ull, 0},  // the tick count itself wraps at 32 bits
    };
    // Ticks are ms * 60 / 1000 rounded down: 16 gives 0.96 and so 0, 17 gives 1.02 and so 1.
    for (const Case &c : cases) EXPECT_EQ(rux::systime_ticks_from_ms(c.ms), c.ticks) << c.ms;
}

TEST(Systime, MillisecondsAndTicksFollowTheMonotonicClock) {
    uint32_t ms0 = systime_ms();
    uint32_t t0 = systime_ticks();
    double mono0 = plat::clock_monotonic_ms();
    struct timespec pause = {0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    uint32_t ms1 = systime_ms();
    uint32_t t1 = systime_ticks();
    double mono1 = plat::clock_monotonic_ms();
    // Unsigned 32-bit differences stay right even if a counter wraps during the pause. 50 ms make
    // 3 ticks, and 2 are accepted to leave room for rounding.
    EXPECT_GE(uint32_t(ms1 - ms0), 50u);
    EXPECT_GE(uint32_t(t1 - t0), 2u);
    EXPECT_GE(mono1 - mono0, 50.0);
    EXPECT_NEAR(double(uint32_t(ms1 - ms0)), mono1 - mono0, 5.0);
}

}  // namespace
