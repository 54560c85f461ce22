// What the linear-algebra classes share: the first slice of a matrix seen as rows and columns
// of real or complex values, whole-row operations through the scaled-vector kernels, the zero
// test of the elimination, the symbols they send, and their class set-up.
//
// Element (r, c) lies at data + c * dimstride[0] + r * dimstride[1]; dimensions past 1 are left
// at index 0, and a matrix of one dimension is one row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pxm_matrix.h"
#include "pxm_mop.h"
#include "pxm_op_vector.h"
#include "matrix/ops/pxm_matrix_hold.h"

namespace pxm::la {

// Positions along dimension d: 1 past the dimension count.
inline int32_t extent(const pxm_matrix_info &info, int32_t d) { return d < info.dimcount ? info.dim[d] : 1; }

// float32 or float64.
bool float_type(const t_symbol *type);
inline bool planes_ok(int32_t planes) { return planes == 1 || planes == 2; }

// A real value has im 0.
struct Value {
    double re = 0.0;
    double im = 0.0;
};

inline Value negate(Value v) { return {-v.re, -v.im}; }
inline Value multiply(Value a, Value b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
// 1 / p; for a complex p, (re / t, -im / t) with t = re^2 + im^2.
Value reciprocal(Value p, bool complex);

// A value is zero when its magnitude is below thresh (each part, for a complex value); one of
// exactly thresh, and a NaN, is not.
bool is_zero(Value v, bool complex, double thresh);

class Grid {
public:
    Grid(const pxm_matrix_info &info, char *data);

    int32_t rows() const { return rows_; }
    int32_t cols() const { return cols_; }
    bool complex() const { return complex_; }
    bool f64() const { return f64_; }
    char *at(int32_t r, int32_t c) const { return data_ + c * colstride_ + r * rowstride_; }
    std::ptrdiff_t colstride() const { return colstride_; }
    std::ptrdiff_t rowstride() const { return rowstride_; }

    Value get(int32_t r, int32_t c) const;
    // Both parts of a complex cell; the real part only of a real one.
    void put(int32_t r, int32_t c, Value v) const;

    // Whole rows, every column from 0, through the scaled-vector kernels.
    void swap_rows(int32_t a, int32_t b) const;
    void scale_row(int32_t r, Value s) const;             // row r *= s
    void add_row(int32_t from, int32_t to, Value f) const;  // row to += f * row from

private:
    t_pxm_vector_arg row(int32_t r) const { return {at(r, 0), kernel_stride_}; }

    char *data_;
    std::ptrdiff_t colstride_, rowstride_;
    int32_t rows_, cols_;
    bool f64_, complex_;
    int32_t kernel_stride_;  // column stride in scalars
    t_pxm_op_vector_kernel *swap_, *ax_, *axpy_;
};

// Copies the cells of `rows` rows and `cols` columns from `from`, starting at column from_col, to
// `to`, starting at column to_col. The grids have the same type and plane count.
void copy_cells(const Grid &from, int32_t from_col, const Grid &to, int32_t to_col, int32_t rows,
                int32_t cols);

// The checks of a calculation of one input into one output of the same type, plane count and
// dimensions, in their order: both matrices locked, data, types, plane counts; then columns and
// rows, the input's against the output's, and square ones too when asked. 0 when they pass.
t_pxm_result check_in_out(MatrixHold &in, MatrixHold &out, bool square);

// A working object of one calculation, freed when the calculation ends.
struct ObjectFree {
    void operator()(void *x) const {
        if (x) pxm_object_free(x);
    }
};
using Owned = std::unique_ptr<void, ObjectFree>;

// The symbols the classes send, interned once.
struct Syms {
    t_symbol *matrix_calc, *frommatrix, *clear, *getinfo, *getdata, *lock, *getresult;
    t_symbol *thresh, *swapcount, *result, *getinput, *getoutput;
    t_symbol *pxm_matrix, *pxm_la_uppertri, *pxm_la_diagproduct;
};
const Syms &syms();

// Class set-up, in the order each class takes: the class (no creation arguments), its operator
// description (inputs, outputs), "matrix_calc" (callable only through pxm_object_method), its
// attributes, registration.
t_class *class_new(const char *name, t_method make, size_t size);
// The operator description of the inputs and outputs, declared by `declare` (if any), then
// attached to the class.
void add_mop(t_class *c, long inputs, long outputs, void (*declare)(pxm_mop *) = nullptr);
// An io of the operator description that takes float32 and float64 matrices of 1 or 2 planes.
void declare_float_io(pxm_mop *mop, t_symbol *which, long index, bool dimlink);
void add_calc(t_class *c, t_method calc);
// "thresh" (float64, users read and set it) at the offset.
void add_thresh(t_class *c, size_t offset);
// "swapcount" (long, users read it).
void add_swapcount(t_class *c, size_t offset);
// "result": up to two float64 values behind an int32 count, hidden from users.
void add_result(t_class *c, size_t count_offset, size_t values_offset);
void register_class(t_class *c, t_class *&kept);
// A class of one float input and one float output with "thresh": made, declared, given its
// calculation and its "thresh" at the offset; null when it cannot be made.
t_class *one_to_one_class(const char *name, t_method make, size_t size, t_method calc, size_t thresh_offset);

}  // namespace pxm::la
