// "pxm_la_mult": the matrix product C = A x B of two float matrices of the same type and plane
// count into a third, which is given the shape rows(A) x columns(B) first when A and B fit.
//
// Each element's sum runs over k in increasing order from 0, in double precision, and is rounded
// once into the output's type: the bits of the plain triple loop (and, for complex matrices, of
// the complex dot product of a row of A with a column of B). The loop runs i, k, j with a double
// accumulator per output column, so the innermost loop walks a row of B and a row of
// accumulators, which the compiler vectorises; the accumulators are a fixed block on the stack.
//
// An output that is also an input (the same matrix, or memory shared with one) is computed into
// a working matrix and copied in at the end: it is neither reshaped nor written while it is read.
// That working matrix is the product's only allocation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pxm_library.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/objects/pxm_method_args.h"
#include "matrix/ops/linalg/pxm_la.h"
#include "matrix/ops/linalg/pxm_la_common.h"
#include "matrix/ops/linalg/pxm_la_mult_rows.h"
#include "matrix/ops/pxm_matrix_hold.h"

namespace {

using pxm::la::extent;
using pxm::la::Grid;

t_class *g_class = nullptr;

// Output columns whose accumulators are kept at once.
constexpr int32_t kBlock = pxm::la::kProductBlock;

template <class T> T cell(const char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void store(char *p, double v) {
    const T t = static_cast<T>(v);
    std::memcpy(p, &t, sizeof t);
}

// acc[j] += a * b[j], b walked at its stride (in scalars of T).
template <class T> void accumulate(int32_t n, double a, const T *b, std::ptrdiff_t stride, double *acc) {
    if (stride == 1) {
        for (int32_t j = 0; j < n; ++j) acc[j] += a * double{b[j]};
        return;
    }
    for (int32_t j = 0; j < n; ++j) acc[j] += a * double{b[j * stride]};
}

// re[j] += ar * br[j] - ai * bi[j], im[j] += ar * bi[j] + ai * br[j]: a term of the complex dot
// product, formed first and then added.
template <class T>
void accumulate_complex(int32_t n, double ar, double ai, const T *b, std::ptrdiff_t stride, double *re, double *im) {
    for (int32_t j = 0; j < n; ++j) {
        const double br = b[j * stride], bi = b[j * stride + 1];
        re[j] += ar * br - ai * bi;
        im[j] += ar * bi + ai * br;
    }
}

// Rows of A and B whose cells are packed go through the blocked loops, two rows of C at a time;
// any other layout takes the plain i, k, j loop. Both keep each sum in k order.
template <class T> void multiply_real(const Grid &a, const Grid &b, const Grid &c) {
    constexpr auto size = static_cast<std::ptrdiff_t>(sizeof(T));
    if (a.colstride() == size && b.colstride() == size && a.rowstride() % size == 0 && b.rowstride() % size == 0) {
        double acc[2 * kBlock];
        const std::ptrdiff_t as = a.rowstride() / size, bs = b.rowstride() / size;
        for (int32_t i = 0; i < c.rows(); i += 2) {
            const int32_t rows = std::min(2, c.rows() - i);
            for (int32_t j0 = 0; j0 < c.cols(); j0 += kBlock) {
                const int32_t n = std::min(kBlock, c.cols() - j0);
                pxm::la::product_rows(rows, n, a.cols(), reinterpret_cast<const T *>(a.at(i, 0)), as,
                                      reinterpret_cast<const T *>(b.at(0, j0)), bs, acc);
                for (int32_t r = 0; r < rows; ++r)
                    for (int32_t j = 0; j < n; ++j) store<T>(c.at(i + r, j0 + j), acc[r * kBlock + j]);
            }
        }
        return;
    }
    double acc[kBlock];
    const std::ptrdiff_t bstride = b.colstride() / size;
    for (int32_t i = 0; i < c.rows(); ++i) {
        for (int32_t j0 = 0; j0 < c.cols(); j0 += kBlock) {
            const int32_t n = std::min(kBlock, c.cols() - j0);
            std::fill(acc, acc + n, 0.0);
            for (int32_t k = 0; k < a.cols(); ++k) {
                const double aik = cell<T>(a.at(i, k));
                accumulate<T>(n, aik, reinterpret_cast<const T *>(b.at(k, j0)), bstride, acc);
            }
            for (int32_t j = 0; j < n; ++j) store<T>(c.at(i, j0 + j), acc[j]);
        }
    }
}

template <class T> void multiply_complex(const Grid &a, const Grid &b, const Grid &c) {
    double re[kBlock], im[kBlock];
    const std::ptrdiff_t bstride = b.colstride() / static_cast<std::ptrdiff_t>(sizeof(T));
    for (int32_t i = 0; i < c.rows(); ++i) {
        for (int32_t j0 = 0; j0 < c.cols(); j0 += kBlock) {
            const int32_t n = std::min(kBlock, c.cols() - j0);
            std::fill(re, re + n, 0.0);
            std::fill(im, im + n, 0.0);
            for (int32_t k = 0; k < a.cols(); ++k) {
                const char *p = a.at(i, k);
                accumulate_complex<T>(n, cell<T>(p), cell<T>(p + sizeof(T)),
                                      reinterpret_cast<const T *>(b.at(k, j0)), bstride, re, im);
            }
            for (int32_t j = 0; j < n; ++j) {
                char *p = c.at(i, j0 + j);
                store<T>(p, re[j]);
                store<T>(p + sizeof(T), im[j]);
            }
        }
    }
}

void multiply(const Grid &a, const Grid &b, const Grid &c) {
    if (c.f64())
        c.complex() ? multiply_complex<double>(a, b, c) : multiply_real<double>(a, b, c);
    else
        c.complex() ? multiply_complex<float>(a, b, c) : multiply_real<float>(a, b, c);
}

bool shares_memory(pxm::MatrixHold &x, pxm::MatrixHold &y) {
    const auto px = reinterpret_cast<uintptr_t>(x.data()), py = reinterpret_cast<uintptr_t>(y.data());
    const auto nx = static_cast<uintptr_t>(std::max(x.info().size, 0)),
               ny = static_cast<uintptr_t>(std::max(y.info().size, 0));
    return px < py + ny && py < px + nx;
}

// The product computed apart and copied into the output's first slice, row by row.
t_pxm_result multiply_apart(const Grid &a, const Grid &b, pxm::MatrixHold &c, pxm_matrix_info *reshape) {
    const pxm_matrix_info &ci = reshape ? *reshape : c.info();
    pxm_matrix_info wi;
    pxm_matrix_info_default(&wi);
    wi.type = ci.type;
    wi.planecount = ci.planecount;
    wi.dimcount = 2;
    wi.dim[0] = extent(ci, 0);
    wi.dim[1] = extent(ci, 1);
    pxm::la::Owned work(pxm_object_new(pxm::la::syms().pxm_matrix, &wi));
    if (!work) return PXM_ERR_OUT_OF_MEM;
    pxm::MatrixHold w(work.get());
    w.lock();
    if (!w.data()) return PXM_ERR_OUT_OF_MEM;
    const Grid wg(w.info(), w.data());
    multiply(a, b, wg);

    if (reshape) {
        c.setinfo(reshape);
        c.refresh();
        if (!c.data()) return PXM_ERR_INVALID_OUTPUT;
    }
    const Grid cg(c.info(), c.data());
    pxm::la::copy_cells(wg, 0, cg, 0, cg.rows(), cg.cols());
    return PXM_ERR_NONE;
}

t_pxm_result mult_calc(t_object *x, void *inputs, void *outputs) {
    if (!x || !inputs || !outputs) return PXM_ERR_INVALID_PTR;
    pxm::MatrixHold a(pxm::list_element(inputs, 0)), b(pxm::list_element(inputs, 1)),
        c(pxm::list_element(outputs, 0));
    if (!a.matrix() || !b.matrix() || !c.matrix()) return PXM_ERR_INVALID_PTR;

    // The output takes the product's shape when A and B fit. An output that is one of the
    // inputs keeps its shape until the product is computed.
    a.refresh();
    b.refresh();
    c.refresh();
    const int32_t rows = extent(a.info(), 1), cols = extent(b.info(), 0);
    const bool fit = extent(a.info(), 0) == extent(b.info(), 1);
    const bool self = c.matrix() == a.matrix() || c.matrix() == b.matrix();
    pxm_matrix_info target = c.info();
    bool reshape = false;
    if (fit && (extent(target, 1) != rows || extent(target, 0) != cols)) {
        target.dim[1] = rows;
        target.dim[0] = cols;
        target.dimcount = std::max(target.dimcount, 2);
        reshape = true;
        if (!self) c.setinfo(&target);
    }
    const bool deferred = reshape && self;

    a.lock();
    b.lock();
    c.lock();
    const pxm_matrix_info &ai = a.info(), &bi = b.info();
    const pxm_matrix_info &ci = deferred ? target : c.info();
    if (!a.data() || !b.data()) return PXM_ERR_INVALID_INPUT;
    if (!c.data()) return PXM_ERR_INVALID_OUTPUT;
    if (!pxm::la::float_type(bi.type) || ai.type != bi.type || ci.type != ai.type) return PXM_ERR_MISMATCH_TYPE;
    if (!pxm::la::planes_ok(bi.planecount) || ai.planecount != bi.planecount || ci.planecount != ai.planecount)
        return PXM_ERR_MISMATCH_PLANE;
    if (!fit || extent(ai, 1) != extent(ci, 1) || extent(bi, 0) != extent(ci, 0)) return PXM_ERR_MISMATCH_DIM;

    const Grid ag(ai, a.data()), bg(bi, b.data());
    if (self || shares_memory(c, a) || shares_memory(c, b))
        return multiply_apart(ag, bg, c, deferred ? &target : nullptr);
    multiply(ag, bg, Grid(c.info(), c.data()));
    return PXM_ERR_NONE;
}

void *mult_new() { return g_class ? object_alloc(g_class) : nullptr; }

void *m_matrix_calc(t_object *x, void *inputs, void *outputs) {
    return pxm::result_word(mult_calc(x, inputs, outputs));
}

}  // namespace

extern "C" t_pxm_result pxm_la_mult_init(void) {
    if (g_class) return PXM_ERR_NONE;
    t_class *c = pxm::la::class_new("pxm_la_mult", pxm::as_method(mult_new), sizeof(t_object));
    if (!c) return PXM_ERR_NONE;
    pxm::la::add_mop(c, 2, 1, [](pxm_mop *mop) {
        // The second input takes the shape of what arrives; the output is shaped by the product.
        const pxm::la::Syms &s = pxm::la::syms();
        if (void *in2 = pxm_object_method(mop, s.getinput, 2L))
            pxm_object_method(in2, _pxm_sym_ioproc, pxm_mop_ioproc_copy_adapt);
        pxm::la::declare_float_io(mop, s.getinput, 2, false);
        pxm::la::declare_float_io(mop, s.getoutput, 1, false);
    });
    pxm::la::add_calc(c, pxm::as_method(m_matrix_calc));
    pxm::la::register_class(c, g_class);
    return PXM_ERR_NONE;
}
