/* Qelems and deferred calls: work handed to the main thread's queue, which the main thread's
 * tick services (at most the queue throttle a tick). */
#ifndef RUX_QELEM_H
#define RUX_QELEM_H

#include "rux_types.h"

RUX_BEGIN_DECLS

typedef struct t_qelem t_qelem;
typedef void (*t_qelem_fun)(void *arg);
/* The call of a deferred message: function(object, selector, ac, av). */
typedef void (*t_defer_fun)(void *object, t_symbol *s, short ac, t_atom *av);
/* A deferred call waiting in the queue; freed by the queue once it has run. */
typedef struct t_defercall t_defercall;

RUX_API t_qelem *qelem_new(void *arg, t_qelem_fun fun);
RUX_API void qelem_set(t_qelem *q);
RUX_API void qelem_front(t_qelem *q);
RUX_API void qelem_unset(t_qelem *q);
RUX_API void qelem_free(t_qelem *q);
RUX_API void qelem_idleset(t_qelem *q);
RUX_API void qelem_idlefront(t_qelem *q);
RUX_API void qelem_idleunset(t_qelem *q);
RUX_API void qelem_idlefree(t_qelem *q);

/* Runs the idle queue; 1 when fewer than ten qelems wait in the main-thread queue. */
RUX_API long sched_idledequeue(void);

/* Each answers the queued call, or null when the call ran at once. */
RUX_API t_defercall *defer(void *object, t_defer_fun fun, t_symbol *s, short ac, t_atom *av);
RUX_API t_defercall *defer_low(void *object, t_defer_fun fun, t_symbol *s, short ac, t_atom *av);
RUX_API t_defercall *defer_front(void *object, t_defer_fun fun, t_symbol *s, short ac, t_atom *av);
RUX_API t_defercall *defer_medium(void *object, t_defer_fun fun, t_symbol *s, short ac, t_atom *av);
RUX_API t_defercall *defer_sys_low(void *object, t_defer_fun fun, t_symbol *s, short ac, t_atom *av);

RUX_END_DECLS

#endif
