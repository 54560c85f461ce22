// The loop shape shared by every element-wise vector kernel: nothing for a count of 0 or less,
// one index for all operands when every stride used is 1 (the path the compiler vectorises),
// otherwise each operand at its own stride. Both paths compute the same values in increasing
// order, reading an element's inputs before writing its output, so kernels may run in place.
// Operands are not marked __restrict for that reason.
#ifndef PXM_OP_VECTOR_LOOP_H
#define PXM_OP_VECTOR_LOOP_H

#include <cstddef>
#include <cstdint>

#include "pxm_op_vector.h"

namespace pxm {

template <class T, class Op>
inline void vector_run1(int32_t n, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *out, Op op) {
    if (n <= 0) return;
    const T *a = static_cast<const T *>(in1->data);
    T *o = static_cast<T *>(out->data);
    const std::ptrdiff_t sa = in1->stride;
    const std::ptrdiff_t so = out->stride;
    if (sa == 1 && so == 1) {
        for (int32_t i = 0; i < n; ++i) o[i] = op(a[i]);
        return;
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) o[i * so] = op(a[i * sa]);
}

template <class T, class Op>
inline void vector_run2(int32_t n, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2,
                        const t_pxm_vector_arg *out, Op op) {
    if (n <= 0) return;
    const T *a = static_cast<const T *>(in1->data);
    const T *b = static_cast<const T *>(in2->data);
    T *o = static_cast<T *>(out->data);
    const std::ptrdiff_t sa = in1->stride;
    const std::ptrdiff_t sb = in2->stride;
    const std::ptrdiff_t so = out->stride;
    if (sa == 1 && sb == 1 && so == 1) {
        for (int32_t i = 0; i < n; ++i) o[i] = op(a[i], b[i]);
        return;
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) o[i * so] = op(a[i * sa], b[i * sb]);
}

}  // namespace pxm

// Defines the exported or internal kernel pxm_op_vector_<name> from an element operation. The
// operation is wrapped in a lambda of its own so that each kernel's loop is a separate
// instance with the operation inlined.
#define PXM_VECTOR_KERNEL1(name, T, op)                                                                         \
    void pxm_op_vector_##name(int32_t n, void *, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *,         \
                              const t_pxm_vector_arg *out) {                                                    \
        pxm::vector_run1<T>(n, in1, out, [](T a) { return op(a); });                                         \
    }

#define PXM_VECTOR_KERNEL2(name, T, op)                                                                         \
    void pxm_op_vector_##name(int32_t n, void *, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2,      \
                              const t_pxm_vector_arg *out) {                                                    \
        pxm::vector_run2<T>(n, in1, in2, out, [](T a, T b) { return op(a, b); });                            \
    }

#endif
