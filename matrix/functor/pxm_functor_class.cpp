// The frame of the functor classes.
#include "matrix/functor/pxm_functor_class.h"

#include <string>

#include "pxm_library.h"
#include "pxm_memory.h"
#include "matrix/core/math/pxm_math_convert.h"
#include "rux_atom.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

// Functor classes are assembled here in stages, and their attribute values are moved to and from
// atoms. A class starts in functor_class_new, gains its attributes and evaluators, and is
// registered by functor_class_finish last. The adders don't test the class pointer, so a caller
// must stop when creation returns null. Setters read through the atom readers, which answer a
// default instead of failing, and array getters answer through float64_atoms_out.
t_class *functor_class_new(const char *category, const char *name, t_method mnew, t_method mfree, size_t size) {
    std::string cls = std::string("pxm_functor_") + category + "_" + name;
    // Category "distance" and name "euclidean.squared" give
    // "pxm_functor_distance_euclidean_squared".
    for (char &ch : cls)
        if (ch == '.') ch = '_';
    t_class *c = pxm_class_new(cls.c_str(), mnew, mfree, static_cast<long>(size), 0L);
    if (!c) post("couldn't allocate memory for class %s", cls.c_str());
    return c;
}

void functor_addattr(t_class *c, const char *name, t_symbol *type, size_t offset, t_method set, t_method get) {
    // The getter goes before the setter here, the reverse of this function's parameters; both are
    // t_method, so a swap would still compile.
    auto *attr = static_cast<t_object *>(
        pxm_object_new(_pxm_sym_pxm_attr_offset, name, type, 0L, get, set, static_cast<long>(offset)));
    // An attribute that cannot be made is left out without a report, and the class goes on without
    // it.
    if (attr) pxm_class_addattr(c, attr);
}

void functor_addattr_array(t_class *c, const char *name, t_symbol *type, long max, size_t count_offset,
                           size_t values_offset, t_method set, long flags) {
    auto *attr = static_cast<t_object *>(pxm_object_new(_pxm_sym_pxm_attr_offset_array, name, type, max, flags,
                                                        nullptr, set, static_cast<long>(count_offset),
                                                        static_cast<long>(values_offset)));
    if (attr) pxm_class_addattr(c, attr);
}

void functor_addevaluators(t_class *c, t_pxm_functor_evalfixed fixed, t_pxm_functor_evalfloat32 f32,
                           t_pxm_functor_evalfloat64 f64) {
    pxm_class_addmethod(c, method_of(fixed), "evalfixed", A_CANT, 0);
    pxm_class_addmethod(c, method_of(f32), "evalfloat32", A_CANT, 0);
    pxm_class_addmethod(c, method_of(f64), "evalfloat64", A_CANT, 0);
}

void functor_class_finish(t_class *c, const char *category, const char *name) {
    pxm_functor_setup_class(c, category, name);
    pxm_class_register(c);
}

double atom_number(long ac, const t_atom *av) {
    if (ac <= 0 || !av) return 0.0;
    if (av->a_type == A_LONG) return static_cast<double>(av->a_w.w_long);
    if (av->a_type == A_FLOAT) return static_cast<double>(av->a_w.w_float);
    return 0.0;
}

int32_t atom_integer(long ac, const t_atom *av) {
    if (ac <= 0 || !av) return 0;
    if (av->a_type == A_LONG) return av->a_w.w_long;
    // 2.9 gives 2 and -2.9 gives -2; NaN or a value beyond 32 bits gives INT32_MIN.
    if (av->a_type == A_FLOAT) return pxm_int32_trunc(static_cast<double>(av->a_w.w_float));
    return 0;
}

t_symbol *atom_symbol(long ac, const t_atom *av) {
    if (ac > 0 && av && av->a_type == A_SYM && av->a_w.w_sym) return av->a_w.w_sym;
    return _pxm_sym_nothing;
}

t_pxm_result float64_atoms_out(const double *values, long n, long *ac, t_atom **av) {
    // Either a count of 0 or a null array asks for new memory. Both are cleared first, so an early
    // return leaves a consistent empty answer.
    if (*ac <= 0 || !*av) {
        *ac = 0;
        *av = nullptr;
        if (n <= 0) return PXM_ERR_NONE;
        *av = static_cast<t_atom *>(pxm_getbytes(n * static_cast<long>(sizeof(t_atom))));
        if (!*av) return PXM_ERR_OUT_OF_MEM;
        *ac = n;
    } else if (*ac > n) {
        *ac = n;
    }
    // With three values, room for eight reports 3, while room for two stays 2 and drops the third.
    for (long i = 0; i < *ac; ++i) atom_setfloat(*av + i, values[i]);
    return PXM_ERR_NONE;
}

}  // namespace pxm
