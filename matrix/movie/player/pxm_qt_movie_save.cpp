// Saving the movie: in place into the movie file it came from ("savemovie"), or into a new file
// ("savemovieas", which makes it the movie's file, and "savemoviecopy"). The file is written
// beside its target and takes its place only when complete. The first atom receives the file
// written, or "<none>".
#include <string>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "pxm_qt_utils.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_path.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Stops a playing movie, writes it out and starts it again if it was running. A "savemovie" on a
// movie with a data reference, a nonzero resid and no tempstorage is added back to the file that
// reference names. Other saves create a new file, whose name and path then supply the answer in
// the first atom and, where wanted, the movie's new default reference. Either way the movie is
// added to an open storage, which is then closed.
constexpr mv::FourCC kCreator = mv::fourcc('T', 'V', 'O', 'D');
constexpr uint32_t kCreateFlags = 0x90000000u;

// Writes the movie into the file the reference names.
long save_inplace(pxm_qt_movie *x, mv::Handle ref, mv::FourCC type) {
    if (type != mv::kAliasRef) return 0;
    mv::Storage storage = 0;
    mv::Err err = qt().moviefile_create(ref, type, kCreator, -1, kCreateFlags | mv::kCreateDontCreateMovie, &storage,
                                        nullptr);
    if (err != mv::kOk) {
        pxm_object_error(x, "pxm.qt.movie: error %d opening movie file", static_cast<int>(err));
        return err;
    }
    err = qt().moviefile_add(storage, x->movie);
    // The storage is closed even when the add failed. The close error counts only if the add
    // succeeded, so the first failure is the one returned.
    const mv::Err closed = qt().moviefile_close(storage);
    if (err == mv::kOk) err = closed;
    if (err != mv::kOk) pxm_object_error(x, "pxm.qt.movie: error %d updating movie", static_cast<int>(err));
    return err;
}

long pxm_qt_movie_savemovie(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv) {
    if (!x->movie) return 1;
    const MovieSyms &m = movie_syms();
    const bool playing = qt().movie_rate(x->movie) != 0;
    if (playing) pxm_qt_movie_defer(x, m.stop, 0, nullptr);
    long result = 0;
    mv::Handle ref = nullptr;
    mv::FourCC type = 0;
    // The handle obtained here is disposed at the end of this method, whichever way the movie was
    // saved.
    const bool hasref = qt().movie_default_dataref(x->movie, &ref, &type) == mv::kOk && ref;
    t_symbol *first = argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : nullptr;
    // An absent atom, the dialog symbol and an empty symbol all count as no name.
    const bool named = first && first != m.dialog && first != _pxm_sym_nothing;
    if (s == m.savemovie && hasref && x->resid != 0 && !x->tempstorage) {
        result = save_inplace(x, ref, type);
    } else {
        t_symbol *name = named ? first : _pxm_sym_nothing;
        short path = 0;
        t_pxm_qt_storage storage = 0;
        t_pxm_qt_movie empty = pxm_qt_utils_moviefile_create(&name, &path, 0, &storage);
        if (!empty) {
            result = 1;
        } else {
            // Only the open storage is wanted: the empty movie made along with it is disposed, and
            // x->movie is added to the storage instead.
            qt().movie_dispose(qt_of(empty));
            mv::Err err = qt().moviefile_add(static_cast<mv::Storage>(storage), x->movie);
            const mv::Err closed = qt().moviefile_close(static_cast<mv::Storage>(storage));
            if (err == mv::kOk) err = closed;
            result = err;
            const std::string full = qt_fullname(path, name->name);
            if (!err && s != m.savemoviecopy && s != m.savemovie_msg) {
                mv::Handle made = nullptr;
                mv::FourCC madetype = 0;
                if (full.empty() || qt().dataref_from_path(full, &made, &madetype) != mv::kOk) {
                    result = -1;
                } else {
                    qt().movie_set_default_dataref(x->movie, made, madetype);
                    qt().handle_dispose(made);
                }
            }
            if (!err && s != m.savemovie && argc > 0) atom_setsym(argv, gensym(full.c_str()));
        }
        // This also overrides the path set just above when the file was written but its reference
        // could not be made, since result is then -1 while err is 0.
        if (result != 0 && s != m.savemovie && !named && argc > 0) atom_setsym(argv, m.none);
    }
    if (ref) qt().handle_dispose(ref);
    if (playing) pxm_qt_movie_defer(x, m.start, 0, nullptr);
    return result;
}

}  // namespace

// The three messages share one method, which tells them apart by the symbol it receives.
void movie_save_init(t_class *c) {
    for (const char *name : {"savemovie", "savemovieas", "savemoviecopy"})
        pxm_class_addmethod(c, as_method(pxm_qt_movie_savemovie), name, A_CANT, 0);
}

}  // namespace pxm
