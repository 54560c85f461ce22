// The combined array: one array of values held as 16.16, float32 and float64, each a block of
// library memory owned by the record.
#include "pxm_functor.h"
#include "pxm_memory.h"

namespace {

template <typename T> void release(T *&p) {
    if (p) pxm_disposeptr(p);
    p = nullptr;
}

template <typename T> bool allocate(T *&p, int32_t n) {
    p = static_cast<T *>(pxm_newptr(static_cast<long>(sizeof(T)) * static_cast<long>(n)));
    return p != nullptr;
}

}  // namespace

extern "C" {

PXM_API t_pxm_result pxm_functor_combined_dynarray_destroy(t_pxm_functor_combined_dynarray *r) {
    if (!r) return PXM_ERR_INVALID_PTR;
    release(r->fixed_values);
    release(r->float32_values);
    release(r->float64_values);
    r->count = 0;
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_functor_combined_dynarray_init(t_pxm_functor_combined_dynarray *r, int32_t n) {
    if (!r || n < 0) return PXM_ERR_INVALID_PTR;
    pxm_functor_combined_dynarray_destroy(r);
    r->count = n;
    if (!allocate(r->fixed_values, n) || !allocate(r->float32_values, n) || !allocate(r->float64_values, n))
        return PXM_ERR_INVALID_PTR;
    return PXM_ERR_NONE;
}

}  // extern "C"
