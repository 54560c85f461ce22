// Shared parts of the benchmarks that start the runtime and the library first: their entry, and
// matrices made from a short description.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "pxm_functor.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux.h"
#include "rux_atom.h"
#include "rux_object.h"

extern "C" void main_startup(void);

namespace pxmbench {

// A zero-filled two-dimensional matrix.
inline pxm_matrix *matrix(const char *type, int32_t planes, int32_t w, int32_t h) {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = gensym(type);
    info.planecount = planes;
    info.dim[0] = w;
    info.dim[1] = h;
    return static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info));
}

// A functor made by name with its interface, freed with its holder; attributes set by name.
struct FunctorObject {
    void *object = nullptr;
    t_pxm_functor_interface *iface = nullptr;
    explicit FunctorObject(const char *name) {
        pxm_functor_new_object_with_interface(&object, &iface, nullptr, gensym(name));
    }
    ~FunctorObject() {
        if (object) pxm_object_free(object);
    }
    FunctorObject(const FunctorObject &) = delete;
    FunctorObject &operator=(const FunctorObject &) = delete;
    void set(const char *attr, double v) {
        t_atom a;
        atom_setfloat(&a, v);
        object_attr_setvalueof(object, gensym(attr), 1, &a);
    }
    void set(const char *attr, const char *v) {
        t_atom a;
        atom_setsym(&a, gensym(v));
        object_attr_setvalueof(object, gensym(attr), 1, &a);
    }
};

// Starts the runtime and the library, then runs the benchmarks.
inline int run(int argc, char **argv) {
    main_startup();
    pxm_library_start();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace pxmbench
