// The named matrix wrapper's class: construction with a name and an optional shape, the "name"
// attribute, "getmatrix", "notify", "frommatrix" with the options of its attributes, and the
// registration of its messages, attributes and forwarders.
#include "matrix/core/named/pxm_matrix_wrapper.h"

#include <cstddef>
#include <cstdint>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "pxm_qt_utils.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/core/storage/pxm_matrix_internal.h"
#include "matrix/ops/pxm_ops_attr.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Creates a runtime object that holds one matrix registered under a symbol and keeps the two tied
// together. Construction and the "name" setter both go through take_name, which files the matrix
// and attaches the wrapper, so that notify hears when the matrix is freed by someone else. From
// then on the pointer is null, and code that uses it has to test it. Copying in resolves its
// argument through matrix_wrapper_source. The class pointer below is set last in registration, and
// argument checks compare objects against it.
t_class *g_class = nullptr;

// A null symbol, a symbol without text and the empty symbol all count as no name.
bool has_word(t_symbol *s) { return s && s->name && s->name[0]; }

// A number as a long (a float beyond the range saturates); 0 for anything else.
long number(const t_atom *a) {
    return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT ? static_cast<long>(atom_getlong(a)) : 0;
}

// Registers the wrapper's matrix (a new one of the description when it has none) under the name
// and attaches the wrapper to it. A name that an object other than a matrix holds would cost the
// matrix (registration frees what it cannot file): the wrapper keeps its name and matrix and the
// answer is false.
bool take_name(MatrixWrapper *x, t_symbol *name, pxm_matrix_info *info) {
    void *held = pxm_object_findregistered(name);
    // This test comes before anything is changed, so a refusal leaves the old name, attachment and
    // matrix as they were.
    if (held && !is_matrix(held)) return false;
    // Without a matrix the same name is not enough: the steps below must still make one and file
    // it.
    if (name == x->name && x->matrix) return true;
    // The description is used only for a new matrix; one the wrapper already has moves to the new
    // name with its shape and data.
    void *offered = x->matrix ? static_cast<void *>(x->matrix) : pxm_object_new(_pxm_sym_pxm_matrix, info);
    if (!offered) return false;
    // The old name is needed to detach, so this comes before the field is overwritten. A new
    // wrapper still has the empty name and skips it.
    if (has_word(x->name)) pxm_object_detach(x->name, x);
    x->name = name;
    // The answer is kept rather than the matrix offered, because registration can hand back
    // another matrix already filed under the name and free the offered one.
    x->matrix = static_cast<pxm_matrix *>(pxm_object_method(offered, _pxm_sym_register, name));
    pxm_object_attach(name, x);
    return x->matrix != nullptr;
}

// Arguments are an optional name, then plane count, type and dimensions. "foo 4 char 320 240"
// gives name foo, 4 planes, type char and dimcount 2 with 320 by 240; without "foo" the same shape
// is read from the first atom.
void *wrapper_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<MatrixWrapper *>(object_alloc(g_class));
    if (!x) return nullptr;
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    // take_name and wrapper_free both test the name, so it has to be valid before either can run.
    x->name = _pxm_sym_nothing;
    x->adapt = 1;
    // Plane i is taken from plane i until the "planemap" attribute says otherwise.
    for (int32_t i = 0; i < PXM_MATRIX_MAX_PLANECOUNT; ++i) x->conv.planemap[i] = i;
    x->path = path_getdefault();
    t_symbol *name = nullptr;
    long i = 0;
    if (ac > 0 && av && atom_gettype(av) == A_SYM) name = atom_getsym(av), i = 1;
    const bool shaped = av && i < ac;
    if (shaped) {
        // An explicit shape is meant to stay: with adapt off, "frommatrix" converts into it
        // instead of taking the source's shape.
        x->adapt = 0;
        info.planecount = static_cast<int32_t>(number(av + i++));
        if (i < ac) info.type = atom_getsym(av + i++);
        if (i < ac) {
            // The default dimensions are dropped only when at least one is given. Values past the
            // maximum dimension count are ignored.
            info.dimcount = 0;
            for (; i < ac && info.dimcount < PXM_MATRIX_MAX_DIMCOUNT; ++i)
                info.dim[info.dimcount++] = static_cast<int32_t>(number(av + i));
        }
    }
    if (!has_word(name)) name = symbol_unique();
    if (!take_name(x, name, &info)) {
        pxm_object_post(x, "error could not create pxm.matrix %s", name->name);
        // This runs wrapper_free, which copes with a wrapper that has no name or matrix yet.
        object_free(x);
        return nullptr;
    }
    // The matrix kept may be one that already had this name, made with another shape, so the
    // description is applied again here.
    if (shaped) pxm_object_method(x->matrix, _pxm_sym_setinfo, &info);
    return x;
}

// Detaching comes before the matrix is freed. Otherwise its "free" notice would reach notify,
// which would report the wrapper's own cleanup as an error.
void wrapper_free(MatrixWrapper *x) {
    if (x->image_settings) pxm_qt_utils_atomcontainer_dispose(x->image_settings);
    x->image_settings = nullptr;
    if (has_word(x->name)) pxm_object_detach(x->name, x);
    if (x->matrix) pxm_object_free(x->matrix);
    x->matrix = nullptr;
}

// Renames the matrix, or makes a default one if the wrapper lost its own. A missing, empty or
// non-symbol value gets a unique name; a refused name is posted and the old one stays.
void *name_set(MatrixWrapper *x, void *, long ac, t_atom *av) {
    t_symbol *name = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
    if (!has_word(name)) name = symbol_unique();
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    if (!take_name(x, name, &info)) pxm_object_post(x, "error could not create pxm.matrix %s", name->name);
    return nullptr;
}

void *getmatrix(MatrixWrapper *x) { return x->matrix; }

// Reacts only to "free" from the name the wrapper is attached to. The pointer is dropped, not
// freed, since the matrix is already going away, and the emptied name keeps wrapper_free from
// detaching a second time. Setting "name" later gives the wrapper a new matrix.
void *notify(MatrixWrapper *x, t_symbol *sender, t_symbol *msg, void *, void *) {
    static t_symbol *const free_sym = gensym("free");
    if (sender != x->name || msg != free_sym || !has_word(x->name)) return nullptr;
    pxm_object_error(x, "pxm_matrix_wrapper: freeing referenced matrix %s", x->name->name);
    pxm_object_detach(x->name, x);
    x->name = _pxm_sym_nothing;
    x->matrix = nullptr;
    return nullptr;
}

// Answers 0 in every case and leaves the return atom alone; an argument that names no matrix is
// ignored.
t_rux_err frommatrix(MatrixWrapper *x, t_symbol *, long ac, t_atom *av, t_atom *) {
    void *source = ac > 0 && av ? matrix_wrapper_source(av) : nullptr;
    if (!source || !x->matrix) return 0;
    // The whole description of the source is taken, even when "usesrcdim" limits the copy to a
    // part of it.
    if (x->adapt) {
        pxm_matrix_info info;
        pxm_object_method(source, _pxm_sym_getinfo, &info);
        pxm_object_method(x->matrix, _pxm_sym_setinfo, &info);
    }
    // The flags go into a copy. Set in the stored options they would stay on after "interp" or the
    // others were switched off.
    t_pxm_matrix_conv_info conv = x->conv;
    if (x->interp) conv.flags |= PXM_MATRIX_CONVERT_INTERP;
    if (x->usesrcdim) conv.flags |= PXM_MATRIX_CONVERT_SRCDIM;
    if (x->usedstdim) conv.flags |= PXM_MATRIX_CONVERT_DSTDIM;
    pxm_object_method(x->matrix, _pxm_sym_frommatrix, source, &conv);
    return 0;
}

// Only "name" passes a setter, because storing the symbol alone would not move the registration
// and the attachment.
t_object *offset_attr(const char *name, const char *type, size_t offset, t_method set = nullptr) {
    return static_cast<t_object *>(pxm_object_new(_pxm_sym_pxm_attr_offset, name, gensym(type), kUserAttrFlags,
                                                  nullptr, set, static_cast<long>(offset)));
}

// The frommatrix options: 32 values each, no count kept.
t_object *array_attr(const char *name, size_t offset) {
    return static_cast<t_object *>(pxm_object_new(_pxm_sym_pxm_attr_offset_array, name, gensym("long"),
                                                  static_cast<long>(PXM_MATRIX_MAX_DIMCOUNT), kUserAttrFlags,
                                                  nullptr, nullptr, 0L, static_cast<long>(offset)));
}

}  // namespace

// Null until matrix_wrapper_initclass has finished.
t_class *matrix_wrapper_class() { return g_class; }

void *matrix_wrapper_source(const t_atom *a) {
    if (atom_gettype(a) == A_OBJ) {
        void *o = atom_getobj(a);
        // A wrapper whose matrix was freed gives null here, the same as an argument that is no
        // matrix.
        if (o && g_class && object_class(static_cast<t_object *>(o)) == g_class)
            return static_cast<MatrixWrapper *>(o)->matrix;
        return is_matrix(o) ? o : nullptr;
    }
    if (atom_gettype(a) == A_SYM && has_word(atom_getsym(a))) {
        // A wrapper's name works here too, since its matrix is what is registered under it.
        void *o = pxm_object_findregistered(atom_getsym(a));
        return is_matrix(o) ? o : nullptr;
    }
    return nullptr;
}

void matrix_wrapper_answer(t_atom *rv, t_symbol *file, long status) {
    // Without a return atom no list is made, as nobody would be there to free it.
    if (!rv) return;
    static t_symbol *const none = gensym("<none>"), *const nobox = gensym("nobox"),
                           *const atomarray = gensym("atomarray");
    t_atom list[2];
    atom_setsym(list, has_word(file) ? file : none);
    atom_setlong(list + 1, status);
    atom_setobj(rv, static_cast<t_object *>(object_new(nobox, atomarray, 2L, list)));
}

void matrix_wrapper_initclass() {
    // Repeated calls do nothing once the class exists; after a failed pxm_class_new the next call
    // tries again.
    if (g_class) return;
    t_class *c = pxm_class_new("pxm_matrix_wrapper", as_method(wrapper_new), as_method(wrapper_free),
                               sizeof(MatrixWrapper), A_GIMME, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(MatrixWrapper, obex));
    const struct {
        const char *name;
        t_method fun;
    } listback[] = {
        {"exportmovie", as_method(matrix_wrapper_exportmovie)}, {"exportimage", as_method(matrix_wrapper_exportimage)},
        {"importmovie", as_method(matrix_wrapper_importmovie)}, {"read", as_method(matrix_wrapper_read)},
        {"write", as_method(matrix_wrapper_write)},             {"frommatrix", as_method(frommatrix)},
    };
    // These must be added before the forwarders, which skip a message the class already has. In
    // the other order the matrix's own "frommatrix", "read" or "write" could be forwarded instead.
    for (const auto &m : listback) class_addmethod(c, m.fun, m.name, A_GIMMEBACK, 0);
    class_addmethod(c, as_method(notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(getmatrix), "getmatrix", A_CANT, 0);
    t_object *attrs[] = {
        offset_attr("name", "symbol", offsetof(MatrixWrapper, name), as_method(name_set)),
        array_attr("planemap", offsetof(MatrixWrapper, conv.planemap)),
        array_attr("srcdimstart", offsetof(MatrixWrapper, conv.srcdimstart)),
        array_attr("srcdimend", offsetof(MatrixWrapper, conv.srcdimend)),
        array_attr("dstdimstart", offsetof(MatrixWrapper, conv.dstdimstart)),
        array_attr("dstdimend", offsetof(MatrixWrapper, conv.dstdimend)),
        offset_attr("adapt", "char", offsetof(MatrixWrapper, adapt)),
        offset_attr("interp", "char", offsetof(MatrixWrapper, interp)),
        offset_attr("usesrcdim", "char", offsetof(MatrixWrapper, usesrcdim)),
        offset_attr("usedstdim", "char", offsetof(MatrixWrapper, usedstdim)),
    };
    for (t_object *a : attrs)
        if (a) pxm_class_addattr(c, a);
    matrix_wrapper_addforwarders(c);
    matrix_wrapper_installsniffer();
    pxm_class_register(c);
    g_class = c;
}

}  // namespace pxm
