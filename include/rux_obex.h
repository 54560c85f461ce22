/* Per-object storage of extra values by key (the "obex"), and the retain count kept there. */
#ifndef RUX_OBEX_H
#define RUX_OBEX_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

RUX_API t_hashtab *object_obex_get(void *x);
RUX_API t_rux_err object_obex_set(void *x, t_hashtab *obex);
RUX_API t_hashtab *object_obex_enforce(void *x);
RUX_API t_rux_err object_obex_lookup(void *x, t_symbol *key, t_object **val);
RUX_API t_rux_err object_obex_store(void *x, t_symbol *key, t_object *val);
RUX_API t_rux_err object_obex_storeflags(void *x, t_symbol *key, t_object *val, long flags);
RUX_API void object_obex_free(void *x);
RUX_API t_rux_err object_obex_dumpout(void *x, t_symbol *s, long argc, t_atom *argv);
RUX_API t_rux_err object_retain(t_object *x);
RUX_API t_rux_err object_release(t_object *x);

/* Per-object values by category and name. */
RUX_API t_rux_err object_sticky(t_object *x, t_symbol *stickyname, t_symbol *s, t_object *o);
RUX_API t_rux_err object_sticky_clear(t_object *x, t_symbol *stickyname, t_symbol *s);

/* Cloning. */
RUX_API t_object *object_clone(t_object *x);
RUX_API long class_clonable(t_class *c);
RUX_API long object_clonable(t_object *x);
RUX_API t_object *object_clone_generic(t_object *x);

/* The first atom when it is an object of class "dictionary", else null. */
RUX_API t_object *object_dictionaryarg(long ac, t_atom *av);
RUX_API long class_is_box(t_class *c);
RUX_API long class_is_ui(t_class *c);
/* Sorts symbols in place by their names, byte by byte. */
RUX_API t_rux_err symbolarray_sort(long ac, t_symbol **av);
/* The object's quick reference: its attributes and messages, one line a symbol, into the
 * caller's array of 256 symbols; *numitems is set to the number of lines. */
RUX_API t_rux_err object_obex_quickref(void *x, long *numitems, t_symbol **items);

/* The setter of attributes set through a typed method: the attribute's own attribute "typedfun"
 * holds the method object whose entry is called on the object. */
RUX_API t_rux_err attr_typedfun_set(void *x, t_object *attr, long ac, t_atom *av);

/* Post the symbol's name as an error or a message of the object, on the main thread. */
RUX_API void error_sym(void *x, t_symbol *s);
RUX_API void post_sym(void *x, t_symbol *s);

RUX_END_DECLS

#endif
