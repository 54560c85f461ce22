/* Outlets: an object's outputs and their connections. A send calls every receiver at once on the
 * calling thread, newest connection first, so a message travels depth-first through the graph
 * before the send returns. */
#ifndef RUX_OUTLET_H
#define RUX_OUTLET_H

#include "rux_types.h"

RUX_BEGIN_DECLS

typedef struct t_outlet t_outlet;

RUX_API t_outlet *outlet_alloc(void *owner, t_symbol *type);
RUX_API t_outlet *outlet_append(void *owner, t_symbol *label, t_symbol *type);
RUX_API long outlet_add(t_outlet *x, void *dest);
RUX_API long outlet_canadd(t_outlet *x, void *dest);
RUX_API void outlet_rm(t_outlet *x, void *dest);

/* The sends answer 1 after a completed send, 0 when the send was cut off. */
RUX_API void *outlet_bang(t_outlet *x);
RUX_API void *outlet_int(t_outlet *x, t_atom_long n);
RUX_API void *outlet_float(t_outlet *x, double f);
RUX_API void *outlet_list(t_outlet *x, t_symbol *s, short ac, t_atom *av);
RUX_API void *outlet_anything(t_outlet *x, t_symbol *s, short ac, t_atom *av);
RUX_API void *outlet_sendselector(t_outlet *x, t_symbol *s);

RUX_API void outlet_msg(t_outlet *x, t_symbol *classname, t_symbol *s, void *a, void *b);
RUX_API void outlet_addmonitor(t_outlet *x, t_object *monitor, void *dest, t_symbol *key, long flags);
RUX_API void outlet_removemonitor(t_outlet *x, void *dest, t_symbol *key, long flags);
RUX_API void outlet_notify(t_outlet *x);
RUX_API long outlet_count(void *x);
RUX_API t_outlet *outlet_nth(void *x, long n);

/* The older creation calls: each new outlet goes in front, so objects that make their outlets one
 * after the other get them from right to left. */
RUX_API t_outlet *outlet_new(void *owner, const char *type);
RUX_API t_outlet *bangout(void *owner);
RUX_API t_outlet *intout(void *owner);
RUX_API t_outlet *floatout(void *owner);
RUX_API t_outlet *listout(void *owner);
/* Sends an atom list in the form its contents call for. */
RUX_API void *outlet_atoms(t_outlet *x, short ac, t_atom *av);

RUX_END_DECLS

#endif
