/* Console posting. Every function formats its text once (into 2,048 characters at most) and
 * hands the finished line to the console; the text is never used as a format again. Any
 * thread may post. */
#ifndef RUX_POST_H
#define RUX_POST_H

#include "rux_types.h"

RUX_BEGIN_DECLS

RUX_API void post(const char *fmt, ...) RUX_PRINTF(1, 2);
RUX_API void error(const char *fmt, ...) RUX_PRINTF(1, 2);
RUX_API void cpost(const char *fmt, ...) RUX_PRINTF(1, 2);
RUX_API void object_post(t_object *x, const char *fmt, ...) RUX_PRINTF(2, 3);
RUX_API void object_error(t_object *x, const char *fmt, ...) RUX_PRINTF(2, 3);
RUX_API void object_warn(t_object *x, const char *fmt, ...) RUX_PRINTF(2, 3);
RUX_API void object_bug(t_object *x, const char *fmt, ...) RUX_PRINTF(2, 3);
RUX_API void object_error_obtrusive(t_object *x, const char *fmt, ...) RUX_PRINTF(2, 3);

RUX_API void poststring(const char *text);
RUX_API void postatom(t_atom *ap);
RUX_API void xsetpost(void);
RUX_API void post_displayrecent(void);

RUX_API long errorcount_get(void);
RUX_API long errorcount_set(long count);

RUX_API void debug_print(void);
/* Takes any arguments and does nothing (the handler of the reference generator's messages). */
RUX_API void debug_printf(const char *fmt, ...);
RUX_API void debug_breakpoint(void);

/* The console's entry point. kind: 0 message, 1 error, 2 warning, 3 bug. flags: 1 start a new
 * line, 2 append the text, 4 end the line, 8 start a new line when the poster changed. */
RUX_API void object_poststring(t_object *x, long kind, long flags, const char *text);
/* The console has no text position: both outputs become 0. */
RUX_API void post_getpos(short *row, short *column);

RUX_END_DECLS

#endif
