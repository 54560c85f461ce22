// A functor for the tests that answers its first coordinate (0 without one), put into a functor
// holder in place of what it holds. Its class is not filed in the functor table, so the table's
// contents stay those of the library.
#pragma once

#include <cstdint>

#include "pxm_functor.h"
#include "pxm_object.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace firstbasis {

struct First {
    t_object ob;
};

inline t_class *&first_class() {
    static t_class *c = nullptr;
    return c;
}

inline double first64(void *, int32_t n, const double *v) { return n > 0 ? v[0] : 0.0; }
inline float first32(void *, int32_t n, const float *v) { return n > 0 ? v[0] : 0.0f; }
inline int32_t first_fixed(void *, int32_t n, const int32_t *v) { return n > 0 ? v[0] : 0; }
inline void *first_new() { return object_alloc(first_class()); }
inline void first_free(First *) {}

inline t_pxm_functor_interface *interface_of() {
    static t_pxm_functor_interface i = {first_fixed, first_fixed, first_fixed, first_fixed, first32, first32,
                                        first32,     first32,     first64,     first64,     first64, first64};
    return &i;
}

// Frees what the holder holds and gives it the first-coordinate functor.
inline void install(t_pxm_functor_wrapper *w) {
    if (!first_class()) {
        first_class() = pxm_class_new("pxm_test_firstcoord", reinterpret_cast<t_method>(first_new),
                                      reinterpret_cast<t_method>(first_free), static_cast<long>(sizeof(First)), 0L);
        pxm_class_register(first_class());
    }
    if (w->object) pxm_object_free(w->object);
    w->object = pxm_object_new(gensym("pxm_test_firstcoord"));
    w->iface = interface_of();
}

}  // namespace firstbasis
