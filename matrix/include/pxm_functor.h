/* Functors: objects that map a vector of n coordinates to one value, in three numeric forms (16.16
 * fixed point, where 65536 stands for 1.0, float32 and float64).
 *
 * A functor class is a library class completed by pxm_functor_setup_class: it then carries its
 * categories and an interface record of twelve evaluators, and it is filed in the process-wide
 * functor table under its functor name ("gradient") and under its category and name joined by a
 * dot ("noise.gradient"). Callers fetch the interface once (through a wrapper) and call a slot per
 * value, never a message.
 *
 * An evaluator is called with the functor object, a count n and n coordinates of its form and
 * answers one value of that form; a one-value function takes and answers one value. Call each
 * through a pointer of its exact type: a float result comes back where a generic method pointer
 * does not look for it. */
#ifndef PXM_FUNCTOR_H
#define PXM_FUNCTOR_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_linklist.h"
#include "pxm_object.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

typedef int32_t (*t_pxm_functor_evalfixed)(void *x, int32_t n, const int32_t *v);
typedef float (*t_pxm_functor_evalfloat32)(void *x, int32_t n, const float *v);
typedef double (*t_pxm_functor_evalfloat64)(void *x, int32_t n, const double *v);

typedef int32_t (*t_pxm_functor_fixed_fn)(void *x, int32_t v);
typedef float (*t_pxm_functor_float32_fn)(void *x, float v);
typedef double (*t_pxm_functor_float64_fn)(void *x, double v);

/* One record per functor class, never null in any slot: a class's method of that name at set-up
 * time, the general evaluator of its form for an absent one-, two- or three-coordinate form, and
 * an evaluator that answers 0 for an absent general one. */
typedef struct t_pxm_functor_interface {
    t_pxm_functor_evalfixed evalfixed;
    t_pxm_functor_evalfixed evalfixed_1d;
    t_pxm_functor_evalfixed evalfixed_2d;
    t_pxm_functor_evalfixed evalfixed_3d;
    t_pxm_functor_evalfloat32 evalfloat32;
    t_pxm_functor_evalfloat32 evalfloat32_1d;
    t_pxm_functor_evalfloat32 evalfloat32_2d;
    t_pxm_functor_evalfloat32 evalfloat32_3d;
    t_pxm_functor_evalfloat64 evalfloat64;
    t_pxm_functor_evalfloat64 evalfloat64_1d;
    t_pxm_functor_evalfloat64 evalfloat64_2d;
    t_pxm_functor_evalfloat64 evalfloat64_3d;
} t_pxm_functor_interface;

/* How an object holds another functor; usable only when both members are set. The owner frees
 * the object with pxm_object_free. */
typedef struct t_pxm_functor_wrapper {
    void *object;
    t_pxm_functor_interface *iface;
} t_pxm_functor_wrapper;

/* One array of values held in the three forms, owned by the record (pxm_newptr blocks). */
typedef struct t_pxm_functor_combined_dynarray {
    int32_t *fixed_values;
    float *float32_values;
    double *float64_values;
    int32_t count;
} t_pxm_functor_combined_dynarray;

/* Completes a functor class: adds the category; unless the class is set up already, adds the
 * default fixed and float32 evaluators it lacks, the one-, two- and three-coordinate forms, the
 * messages "eval", "evaluate" and "setattr" and the interface record, and files the class under
 * its name and under "category.name" (each only while no other class holds that key). A second
 * set-up only adds the category. 0; 'INVP' for a null argument; 'EROR' when "category.name" is
 * longer than 255 characters (nothing done). */
PXM_API t_pxm_result pxm_functor_setup_class(t_class *c, const char *category, const char *name);
/* Appends the category symbol to the class's list of categories. 0, or 'EROR' when the list
 * cannot be made. */
PXM_API t_pxm_result pxm_functor_addcategory(t_class *c, t_symbol *category);
/* The class's list of category symbols, or null. */
PXM_API t_pxm_linklist *pxm_functor_getcategorylist(t_class *c);
/* The class filed under the key, when a category is given only if the class is in it; null when
 * none. */
PXM_API t_class *pxm_functor_lookup(t_symbol *category, t_symbol *name);
/* A new list of the filed classes (one element per key, so a class filed under two keys is listed
 * twice), of one category or of all; null when none. The caller frees the list with
 * pxm_linklist_chuck, which leaves the classes alone. */
PXM_API t_pxm_linklist *pxm_functor_classlist_in_category(t_symbol *category);
/* Creates the functor filed under the name, or under the text after any of its dots ("x.gradient"
 * finds "gradient"); the category is not used. 0, or 'INVP' for a null argument, an unknown name
 * (nothing changed) or a failed creation. */
PXM_API t_pxm_result pxm_functor_new_object_with_interface(void **object_out, t_pxm_functor_interface **interface_out,
                                                           t_symbol *category, t_symbol *name);
/* Frees the functor the wrapper holds and creates the one of the name in its place. */
PXM_API t_pxm_result pxm_functor_wrapper_init(t_pxm_functor_wrapper *w, t_symbol *category, t_symbol *name);
/* The message "setattr" of every functor: an attribute name, then its value. A name that is a
 * sub-functor's ("filter", "basis") followed by at least two atoms reaches that sub-functor's
 * "setattr" with the atoms after the name. 'EROR' when the first atom is not a symbol. */
PXM_API t_pxm_result pxm_functor_setattr(void *x, t_symbol *s, long ac, t_atom *av);

/* One form evaluated through an evaluator of another: at most 256 coordinates are converted (a
 * real to 16.16 is multiplied by 65536 and truncated toward zero), the result converted back. */
PXM_API double pxm_functor_eval_float64_with_float32(void *x, int32_t n, const double *v,
                                                     t_pxm_functor_evalfloat32 eval);
PXM_API double pxm_functor_eval_float64_with_fixed(void *x, int32_t n, const double *v, t_pxm_functor_evalfixed eval);
PXM_API float pxm_functor_eval_float32_with_float64(void *x, int32_t n, const float *v,
                                                    t_pxm_functor_evalfloat64 eval);
PXM_API float pxm_functor_eval_float32_with_fixed(void *x, int32_t n, const float *v, t_pxm_functor_evalfixed eval);
PXM_API int32_t pxm_functor_eval_fixed_with_float64(void *x, int32_t n, const int32_t *v,
                                                    t_pxm_functor_evalfloat64 eval);
PXM_API int32_t pxm_functor_eval_fixed_with_float32(void *x, int32_t n, const int32_t *v,
                                                    t_pxm_functor_evalfloat32 eval);

/* A separable functor from its one-value function: the sum or the product of f over the
 * coordinates. The fixed product keeps 12 fraction bits of each factor. A count of 0 or less
 * evaluates the one coordinate 0 and reads nothing. */
PXM_API double pxm_functor_eval_float64_with_scalar_sum(void *x, int32_t n, const double *v,
                                                        t_pxm_functor_float64_fn f);
PXM_API float pxm_functor_eval_float32_with_scalar_sum(void *x, int32_t n, const float *v,
                                                       t_pxm_functor_float32_fn f);
PXM_API int32_t pxm_functor_eval_fixed_with_scalar_sum(void *x, int32_t n, const int32_t *v,
                                                       t_pxm_functor_fixed_fn f);
PXM_API double pxm_functor_eval_float64_with_scalar_product(void *x, int32_t n, const double *v,
                                                            t_pxm_functor_float64_fn f);
PXM_API float pxm_functor_eval_float32_with_scalar_product(void *x, int32_t n, const float *v,
                                                           t_pxm_functor_float32_fn f);
PXM_API int32_t pxm_functor_eval_fixed_with_scalar_product(void *x, int32_t n, const int32_t *v,
                                                           t_pxm_functor_fixed_fn f);

/* A fixed-point functor from a table of 65536 16.16 values sampling [0, 1): each coordinate
 * indexes the table directly, clipped to 0..65535 or wrapped modulo 65536. The object is not used.
 * A count of 0 or less evaluates the one coordinate 0 and reads nothing of v. */
PXM_API int32_t pxm_functor_eval_fixed_with_lut_clip_sum(void *x, int32_t n, const int32_t *v, const int32_t *table);
PXM_API int32_t pxm_functor_eval_fixed_with_lut_clip_product(void *x, int32_t n, const int32_t *v,
                                                             const int32_t *table);
PXM_API int32_t pxm_functor_eval_fixed_with_lut_wrap_sum(void *x, int32_t n, const int32_t *v, const int32_t *table);
PXM_API int32_t pxm_functor_eval_fixed_with_lut_wrap_product(void *x, int32_t n, const int32_t *v,
                                                             const int32_t *table);

/* Replaces the record's arrays by n uninitialised values in each form. 'INVP' for a null record
 * or a negative count (the record unchanged) and when an allocation fails (the arrays before it
 * kept; destroy or initialise the record again before use). */
PXM_API t_pxm_result pxm_functor_combined_dynarray_init(t_pxm_functor_combined_dynarray *r, int32_t n);
/* Frees the arrays and sets the count to 0. 'INVP' for a null record. */
PXM_API t_pxm_result pxm_functor_combined_dynarray_destroy(t_pxm_functor_combined_dynarray *r);

PXM_END_DECLS

#endif
