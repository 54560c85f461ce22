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

RUX_END_DECLS

#endif
