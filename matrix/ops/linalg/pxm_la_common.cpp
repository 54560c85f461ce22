/*
 * Gives the linear-algebra classes a view of a matrix as rows of real or complex values, and the
 * steps that set those classes up. check_in_out locks both matrices and settles type, planes and
 * extents, and a Grid relies on such checks, since it takes any type other than float64 as
 * float32. The Grid chooses its kernels when it is built, so its row operations need no further
 * test of type. Single cells travel as double whatever the matrix holds. A Grid owns no memory, so
 * the data has to outlive it.
 */
#include "matrix/ops/linalg/pxm_la_common.h"

#include <cmath>
#include <cstring>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/ops/pxm_ops_attr.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::la {

namespace {

// Readable by users, not settable by them ("get deferred low"); hidden from users entirely.
constexpr long kReadOnlyFlags = 0x40200;
constexpr long kHiddenFlags = 0x300;

struct RowKernels {
    t_pxm_op_vector_kernel *swap, *ax, *axpy;
};

// Indexed by type and then by real or complex, so a row of the table must keep the order swap, ax,
// axpy of the struct.
const RowKernels &row_kernels(bool f64, bool complex) {
    static const RowKernels table[2][2] = {
        {{pxm_op_vector_swap_float32, pxm_op_vector_ax_float32, pxm_op_vector_axpy_float32},
         {pxm_op_vector_swap_float32_complex, pxm_op_vector_ax_float32_complex, pxm_op_vector_axpy_float32_complex}},
        {{pxm_op_vector_swap_float64, pxm_op_vector_ax_float64, pxm_op_vector_axpy_float64},
         {pxm_op_vector_swap_float64_complex, pxm_op_vector_ax_float64_complex, pxm_op_vector_axpy_float64_complex}},
    };
    return table[f64 ? 1 : 0][complex ? 1 : 0];
}

// Copies the bytes instead of casting the pointer, so the cell needs no particular alignment;
// float32 values are widened to double.
double load(const char *p, bool f64) {
    if (f64) {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Narrows to float32 when the grid is not float64, so a value read back may differ from the one
// stored.
void store(char *p, bool f64, double v) {
    if (f64) {
        std::memcpy(p, &v, sizeof v);
        return;
    }
    const auto f = static_cast<float>(v);
    std::memcpy(p, &f, sizeof f);
}

}  // namespace

// Types are compared as symbols, by pointer; a null type answers false.
bool float_type(const t_symbol *type) { return type && (type == _pxm_sym_float32 || type == _pxm_sym_float64); }

// p must not be zero, as neither division is guarded. For 3 + 4i, t is 25 and the result is 0.12 -
// 0.16i.
Value reciprocal(Value p, bool complex) {
    if (!complex) return {1.0 / p.re, 0.0};
    const double t = p.re * p.re + p.im * p.im;
    return {p.re / t, -p.im / t};
}

bool is_zero(Value v, bool complex, double thresh) {
    // Written as a negated "less than" so that a NaN, for which each comparison is false, counts
    // as non-zero. With thresh 0 no value is zero, not even 0 itself.
    if (!(std::fabs(v.re) < thresh)) return false;
    return !complex || std::fabs(v.im) < thresh;
}

// Copies what it needs from the info and keeps only the data pointer. A matrix of one dimension
// gets a row stride of 0 and one row, so row 0 is the only valid row.
Grid::Grid(const pxm_matrix_info &info, char *data)
    : data_(data),
      colstride_(info.dimstride[0]),
      rowstride_(info.dimcount > 1 ? info.dimstride[1] : 0),
      rows_(extent(info, 1)),
      cols_(extent(info, 0)),
      f64_(info.type == _pxm_sym_float64),
      complex_(info.planecount == 2) {
    const int32_t scalar = f64_ ? 8 : 4;
    // The kernels count in scalars, not bytes: a complex float32 matrix with a column stride of 8
    // bytes gives 8 / 4 = 2, which steps from one real part to the next.
    kernel_stride_ = info.dimstride[0] / scalar;
    const RowKernels &k = row_kernels(f64_, complex_);
    swap_ = k.swap;
    ax_ = k.ax;
    axpy_ = k.axpy;
}

Value Grid::get(int32_t r, int32_t c) const {
    const char *p = at(r, c);
    if (!complex_) return {load(p, f64_), 0.0};
    // The imaginary part lies directly after the real one, 4 or 8 bytes on.
    return {load(p, f64_), load(p + (f64_ ? 8 : 4), f64_)};
}

void Grid::put(int32_t r, int32_t c, Value v) const {
    char *p = at(r, c);
    store(p, f64_, v.re);
    if (complex_) store(p + (f64_ ? 8 : 4), f64_, v.im);
}

// Both sizes come from `from`, so grids of different type or plane count would be copied wrongly.
// Ranges are not checked, and the source and target cells must not overlap, because memcpy does
// not allow it.
void copy_cells(const Grid &from, int32_t from_col, const Grid &to, int32_t to_col, int32_t rows, int32_t cols) {
    const std::ptrdiff_t cell = (from.f64() ? 8 : 4) * (from.complex() ? 2 : 1);
    const bool packed = from.colstride() == cell && to.colstride() == cell;
    for (int32_t r = 0; r < rows; ++r) {
        // When cells lie side by side in both grids, a row is one block. Rows are still copied one
        // by one, since the two row strides may differ.
        if (packed) {
            std::memcpy(to.at(r, to_col), from.at(r, from_col), static_cast<size_t>(cell * cols));
            continue;
        }
        for (int32_t c = 0; c < cols; ++c)
            std::memcpy(to.at(r, to_col + c), from.at(r, from_col + c), static_cast<size_t>(cell));
    }
}

// Exchanges the rows in place; the kernel gets both as operands and no separate output.
void Grid::swap_rows(int32_t a, int32_t b) const {
    const t_pxm_vector_arg x = row(a), y = row(b);
    swap_(cols_, nullptr, &x, &y, nullptr);
}

void Grid::scale_row(int32_t r, Value s) const {
    double alpha[2] = {s.re, s.im};
    const t_pxm_vector_arg x = row(r);
    // The same row is source and target, so the scaling happens in place.
    ax_(cols_, alpha, &x, nullptr, &x);
}

// The row `from` stays unchanged and `to` serves as both operand and output. With from = (1, 2),
// to = (3, 7) and f = -3, `to` becomes (0, 1), which is how an elimination clears a leading value.
void Grid::add_row(int32_t from, int32_t to, Value f) const {
    double alpha[2] = {f.re, f.im};
    const t_pxm_vector_arg x = row(from), y = row(to);
    axpy_(cols_, alpha, &x, &y, &y);
}

// Locks come first because the info and data are read under them. Nothing is unlocked here, on
// failure either, so the holds stay with the caller. The first failing check decides the code:
// with neither matrix having data, the input is reported.
t_pxm_result check_in_out(MatrixHold &in, MatrixHold &out, bool square) {
    in.lock();
    out.lock();
    const pxm_matrix_info &ii = in.info(), &oi = out.info();
    if (!in.data()) return PXM_ERR_INVALID_INPUT;
    if (!out.data()) return PXM_ERR_INVALID_OUTPUT;
    if (!float_type(ii.type) || oi.type != ii.type) return PXM_ERR_MISMATCH_TYPE;
    if (!planes_ok(ii.planecount) || oi.planecount != ii.planecount) return PXM_ERR_MISMATCH_PLANE;
    const int32_t cols = extent(ii, 0), rows = extent(ii, 1);
    // Extents past the dimension count read as 1, so a one-dimensional matrix of 4 agrees with a 4
    // by 1 one.
    if (extent(oi, 0) != cols || extent(oi, 1) != rows || (square && cols != rows)) return PXM_ERR_MISMATCH_DIM;
    return PXM_ERR_NONE;
}

const Syms &syms() {
    // Filled by position, so the names must stay in the order of the fields of Syms.
    static const Syms s = {
        gensym("matrix_calc"), gensym("frommatrix"), gensym("clear"),     gensym("getinfo"),
        gensym("getdata"),     gensym("lock"),       gensym("getresult"), gensym("thresh"),
        gensym("swapcount"),   gensym("result"),     gensym("getinput"),  gensym("getoutput"),
        gensym("pxm_matrix"),  gensym("pxm_la_uppertri"), gensym("pxm_la_diagproduct"),
    };
    return s;
}

// The class gets a free method that does nothing. A failure is posted and answered with null,
// which the caller has to test before adding anything.
t_class *class_new(const char *name, t_method make, size_t size) {
    t_class *c = pxm_class_new(name, make, as_method(+[](void *) {}), static_cast<long>(size), 0L);
    if (!c) post("couldn't allocate memory for class %s", name);
    return c;
}

void add_mop(t_class *c, long inputs, long outputs, void (*declare)(pxm_mop *)) {
    auto *mop = static_cast<pxm_mop *>(pxm_object_new(_pxm_sym_pxm_mop, inputs, outputs));
    // Without the description the class is left as it is, and no error is reported.
    if (!mop) return;
    // The inputs and outputs are declared before the description is attached to the class.
    if (declare) declare(mop);
    pxm_class_addadornment(c, &mop->ob);
}

void declare_float_io(pxm_mop *mop, t_symbol *which, long index, bool dimlink) {
    void *io = mop ? pxm_object_method(mop, which, index) : nullptr;
    if (!io) return;
    pxm_attr_setlong(io, gensym("maxplanecount"), 2);
    // With dimlink true the attribute keeps the value it already had; only false writes to it.
    if (!dimlink) pxm_attr_setlong(io, gensym("dimlink"), 0);
    t_symbol *types[2] = {_pxm_sym_float32, _pxm_sym_float64};
    pxm_attr_setsym_array(io, gensym("types"), 2, types);
}

void add_calc(t_class *c, t_method calc) { pxm_class_addmethod(c, calc, "matrix_calc", A_CANT, 0); }

namespace {

void add_attr(t_class *c, void *attr) {
    if (attr) pxm_class_addattr(c, static_cast<t_object *>(attr));
}

}  // namespace

// The offset must point at a double in the object, because the attribute is declared as float64.
void add_thresh(t_class *c, size_t offset) {
    add_attr(c, pxm_object_new(_pxm_sym_pxm_attr_offset, "thresh", _pxm_sym_float64, kUserAttrFlags, nullptr, nullptr,
                               static_cast<long>(offset)));
}

void add_swapcount(t_class *c, size_t offset) {
    add_attr(c, pxm_object_new(_pxm_sym_pxm_attr_offset, "swapcount", _pxm_sym_long, kReadOnlyFlags, nullptr,
                               nullptr, static_cast<long>(offset)));
}

// The attribute needs two places in the object: the count, and the values it covers. Two values
// are enough for the real and imaginary parts of a complex result.
void add_result(t_class *c, size_t count_offset, size_t values_offset) {
    add_attr(c, pxm_object_new(_pxm_sym_pxm_attr_offset_array, "result", _pxm_sym_float64, 2L, kHiddenFlags, nullptr,
                               nullptr, static_cast<long>(count_offset), static_cast<long>(values_offset)));
}

// Stops short of registration, so the caller can still add attributes and then has to call
// register_class. Only the output is declared here; the input keeps the settings the operator
// description gives it.
t_class *one_to_one_class(const char *name, t_method make, size_t size, t_method calc, size_t thresh_offset) {
    t_class *c = class_new(name, make, size);
    if (!c) return nullptr;
    add_mop(c, 1, 1, [](pxm_mop *mop) { declare_float_io(mop, syms().getoutput, 1, true); });
    add_calc(c, calc);
    add_thresh(c, thresh_offset);
    return c;
}

// The class is stored in `kept` only after registration, so a non-null `kept` means that
// registration has been called.
void register_class(t_class *c, t_class *&kept) {
    pxm_class_register(c);
    kept = c;
}

}  // namespace pxm::la
