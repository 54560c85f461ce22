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

// Whether the contiguous loops of the char kernels run their AVX2 build: decided once from the
// processor, unless a test has asked for the baseline build (so that one machine checks both).
bool vector_avx2();
void vector_force_baseline(bool force);

// The contiguous loops, as the baseline build compiles them and as AVX2 compiles them. The
// element operation is inlined into each; the compiler vectorises both with the instructions it
// may use there, and both compute the same bytes.
template <class T, class Op>
inline void contiguous1(int32_t n, const T *a, T *o, Op op) {
    for (int32_t i = 0; i < n; ++i) o[i] = op(a[i]);
}
template <class T, class Op>
inline void contiguous2(int32_t n, const T *a, const T *b, T *o, Op op) {
    for (int32_t i = 0; i < n; ++i) o[i] = op(a[i], b[i]);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define PXM_VECTOR_AVX2 1
template <class T, class Op>
__attribute__((target("avx2"))) void contiguous1_avx2(int32_t n, const T *a, T *o, Op op) {
    for (int32_t i = 0; i < n; ++i) o[i] = op(a[i]);
}
template <class T, class Op>
__attribute__((target("avx2"))) void contiguous2_avx2(int32_t n, const T *a, const T *b, T *o, Op op) {
    for (int32_t i = 0; i < n; ++i) o[i] = op(a[i], b[i]);
}
#endif

#ifdef PXM_VECTOR_AVX2
// Whole-vector loops of the char operations the compiler does not vectorise (see
// pxm_op_vector_char_avx2.cpp): each does the leading multiple of 32 elements and answers how
// many it did.
int32_t divide_avx2(int32_t n, const uint8_t *a, const uint8_t *b, uint8_t *o, bool remainder);
int32_t shift_avx2(int32_t n, const uint8_t *a, const uint8_t *b, uint8_t *o, bool left);
#endif

// Bytes take the AVX2 build where the processor has it; wider cells keep the baseline build.
template <class T>
constexpr bool kDispatched = sizeof(T) == 1;

template <class T, class Op>
inline void vector_run1(int32_t n, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *out, Op op) {
    if (n <= 0) return;
    const T *a = static_cast<const T *>(in1->data);
    T *o = static_cast<T *>(out->data);
    const std::ptrdiff_t sa = in1->stride;
    const std::ptrdiff_t so = out->stride;
    if (sa == 1 && so == 1) {
#ifdef PXM_VECTOR_AVX2
        if (kDispatched<T> && vector_avx2()) {
            contiguous1_avx2<T>(n, a, o, op);
            return;
        }
#endif
        contiguous1<T>(n, a, o, op);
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
#ifdef PXM_VECTOR_AVX2
        if (kDispatched<T> && vector_avx2()) {
            contiguous2_avx2<T>(n, a, b, o, op);
            return;
        }
#endif
        contiguous2<T>(n, a, b, o, op);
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
