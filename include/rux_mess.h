/* Typed message dispatch: delivering a selector and a list of atoms to an object, with the
 * arguments checked against the method's declared types. */
#ifndef RUX_MESS_H
#define RUX_MESS_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

RUX_API void *typedmess(t_object *x, t_symbol *s, long ac, t_atom *av);
RUX_API t_messlist *typedmess_findmethod(t_object *x, t_symbol *s, long noanything);
RUX_API void *typedmess_callmethod(t_object *x, t_messlist *mp, t_symbol *s, long ac, t_atom *av);

RUX_API t_method getfn(t_object *x, t_symbol *s);
RUX_API t_method egetfn(t_object *x, t_symbol *s);
RUX_API t_method zgetfn(t_object *x, t_symbol *s);

RUX_API void *method_true(void *x);
RUX_API void *method_false(void *x);
RUX_API void *nullfn(void);

RUX_END_DECLS

#endif
