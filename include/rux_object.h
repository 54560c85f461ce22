/* Objects: the header every object starts with, method entries, creation, freeing, untyped and
 * typed calls by selector, and attribute access. */
#ifndef RUX_OBJECT_H
#define RUX_OBJECT_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* A method: called with the receiver first, then its declared arguments (longs, symbols and
 * objects as pointer-sized words, floats as doubles). */
typedef void *(*t_method)(void *, ...);

/* The magic word of a valid object. */
#define OBJ_MAGIC 0x68CEBD9B

/* One method entry: selector, function and up to seven argument type codes ended by 0. */
typedef struct t_messlist {
    t_symbol *sym;
    t_method fun;
    char types[8];
} t_messlist;

struct t_inlet;
struct t_outlet;

/* The header at the start of every object. Objects of tiny classes carry only the first two
 * words; their own fields begin where `inlets` would be. */
struct t_object {
    t_messlist *messlist; /* the first method entry of the object's class */
    intptr_t magic;       /* OBJ_MAGIC while the object is valid */
    struct t_inlet *inlets;
    struct t_outlet *outlets;
};

/* The header of objects of tiny classes. */
typedef struct t_tinyobject {
    t_messlist *messlist;
    intptr_t magic;
} t_tinyobject;

RUX_API void *object_alloc(t_class *c);
RUX_API void object_zero(void *x);
RUX_API void *object_new(t_symbol *name_space, t_symbol *classname, ...);
RUX_API void *object_new_typed(t_symbol *name_space, t_symbol *classname, long ac, t_atom *av);
RUX_API void *object_new_fromatoms(t_symbol *classname, t_symbol *name_space, long ac, t_atom *av, long flags);
RUX_API t_rux_err class_loadexternal(t_symbol *classname);
RUX_API t_rux_err object_free(void *x);

/* Calls the method for `s` with up to sixteen argument words (doubles travel apart, as the
 * platform passes them). Answers the method's result, 0 when there is none. */
RUX_API void *object_method(void *x, t_symbol *s, ...);
RUX_API t_method object_getmethod(void *x, t_symbol *s);
RUX_API t_rux_err object_method_typed(void *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
RUX_API t_rux_err object_method_typedfun(void *x, t_messlist *mp, t_symbol *s, long ac, t_atom *av, t_atom *rv);
RUX_API t_rux_err object_getvalueof(void *x, long *ac, t_atom **av);
RUX_API t_rux_err object_setvalueof(void *x, long ac, t_atom *av);

RUX_API t_symbol *object_classname(void *x);
RUX_API t_class *object_class(void *x);
RUX_API t_symbol *object_namespace(void *x);
RUX_API long object_classname_compare(void *x, t_symbol *name);

/* Instance attributes and methods. */
RUX_API t_rux_err object_addattr(void *x, t_object *attr);
RUX_API t_rux_err object_deleteattr(void *x, t_symbol *attrname);
RUX_API t_rux_err object_chuckattr(void *x, t_symbol *attrname);
RUX_API t_rux_err object_addmethod(void *x, t_method fun, const char *selector, ...);
RUX_API t_object *object_getmethod_object(void *x, t_symbol *s);
RUX_API t_rux_err object_deletemethod(void *x, t_symbol *s);
RUX_API t_rux_err object_chuckmethod(void *x, t_symbol *s);

/* Attribute access by name. */
RUX_API t_object *object_attr_get(void *x, t_symbol *attrname);
RUX_API t_rux_err object_attr_getnames(void *x, long *argc, t_symbol ***argv);
RUX_API void *object_attr_gettarget(void *x);
RUX_API t_method object_attr_method(void *x, t_symbol *methodname, void **attr, long *get);
RUX_API long object_attr_usercanset(void *x, t_symbol *s);
RUX_API long object_attr_usercanget(void *x, t_symbol *s);
RUX_API t_rux_err object_attr_getvalueof(void *x, t_symbol *s, long *argc, t_atom **argv);
RUX_API t_rux_err object_attr_setvalueof(void *x, t_symbol *s, long argc, t_atom *argv);
RUX_API t_rux_err object_attr_getdump(void *x, t_symbol *s, long argc, t_atom *argv);
RUX_API t_rux_err object_attrhash_apply(t_object *x, t_hashtab *attrhash);

/* Start-up of the object system. */
RUX_API t_rux_err object_init(void);
/* 1 when the matrix library's bridge functions are available. */
RUX_API long pixmo_bridge_resolve(void);
/* 1 when x is an object that has been made and not yet freed and carries the magic word, else
 * 0. Asks the registry of live objects first, so a pointer to freed memory is never read. */
RUX_API long rux_object_isalive(const void *x);

RUX_END_DECLS

#endif
