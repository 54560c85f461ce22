// The typed forms of "read", "asyncread", "import", "importfile" and "asyncimport", which answer
// the requested name and whether the handler succeeded; they pick the queue's selector and pass
// through the queue, so they wait behind a running job. The typed saves and image export call
// their handlers at once.
#include <algorithm>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "rux_atom.h"
#include "rux_object.h"

namespace pxm {

namespace {

// The first atoms of the message, at most `most`; one empty symbol when there are none.
std::vector<t_atom> first_atoms(long argc, t_atom *argv, long most) {
    std::vector<t_atom> list;
    for (long i = 0; i < std::min(argc, most) && argv; ++i) list.push_back(argv[i]);
    if (list.empty()) {
        t_atom a;
        atom_setsym(&a, _pxm_sym_nothing);
        list.push_back(a);
    }
    return list;
}

t_symbol *requested(pxm_qt_movie *x, const std::vector<t_atom> &list) {
    t_symbol *source = atom_gettype(&list[0]) == A_SYM ? atom_getsym(&list[0]) : _pxm_sym_nothing;
    x->reqname = source == _pxm_sym_nothing || source == movie_syms().dialog ? movie_syms().none : source;
    return source;
}

void answer(pxm_qt_movie *x, t_pxm_result result, t_atom *rv) {
    if (!rv) return;
    t_atom list[2];
    atom_setsym(list, x->reqname ? x->reqname : movie_syms().none);
    atom_setlong(list + 1, result == PXM_ERR_NONE ? 1 : 0);
    atom_setobj(rv, static_cast<t_object *>(object_new(movie_syms().nobox, movie_syms().atomarray, 2L, list)));
}

long pxm_qt_movie_typed_read(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv) {
    const MovieSyms &m = movie_syms();
    std::vector<t_atom> list = first_atoms(argc, argv, 2);
    t_symbol *source = requested(x, list);
    const bool async = s == m.asyncread;
    t_symbol *selector = nullptr;
    if (source == m.scrap) {
        selector = m.readscrap;
    } else if (pxm_qt_movie_checkurl(x, source)) {
        selector = async ? m.asyncreadurl : m.readurl;
    } else {
        selector = async ? m.asyncreadfile : m.readfile;
        if (source == m.dialog) atom_setsym(&list[0], _pxm_sym_nothing);
    }
    const t_pxm_result result = pxm_qt_movie_defer(x, selector, static_cast<long>(list.size()), list.data());
    answer(x, result, rv);
    return 0;
}

long pxm_qt_movie_typed_import(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv) {
    std::vector<t_atom> list = first_atoms(argc, argv, 3);
    requested(x, list);
    t_symbol *selector = s == movie_syms().asyncimport ? movie_syms().asyncimport : movie_syms().import;
    const t_pxm_result result = pxm_qt_movie_defer(x, selector, static_cast<long>(list.size()), list.data());
    answer(x, result, rv);
    return 0;
}

// The saves and the frame's image export: the handler puts the file written, or "<none>", into
// the first atom of the list, which answers with whether it succeeded.
long pxm_qt_movie_typed_save(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv) {
    std::vector<t_atom> list = first_atoms(argc, argv, 3);
    const auto result = reinterpret_cast<intptr_t>(
        pxm_object_method(x, s, s, static_cast<long>(list.size()), list.data()));
    if (rv) {
        t_atom answer[2];
        answer[0] = list[0];
        atom_setlong(answer + 1, result == 0 ? 1 : 0);
        atom_setobj(rv, static_cast<t_object *>(object_new(movie_syms().nobox, movie_syms().atomarray, 2L, answer)));
    }
    return 0;
}

}  // namespace

void pxm_qt_movie_typed_init(t_class *c) {
    for (const char *name : {"read", "asyncread"}) {
        pxm_class_addmethod(c, as_method(pxm_qt_movie_typed_read), name, A_CANT, 0);
        pxm_class_addtypedwrapper(c, as_method(pxm_qt_movie_typed_read), name, A_GIMMEBACK, 0);
    }
    for (const char *name : {"import", "importfile", "asyncimport"}) {
        pxm_class_addmethod(c, as_method(pxm_qt_movie_typed_import), name, A_CANT, 0);
        pxm_class_addtypedwrapper(c, as_method(pxm_qt_movie_typed_import), name, A_GIMMEBACK, 0);
    }
    for (const char *name : {"savemovie", "savemovieas", "savemoviecopy", "exportimage"})
        pxm_class_addtypedwrapper(c, as_method(pxm_qt_movie_typed_save), name, A_GIMMEBACK, 0);
}

}  // namespace pxm
