// The class "pxm_matrix": its attributes over the embedded description, the methods code calls
// with pxm_object_method, the typed wrappers for atom messages, and the i/255 tables of the copy.
#include <cstddef>

#include "pxm_attr.h"
#include "pxm_memory.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/objects/pxm_method_args.h"
#include "pxm_matrix_gworld.h"
#include "pxm_matrix_internal.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

t_pxm_result matrix_setinfo(pxm_matrix *x, pxm_matrix_info *info);
t_pxm_result matrix_setinfo_ex(pxm_matrix *x, pxm_matrix_info *info);
void *matrix_newcopy(pxm_matrix *x);
void *matrix_new_typed(t_symbol *s, long ac, t_atom *av);
void *matrix_setinfo_typed(pxm_matrix *x, t_symbol *s, long ac, t_atom *av);
t_pxm_result matrix_set_type(pxm_matrix *x, void *attr, long ac, t_atom *av);
t_pxm_result matrix_set_planecount(pxm_matrix *x, void *attr, long ac, t_atom *av);
t_pxm_result matrix_set_dim(pxm_matrix *x, void *attr, long ac, t_atom *av);
t_pxm_result matrix_set_refused(pxm_matrix *x, void *attr, long ac, t_atom *av);

// Entry i holds i/255, so a char cell is scaled to 0..1 by a lookup: 0 gives 0, 51 gives 0.2 and
// 255 gives 1. The entries are zero until matrix_tables_init has run.
float g_char_to_float32[256];
double g_char_to_float64[256];

void matrix_tables_init() {
    for (int i = 0; i < 256; ++i) {
        g_char_to_float64[i] = i / 255.0;
        g_char_to_float32[i] = static_cast<float>(i / 255.0);
    }
}

namespace {

// Lets a single matrix be asked by index like a list of one: index 0 answers the matrix itself,
// and any other index answers null.
void *m_getindex(pxm_matrix *x, intptr_t index) { return word32(index) == 0 ? x : nullptr; }

// Passes on the pointer that registration answers, which callers should use in place of assuming
// it is x.
void *m_register(pxm_matrix *x, t_symbol *name) { return pxm_object_register(x, name); }

void *m_newcopy(pxm_matrix *x) { return matrix_newcopy(x); }

void *m_setinfo(pxm_matrix *x, pxm_matrix_info *info) { return result_word(matrix_setinfo(x, info)); }

void *m_setinfo_ex(pxm_matrix *x, pxm_matrix_info *info) { return result_word(matrix_setinfo_ex(x, info)); }

// Copies the whole description into the caller's record, so later changes to the matrix don't show
// there and edits to the record don't reach the matrix.
void *m_getinfo(pxm_matrix *x, pxm_matrix_info *info) {
    if (!x || !info) return result_word(PXM_ERR_INVALID_PTR);
    *info = x->info;
    return result_word(PXM_ERR_NONE);
}

// Hands out the matrix's own data pointer, not a copy. It may be null when the matrix has no data,
// so a successful result alone doesn't mean there are cells to read.
void *m_getdata(pxm_matrix *x, char **data) {
    if (!x || !data) return result_word(PXM_ERR_INVALID_PTR);
    *data = x->data;
    return result_word(PXM_ERR_NONE);
}

void *m_data(pxm_matrix *x, void *data) { return result_word(matrix_data(x, data)); }

void *m_data16(pxm_matrix *x, void *raw, intptr_t rawsize) {
    return result_word(matrix_data16(x, raw, static_cast<long>(rawsize)));
}

void *m_freedata(pxm_matrix *x) { return result_word(matrix_freedata(x)); }

// Unlike its neighbours, this answers the previous lock state and not a result code. Callers keep
// it and pass it back to restore the lock, as the cell functions do.
void *m_lock(pxm_matrix *x, intptr_t state) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(matrix_lock(x, word32(state))));
}

void *m_clear(pxm_matrix *x) { return result_word(matrix_clear(x)); }

void *m_setall(pxm_matrix *x, t_symbol *, long ac, t_atom *av) { return result_word(matrix_setall(x, ac, av)); }

void *m_op(pxm_matrix *x, t_symbol *, long ac, t_atom *av) { return result_word(matrix_op(x, ac, av)); }

void *m_exprfill(pxm_matrix *x, t_symbol *, long ac, t_atom *av) { return result_word(matrix_exprfill(x, ac, av)); }

void *m_gl_texture(pxm_matrix *x, t_symbol *, long ac, t_atom *av) { return result_word(matrix_gl_texture(x, ac, av)); }

void *m_frommatrix(pxm_matrix *x, void *src, t_pxm_matrix_conv_info *rec) {
    return result_word(matrix_frommatrix(x, src, rec));
}

void *m_frommatrix_trunc(pxm_matrix *x, void *src) { return result_word(matrix_frommatrix_trunc(x, src)); }

void *m_fromgworld(pxm_matrix *x, t_pxm_qt_gworld world, t_pxm_matrix_gworld_info *info) {
    return result_word(matrix_fromgworld(x, world, info));
}

void *m_togworld(pxm_matrix *x, t_pxm_qt_gworld world, t_pxm_matrix_gworld_info *info) {
    return result_word(matrix_togworld(x, world, info));
}

// Describes an attribute by the byte offset of its field in pxm_matrix. No getter is given, hence
// the null before the setter, and writes go through `set`.
t_object *offset_attr(const char *name, t_symbol *type, long flags, t_method set, size_t offset) {
    return static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), name, type, flags, nullptr, set,
                                                  static_cast<long>(offset)));
}

// Besides the offset of the array, this passes its capacity and the offset of info.dimcount, which
// holds the number of entries in use. "dim" and "dimstride" share that one count, so a matrix of 2
// dimensions shows 2 entries of each.
t_object *array_attr(const char *name, long flags, t_method set, size_t offset) {
    return static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset_array"), name, gensym("long"),
                                                  static_cast<long>(PXM_MATRIX_MAX_DIMCOUNT), flags, nullptr, set,
                                                  static_cast<long>(offsetof(pxm_matrix, info.dimcount)),
                                                  static_cast<long>(offset)));
}

// Attribute flags: get deferred low, set usurping low, not readable or not writable by the user.
constexpr long kShapeFlags = 0x8040000;
constexpr long kDerivedFlags = 0x40200;
constexpr long kFlagsFlags = 0x300;

// The attributes point into the embedded info, so there is no second copy of the description to
// keep in step. Type, dim and planecount each have their own setter; dimstride, size and flags
// share matrix_set_refused.
void add_attributes(t_class *c) {
    t_symbol *lng = gensym("long");
    const t_method refused = as_method(matrix_set_refused);
    t_object *attrs[] = {
        offset_attr("type", gensym("symbol"), kShapeFlags, as_method(matrix_set_type), offsetof(pxm_matrix, info.type)),
        array_attr("dim", kShapeFlags, as_method(matrix_set_dim), offsetof(pxm_matrix, info.dim)),
        offset_attr("planecount", lng, kShapeFlags, as_method(matrix_set_planecount),
                    offsetof(pxm_matrix, info.planecount)),
        array_attr("dimstride", kDerivedFlags, refused, offsetof(pxm_matrix, info.dimstride)),
        offset_attr("size", lng, kDerivedFlags, refused, offsetof(pxm_matrix, info.size)),
        offset_attr("flags", lng, kFlagsFlags, refused, offsetof(pxm_matrix, info.flags)),
    };
    // An attribute that couldn't be created is skipped, and the others are still added.
    for (t_object *a : attrs)
        if (a) pxm_class_addattr(c, a);
}

void add_methods(t_class *c) {
    const struct {
        const char *name;
        t_method fun;
    } code[] = {
        {"class_pxm_matrix", as_method(pxm_method_true)},
        {"getindex", as_method(m_getindex)},
        {"register", as_method(m_register)},
        {"newcopy", as_method(m_newcopy)},
        {"setinfo", as_method(m_setinfo)},
        {"setinfo_ex", as_method(m_setinfo_ex)},
        {"getinfo", as_method(m_getinfo)},
        {"getdata", as_method(m_getdata)},
        {"data", as_method(m_data)},
        {"data16", as_method(m_data16)},
        {"freedata", as_method(m_freedata)},
        {"lock", as_method(m_lock)},
        {"frommatrix", as_method(m_frommatrix)},
        {"frommatrix_trunc", as_method(m_frommatrix_trunc)},
        {"fromgworld", as_method(m_fromgworld)},
        {"togworld", as_method(m_togworld)},
    };
    // These take raw pointers or integers in place of atoms, so A_CANT keeps them out of reach of
    // typed messages. Their argument lists must match what the calling code passes, since the cast
    // to t_method removes the compiler's check.
    for (const auto &m : code) pxm_class_addmethod(c, m.fun, m.name, A_CANT, 0);
    // These take a list of atoms, or nothing, and can be sent as messages; A_DEFER_LOW asks for
    // them to be run later at low priority.
    pxm_class_addmethod(c, as_method(m_clear), "clear", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(m_setall), "setall", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(m_op), "op", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(m_exprfill), "exprfill", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(m_gl_texture), "pxm_gl_texture", A_DEFER_LOW, 0);
    matrix_cell_addmethods(c);
    pxm_class_addtypedwrapper(c, as_method(matrix_new_typed), "new", A_GIMME, 0);
    // Shares its name with the A_CANT method above: that one takes a pxm_matrix_info pointer, this
    // one takes atoms.
    pxm_class_addtypedwrapper(c, as_method(matrix_setinfo_typed), "setinfo", A_GIMME, 0);
}

}  // namespace

// Can be called again at no cost, since an existing class ends it at once. The symbols and the
// char tables are set up before the class exists, so no matrix can be created ahead of them.
void matrix_initclass() {
    if (matrix_class()) return;
    matrix_syms();
    matrix_tables_init();
    // The object size passed here must be that of the full struct, because the attribute offsets
    // reach into it.
    t_class *c = pxm_class_new("pxm_matrix", as_method(pxm_matrix_new), as_method(pxm_matrix_free),
                               static_cast<long>(sizeof(pxm_matrix)), A_CANT, 0);
    // Nothing is recorded on failure, so matrix_class() still answers null and a later call tries
    // again.
    if (!c) {
        post("couldn't allocate memory for class pxm_matrix");
        return;
    }
    add_attributes(c);
    add_methods(c);
    pxm_class_register(c);
    // Comes last, so that matrix_class() answers the class only once its attributes and methods
    // are in place and it is registered.
    matrix_setclass(c);
}

}  // namespace pxm
