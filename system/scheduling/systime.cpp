// Times and dates. Dates count seconds from 1 January 1904 on the proleptic Gregorian
// calendar.
#include "systime.h"

#include <sys/time.h>
#include <time.h>

#include "platform/threads/plat_clock.h"

namespace {

// Reads elapsed time from the monotonic clock and dates from the wall clock, and converts dates to
// and from seconds since 1904. Both conversions pass through a count of days from 1970, which
// kDays1904 shifts to the 1904 start. Dates are read in local time, so systime_seconds counts
// local seconds, not UTC.
constexpr int64_t kSecondsPerDay = 86400;

// Days from 1 January 1970 to the given date; months beyond 1..12 carry into the year.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // Shift the month into 0..11 first.
    int64_t m0 = m - 1;
    // Division truncates toward zero, so the 11 is taken off to round negative months down: month
    // 0 becomes December of the year before, and month 14 February of the next.
    y += (m0 >= 0 ? m0 : m0 - 11) / 12;
    m0 -= ((m0 >= 0 ? m0 : m0 - 11) / 12) * 12;
    int64_t mm = m0 + 1;
    // Years are counted from March, which puts the leap day last; January and February thus belong
    // to the year before.
    y -= mm <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // Five months from March span 153 days. For 1 May this gives (153 * 2 + 2) / 5 = 61, the days
    // of March and April.
    int64_t doy = (153 * (mm > 2 ? mm - 3 : mm + 9) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t *y, int64_t *m, int64_t *d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Taking out the leap days first makes the division by 365 exact: the last day of an era,
    // 146096, becomes 145999 and gives year 399, not 400.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yoe + era * 400 + (*m <= 2);
}

const int64_t kDays1904 = days_from_civil(1904, 1, 1);

uint64_t monotonic_ms() { return plat::clock_monotonic_ns() / 1000000u; }

}  // namespace

namespace rux {

// Multiplying before dividing keeps the fraction: 50 ms gives 3 ticks.
uint32_t systime_ticks_from_ms(uint64_t ms) { return static_cast<uint32_t>(ms * 60u / 1000u); }

}  // namespace rux

extern "C" {

// Wraps to 0 after about 49.7 days, so compare times by unsigned difference.
RUX_API uint32_t systime_ms(void) { return static_cast<uint32_t>(monotonic_ms()); }

RUX_API uint32_t systime_ticks(void) { return rux::systime_ticks_from_ms(monotonic_ms()); }

RUX_API void systime_datetime(t_datetime *d) {
    if (!d) return;
    timeval tv;
    gettimeofday(&tv, nullptr);
    time_t now = tv.tv_sec;
    tm local;
    localtime_r(&now, &local);
    d->year = local.tm_year + 1900;
    d->month = local.tm_mon + 1;
    d->day = local.tm_mday;
    d->hour = local.tm_hour;
    d->minute = local.tm_min;
    // A leap second reads as the last second of its minute.
    d->second = local.tm_sec > 59 ? 59 : local.tm_sec;
    d->millisecond = static_cast<int32_t>(tv.tv_usec / 1000);
}

RUX_API uint32_t systime_datetoseconds(const t_datetime *d) {
    if (!d) return 0;
    // Every field is a 32-bit value, so the sum stays far inside 64 bits.
    int64_t days = days_from_civil(d->year, d->month, d->day) - kDays1904;
    // Oversized fields simply carry over. 2 January 1904 at 01:00:00 gives 86400 + 3600 = 90000;
    // results outside 32 bits are held at the nearest end.
    int64_t seconds = days * kSecondsPerDay + int64_t(d->hour) * 3600 + int64_t(d->minute) * 60 + int64_t(d->second);
    if (seconds < 0) return 0;
    if (seconds > int64_t(UINT32_MAX)) return UINT32_MAX;
    return static_cast<uint32_t>(seconds);
}

RUX_API void systime_secondstodate(uint32_t seconds, t_datetime *d) {
    if (!d) return;
    int64_t days = seconds / kSecondsPerDay;
    int64_t rest = seconds % kSecondsPerDay;
    int64_t y, m, day;
    civil_from_days(kDays1904 + days, &y, &m, &day);
    d->year = static_cast<int32_t>(y);
    d->month = static_cast<int32_t>(m);
    d->day = static_cast<int32_t>(day);
    d->hour = static_cast<int32_t>(rest / 3600);
    d->minute = static_cast<int32_t>(rest / 60 % 60);
    d->second = static_cast<int32_t>(rest % 60);
    d->millisecond = 0;
}

RUX_API uint32_t systime_seconds(void) {
    t_datetime now;
    systime_datetime(&now);
    return systime_datetoseconds(&now);
}

}  // extern "C"
