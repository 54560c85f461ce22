// The named matrix wrapper's least form: construction with a name and an optional shape, the
// "name" attribute, "getmatrix", "notify" and the typed "importmovie".
#include "matrix/core/pxm_matrix_wrapper_least.h"

#include <cstddef>
#include <cstdint>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_class.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Set last in matrix_wrapper_initclass, so a non-null value means the class is registered.
t_class *g_class = nullptr;

template <typename F> t_method as_method(F f) { return reinterpret_cast<t_method>(f); }

// False for a null symbol, a null string and an empty string alike.
bool has_word(t_symbol *s) { return s && s->name && s->name[0]; }

// A number as a long (a float beyond the range saturates); 0 for anything else.
long number(const t_atom *a) {
    return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT ? static_cast<long>(atom_getlong(a)) : 0;
}

// Registers the matrix (a new one of the description when there is none) under the name; what
// comes back is the wrapper's matrix: an existing matrix of that name takes the place of the one
// offered, which registration frees.
void take_name(MatrixWrapper *x, t_symbol *name, pxm_matrix_info *info) {
    // Without a usable name the wrapper gets a unique one, so x->name is set before registration
    // and before the failure message in wrapper_new reads it.
    x->name = has_word(name) ? name : symbol_unique();
    // The description counts only when there is no matrix yet; on a rename the matrix already held
    // is offered again and keeps its shape.
    void *offered = x->matrix ? static_cast<void *>(x->matrix) : pxm_object_new(_pxm_sym_pxm_matrix, info);
    x->matrix = static_cast<pxm_matrix *>(offered ? pxm_object_method(offered, _pxm_sym_register, x->name) : nullptr);
    // The attachment to the name is what brings the "free" message to notify. It is made even when
    // no matrix came back, which is why wrapper_new detaches on failure.
    pxm_object_attach(x->name, x);
}

// Takes an optional name, then plane count, type and dimensions. For example "foo 4 char 320 240"
// gives 4 planes of char at 320 by 240 with adapt off, while "foo" alone keeps the default
// description and leaves adapt on.
void *wrapper_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<MatrixWrapper *>(object_alloc(g_class));
    if (!x) return nullptr;
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    x->adapt = 1;
    // Identity map: plane i goes to plane i until something changes it.
    for (int32_t i = 0; i < PXM_MATRIX_MAX_PLANECOUNT; ++i) x->conv.planemap[i] = i;
    t_symbol *name = nullptr;
    long i = 0;
    // When the first atom is not a symbol, i stays 0 and that atom is read as the plane count.
    if (ac > 0 && av && atom_gettype(av) == A_SYM) name = atom_getsym(av), i = 1;
    const bool shaped = i < ac;
    if (shaped) {
        x->adapt = 0;
        info.planecount = static_cast<int32_t>(number(av + i++));
        if (i < ac) info.type = atom_getsym(av + i++);
        if (i < ac) {
            // The default dimensions are replaced only when at least one is given, so "foo 4 char"
            // keeps them. Values past PXM_MATRIX_MAX_DIMCOUNT are ignored.
            info.dimcount = 0;
            for (; i < ac && info.dimcount < PXM_MATRIX_MAX_DIMCOUNT; ++i)
                info.dim[info.dimcount++] = static_cast<int32_t>(number(av + i));
        }
    }
    take_name(x, name, &info);
    if (!x->matrix) {
        pxm_object_post(x, "error could not create pxm.matrix %s", x->name->name);
        pxm_object_detach(x->name, x);
        object_free(x);
        return nullptr;
    }
    // Registration may have returned an existing matrix of another shape, so the requested
    // description is applied again here. Without shape arguments that matrix keeps the shape it
    // has.
    if (shaped) pxm_object_method(x->matrix, _pxm_sym_setinfo, &info);
    x->path = path_getdefault();
    return x;
}

void wrapper_free(MatrixWrapper *x) {
    // Detaching comes first, so the wrapper is no longer listening to the name when it frees its
    // own matrix.
    if (has_word(x->name)) pxm_object_detach(x->name, x);
    if (x->matrix) pxm_object_free(x->matrix);
    x->matrix = nullptr;
}

// Setter of "name". A missing, empty or non-symbol argument leads to a unique name rather than an
// error.
void *name_set(MatrixWrapper *x, void *, long ac, t_atom *av) {
    t_symbol *name = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
    // This needs the old name, so it must run before take_name overwrites x->name.
    if (has_word(x->name)) pxm_object_detach(x->name, x);
    // Used only when notify has dropped the matrix: the rename then makes a new one with the
    // default description.
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    take_name(x, name, &info);
    return nullptr;
}

void *getmatrix(MatrixWrapper *x) { return x->matrix; }

// Acts only on "free" from the name now held. The matrix is being freed elsewhere, so its pointer
// is dropped and not freed; wrapper_free then finds null and does not free it a second time.
void *notify(MatrixWrapper *x, t_symbol *sender, t_symbol *msg, void *, void *) {
    if (sender != x->name || msg != gensym("free")) return nullptr;
    pxm_object_error(x, "pxm_matrix_wrapper: freeing referenced matrix %s", x->name->name);
    pxm_object_detach(x->name, x);
    x->name = _pxm_sym_nothing;
    x->matrix = nullptr;
    return nullptr;
}

void answer(t_atom *rv, t_symbol *file, long status) {
    if (!rv) return;
    t_atom list[2];
    atom_setsym(list, has_word(file) ? file : gensym("<none>"));
    atom_setlong(list + 1, status);
    atom_setobj(rv, static_cast<t_object *>(object_new(gensym("nobox"), gensym("atomarray"), 2L, list)));
}

// Reads an optional file name and an optional time, and loads the picture through a movie object
// that lives only for this call. The return value is 0 in every case; success shows only as status
// 1 in rv, set when matrix_calc returned 0.
long importmovie(MatrixWrapper *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    t_symbol *file = _pxm_sym_nothing;
    long status = 0;
    t_symbol *named = nullptr;
    long i = 0;
    if (ac > 0 && av && atom_gettype(av) == A_SYM) file = atom_getsym(av), i = 1;
    const double time = i < ac && av ? atom_getfloat(av + i) : 0;
    if (x->matrix) {
        // A matrix of one dimension counts as one row, so a length of 320 makes a 320 by 1 movie.
        void *movie = pxm_object_new(gensym("pxm_qt_movie"), static_cast<long>(x->matrix->info.dim[0]),
                                     static_cast<long>(x->matrix->info.dimcount > 1 ? x->matrix->info.dim[1] : 1));
        if (movie) {
            pxm_attr_setfloat(movie, gensym("rate"), 0);
            t_atom arg, back;
            atom_setsym(&arg, file);
            // Preset so that a read which leaves no answer fails the A_OBJ test below instead of
            // testing an uninitialised atom.
            back.a_type = A_NOTHING;
            object_method_typed(movie, gensym("read"), 1, &arg, &back);
            if (back.a_type == A_OBJ && back.a_w.w_obj) {
                long n = 0;
                t_atom *got = nullptr;
                if (atomarray_getatoms(reinterpret_cast<t_atomarray *>(back.a_w.w_obj), &n, &got) == 0 && n > 0) {
                    // The name is kept even when the flag after it is 0, so a failed read can
                    // still answer with a name and status 0.
                    if (atom_gettype(got) == A_SYM) named = atom_getsym(got);
                    if (n > 1 && atom_getlong(got + 1) != 0) {
                        pxm_attr_setfloat(movie, gensym("time"), static_cast<float>(time));
                        // With adapt on, the matrix takes the movie's own size as 4-plane char: a
                        // movie_dim of 640 and 480 makes both the movie output and the matrix 640
                        // by 480. With adapt off, the matrix keeps its shape and the movie the
                        // size it was made with.
                        if (x->adapt) {
                            t_atom_long wh[2] = {0, 0};
                            pxm_attr_getlong_array(movie, gensym("movie_dim"), 2, wh);
                            pxm_object_method(movie, gensym("dim"), static_cast<long>(wh[0]), static_cast<long>(wh[1]));
                            // Starting from the matrix's current description keeps the fields that
                            // are not set below.
                            pxm_matrix_info info = x->matrix->info;
                            info.type = _pxm_sym_char;
                            info.planecount = 4;
                            info.dimcount = 2;
                            info.dim[0] = static_cast<int32_t>(wh[0]);
                            info.dim[1] = static_cast<int32_t>(wh[1]);
                            pxm_object_method(x->matrix, _pxm_sym_setinfo, &info);
                        }
                        // The method's result code comes back in the pointer itself, so it is
                        // compared as an integer and never dereferenced.
                        const auto r = reinterpret_cast<intptr_t>(
                            pxm_object_method(movie, gensym("matrix_calc"), nullptr, x->matrix));
                        if (r == 0) status = 1;
                    }
                }
                // The atoms in got belong to this array, so they must not be used after this
                // point; named is a symbol and outlives it.
                object_free(back.a_w.w_obj);
            }
            pxm_object_free(movie);
        }
    }
    // Reached on every path, so the caller gets an answer even without a matrix or a movie.
    answer(rv, named, status);
    return 0;
}

}  // namespace

void matrix_wrapper_initclass() {
    if (g_class) return;
    t_class *c = pxm_class_new("pxm_matrix_wrapper", as_method(wrapper_new), as_method(wrapper_free),
                               sizeof(MatrixWrapper), A_GIMME, 0);
    // g_class stays null here, so a later call tries again.
    if (!c) return;
    class_obexoffset_set(c, offsetof(MatrixWrapper, obex));
    pxm_class_addmethod(c, as_method(importmovie), "importmovie", A_CANT, 0);
    pxm_class_addtypedwrapper(c, as_method(importmovie), "importmovie", A_GIMMEBACK, 0);
    pxm_class_addmethod(c, as_method(notify), "notify", A_CANT, 0);
    pxm_class_addmethod(c, as_method(getmatrix), "getmatrix", A_CANT, 0);
    // The setter is needed because storing the symbol alone would leave the matrix registered
    // under the old name and the wrapper attached to it.
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), "name", gensym("symbol"),
                                                                0x8040000L, nullptr, as_method(name_set),
                                                                static_cast<long>(offsetof(MatrixWrapper, name)))));
    pxm_class_register(c);
    g_class = c;
}

}  // namespace pxm
