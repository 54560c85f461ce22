/* Times and dates. */
#ifndef RUX_SYSTIME_H
#define RUX_SYSTIME_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* A date and time of the calendar: month 1 to 12, day 1 to 31, hour 0 to 23. */
typedef struct t_datetime {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
} t_datetime;

/* Milliseconds of a monotonic clock, wrapping at 32 bits (about 49.7 days). */
RUX_API uint32_t systime_ms(void);
/* Sixtieths of a second of the same clock, wrapping at 32 bits. */
RUX_API uint32_t systime_ticks(void);

/* The current local date and time. */
RUX_API void systime_datetime(t_datetime *d);

/* Whole seconds from 1 January 1904 00:00 to the date, taken as it stands (no time-zone
 * conversion; the milliseconds are ignored; a month, day or time beyond its range carries
 * into the next larger unit). 0 for null and for dates before 1904; 0xFFFFFFFF when the
 * count does not fit in 32 bits. */
RUX_API uint32_t systime_datetoseconds(const t_datetime *d);
/* 1 January 1904 00:00 plus the seconds (no time-zone conversion). */
RUX_API void systime_secondstodate(uint32_t seconds, t_datetime *d);
/* systime_datetoseconds of the current local date and time. */
RUX_API uint32_t systime_seconds(void);

RUX_END_DECLS

#endif
