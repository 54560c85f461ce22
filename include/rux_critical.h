/* Critical regions: re-entrant locks. A null region, or the value RUX_CRITICAL_GLOBAL (-1),
 * selects the process-wide global region. */
#ifndef RUX_CRITICAL_H
#define RUX_CRITICAL_H

#include "rux_types.h"

RUX_BEGIN_DECLS

typedef struct t_critical_section *t_critical;

#define RUX_CRITICAL_GLOBAL ((t_critical)(intptr_t)-1)

/* Writes null into *slot, then a new region when one can be made. */
RUX_API void critical_new(t_critical *slot);
RUX_API void critical_enter(t_critical region);
RUX_API void critical_exit(t_critical region);
/* 0 when entered (also by the thread that already holds it), 1 when another thread holds it. */
RUX_API short critical_tryenter(t_critical region);
RUX_API void critical_free(t_critical region);

RUX_END_DECLS

#endif
