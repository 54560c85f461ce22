/* pxmlib's objects and classes: result codes, the library's class and object interface over the
 * runtime's (every class lives in the library namespace "pixmo"), and posting that names the
 * patcher box carrying a library object. */
#ifndef PXM_OBJECT_H
#define PXM_OBJECT_H

#include <stdint.h>

#include "pxm_export.h"
#include "rux_types.h"
#include "rux_object.h"

PXM_BEGIN_DECLS

/* A result: 0 for success, else a four-character code with the first character in the most
 * significant byte. */
typedef int32_t t_pxm_result;

#define PXM_CODE(a, b, c, d) \
    ((t_pxm_result)(((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d)))

enum {
    PXM_ERR_NONE = 0,
    PXM_ERR_SUPPRESS = ('S' << 24) | ('P' << 16) | ('R' << 8) | 'S',         /* failure already reported */
    PXM_ERR_DUPLICATE = ('D' << 24) | ('U' << 16) | ('P' << 8) | 'L',
    PXM_ERR_DATA_UNAVAILABLE = ('D' << 24) | ('U' << 16) | ('V' << 8) | 'L',
    PXM_ERR_GENERIC = ('E' << 24) | ('R' << 16) | ('O' << 8) | 'R',
    PXM_ERR_HW_UNAVAILABLE = ('H' << 24) | ('U' << 16) | ('V' << 8) | 'L',
    PXM_ERR_INVALID_OBJ = ('I' << 24) | ('N' << 16) | ('O' << 8) | 'B',
    PXM_ERR_INVALID_INPUT = ('I' << 24) | ('N' << 16) | ('V' << 8) | 'I',
    PXM_ERR_INVALID_OUTPUT = ('I' << 24) | ('N' << 16) | ('V' << 8) | 'O',
    PXM_ERR_INVALID_PTR = ('I' << 24) | ('N' << 16) | ('V' << 8) | 'P',
    PXM_ERR_MISMATCH_DIM = ('M' << 24) | ('S' << 16) | ('D' << 8) | 'M',
    PXM_ERR_MISMATCH_PLANE = ('M' << 24) | ('S' << 16) | ('P' << 8) | 'L',
    PXM_ERR_MISMATCH_TYPE = ('M' << 24) | ('S' << 16) | ('T' << 8) | 'P',
    PXM_ERR_MATRIX_UNKNOWN = ('M' << 24) | ('X' << 16) | ('U' << 8) | 'N',
    PXM_ERR_OUT_OF_BOUNDS = ('O' << 24) | ('B' << 16) | ('N' << 8) | 'D',
    PXM_ERR_OBJECT_BUSY = ('O' << 24) | ('B' << 16) | ('S' << 8) | 'Y',
    PXM_ERR_OUT_OF_MEM = ('O' << 24) | ('M' << 16) | ('E' << 8) | 'M'
};

/* Objects. The 16-word calls pass up to sixteen argument words; doubles given to them travel
 * apart, as the platform passes them, and arrive as they were given. */
PXM_API void *pxm_object_alloc(t_class *c);
PXM_API void *pxm_object_new(t_symbol *classname, ...);
PXM_API t_pxm_result pxm_object_free(void *x);
PXM_API t_class *pxm_object_class(void *x);
PXM_API t_symbol *pxm_object_classname(void *x);
PXM_API void *pxm_object_method(void *x, t_symbol *s, ...);
PXM_API t_rux_err pxm_object_method_typed(void *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
PXM_API t_method pxm_object_getmethod(void *x, t_symbol *s);
PXM_API t_object *pxm_object_attr_get(void *x, t_symbol *attrname);
/* Registration in the library namespace. pxm_object_register answers the object that now
 * holds the name; pxm_object_findregisteredbyptr answers the object's name only when it is
 * registered in the library namespace. */
PXM_API void *pxm_object_register(void *x, t_symbol *s);
PXM_API t_pxm_result pxm_object_unregister(void *x);
PXM_API void *pxm_object_findregistered(t_symbol *s);
PXM_API t_symbol *pxm_object_findregisteredbyptr(void *x);
PXM_API void *pxm_object_attach(t_symbol *s, void *client);
PXM_API t_pxm_result pxm_object_detach(t_symbol *s, void *client);
PXM_API t_pxm_result pxm_object_notify(void *x, t_symbol *s, void *data);
PXM_API t_pxm_result pxm_object_exportsummary(void *x, ...);
/* 1 when the object's "getname" answer is the symbol, or when the symbol is given and is the
 * object's class name; else 0. */
PXM_API long pxm_object_name_match(void *x, t_symbol *name);
PXM_API long pxm_object_classname_match(void *x, t_symbol *name);
PXM_API t_symbol *pxm_object_method_argsafe_get(void *x, t_symbol *s);

/* Classes. pxm_class_new takes the constructor's argument type codes after the type (up to
 * sixteen, ended by 0) and gives the class the library's standard methods; pxm_class_register
 * files it in the library namespace. Method type codes: up to sixteen, ended by 0. */
PXM_API t_class *pxm_class_new(const char *name, t_method mnew, t_method mfree, long size, long type, ...);
PXM_API t_pxm_result pxm_class_free(t_class *c);
PXM_API t_pxm_result pxm_class_register(t_class *c);
PXM_API t_class *pxm_class_findbyname(t_symbol *name);
PXM_API t_symbol *pxm_class_nameget(t_class *c);
PXM_API t_method pxm_class_method(t_class *c, t_symbol *s);
PXM_API t_object *pxm_class_attr_get(t_class *c, t_symbol *attrname);
PXM_API t_pxm_result pxm_class_addmethod(t_class *c, t_method m, const char *name, ...);
PXM_API t_pxm_result pxm_class_addattr(t_class *c, t_object *attr);
PXM_API t_pxm_result pxm_class_addadornment(t_class *c, t_object *o);
PXM_API void *pxm_class_adornment_get(t_class *c, t_symbol *classname);
PXM_API t_pxm_result pxm_class_addtypedwrapper(t_class *c, t_method m, const char *name, ...);
PXM_API t_messlist *pxm_class_typedwrapper_get(t_class *c, t_symbol *s);
/* The method name that may stand in for `name` with checked arguments. */
PXM_API t_pxm_result pxm_class_method_addargsafe(t_class *c, const char *name, const char *safename);
PXM_API t_symbol *pxm_class_method_argsafe_get(t_class *c, t_symbol *s);

PXM_API void *pxm_method_true(void *x);
PXM_API void *pxm_method_false(void *x);

/* Posting: an error or a message of the object, cut to 2,048 characters, attributed to the
 * patcher box that is the object or wraps it when there is one. */
PXM_API void pxm_object_error(void *x, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
PXM_API void pxm_object_post(void *x, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* Reports on the main thread: the result code's message (nothing for 0 and PXM_ERR_SUPPRESS),
 * or the symbol's text after the class name, as an error or a message. */
PXM_API void pxm_error_code(void *x, t_pxm_result code);
PXM_API void pxm_error_sym(void *x, t_symbol *s);
PXM_API void pxm_post_sym(void *x, t_symbol *s);

PXM_END_DECLS

#endif
