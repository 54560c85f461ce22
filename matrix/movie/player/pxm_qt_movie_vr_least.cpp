// The panorama and object-movie attributes and queries: this framework's movies hold no VR track,
// so the getters answer 0, the setters change nothing, the node list is refused and the frame
// counts are 0 0.
#include "pxm_atom.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "rux_atom.h"
#include "rux_object.h"

namespace pxm {

namespace {

// Registers six movie attributes and two messages whose answers do not depend on what the movie
// contains. The getters first let movie_answer prepare the caller's atom; a nonzero result from it
// is widened by word into the pointer-sized return these methods have, so a null return stands for
// code 0. movie_vr_attrs fills the attribute map, and pxm_qt_movie_vr_init binds the messages to
// the class.
void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

void *angle_get(pxm_qt_movie *, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setfloat(*av, 0.0f);
    return nullptr;
}

void *long_get(pxm_qt_movie *, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setlong(*av, 0);
    return nullptr;
}

void *vr_set(pxm_qt_movie *, void *, long, t_atom *) { return nullptr; }

// Needs both a movie and a place for the answer; the result is one atomarray object in rv, not two
// separate atoms.
long pxm_qt_movie_getvrframes(pxm_qt_movie *x, t_symbol *, long, t_atom *, t_atom *rv) {
    if (!x->movie || !rv) return PXM_ERR_GENERIC;
    t_atom counts[2];
    atom_setlong(counts, 0);
    atom_setlong(counts + 1, 0);
    atom_setobj(rv, static_cast<t_object *>(object_new(movie_syms().nobox, movie_syms().atomarray, 2L, counts)));
    return PXM_ERR_NONE;
}

long pxm_qt_movie_getvrnodelist(pxm_qt_movie *, t_symbol *, long, t_atom *, t_atom *) { return PXM_ERR_GENERIC; }

}  // namespace

void movie_vr_attrs(MovieAttrs &a) {
    // The type symbol must agree with the atom the getter writes, so a name moved to the other
    // loop changes both.
    for (const char *name : {"vrtilt", "vrpan", "vrfov"})
        a[name] = movie_attr(name, _pxm_sym_float32, kMovieAttrUser, angle_get, vr_set);
    for (const char *name : {"vrnode", "vrcorrection", "vrquality"})
        a[name] = movie_attr(name, _pxm_sym_long, kMovieAttrUser, long_get, vr_set);
}

void pxm_qt_movie_vr_init(t_class *c) {
    // Each function is registered twice under one name: as A_CANT, and through a typed wrapper
    // with A_GIMMEBACK.
    pxm_class_addmethod(c, as_method(pxm_qt_movie_getvrframes), "getvrframes", A_CANT, 0);
    pxm_class_addtypedwrapper(c, as_method(pxm_qt_movie_getvrframes), "getvrframes", A_GIMMEBACK, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_getvrnodelist), "getvrnodelist", A_CANT, 0);
    pxm_class_addtypedwrapper(c, as_method(pxm_qt_movie_getvrnodelist), "getvrnodelist", A_GIMMEBACK, 0);
}

}  // namespace pxm
