// The matrix class as the library's other parts see it: cell types, the allocation that every
// change of shape runs, the lock and the copy between matrices.
#pragma once

#include <cstdint>

#include "pxm_matrix.h"

namespace pxm {

enum class CellType { Char, Long, Float32, Float64, Symbol, Object, Pointer, Unknown };

CellType cell_type(t_symbol *type);
// Bytes of one element; 0 for an unknown type.
int32_t cell_size(CellType t);

// Symbols of the matrix protocol, interned on first use.
struct MatrixSyms {
    t_symbol *chr, *lng, *float32, *float64, *symbol, *object, *pointer, *empty;
    t_symbol *type, *dim, *planecount, *dimstride, *size, *flags;
    t_symbol *rebuilding, *modified, *setinfo, *lock, *getinfo, *getdata, *clear, *class_pxm_matrix;
    t_symbol *frommatrix, *pxm_matrix;
};
const MatrixSyms &matrix_syms();

// The class (null before registration) and whether an object answers "class_pxm_matrix".
t_class *matrix_class();
void matrix_setclass(t_class *c);
bool is_matrix(void *x);

// Checks and completes the description, then reallocates the data: zero-filled cells. On failure
// (OMEM) a matrix given the description it had before (`was`) keeps it and its cells; one without
// has no data and `size` 0. Notifies "rebuilding" before and "modified" after.
t_pxm_result matrix_rebuild(pxm_matrix *x, const pxm_matrix_info *was = nullptr);
// Whether a matrix of the description's type, plane count and dimensions (each at least 1) stays
// below the size the rebuild refuses.
bool matrix_fits(const pxm_matrix_info &info);
// Completes the description as the rebuild would (dimensions below 1 raised to 1, strides and
// size for its type, plane count and flags); false when the data would reach the size limit.
bool matrix_layout(pxm_matrix_info &info);
// A matrix with pointer data takes the description (completed by matrix_layout) and the block of
// the library's memory (pxm_getbytes) its cells were written into, whose first 16-byte boundary
// they start at; its own data is released. Notifies "rebuilding", "modified" and "setinfo".
// INVP, and nothing done, for another kind of matrix or a block too small.
t_pxm_result matrix_adopt(pxm_matrix *x, const pxm_matrix_info &info, void *raw, long rawsize);
// Takes type, plane count and dimensions of the description (null: the default one) and
// rebuilds when they differ from the matrix's.
t_pxm_result matrix_apply_info(pxm_matrix_info *info, pxm_matrix *x);
// The handle lock: the previous state, 1 or 0; 0 and nothing done for matrices without handle
// data.
long matrix_lock(pxm_matrix *x, long state);
// Zero-fills the data (EROR without data).
t_pxm_result matrix_clear(pxm_matrix *x);
// Releases owned pointer data and clears the data fields.
t_pxm_result matrix_freedata(pxm_matrix *x);
// "data" (reference-data matrices only) and "data16" (a raw block of the library's memory that
// the matrix then owns).
t_pxm_result matrix_data(pxm_matrix *x, void *data);
t_pxm_result matrix_data16(pxm_matrix *x, void *raw, long rawsize);

// "frommatrix" and "frommatrix_trunc" of the destination x.
t_pxm_result matrix_frommatrix(pxm_matrix *x, void *src, t_pxm_matrix_conv_info *rec);
t_pxm_result matrix_frommatrix_trunc(pxm_matrix *x, void *src);

// "setall": one value per plane from the atoms (one atom for every plane), written into every
// cell. 0 (also for no atoms or a type of no numbers), OBND without data.
t_pxm_result matrix_setall(pxm_matrix *x, long ac, t_atom *av);
// "op" word [operand1 [operand2]] or word [matrix] number...: the operator computed into x from
// matrices (object atoms or registered names) or numbers. The operator's answer, or EROR when
// nothing was calculated.
t_pxm_result matrix_op(pxm_matrix *x, long ac, t_atom *av);
// "exprfill" [plane] expression: the expression evaluated per cell (in float32, with x as its
// input 0) and written into the plane given, or into every plane. The expression's answer, or
// EROR without an expression or when its objects cannot be made.
t_pxm_result matrix_exprfill(pxm_matrix *x, long ac, t_atom *av);
// The same for code: the expression text into one plane (or every plane for a plane below 0)
// of any matrix; INVP when it is no matrix.
t_pxm_result matrix_exprfill_text(void *matrix, long plane, const char *expression);

// "pxm_gl_texture" name: the texture registered under the name reads itself back into x
// ("tomatrix"); its answer, or EROR without a name or for a name nothing is registered under.
t_pxm_result matrix_gl_texture(pxm_matrix *x, long ac, t_atom *av);

// Single cells. "getcell" answers the coordinates, "val" and the cell's planes in a new list of
// the runtime's memory (the caller frees it with sysmem_freeptr); the typed form an "atomarray"
// of the planes in the return atom. "clear_custom" fills the data with the value's bytes, most
// significant first (a last part of fewer than four bytes takes the first byte).
t_pxm_result matrix_getcell(pxm_matrix *x, long ac, const t_atom *av, long *outc, t_atom **outv);
t_pxm_result matrix_getcell_typed(pxm_matrix *x, long ac, const t_atom *av, t_atom *rv);
t_pxm_result matrix_clear_custom(pxm_matrix *x, uint32_t value);
// Adds "clear_custom", both "getcell", "setcell" and its six shorthands to the class.
void matrix_cell_addmethods(t_class *c);

// i/255 for i = 0..255, as float32 and as float64.
extern float g_char_to_float32[256];
extern double g_char_to_float64[256];
void matrix_tables_init();

// Registers the class "pxm_matrix" (once).
void matrix_initclass();

}  // namespace pxm
