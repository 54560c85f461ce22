// The temporary movie that queries and edits read from (opened by name or dialog, and closed),
// and the test for effect tracks, which this framework's movies never hold.
#include <cstring>
#include <string>

#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/player/pxm_qt_movie_request.h"
#include "rux_dialog.h"
#include "rux_locatefile.h"
#include "rux_path.h"

namespace pxm {

namespace {

// Each step runs only while err is still zero, so the data reference is disposed of once whatever
// failed. The result is 0, the framework's error, or -1 when a path could not be made or the open
// gave no movie.
long pxm_qt_movie_tempmovie_open(pxm_qt_movie *x, short path, const char *name) {
    std::string full;
    mv::Handle ref = nullptr;
    mv::FourCC type = 0;
    long err = movie_native_path(path, name, &full) ? 0 : -1;
    if (!err) err = qt().dataref_from_path(full, &ref, &type);
    mv::Movie m = nullptr;
    int16_t resid = 0;
    if (!err) err = qt().movie_open(ref, type, 0, &m, &resid);
    if (ref) qt().handle_dispose(ref);
    if (err || !m) {
        pxm_object_error(x, "pxm.qt.movie: could not open movie file (%ld)", err ? err : -1L);
        return err ? err : -1;
    }
    // The old temporary movie goes only after the new one has opened, so a failed open leaves the
    // previous source in place.
    pxm_qt_movie_tempmovie_close(x);
    x->tempmovie = m;
    x->tempkind = 1;
    return 0;
}

// A null name becomes the empty symbol, which brings up the dialog.
void *m_tempmovie_read(pxm_qt_movie *x, t_symbol *name) {
    return reinterpret_cast<void *>(pxm_qt_movie_tempmovie_read(x, name ? name : _pxm_sym_nothing));
}

void *m_tempmovie_close(pxm_qt_movie *x) {
    pxm_qt_movie_tempmovie_close(x);
    return nullptr;
}

void *m_tempmovie_open(pxm_qt_movie *x, long path, t_symbol *name) {
    return reinterpret_cast<void *>(pxm_qt_movie_tempmovie_open(x, static_cast<short>(path), name ? name->name : ""));
}

}  // namespace

// Answers 1 when a movie was opened, 0 when the dialog gave no file, and -1 on failure.
long pxm_qt_movie_tempmovie_read(pxm_qt_movie *x, t_symbol *name) {
    char found[MAX_PATH_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    if (!name || name == _pxm_sym_nothing) {
        if (open_dialog(found, &path, &type, nullptr, 0) != 0) return 0;
    } else {
        // A name that just fills the buffer is refused too, since the copy below also needs room
        // for the terminating zero.
        if (std::strlen(name->name) >= sizeof found) return -1;
        std::strcpy(found, name->name);
        if (locatefile_extended(found, &path, &type, nullptr, 0) != 0) {
            pxm_object_error(x, "pxm.qt.movie: can't find file %s", name->name);
            return -1;
        }
    }
    // The open reports its own error code first, then this adds the file name.
    if (pxm_qt_movie_tempmovie_open(x, path, found) != 0) {
        pxm_object_error(x, "pxm.qt.movie: can't open file %s", found);
        return -1;
    }
    return 1;
}

long pxm_qt_movie_hasfxtrack(mv::Movie) { return 0; }

void pxm_qt_movie_edit_init(t_class *c) {
    pxm_class_addmethod(c, as_method(m_tempmovie_read), "tempmovie_read", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_tempmovie_close), "tempmovie_close", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_tempmovie_open), "tempmovie_open", A_CANT, 0);
}

}  // namespace pxm
