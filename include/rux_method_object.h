/* Method objects: an object holding one method entry. */
#ifndef RUX_METHOD_OBJECT_H
#define RUX_METHOD_OBJECT_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

RUX_API t_object *method_object_new(t_method fun, const char *selector, ...);
RUX_API t_object *method_object_new_messlist(t_messlist *m);
RUX_API t_symbol *method_object_getname(t_object *x);
RUX_API void method_object_setname(t_object *x, t_symbol *s);
RUX_API t_method method_object_getmethod(t_object *x);
RUX_API void method_object_setmethod(t_object *x, t_method m);
RUX_API t_messlist *method_object_getmesslist(t_object *x);
RUX_API void method_object_setmesslist(t_object *x, t_messlist *m);
/* Kept for plug-ins built against older versions; does nothing. */
RUX_API void method_object_free(void);

RUX_END_DECLS

#endif
