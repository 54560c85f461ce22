// "matrix_calc" of the functor evaluation operator: the preparation on the calling thread, then
// the bands of rows on the parallel workers. A band keeps its coordinates, shifts and weights in
// local storage in the evaluation precision and calls the functor through its interface (gradient
// noise over its lattice directly).
//
// Coordinates advance by one addition per cell along dimension 0 and the dimensions above 1; the
// coordinate of a row of dimension 1 is worked out from its index, so a band computes the same
// values whichever worker runs it and however the rows are split.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "pxm_library.h"
#include "pxm_parallel.h"
#include "matrix/functor/evaluate/pxm_functor_evaluate.h"
#include "matrix/functor/pxm_fixed.h"
#include "matrix/functor/noise/pxm_functor_gradient.h"
#include "matrix/ops/pxm_matrix_hold.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

using Evaluate = t_pxm_functor_evaluate;

constexpr int32_t kMax = kEvaluateMax;

enum class Precision { Fixed, Float32, Float64, None };

// Compares pointers, as gensym gives one symbol per name. It runs inside each band on the workers;
// the function-local statics are initialised once, under the language's own guard, even when
// several bands arrive together.
Precision precision_of(const t_symbol *s) {
    static t_symbol *const f32 = gensym("float32"), *const f64 = gensym("float64"), *const method = gensym("method");
    if (s == f32) return Precision::Float32;
    if (s == f64) return Precision::Float64;
    if (s == method) return Precision::Fixed;
    return Precision::None;
}

// The forms of the evaluation precision: a real as a value of the form, and the evaluator.
template <typename P> struct Form;

template <> struct Form<int32_t> {
    static int32_t of(double v) { return fixed_from(v); }
    static t_pxm_functor_evalfixed eval(const t_pxm_functor_interface *i) { return i->evalfixed; }
    // Fixed coordinates wrap on overflow instead of running into signed overflow, which is
    // undefined in C++.
    static int32_t add(int32_t a, int32_t b) { return wrap_add(a, b); }
    static int32_t times(int32_t count, int32_t step) { return wrap_mul(count, step); }
    // The sum is made in double, which holds the sum of any two 32-bit integers exactly, and only
    // then brought back to 32 bits.
    template <typename S> static int32_t input(S in, int32_t shift) {
        return pxm_int32_trunc(static_cast<double>(in) + static_cast<double>(shift));
    }
};

template <> struct Form<float> {
    static float of(double v) { return static_cast<float>(v); }
    static t_pxm_functor_evalfloat32 eval(const t_pxm_functor_interface *i) { return i->evalfloat32; }
    static float add(float a, float b) { return a + b; }
    // One multiplication per row in place of repeated additions, so rounding doesn't build up with
    // the row index. The index itself converts exactly up to 16777216.
    static float times(int32_t count, float step) { return static_cast<float>(count) * step; }
    template <typename S> static float input(S in, float shift) { return static_cast<float>(in) + shift; }
};

template <> struct Form<double> {
    static double of(double v) { return v; }
    static t_pxm_functor_evalfloat64 eval(const t_pxm_functor_interface *i) { return i->evalfloat64; }
    static double add(double a, double b) { return a + b; }
    static double times(int32_t count, double step) { return static_cast<double>(count) * step; }
    template <typename S> static double input(S in, double shift) { return static_cast<double>(in) + shift; }
};

// A value and its plane's weight, as the output cell's type.
template <typename P, typename T> struct Out;

template <typename P> struct Out<P, uint8_t> {
    // In the operand order of the processor's max and min, so without branches; NaN gives 0.
    static uint8_t of(P v, P w) {
        // For example 0.5 with weight 1 gives 127.5 and is stored as 127, while a product of 2
        // gives 510 and is held at 255. The clamp comes before the integer conversion, which is
        // undefined for a real that doesn't fit.
        P x = v * w * P(255);
        x = x > P(0) ? x : P(0);
        x = x < P(255) ? x : P(255);
        return static_cast<uint8_t>(static_cast<int32_t>(x));
    }
};
template <> struct Out<float, int32_t> {
    // A float can't hold 2147483647, whose nearest float is 2147483648, so that value is written
    // out. A result of 1.0 therefore lands one past the largest int32, and the conversion goes
    // through pxm_int32_trunc instead of a plain cast.
    static int32_t of(float v, float w) { return pxm_int32_trunc(static_cast<double>(v * w * 2147483648.0f)); }
};
template <> struct Out<double, int32_t> {
    // A double holds the largest int32 exactly, so 1.0 with weight 1 gives 2147483647.
    static int32_t of(double v, double w) { return pxm_int32_trunc(v * w * 2147483647.0); }
};
template <> struct Out<float, float> {
    static float of(float v, float w) { return v * w; }
};
template <> struct Out<double, float> {
    static float of(double v, double w) { return static_cast<float>(v * w); }
};
template <typename P> struct Out<P, double> {
    static double of(P v, P w) { return static_cast<double>(v * w); }
};
template <> struct Out<int32_t, uint8_t> {
    static uint8_t of(int32_t a, int32_t w) {
        // Each 16.16 factor drops 8 fraction bits before multiplying so that ordinary products fit
        // in 32 bits. For 1.0 and weight 1.0: 256 * 65280 >> 8 is 65280, then 256 * 65280 is
        // 16711680, and >> 16 gives 255. A value of 0.5 gives 8355840, stored as 127.
        const int32_t p = wrap_mul(a >> 8, wrap_mul(w >> 8, 65280) >> 8);
        if (p < 0) return 0;
        return p < 16777216 ? static_cast<uint8_t>(p >> 16) : 255;
    }
};
template <> struct Out<int32_t, int32_t> {
    // The same scheme with 8388607 as full scale: 1.0 with weight 1.0 gives 256 * 8388607 =
    // 2147483392, slightly below the largest int32, because the low 8 bits of each factor are
    // gone.
    static int32_t of(int32_t a, int32_t w) { return wrap_mul(a >> 8, wrap_mul(w >> 8, 8388607) >> 8); }
};
template <> struct Out<int32_t, float> {
    // Eight fraction bits in each factor make sixteen in the product: 1.0 times 1.0 is 256 * 256 =
    // 65536, again 1.0 in 16.16, which kFixedStep scales to a real.
    static float of(int32_t a, int32_t w) { return static_cast<float>(wrap_mul(a >> 8, w >> 8) * kFixedStep); }
};
template <> struct Out<int32_t, double> {
    static double of(int32_t a, int32_t w) { return wrap_mul(a >> 8, w >> 8) * kFixedStep; }
};

// Input cells as they are read: chars as signed bytes.
template <typename T> struct In {
    using type = T;
};
// A stored byte of 255 is read as the coordinate -1 and 128 as -128, whereas output chars are
// written as 0 to 255.
template <> struct In<uint8_t> {
    using type = int8_t;
};

// Copies the bytes, since a cell address is a plain char pointer and reading through a cast
// pointer would need the right alignment and type.
template <typename T> inline T load(const char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> inline void store(char *p, T v) { std::memcpy(p, &v, sizeof v); }

// What every band reads of the object, in the evaluation precision.
// The functor's evaluator of a precision, bound to its object: the real ones over a gradient
// noise's lattice where they can be.
template <typename P> struct Evaluator {
    void *object = nullptr;
    P (*fn)(void *, int32_t, const P *) = nullptr;
    // The coordinate count is not needed here; the parameter is there so that Band can bind every
    // precision with the same call.
    void bind(void *o, P (*f)(void *, int32_t, const P *), int32_t) {
        object = o;
        fn = f;
    }
    P operator()(int32_t n, const P *v) const { return fn(object, n, v); }
};
template <> struct Evaluator<float> : BoundEval<float> {};
template <> struct Evaluator<double> : BoundEval<double> {};

// A copy of the object's settings, converted once per band so that the inner loops do no
// conversions. Each band builds its own on its worker's stack, and the object must stay unchanged
// until the band ends, because the functor and the rotation are still used by pointer.
template <typename P> struct Band {
    Evaluator<P> eval;
    const t_pxm_fractal_rotation *rotation;
    int32_t coords, planes, dimcount;
    P start[kMax], step[kMax], weight[kMax];
    // Indexed the other way round from the object's table, so the shifts of one output plane lie
    // next to each other as the inner loop reads them.
    P shift[kMax][kMax];  // [plane][coordinate]

    Band(const Evaluate *x, int32_t dimcount_, int32_t planes_) {
        coords = x->coordcount < kMax ? x->coordcount : kMax;
        eval.bind(x->functor.object, Form<P>::eval(x->functor.iface), coords);
        planes = planes_ < kMax ? planes_ : kMax;
        dimcount = dimcount_;
        // A rotation built for another coordinate count is left out, since rotate works with the
        // matrix's own size; value then evaluates the plain coordinates.
        rotation = x->rotating && x->rotation_matrix && x->rotation_matrix->n == coords ? x->rotation_matrix : nullptr;
        for (int32_t d = 0; d < kMax; ++d) {
            // In float32 the centre is rounded before the offset is added.
            if constexpr (std::is_same<P, float>::value)
                start[d] = static_cast<float>(x->offset[d]) + static_cast<float>(x->center[d]);
            else
                start[d] = Form<P>::of(x->offset[d] + x->center[d]);
            step[d] = Form<P>::of(x->step[d]);
            weight[d] = Form<P>::of(x->weight[d]);
        }
        for (int32_t p = 0; p < kMax; ++p)
            for (int32_t d = 0; d < kMax; ++d) shift[p][d] = Form<P>::of(x->shift[d][p]);
    }

    P value(const P *v) const {
        if (!rotation) return eval(coords, v);
        // The turned coordinates go to a separate array, as each of them depends on several of the
        // incoming ones.
        P q[kMax];
        rotate(*rotation, v, q);
        return eval(coords, q);
    }
};

// A dimension the matrix lacks, or one of size 0, counts as a single cell.
int32_t extent(const pxm_matrix_info *info, int32_t d) {
    return d < info->dimcount && info->dim[d] > 0 ? info->dim[d] : 1;
}

// Generator mode over one band: the running coordinate of every dimension, the cells visited in
// storage order.
template <typename P, typename T> struct Generator {
    const Band<P> &b;
    const pxm_matrix_info *info;
    int32_t row0;  // the band's first row of dimension 1
    int32_t dim[kMax];
    P coord[kMax];

    void row(char *data) const {
        P v[kMax];
        // A local copy runs along the row, so coord[0] keeps the start value for the next row.
        P x = coord[0];
        const intptr_t stride = info->dimstride[0];
        for (int32_t i = 0; i < dim[0]; ++i, data += stride) {
            for (int32_t p = 0; p < b.planes; ++p) {
                // Shifts are added to a copy for each plane and never to the running coordinate,
                // so planes don't affect each other or the next cell.
                v[0] = Form<P>::add(x, b.shift[p][0]);
                for (int32_t d = 1; d < b.coords; ++d) v[d] = Form<P>::add(coord[d], b.shift[p][d]);
                store<T>(data + p * static_cast<intptr_t>(sizeof(T)), Out<P, T>::of(b.value(v), b.weight[p]));
            }
            x = Form<P>::add(x, b.step[0]);
        }
    }

    // Recurses from the highest dimension down to 1, where whole rows are produced. Dimension 1 is
    // the one that is split, so its coordinate comes from the absolute row: with start 0, step
    // 0.25 and row0 4, the band's third row is at 6 * 0.25 = 1.5, just as in an unsplit run.
    void walk(int32_t d, char *data) {
        if (d == 1) {
            const intptr_t stride = info->dimstride[1];
            for (int32_t r = 0; r < dim[1]; ++r, data += stride) {
                coord[1] = Form<P>::add(b.start[1], Form<P>::times(row0 + r, b.step[1]));
                row(data);
            }
            return;
        }
        const intptr_t stride = info->dimstride[d];
        // Starts over on every entry, because this level is walked again for each step of the
        // dimension above it. The additions then follow the same sequence in every band and round
        // the same way.
        coord[d] = b.start[d];
        for (int32_t i = 0; i < dim[d]; ++i, data += stride) {
            walk(d - 1, data);
            coord[d] = Form<P>::add(coord[d], b.step[d]);
        }
    }
};

// Input mode over one band: the coordinates are the input cell's planes.
template <typename P, typename T> struct Reader {
    const Band<P> &b;
    const pxm_matrix_info *in_info;
    const pxm_matrix_info *out_info;
    int32_t dim[kMax];

    void row(const char *in, char *out) const {
        using S = typename In<T>::type;
        P v[kMax];
        for (int32_t i = 0; i < dim[0]; ++i, in += in_info->dimstride[0], out += out_info->dimstride[0]) {
            // The cell's planes are copied out before any output plane is written, so writing this
            // cell can't alter its own coordinates if the two matrices share memory.
            S cell[kMax];
            for (int32_t k = 0; k < b.coords; ++k) cell[k] = load<S>(in + k * static_cast<intptr_t>(sizeof(T)));
            for (int32_t p = 0; p < b.planes; ++p) {
                for (int32_t k = 0; k < b.coords; ++k) v[k] = Form<P>::input(cell[k], b.shift[p][k]);
                // Calls the evaluator directly and not Band's value, so the rotation has no effect
                // in input mode.
                store<T>(out + p * static_cast<intptr_t>(sizeof(T)),
                         Out<P, T>::of(b.eval(b.coords, v), b.weight[p]));
            }
        }
    }

    void walk(int32_t d, const char *in, char *out) const {
        if (d == 1) {
            for (int32_t r = 0; r < dim[1]; ++r, in += in_info->dimstride[1], out += out_info->dimstride[1]) row(in, out);
            return;
        }
        // Each matrix advances by its own strides, so the two may have different plane counts and
        // row padding.
        for (int32_t i = 0; i < dim[d]; ++i, in += in_info->dimstride[d], out += out_info->dimstride[d])
            walk(d - 1, in, out);
    }
};

// Fills all 32 entries, so that a walk over a one-dimensional matrix finds a size of 1 for
// dimension 1 and makes exactly one row.
void band_dims(int32_t dimcount, const int32_t *dim, int32_t out[kMax]) {
    for (int32_t d = 0; d < kMax; ++d) out[d] = d < dimcount && dim[d] > 0 ? dim[d] : 1;
}

template <typename P, typename T>
void generate(const Evaluate *x, long dimcount, int32_t *dim, long planecount, pxm_matrix_info *info, char *data,
              t_pxm_parallel_ndim_worker *worker) {
    const int32_t dc = dimcount < 1 ? 1 : static_cast<int32_t>(dimcount);
    const Band<P> b(x, dc, static_cast<int32_t>(planecount));
    // Only the offset in dimension 1 is read, so a band has to cover the full extent of every
    // other dimension. Without a worker the band starts at row 0.
    Generator<P, T> g{b, info, worker ? worker->offset[1] : 0, {}, {}};
    band_dims(static_cast<int32_t>(dimcount), dim, g.dim);
    // Needed for coord[0] above all, which walk never sets and row reads.
    for (int32_t d = 0; d < kMax; ++d) g.coord[d] = b.start[d];
    // The walk must enter at dimension 1 or higher, since going lower would miss the case that
    // ends the recursion; a one-dimensional matrix therefore enters at 1.
    g.walk(dc > 1 ? dc - 1 : 1, data);
}

template <typename P, typename T>
void read(const Evaluate *x, long dimcount, int32_t *dim, long planecount, pxm_matrix_info *in_info, char *in,
          pxm_matrix_info *out_info, char *out) {
    const int32_t dc = dimcount < 1 ? 1 : static_cast<int32_t>(dimcount);
    const Band<P> b(x, dc, static_cast<int32_t>(planecount));
    Reader<P, T> r{b, in_info, out_info, {}};
    band_dims(static_cast<int32_t>(dimcount), dim, r.dim);
    r.walk(dc > 1 ? dc - 1 : 1, in, out);
}

enum class Cell { Char, Long, Float32, Float64, None };

Cell cell_of(const t_symbol *type) {
    if (type == _pxm_sym_char) return Cell::Char;
    if (type == _pxm_sym_long) return Cell::Long;
    if (type == _pxm_sym_float32) return Cell::Float32;
    if (type == _pxm_sym_float64) return Cell::Float64;
    return Cell::None;
}

// Calls f.run<P, T>() for the precision P and the cell type.
template <typename P, typename F> void by_cell(Cell c, F &&f) {
    switch (c) {
    case Cell::Char: f.template run<P, uint8_t>(); break;
    case Cell::Long: f.template run<P, int32_t>(); break;
    case Cell::Float32: f.template run<P, float>(); break;
    case Cell::Float64: f.template run<P, double>(); break;
    case Cell::None: break;
    }
}

// Chooses the evaluation precision, then the cell type: three precisions by four types give twelve
// compiled forms of each mode. An unknown precision writes nothing.
template <typename F> void by_form(const Evaluate *x, Cell c, F &&f) {
    switch (precision_of(x->precision)) {
    case Precision::Fixed: by_cell<int32_t>(c, f); break;
    case Precision::Float32: by_cell<float>(c, f); break;
    case Precision::Float64: by_cell<double>(c, f); break;
    case Precision::None: break;
    }
}

struct GeneratorJob {
    Evaluate *x;
    long dimcount;
    int32_t *dim;
    long planecount;
    pxm_matrix_info *info;
    char *data;
    t_pxm_parallel_ndim_worker *worker;
    template <typename P, typename T> void run() { generate<P, T>(x, dimcount, dim, planecount, info, data, worker); }
};

struct InputJob {
    Evaluate *x;
    long dimcount;
    int32_t *dim;
    long planecount;
    pxm_matrix_info *in_info;
    char *in;
    pxm_matrix_info *out_info;
    char *out;
    template <typename P, typename T> void run() { read<P, T>(x, dimcount, dim, planecount, in_info, in, out_info, out); }
};

// The parallel code calls this through an untyped pointer, so the parameters must stay in the
// order and of the types that simplecalc1 passes; the compiler can't check them.
intptr_t generator_band(Evaluate *x, long dimcount, int32_t *dim, long planecount, pxm_matrix_info *info, char *data,
                        t_pxm_parallel_ndim_worker *worker) {
    by_form(x, cell_of(info->type), GeneratorJob{x, dimcount, dim, planecount, info, data, worker});
    return 0;
}

intptr_t input_band(Evaluate *x, long dimcount, int32_t *dim, long planecount, pxm_matrix_info *in_info, char *in,
                    pxm_matrix_info *out_info, char *out, t_pxm_parallel_ndim_worker *) {
    by_form(x, cell_of(out_info->type), InputJob{x, dimcount, dim, planecount, in_info, in, out_info, out});
    return 0;
}

// The functor's general evaluators once each with zeros, on the calling thread: a functor that
// builds tables for a new coordinate count does so before the workers start.
void warm_up(const Evaluate *x) {
    const int32_t n = x->coordcount < kMax ? x->coordcount : kMax;
    const int32_t zi[kMax] = {};
    const float zf[kMax] = {};
    const double zd[kMax] = {};
    const t_pxm_functor_interface *i = x->functor.iface;
    // All three evaluators are called whatever the precision in use, so a functor's interface has
    // to supply each of them.
    i->evalfixed(x->functor.object, n, zi);
    i->evalfloat32(x->functor.object, n, zf);
    i->evalfloat64(x->functor.object, n, zd);
}

// The cast hides the signature; the function must be called with exactly the parameters it
// declares.
template <typename F> t_method as_proc(F f) { return reinterpret_cast<t_method>(f); }

t_pxm_result generator_mode(Evaluate *x, MatrixHold &out) {
    pxm_matrix_info &info = out.info();
    const int32_t dimcount = info.dimcount < kMax ? info.dimcount : kMax;
    // The stored counts and sizes describe the last run, so a differently shaped output is filled
    // again even when no attribute has changed.
    if (x->coordcount != dimcount || x->planecount != info.planecount) x->dirty = 1;
    x->coordcount = dimcount;
    x->planecount = info.planecount;
    for (int32_t d = 0; d < dimcount; ++d) {
        const int32_t n = info.dim[d];
        if (n != x->dims[d]) x->dirty = 1;
        x->dims[d] = n;
        // Divides by n - 1 so that the first and last cells are a full scale apart: scale 2 over 5
        // cells gives a step of 0.5 and coordinates 0 to 2 from the start. A single cell takes the
        // scale itself, which avoids dividing by zero.
        x->step[d] = n > 1 ? x->scale[d] / (n - 1) : x->scale[d];
        x->center[d] = x->autocenter ? 0.5 * (n - 1) * x->scale[d] : x->origin[d];
    }
    // Nothing has changed since the last run, so the output is left with the values it has.
    if (!x->dirty) return PXM_ERR_NONE;
    if (x->rotating) {
        const t_pxm_result r = functor_evaluate_rotation_build(x);
        // Leaves dirty set, so the next call tries the build again.
        if (r != PXM_ERR_NONE) return r;
    }
    warm_up(x);
    int32_t dim[kMax];
    band_dims(dimcount, info.dim, dim);
    // The bands use dim and the matrix information through pointers into this frame and the
    // caller's, so the call must not return before the last band is done.
    pxm_parallel_ndim_simplecalc1(as_proc(generator_band), x, dimcount, dim, info.planecount, &info, out.data(), 0L);
    x->dirty = 0;
    return PXM_ERR_NONE;
}

t_pxm_result input_mode(Evaluate *x, MatrixHold &in, MatrixHold &out) {
    pxm_matrix_info &oi = out.info();
    pxm_matrix_info &ii = in.info();
    const int32_t dimcount = oi.dimcount < kMax ? oi.dimcount : kMax;
    x->planecount = oi.planecount;
    // In input mode the coordinates are the input's planes, not the output's dimensions: a 3-plane
    // input gives three coordinates per cell. Dirty is not consulted, because the input's data may
    // differ from call to call.
    x->coordcount = ii.planecount;
    int32_t dim[kMax];
    band_dims(dimcount, oi.dim, dim);
    for (int32_t d = 0; d < dimcount; ++d) {
        const int32_t e = extent(&ii, d);
        // Only the region both matrices have is calculated: an output row of 320 cells with an
        // input of 200 gets 200 values, and the rest stays as it was.
        if (e < dim[d]) dim[d] = e;
        x->dims[d] = dim[d];
    }
    // Both matrices must have the same cell type, since Reader steps through input and output
    // planes with one element size.
    if (ii.type != oi.type) return PXM_ERR_MISMATCH_TYPE;
    warm_up(x);
    pxm_parallel_ndim_simplecalc2(as_proc(input_band), x, dimcount, dim, oi.planecount, &ii, in.data(), &oi,
                                  out.data(), 0L, 0L);
    x->dirty = 0;
    return PXM_ERR_NONE;
}

}  // namespace

// The old rotation is freed and its pointer cleared first, so an early return or a failed
// allocation leaves null and never a freed matrix. With a stored count of 0 nothing is built;
// generator_mode builds it once it knows the count.
t_pxm_result functor_evaluate_rotation_build(t_pxm_functor_evaluate *x) {
    pxm_fractal_rotation_free(x->rotation_matrix);
    x->rotation_matrix = nullptr;
    const int32_t n = x->coordcount;
    if (n < 1) return PXM_ERR_NONE;  // nothing to turn
    double angles[kMax];
    for (int32_t k = 0; k < kMax; ++k) angles[k] = x->rotation[k] + 0.0015707963267948967;
    x->rotation_matrix = rotation_new(n < kMax ? n : kMax, angles, 1);
    return x->rotation_matrix ? PXM_ERR_NONE : PXM_ERR_INVALID_PTR;
}

t_pxm_result functor_evaluate_calc(t_pxm_functor_evaluate *x, void *inputs, void *outputs) {
    MatrixHold in(list_element(inputs, 0)), out(list_element(outputs, 0));
    // With a matrix or the functor missing there is nothing to evaluate; this counts as success
    // and the output isn't touched.
    if (!in.matrix() || !out.matrix() || !x->functor.object || !x->functor.iface) return PXM_ERR_NONE;
    in.lock();
    out.lock();
    if (!out.data()) return PXM_ERR_INVALID_OUTPUT;
    // The input's data pointer alone picks the mode, and it is asked for after both matrices are
    // locked.
    return in.data() ? input_mode(x, in, out) : generator_mode(x, out);
}

}  // namespace pxm
