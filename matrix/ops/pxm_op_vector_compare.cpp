// Comparison, logic and pass-if kernels. Truth is 255 in char cells, 1 in long cells and 1.0
// in float cells; false is 0. Floats compare by IEEE rules (every ordered comparison with a
// NaN is false) and a float is zero when it equals 0.0, so NaN counts as non-zero.
#include <cstdint>

#include "matrix/ops/pxm_op_vector_loop.h"

namespace {

template <class T> constexpr T kTrue = T(1);
template <> constexpr uint8_t kTrue<uint8_t> = 255;

template <class T>
struct CompareOps {
    static T truth(bool c) { return c ? kTrue<T> : T(0); }
    static T eq(T a, T b) { return truth(a == b); }
    static T neq(T a, T b) { return truth(a != b); }
    static T gt(T a, T b) { return truth(a > b); }
    static T gte(T a, T b) { return truth(a >= b); }
    static T lt(T a, T b) { return truth(a < b); }
    static T lte(T a, T b) { return truth(a <= b); }
    static T and_(T a, T b) { return truth(a != T(0) && b != T(0)); }
    static T or_(T a, T b) { return truth(a != T(0) || b != T(0)); }
    static T not_(T a) { return truth(a == T(0)); }
    // Pass-if keeps the value of input 1.
    static T eqp(T a, T b) { return a == b ? a : T(0); }
    static T neqp(T a, T b) { return a != b ? a : T(0); }
    static T gtp(T a, T b) { return a > b ? a : T(0); }
    static T gtep(T a, T b) { return a >= b ? a : T(0); }
    static T ltp(T a, T b) { return a < b ? a : T(0); }
    static T ltep(T a, T b) { return a <= b ? a : T(0); }
};

}  // namespace

#define PXM_COMPARE_KERNELS(word, T)                                  \
    PXM_VECTOR_KERNEL2(eq_##word, T, CompareOps<T>::eq)               \
    PXM_VECTOR_KERNEL2(neq_##word, T, CompareOps<T>::neq)             \
    PXM_VECTOR_KERNEL2(gt_##word, T, CompareOps<T>::gt)               \
    PXM_VECTOR_KERNEL2(gte_##word, T, CompareOps<T>::gte)             \
    PXM_VECTOR_KERNEL2(lt_##word, T, CompareOps<T>::lt)               \
    PXM_VECTOR_KERNEL2(lte_##word, T, CompareOps<T>::lte)             \
    PXM_VECTOR_KERNEL2(and_##word, T, CompareOps<T>::and_)            \
    PXM_VECTOR_KERNEL2(or_##word, T, CompareOps<T>::or_)              \
    PXM_VECTOR_KERNEL1(not_##word, T, CompareOps<T>::not_)            \
    PXM_VECTOR_KERNEL2(eqp_##word, T, CompareOps<T>::eqp)             \
    PXM_VECTOR_KERNEL2(neqp_##word, T, CompareOps<T>::neqp)           \
    PXM_VECTOR_KERNEL2(gtp_##word, T, CompareOps<T>::gtp)             \
    PXM_VECTOR_KERNEL2(gtep_##word, T, CompareOps<T>::gtep)           \
    PXM_VECTOR_KERNEL2(ltp_##word, T, CompareOps<T>::ltp)             \
    PXM_VECTOR_KERNEL2(ltep_##word, T, CompareOps<T>::ltep)

PXM_COMPARE_KERNELS(char, uint8_t)
PXM_COMPARE_KERNELS(long, int32_t)
PXM_COMPARE_KERNELS(float32, float)
PXM_COMPARE_KERNELS(float64, double)
