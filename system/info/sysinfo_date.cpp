// Reading dates from text and formatting them for display.
#include "sysinfo_date.h"

#include <langinfo.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace rux {

namespace {

// Null means the system clock. sysdateformat_formatdatetime asks for today only when the relative
// flag is set.
SysToday g_today = nullptr;

// The C library counts years from 1900 and months from 0, so tm_year 124 with tm_mon 2 becomes
// March 2024.
t_datetime from_tm(const std::tm &t, int32_t ms) {
    return t_datetime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms};
}

t_datetime system_today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return from_tm(local, 0);
}

int days_in_month(int month, int year) {
    switch (month) {
    case 2: return year % 4 == 0 ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
    }
}

// "Today", "Yesterday" or null, comparing local dates.
const char *relative_day(const t_datetime &value, const t_datetime &today) {
    if (value.year == today.year && value.month == today.month && value.day == today.day) return "Today";
    // On the first of a month today.day - 1 is 0, which no real date matches, so the step back
    // over a month or year end is handled below.
    if (value.year == today.year && value.month == today.month && value.day == today.day - 1) return "Yesterday";
    if (today.day == 1) {
        // Today 2024-03-01 against 2024-02-29: month 2 is 3 - 1 and days_in_month(2, 2024) is 29,
        // so the value is yesterday.
        if (value.year == today.year && value.month == today.month - 1 &&
            value.day == days_in_month(value.month, value.year))
            return "Yesterday";
        if (today.month == 1 && value.year == today.year - 1 && value.month == 12 && value.day == 31)
            return "Yesterday";
    }
    return nullptr;
}

// The locale's time format without its seconds.
std::string time_format_without_seconds() {
    std::string fmt = nl_langinfo(T_FMT);
    if (fmt.empty()) fmt = "%H:%M:%S";
    // The composite forms are spelled out first, because the seconds hidden inside them could not
    // be erased otherwise.
    for (const char *expand : {"%T", "%r"}) {
        size_t at = fmt.find(expand);
        if (at != std::string::npos) fmt.replace(at, 2, expand[1] == 'T' ? "%H:%M:%S" : "%I:%M:%S %p");
    }
    // The forms with a separator are tried before the bare one, so that no stray colon or dot is
    // left: "%H:%M:%S" becomes "%H:%M", and "%I:%M:%S %p" becomes "%I:%M %p".
    for (const char *sec : {":%S", ".%S", "%S"}) {
        size_t at = fmt.find(sec);
        if (at != std::string::npos) {
            fmt.erase(at, std::strlen(sec));
            break;
        }
    }
    return fmt;
}

}  // namespace

void sysinfo_settodayfunction(SysToday fn) { g_today = fn; }

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void sysdateformat_strftimetodatetime(const char *text, t_datetime *dt) {
    if (!text || !dt) return;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // Fields that the text does not reach keep their 0, so "2024-03-05" reads as midnight of that
    // day. No range is checked here.
    std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    *dt = t_datetime{y, mo, d, h, mi, s, 0};
}

// Takes the record as UTC and rewrites it in place as local time before looking at the buffer, so
// a call with a null buffer still converts. A second call on the same record would shift it by the
// zone offset again.
RUX_API void sysdateformat_formatdatetime(t_datetime *dt, long flags, long, char *buf, long size) {
    if (!dt) return;
    std::tm utc{};
    utc.tm_year = dt->year - 1900;
    utc.tm_mon = dt->month - 1;
    utc.tm_mday = dt->day;
    utc.tm_hour = dt->hour;
    utc.tm_min = dt->minute;
    utc.tm_sec = dt->second;
    // timegm reads the fields as UTC, whatever the local zone, and carries over fields that are
    // out of range: hour 24 becomes hour 0 of the next day.
    std::time_t when = timegm(&utc);
    std::tm local{};
    localtime_r(&when, &local);
    *dt = from_tm(local, dt->millisecond >= 1000 ? 0 : dt->millisecond);

    const char *relative = nullptr;
    // The record already holds local time here, which the comparison with today's local date
    // depends on.
    if (flags & SYSDATEFORMAT_RELATIVE) relative = relative_day(*dt, g_today ? g_today() : system_today());
    char date[128] = "";
    if (relative)
        std::snprintf(date, sizeof(date), "%s", relative);
    else
        std::strftime(date, sizeof(date), "%x", &local);
    char time[128] = "";
    std::strftime(time, sizeof(time), time_format_without_seconds().c_str(), &local);
    std::string text = std::string(date) + " " + time;
    if (!buf || size <= 0) return;
    // One byte is kept for the terminator: with size 10 at most 9 bytes of text are copied, and
    // with size 1 the result is an empty string.
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
}

}  // extern "C"
