// Helpers of the functor tests: functors made by name and freed with their holder, atoms, the
// three evaluators of a functor's interface, and attributes read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/pxm_test_util.h"

#include "pxm_attr.h"
#include "pxm_functor.h"
#include "pxm_linklist.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace functortest {

struct ObjFree {
    void operator()(void *x) const {
        if (x) pxm_object_free(x);
    }
};
using Obj = std::unique_ptr<void, ObjFree>;

struct ListChuck {
    void operator()(t_pxm_linklist *l) const {
        if (l) pxm_linklist_chuck(l);
    }
};
using List = std::unique_ptr<t_pxm_linklist, ListChuck>;

// A functor made by name with its interface.
struct Functor {
    Obj obj;
    t_pxm_functor_interface *iface = nullptr;

    void *get() const { return obj.get(); }
    double f64(std::vector<double> v) const {
        return iface->evalfloat64(obj.get(), static_cast<int32_t>(v.size()), v.data());
    }
    float f32(std::vector<float> v) const {
        return iface->evalfloat32(obj.get(), static_cast<int32_t>(v.size()), v.data());
    }
    int32_t fixed(std::vector<int32_t> v) const {
        return iface->evalfixed(obj.get(), static_cast<int32_t>(v.size()), v.data());
    }
};

inline Functor make(const char *name) {
    void *o = nullptr;
    Functor f;
    const t_pxm_result r = pxm_functor_new_object_with_interface(&o, &f.iface, nullptr, gensym(name));
    f.obj.reset(o);
    EXPECT_EQ(r, PXM_ERR_NONE) << name;
    EXPECT_NE(f.obj, nullptr) << name;
    EXPECT_NE(f.iface, nullptr) << name;
    return f;
}

inline t_atom num(double v) {
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

inline t_atom lng(t_atom_long v) {
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

inline t_atom sym(const char *s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// Sets an attribute by name from atoms; the setter's result.
inline long set(void *x, const char *attr, std::vector<t_atom> atoms) {
    return static_cast<long>(object_attr_setvalueof(x, gensym(attr), static_cast<long>(atoms.size()), atoms.data()));
}

inline long set(void *x, const char *attr, double v) { return set(x, attr, std::vector<t_atom>{num(v)}); }

inline double getf(void *x, const char *attr) {
    double v = 0;
    pxm_attr_getdouble_array(x, gensym(attr), 1, &v);
    return v;
}

inline long getl(void *x, const char *attr) { return static_cast<long>(pxm_attr_getlong(x, gensym(attr))); }

// The message "setattr" with the atoms, by direct call.
inline t_pxm_result setattr(void *x, std::vector<t_atom> atoms) {
    return pxm_functor_setattr(x, gensym("setattr"), static_cast<long>(atoms.size()), atoms.data());
}

class FunctorTest : public pxmtest::Library {};

}  // namespace functortest
