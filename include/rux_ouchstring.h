/* Alerts. */
#ifndef RUX_OUCHSTRING_H
#define RUX_OUCHSTRING_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Shows an alert with the formatted message (at most 255 characters) and an OK button. */
RUX_API void ouchstring(const char *fmt, ...) RUX_PRINTF(1, 2);

RUX_END_DECLS

#endif
