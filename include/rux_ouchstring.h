/* Alerts: a modal message with up to three buttons. */
#ifndef RUX_OUCHSTRING_H
#define RUX_OUCHSTRING_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Shows an alert with the formatted message (at most 255 characters) and an OK button. Called
 * on the scheduler's timer thread or at interrupt level it waits for the main thread, unless
 * another alert already waits (then it is dropped). */
RUX_API void ouchstring(const char *fmt, ...) RUX_PRINTF(1, 2);
/* Shows the formatted message with the buttons "Yes", "No" and "Cancel"; answers 1, 2 or 3
 * (closing the alert answers the last button pressed in any alert, -1 before any). */
RUX_API long advise(const char *fmt, ...) RUX_PRINTF(1, 2);
/* The same with the buttons "Save", "Don't Save" and "Cancel"; the window is not used. */
RUX_API long wind_advise(t_object *window, const char *fmt, ...) RUX_PRINTF(2, 3);

RUX_END_DECLS

#endif
