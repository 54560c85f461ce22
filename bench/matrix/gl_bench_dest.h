// A render destination for the shader benchmarks: a library offscreen context on a char matrix
// of the given size, and the destination object that makes it current ("setup"), registered
// under the name the objects draw to.
#pragma once

#include "pxm_bench_start.h"
#include "pxm_gl_context.h"

namespace pxmbench {

struct Dest {
    t_object ob;
    t_pxm_gl_context *context;
};

inline void *dest_setup(Dest *d) {
    pxm_gl_set_context(d->context);
    return nullptr;
}
inline void *dest_get_ob3d(Dest *) { return nullptr; }

inline t_class *dest_class() {
    static t_class *c = [] {
        t_class *k = pxm_class_new("pxm_gl_bench_render", nullptr, nullptr, sizeof(Dest), A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(dest_setup), "setup", A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(dest_get_ob3d), "get_ob3d", A_CANT, 0);
        pxm_class_register(k);
        return k;
    }();
    return c;
}

struct Destination {
    pxm_matrix *target;
    Dest *d = nullptr;
    // `flags` are the context request's (PXM_GL_FLAG_DOUBLEBUFFER draws to a back buffer, as
    // window destinations do).
    Destination(const char *name, int32_t width = 64, int32_t height = 64, uint32_t flags = 0)
        : target(matrix("char", 4, width, height)) {
        t_pxm_gl_context_request r{flags, 1, 0, nullptr, nullptr};
        d = static_cast<Dest *>(pxm_object_alloc(dest_class()));
        d->context = pxm_gl_create_context(target, &r);
        pxm_object_register(d, gensym(name));
    }
    ~Destination() {
        pxm_object_unregister(d);
        pxm_gl_set_context(nullptr);
        pxm_gl_destroy_context(d->context);
        object_free(d);
        pxm_object_free(target);
    }
    Destination(const Destination &) = delete;
    Destination &operator=(const Destination &) = delete;
    bool ok() const { return d && d->context; }
};

}  // namespace pxmbench
