// The scaled-vector kernels ax, axpy, dotprod and swap on float32 and float64 vectors, real and
// complex. Every product and sum is one double operation, rounded to double (the project builds
// without contraction), and a float32 output is rounded once when stored, so every path of a
// kernel gives the same bits.
//
// ax, axpy and swap treat their elements independently: where the operands are packed they run
// loops the compiler vectorises across elements (with AVX2 where the processor has it), with the
// operands told apart (one output that is exactly its input, or operands that share no element)
// so that no run-time overlap test sends the common in-place calls to a scalar loop. Any other
// overlap takes the plain loop in increasing order. dotprod adds its products in index order into
// one double and never splits the sum.
#include <cstddef>
#include <cstdint>

#include "matrix/ops/pxm_op_vector_loop.h"
#include "pxm_op_vector.h"

namespace {

using std::ptrdiff_t;

// Whether n scalars from a and n from b share memory.
template <class T> bool overlap(const T *a, const T *b, ptrdiff_t n) {
    // Compared as integers because ordering pointers into unrelated arrays is not defined by the
    // language.
    const auto pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
    const auto bytes = static_cast<uintptr_t>(n) * sizeof(T);
    // Both ranges are half open, so buffers that merely touch count as apart. With 4 floats at
    // 1000 and 4 at 1016, 1000 < 1032 holds but 1016 < 1016 does not, and the answer is false.
    return pa < pb + bytes && pb < pa + bytes;
}

// ---- Element operations. W is the number of scalars of an element; each reads all of its
// element's inputs before it writes, so it may run in place.

template <class T> struct Copy {
    static constexpr int W = 1;
    // Stores the cell as it is, with no widening or arithmetic.
    void operator()(const T *x, T *o) const { o[0] = x[0]; }
};
// The factor stays a double even for float32 vectors. A factor of 0 is still multiplied, so an
// infinite or NaN input gives NaN and not 0.
template <class T> struct Scale {
    static constexpr int W = 1;
    double a;
    void operator()(const T *x, T *o) const { o[0] = static_cast<T>(a * double{x[0]}); }
};
template <class T> struct ComplexCopy {
    static constexpr int W = 2;
    void operator()(const T *x, T *o) const {
        // Both parts are read before either is stored. If the output began one scalar after the
        // input, storing o[0] first would overwrite x[1].
        const T re = x[0], im = x[1];
        o[0] = re;
        o[1] = im;
    }
};
// Multiplies by the complex factor ar + i*ai. Elements are stored as a real part followed directly
// by its imaginary part.
template <class T> struct ComplexScale {
    static constexpr int W = 2;
    double ar, ai;
    void operator()(const T *x, T *o) const {
        // Local copies are needed because both outputs use both inputs: in place, storing o[0]
        // would destroy the real part that o[1] still needs.
        const double xr = x[0], xi = x[1];
        // For a factor of 1+2i and an element 3+4i this is 1*3 - 2*4 = -5, and the next line gives
        // 2*3 + 1*4 = 10.
        o[0] = static_cast<T>(ar * xr - ai * xi);
        o[1] = static_cast<T>(ai * xr + ar * xi);
    }
};

template <class T> struct Add {
    static constexpr int W = 1;
    void operator()(const T *x, const T *y, T *o) const { o[0] = static_cast<T>(double{x[0]} + double{y[0]}); }
};
// Computes a*x + y, with only x scaled. The product is rounded to double before the sum, so a
// fused multiply-add here would change the stored bits.
template <class T> struct ScaleAdd {
    static constexpr int W = 1;
    double a;
    void operator()(const T *x, const T *y, T *o) const {
        o[0] = static_cast<T>(a * double{x[0]} + double{y[0]});
    }
};
template <class T> struct ComplexAdd {
    static constexpr int W = 2;
    void operator()(const T *x, const T *y, T *o) const {
        // Both sums are finished before the first store, which keeps the element correct when the
        // output overlaps either input within the same pair.
        const double re = double{x[0]} + double{y[0]}, im = double{x[1]} + double{y[1]};
        o[0] = static_cast<T>(re);
        o[1] = static_cast<T>(im);
    }
};
// The complex form of a*x + y: the product is formed as in ComplexScale and the parts of y are
// added last.
template <class T> struct ComplexScaleAdd {
    static constexpr int W = 2;
    double ar, ai;
    void operator()(const T *x, const T *y, T *o) const {
        const double xr = x[0], xi = x[1], yr = y[0], yi = y[1];
        // Evaluated from left to right, so y is added to the finished product; regrouping the
        // terms could change the rounding. With a factor of 1+2i, x of 3+4i and y of 10+20i, the
        // result is 5+30i.
        o[0] = static_cast<T>(ar * xr - ai * xi + yr);
        o[1] = static_cast<T>(ai * xr + ar * xi + yi);
    }
};

// ---- The packed loops, each built for the baseline processor and, where the processor has it,
// for AVX2 (the same operations on wider registers: the same bits).

#define PXM_SCALED_LOOPS(suffix, attr)                                                                         \
    template <class T, class F> attr void each1_same##suffix(ptrdiff_t n, T *__restrict p, F f) {             \
        for (ptrdiff_t i = 0; i < n; ++i) f(p + i * F::W, p + i * F::W);                                      \
    }                                                                                                         \
    template <class T, class F>                                                                               \
    attr void each1_apart##suffix(ptrdiff_t n, const T *__restrict x, T *__restrict o, F f) {                 \
        for (ptrdiff_t i = 0; i < n; ++i) f(x + i * F::W, o + i * F::W);                                      \
    }                                                                                                         \
    /* The output is input 2 (accumulation in place). */                                                     \
    template <class T, class F>                                                                               \
    attr void each2_into##suffix(ptrdiff_t n, const T *__restrict x, T *__restrict y, F f) {                  \
        for (ptrdiff_t i = 0; i < n; ++i) f(x + i * F::W, y + i * F::W, y + i * F::W);                        \
    }                                                                                                         \
    template <class T, class F>                                                                               \
    attr void each2_apart##suffix(ptrdiff_t n, const T *__restrict x, const T *__restrict y, T *__restrict o, \
                                  F f) {                                                                      \
        for (ptrdiff_t i = 0; i < n; ++i) f(x + i * F::W, y + i * F::W, o + i * F::W);                        \
    }                                                                                                         \
    template <class T> attr void swap_apart##suffix(ptrdiff_t len, T *__restrict x, T *__restrict y) {        \
        for (ptrdiff_t i = 0; i < len; ++i) {                                                                 \
            const T t = x[i];                                                                                 \
            x[i] = y[i];                                                                                      \
            y[i] = t;                                                                                         \
        }                                                                                                     \
    }

// Empty arguments give the baseline loops under their plain names; the second expansion adds _avx2
// to each name. PXM_SCALED_PACKED relies on that pairing to choose between them. It also contains
// a return, so a caller that reaches it leaves its own function there, and it needs a type named T
// in scope.
PXM_SCALED_LOOPS(, )
#ifdef PXM_VECTOR_AVX2
PXM_SCALED_LOOPS(_avx2, __attribute__((target("avx2"))))
#define PXM_SCALED_PACKED(name, ...)                                   \
    do {                                                               \
        if (pxm::vector_avx2()) return name##_avx2<T>(__VA_ARGS__);    \
        return name<T>(__VA_ARGS__);                                   \
    } while (0)
#else
#define PXM_SCALED_PACKED(name, ...) return name<T>(__VA_ARGS__)
#endif

#undef PXM_SCALED_LOOPS

// ---- Loops over one input and the output.

template <class T, class F> void each1(ptrdiff_t n, const T *x, ptrdiff_t sx, T *o, ptrdiff_t so, F f) {
    // Strides count scalars, not elements, so packed complex data has a stride of 2. A stride of 0
    // on x feeds the same element to every step.
    for (ptrdiff_t i = 0; i < n; ++i) f(x + i * sx, o + i * so);
}

// Chooses the loop for one input. F supplies the element width and operation, and T must be given
// by the caller because the untyped data pointers cannot reveal it.
template <class T, class F> void run1(int32_t n, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *out, F f) {
    // Returns before any data pointer is read, and also keeps a negative count out of the unsigned
    // byte arithmetic in overlap.
    if (n <= 0) return;
    const T *x = static_cast<const T *>(in1->data);
    T *o = static_cast<T *>(out->data);
    const ptrdiff_t sx = in1->stride, so = out->stride;
    // Packed means that each stride equals the element width: 1 for real vectors, 2 for complex
    // ones. A complex vector with stride 1 has overlapping pairs and must not enter this branch.
    if (sx == F::W && so == F::W) {
        // The exact in-place case passes a single pointer, since giving the same memory as two
        // __restrict operands would break the promise made to the compiler.
        if (x == o) PXM_SCALED_PACKED(each1_same, n, o, f);
        // The overlap test needs scalars and not elements: 100 complex elements span 200 scalars.
        if (!overlap(x, o, n * ptrdiff_t{F::W})) PXM_SCALED_PACKED(each1_apart, n, x, o, f);
    }
    // Reached by strided operands and by packed ones that overlap partly. The order is then
    // visible in the result: copying 3 cells of 1, 2, 3, 4 to an output one cell later leaves 1,
    // 1, 1, 1, because each step reads what the previous one wrote.
    each1<T>(n, x, sx, o, so, f);
}

// ---- Loops over two inputs and the output.

template <class T, class F>
void each2(ptrdiff_t n, const T *x, ptrdiff_t sx, const T *y, ptrdiff_t sy, T *o, ptrdiff_t so, F f) {
    // The three strides are independent, so a packed vector can be combined with, for example, one
    // column of interleaved data.
    for (ptrdiff_t i = 0; i < n; ++i) f(x + i * sx, y + i * sy, o + i * so);
}

// The two-input counterpart of run1. Only overlap with the output matters in choosing a loop,
// because the inputs are not written.
template <class T, class F>
void run2(int32_t n, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2, const t_pxm_vector_arg *out, F f) {
    if (n <= 0) return;
    const T *x = static_cast<const T *>(in1->data);
    const T *y = static_cast<const T *>(in2->data);
    T *o = static_cast<T *>(out->data);
    const ptrdiff_t sx = in1->stride, sy = in2->stride, so = out->stride;
    if (sx == F::W && sy == F::W && so == F::W) {
        // Length in scalars, as overlap expects; the loops themselves still take the element count
        // n.
        const ptrdiff_t len = n * ptrdiff_t{F::W};
        // Accumulation, with the output exactly on the second input. The shared pointer is passed
        // once, and x must be apart from it because the loop marks both __restrict.
        if (o == y && !overlap(x, o, len)) PXM_SCALED_PACKED(each2_into, n, x, o, f);
        // x and y are not compared with each other: two __restrict pointers may share memory that
        // is only read, so a vector added to itself still takes the fast loop.
        if (!overlap(x, o, len) && !overlap(y, o, len)) PXM_SCALED_PACKED(each2_apart, n, x, y, o, f);
    }
    // Besides strided operands, this takes packed calls whose output is the first input, or
    // overlaps an input only partly.
    each2<T>(n, x, sx, y, sy, o, so, f);
}

// ---- The kernels.

template <class T> void ax(int32_t n, void *op, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *out) {
    // The op argument points to the factor, one double whatever the cell type. Null stands for a
    // factor of one and turns the kernel into a plain copy.
    const auto *alpha = static_cast<const double *>(op);
    if (!alpha) return run1<T>(n, in1, out, Copy<T>{});
    run1<T>(n, in1, out, Scale<T>{alpha[0]});
}
// Here op points to two doubles, the real and then the imaginary part of the factor, so a pointer
// to a single real factor is not enough.
template <class T>
void ax_complex(int32_t n, void *op, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *out) {
    const auto *alpha = static_cast<const double *>(op);
    if (!alpha) return run1<T>(n, in1, out, ComplexCopy<T>{});
    // The factor is copied into the functor before the loop starts, so writes to the output cannot
    // change it halfway.
    run1<T>(n, in1, out, ComplexScale<T>{alpha[0], alpha[1]});
}

// Stores alpha*in1 + in2 in the output. The order of the inputs matters because only the first is
// scaled: with alpha 2, cells 3 and 4 give 10.
template <class T>
void axpy(int32_t n, void *op, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2, const t_pxm_vector_arg *out) {
    const auto *alpha = static_cast<const double *>(op);
    // With a null op the multiplication is left out and the kernel becomes a plain sum.
    if (!alpha) return run2<T>(n, in1, in2, out, Add<T>{});
    run2<T>(n, in1, in2, out, ScaleAdd<T>{alpha[0]});
}
template <class T>
void axpy_complex(int32_t n, void *op, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2,
                  const t_pxm_vector_arg *out) {
    // As in ax_complex, a non-null op must hold two doubles.
    const auto *alpha = static_cast<const double *>(op);
    if (!alpha) return run2<T>(n, in1, in2, out, ComplexAdd<T>{});
    run2<T>(n, in1, in2, out, ComplexScaleAdd<T>{alpha[0], alpha[1]});
}

// A null result pointer has nowhere to go: nothing is computed.
template <class T> void dotprod(int32_t n, void *op, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2) {
    // Unlike in ax and axpy, op is written here: it receives the sum as one double, for float32
    // vectors too.
    auto *result = static_cast<double *>(op);
    if (!result) return;
    double sum = 0.0;
    // An empty vector skips the data pointers but still stores a result of 0.
    if (n > 0) {
        const T *x = static_cast<const T *>(in1->data);
        const T *y = static_cast<const T *>(in2->data);
        const ptrdiff_t sx = in1->stride, sy = in2->stride;
        // The running sum depends on index order, since regrouping the additions would change
        // their rounding. For 1, 2, 3 and 4, 5, 6 it goes 4, 14, 32.
        for (ptrdiff_t i = 0; i < n; ++i) sum += double{x[i * sx]} * double{y[i * sy]};
    }
    result[0] = sum;
}
// The result takes two doubles, real part first, so op must have room for both.
template <class T>
void dotprod_complex(int32_t n, void *op, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2) {
    auto *result = static_cast<double *>(op);
    if (!result) return;
    double re = 0.0, im = 0.0;
    if (n > 0) {
        const T *x = static_cast<const T *>(in1->data);
        const T *y = static_cast<const T *>(in2->data);
        const ptrdiff_t sx = in1->stride, sy = in2->stride;
        for (ptrdiff_t i = 0; i < n; ++i) {
            // The imaginary part lies one scalar after the real part whatever the stride; the
            // stride only separates one element from the next.
            const double xr = x[i * sx], xi = x[i * sx + 1], yr = y[i * sy], yi = y[i * sy + 1];
            // Neither input is conjugated: 1+2i with 3+4i contributes 3 - 8 = -5 here and 4 + 6 =
            // 10 to the imaginary sum. A vector with itself therefore does not give its squared
            // length in general.
            re += xr * yr - xi * yi;
            im += xr * yi + xi * yr;
        }
    }
    // Stored once after the loop, so a count of 0 or less gives 0 in both parts.
    result[0] = re;
    result[1] = im;
}

// The general exchange, one scalar at a time in increasing order. W is 2 for complex vectors so
// that the imaginary part moves with its real part.
template <class T, int W> void swap_elements(ptrdiff_t n, T *x, ptrdiff_t sx, T *y, ptrdiff_t sy) {
    for (ptrdiff_t i = 0; i < n; ++i)
        for (int k = 0; k < W; ++k) {
            const T t = x[i * sx + k];
            x[i * sx + k] = y[i * sy + k];
            y[i * sy + k] = t;
        }
}
// Both arguments are read and written; the const on them covers the descriptors, not the cells. W
// cannot be deduced from the arguments, so callers state it.
template <class T, int W> void swap(int32_t n, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2) {
    if (n <= 0) return;
    T *x = static_cast<T *>(in1->data);
    T *y = static_cast<T *>(in2->data);
    const ptrdiff_t sx = in1->stride, sy = in2->stride;
    // A vector exchanged with itself keeps every element.
    if (x == y && sx == sy) return;
    // An exchange has no arithmetic that ties the two parts of a complex element together, so the
    // packed loop treats the data as n*W plain scalars.
    if (sx == W && sy == W && !overlap(x, y, n * ptrdiff_t{W})) PXM_SCALED_PACKED(swap_apart, n * ptrdiff_t{W}, x, y);
    // Partly overlapping vectors also come here, and the result follows the order of the steps:
    // with cells 1, 2, 3, a count of 2 and y one cell after x, the first exchange gives 2, 1, 3
    // and the second 2, 3, 1.
    swap_elements<T, W>(n, x, sx, y, sy);
}

}  // namespace

extern "C" {

// Gives each template a C entry point with the common kernel signature, leaving the arguments it
// does not use unnamed: ax ignores the second input, dotprod the output, and swap both op and the
// output. The suffix must match T, because the untyped data is read as T.
#define PXM_SCALED_KERNELS(T, suffix)                                                                               \
    void pxm_op_vector_ax_##suffix(int32_t n, void *op, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *,      \
                                   const t_pxm_vector_arg *out) {                                                   \
        ax<T>(n, op, in1, out);                                                                                     \
    }                                                                                                               \
    void pxm_op_vector_ax_##suffix##_complex(int32_t n, void *op, const t_pxm_vector_arg *in1,                      \
                                             const t_pxm_vector_arg *, const t_pxm_vector_arg *out) {               \
        ax_complex<T>(n, op, in1, out);                                                                             \
    }                                                                                                               \
    void pxm_op_vector_axpy_##suffix(int32_t n, void *op, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2, \
                                     const t_pxm_vector_arg *out) {                                                 \
        axpy<T>(n, op, in1, in2, out);                                                                              \
    }                                                                                                               \
    void pxm_op_vector_axpy_##suffix##_complex(int32_t n, void *op, const t_pxm_vector_arg *in1,                    \
                                               const t_pxm_vector_arg *in2, const t_pxm_vector_arg *out) {          \
        axpy_complex<T>(n, op, in1, in2, out);                                                                      \
    }                                                                                                               \
    void pxm_op_vector_dotprod_##suffix(int32_t n, void *op, const t_pxm_vector_arg *in1,                           \
                                        const t_pxm_vector_arg *in2, const t_pxm_vector_arg *) {                    \
        dotprod<T>(n, op, in1, in2);                                                                                \
    }                                                                                                               \
    void pxm_op_vector_dotprod_##suffix##_complex(int32_t n, void *op, const t_pxm_vector_arg *in1,                 \
                                                  const t_pxm_vector_arg *in2, const t_pxm_vector_arg *) {          \
        dotprod_complex<T>(n, op, in1, in2);                                                                        \
    }                                                                                                               \
    void pxm_op_vector_swap_##suffix(int32_t n, void *, const t_pxm_vector_arg *in1, const t_pxm_vector_arg *in2,   \
                                     const t_pxm_vector_arg *) {                                                    \
        swap<T, 1>(n, in1, in2);                                                                                    \
    }                                                                                                               \
    void pxm_op_vector_swap_##suffix##_complex(int32_t n, void *, const t_pxm_vector_arg *in1,                      \
                                               const t_pxm_vector_arg *in2, const t_pxm_vector_arg *) {             \
        swap<T, 2>(n, in1, in2);                                                                                    \
    }

// Each line defines eight kernels, a real and a complex form of the four operations.
PXM_SCALED_KERNELS(float, float32)
PXM_SCALED_KERNELS(double, float64)

#undef PXM_SCALED_KERNELS

}  // extern "C"
