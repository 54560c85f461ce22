/* Inlets: the additional inputs of an object (the object itself is its leftmost inlet). */
#ifndef RUX_INLET_H
#define RUX_INLET_H

#include "rux_types.h"

RUX_BEGIN_DECLS

typedef struct t_inlet t_inlet;

RUX_API t_inlet *inlet_append(void *owner, void *receiver, t_symbol *type, t_symbol *selector);
RUX_API long inlet_count(void *x);
RUX_API void *inlet_nth(void *x, long n);
RUX_API void inlet_to(t_inlet *x, void *receiver);

/* The standard delivery of a list to one object. */
RUX_API void *stdlist(t_object *x, t_symbol *s, short ac, t_atom *av);
/* The standard "inletinfo" method: every inlet but the leftmost is cold. */
RUX_API void stdinletinfo(t_object *x, void *b, long index, char *t);
/* The standard assistance text, from a string list. */
RUX_API void assist_string(short id, long kind, long number, short firstin, short firstout, char *dst, ...);
/* Pops the calling thread's id from a proxy's thread-id stack; answers it, 0 when absent. */
RUX_API long proxy_popthread(void *stack);

/* The older creation calls: each new inlet goes in front. */
RUX_API t_inlet *inlet_new(void *owner, const char *selector);
RUX_API t_inlet *inlet4(void *owner, void *receiver, const char *type, const char *selector);
RUX_API t_inlet *intin(void *owner, short n);
RUX_API t_inlet *floatin(void *owner, short n);

RUX_END_DECLS

#endif
