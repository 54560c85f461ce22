// The regular sampler operator "pxm_functor_sampler_regular": fills its output with the
// coordinates of a regular grid, plane p of every cell holding the cell's position along
// dimension p (a one-plane output: along dimension 0), mapped so that the first index gives
// "offset" and the last "offset" plus "scale". Float outputs hold the coordinates themselves, long
// outputs in 16.16 (held at the int32 range), char outputs the low 8 bits of that. Such a matrix
// is the input from which the evaluation operator evaluates a functor at given points.
//
// A calculation runs after "offset" or "scale" changed, and when the output's type, plane count or
// dimensions differ from the last calculation's; otherwise the output is left as it is. It copies
// the attributes under the object's lock, which the setters take, so a setting from another
// thread never changes what the workers read. The bands of rows compute each row's coordinate
// from its index, so any number of workers writes the same values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "pxm_library.h"
#include "pxm_mop.h"
#include "pxm_parallel.h"
#include "matrix/core/math/pxm_math_convert.h"
#include "matrix/functor/pxm_functor_class.h"
#include "matrix/functor/pxm_functor_internal.h"
#include "matrix/ops/pxm_matrix_hold.h"
#include "rux_object.h"
#include "rux_post.h"

namespace pxm {

namespace {

constexpr int32_t kMax = 32;

struct Sampler {
    t_object ob;
    double offset[kMax];
    double scale[kMax];
    double step[kMax];  // per cell, worked out by the calculation
    int32_t dimcount;
    int32_t planecount;
    int32_t dirty;
    t_symbol *type;      // of the last calculation's output
    int32_t dim[kMax];   // its extents
    std::mutex lock;     // held by the setters and while a calculation reads the attributes
};

// What the bands read: the grid of one calculation.
struct Grid {
    double offset[kMax];
    double step[kMax];
    int32_t dimcount;
};

t_class *g_class = nullptr;

using Hold = std::lock_guard<std::mutex>;

void *sampler_new() {
    auto *x = g_class ? static_cast<Sampler *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    new (&x->lock) std::mutex();
    x->dirty = 1;
    return x;
}

void sampler_free(Sampler *x) {
    if (x) x->lock.~mutex();
}

template <double (Sampler::*Field)[kMax]> void *set_array(Sampler *x, void *, long ac, t_atom *av) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    Hold hold(x->lock);
    for (long i = 0; i < ac && i < kMax; ++i) {
        const double v = av ? atom_number(1, av + i) : 0.0;
        if (v == (x->*Field)[i]) continue;
        (x->*Field)[i] = v;
        x->dirty = 1;
    }
    return nullptr;
}

// ---- the bands

// The coordinates in the form the output type asks for: reals for float outputs, 16.16 held in
// 64 bits (and at the int32 range when written) for long and char outputs.
template <typename T> struct Coord {
    using type = T;
    static T start(const Grid &g, int32_t d) { return static_cast<T>(g.offset[d]); }
    static T step(const Grid &g, int32_t d) { return static_cast<T>(g.step[d]); }
    static T at(T start, T step, int32_t i) { return start + static_cast<T>(i) * step; }
    static T out(T c) { return c; }
};
struct Fixed {
    using type = int64_t;
    static int64_t start(const Grid &g, int32_t d) { return pxm_int32_saturate(g.offset[d] * 65536.0); }
    static int64_t step(const Grid &g, int32_t d) { return pxm_int32_saturate(g.step[d] * 65536.0); }
    static int64_t at(int64_t start, int64_t step, int32_t i) { return start + step * i; }
};
struct LongOut : Fixed {
    static int32_t out(int64_t c) {
        return c > INT32_MAX ? INT32_MAX : (c < INT32_MIN ? INT32_MIN : static_cast<int32_t>(c));
    }
};
struct CharOut : Fixed {
    static uint8_t out(int64_t c) { return static_cast<uint8_t>(LongOut::out(c) & 0xFF); }
};

template <typename C, typename T> struct Band {
    using V = typename C::type;
    const pxm_matrix_info *info;
    int32_t dim[kMax];
    int32_t row0;     // the band's first row of dimension 1
    int32_t written;  // planes written: the coordinates of dimensions 0 .. written - 1
    V start[kMax], step[kMax];
    V coord[kMax];

    // One row of dimension 0: plane 0 takes the running coordinate, the other planes written the
    // row's fixed coordinates of their dimensions, worked out once.
    template <int W> static void fill_row(char *data, intptr_t stride, int32_t n, V x, V step, const T *fixed,
                                          int32_t written) {
        for (int32_t i = 0; i < n; ++i, data += stride, x += step) {
            T *cell = reinterpret_cast<T *>(data);
            cell[0] = C::out(x);
            const int32_t planes = W > 0 ? W : written;
            for (int32_t p = 1; p < planes; ++p) cell[p] = fixed[p];
        }
    }

    void row(char *data) const {
        T fixed[kMax];
        for (int32_t p = 1; p < written; ++p) fixed[p] = C::out(coord[p]);
        const intptr_t stride = info->dimstride[0];
        switch (written) {
        case 1: fill_row<1>(data, stride, dim[0], start[0], step[0], fixed, 1); break;
        case 2: fill_row<2>(data, stride, dim[0], start[0], step[0], fixed, 2); break;
        case 3: fill_row<3>(data, stride, dim[0], start[0], step[0], fixed, 3); break;
        case 4: fill_row<4>(data, stride, dim[0], start[0], step[0], fixed, 4); break;
        default: fill_row<0>(data, stride, dim[0], start[0], step[0], fixed, written); break;
        }
    }

    void walk(int32_t d, char *data) {
        if (d == 1) {
            const intptr_t stride = info->dimstride[1];
            for (int32_t r = 0; r < dim[1]; ++r, data += stride) {
                coord[1] = C::at(start[1], step[1], row0 + r);
                row(data);
            }
            return;
        }
        const intptr_t stride = info->dimstride[d];
        coord[d] = start[d];
        for (int32_t i = 0; i < dim[d]; ++i, data += stride) {
            walk(d - 1, data);
            coord[d] += step[d];
        }
    }
};

template <typename C, typename T>
void fill(const Grid &g, long dimcount, const int32_t *dim, long planecount, const pxm_matrix_info *info, char *data,
          const t_pxm_parallel_ndim_worker *worker) {
    Band<C, T> b{};
    b.info = info;
    b.row0 = worker ? worker->offset[1] : 0;
    const int32_t dc = dimcount < 1 ? 1 : static_cast<int32_t>(dimcount);
    const int32_t planes = static_cast<int32_t>(planecount);
    b.written = planes < 2 ? 1 : (planes < g.dimcount ? planes : g.dimcount);
    for (int32_t d = 0; d < kMax; ++d) {
        b.dim[d] = d < dimcount && dim[d] > 0 ? dim[d] : 1;
        b.start[d] = C::start(g, d);
        b.step[d] = C::step(g, d);
        b.coord[d] = b.start[d];
    }
    b.walk(dc > 1 ? dc - 1 : 1, data);
}

intptr_t band(const Grid *g, long dimcount, int32_t *dim, long planecount, pxm_matrix_info *info, char *data,
              t_pxm_parallel_ndim_worker *worker) {
    const t_symbol *type = info->type;
    if (type == _pxm_sym_float32) fill<Coord<float>, float>(*g, dimcount, dim, planecount, info, data, worker);
    else if (type == _pxm_sym_float64) fill<Coord<double>, double>(*g, dimcount, dim, planecount, info, data, worker);
    else if (type == _pxm_sym_long) fill<LongOut, int32_t>(*g, dimcount, dim, planecount, info, data, worker);
    else if (type == _pxm_sym_char) fill<CharOut, uint8_t>(*g, dimcount, dim, planecount, info, data, worker);
    return 0;
}

// ---- the calculation

// Notes the output's shape, marking the object dirty when it differs from the last one's.
void note_shape(Sampler *x, const pxm_matrix_info &info, int32_t dimcount) {
    if (dimcount != x->dimcount || info.planecount != x->planecount || info.type != x->type) x->dirty = 1;
    x->dimcount = dimcount;
    x->planecount = info.planecount;
    x->type = info.type;
    for (int32_t d = 0; d < dimcount; ++d) {
        if (info.dim[d] != x->dim[d]) x->dirty = 1;
        x->dim[d] = info.dim[d];
    }
}

void *m_matrix_calc(Sampler *x, void *, void *outputs) {
    if (!x) return result_of(PXM_ERR_INVALID_PTR);
    MatrixHold out(list_element(outputs, 0));
    if (!out.matrix()) return nullptr;
    out.lock();
    pxm_matrix_info &info = out.info();
    const int32_t dimcount = info.dimcount < kMax ? (info.dimcount > 0 ? info.dimcount : 0) : kMax;
    Grid g{};
    {
        Hold hold(x->lock);
        note_shape(x, info, dimcount);
        if (!x->dirty) return nullptr;
        if (!out.data()) return result_of(PXM_ERR_INVALID_OUTPUT);
        for (int32_t d = 0; d < dimcount; ++d) {
            const int32_t n = info.dim[d];
            x->step[d] = n > 1 ? x->scale[d] / (n - 1) : x->scale[d];
        }
        std::memcpy(g.offset, x->offset, sizeof g.offset);
        std::memcpy(g.step, x->step, sizeof g.step);
        g.dimcount = dimcount;
        x->dirty = 0;
    }
    int32_t dim[kMax];
    for (int32_t d = 0; d < kMax; ++d) dim[d] = d < dimcount && info.dim[d] > 0 ? info.dim[d] : 1;
    pxm_parallel_ndim_simplecalc1(reinterpret_cast<t_method>(band), &g, dimcount, dim, info.planecount, &info,
                                  out.data(), 0L);
    return nullptr;
}

}  // namespace

}  // namespace pxm

using namespace pxm;

extern "C" {

t_pxm_result pxm_functor_sampler_regular_init(void) {
    if (g_class) return PXM_ERR_NONE;
    t_class *c = pxm_class_new("pxm_functor_sampler_regular", method_of(sampler_new), method_of(sampler_free),
                               static_cast<long>(sizeof(Sampler)), 0L);
    if (!c) {
        post("couldn't allocate memory for class pxm_functor_sampler_regular");
        return PXM_ERR_NONE;
    }
    if (void *mop = pxm_object_new(_pxm_sym_pxm_mop, 0L, 1L)) pxm_class_addadornment(c, static_cast<t_object *>(mop));
    pxm_class_addmethod(c, method_of(m_matrix_calc), "matrix_calc", A_CANT, 0);
    constexpr long kFlags = 0x8040000L;
    functor_addattr_array(c, "offset", _pxm_sym_float64, kMax, 0, offsetof(Sampler, offset),
                          method_of(set_array<&Sampler::offset>), kFlags);
    functor_addattr_array(c, "scale", _pxm_sym_float64, kMax, 0, offsetof(Sampler, scale),
                          method_of(set_array<&Sampler::scale>), kFlags);
    pxm_class_register(c);
    g_class = c;
    return PXM_ERR_NONE;
}

}  // extern "C"
