/* Tasks run when the application quits, newest first. */
#ifndef RUX_QUITTASK_H
#define RUX_QUITTASK_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

RUX_API void quittask_install(t_method m, void *a);
RUX_API void quittask_remove(t_method m);
RUX_API void quittask_remove2(t_method m, void *a);
RUX_API void quittask_runall(void);
/* Non-zero once the program is asked to quit and has not yet ended the work under way (a quit
 * signal waiting to be handled, or a stop a test asked for): long work, such as a load or the
 * decoding of a large picture, asks this between its steps and stops early. */
RUX_API long quittask_requested(void);

RUX_END_DECLS

#endif
