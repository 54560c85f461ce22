// The movie object's editing messages: the temporary movie that queries and edits read from
// (opened by name or dialog, and closed), the source and arguments of "copy", "insert", "paste",
// "append", "prepend", "cut", "trim", "scale", "tighten" and "mxform", and their registration.
// The primitives they come down to are in pxm_qt_movie_edit_prims.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_edit.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/player/pxm_qt_movie_request.h"
#include "rux_atom.h"
#include "rux_dialog.h"
#include "rux_locatefile.h"
#include "rux_path.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Turns the editing messages into calls on the edit primitives. Messages that can take material
// from elsewhere go through source_of, which opens a temporary movie if one is named and hands
// back the remaining arguments; the others use own_track to choose the whole movie or one track.
// All but mxform then run inside edit(), which skips the work when no movie is loaded and closes a
// source opened for the message. An object holds one temporary movie at a time, so opening another
// closes the one before.
long tempmovie_open(pxm_qt_movie *x, short path, const char *name) {
    std::string full;
    mv::Handle ref = nullptr;
    mv::FourCC type = 0;
    // From here err keeps the first failure: each later step runs only while it is 0, so the code
    // posted below belongs to the step that failed.
    long err = movie_native_path(path, name, &full) ? 0 : -1;
    if (!err && path_mayreadfile(full.c_str(), PATH_KIND_MEDIA) != 0) err = -1;
    if (!err) err = qt().dataref_from_path(full, &ref, &type);
    mv::Movie m = nullptr;
    int16_t resid = 0;
    if (!err) err = qt().movie_open(ref, type, 0, &m, &resid);
    // The reference is needed only for opening, so it is released whether or not that worked.
    if (ref) qt().handle_dispose(ref);
    // An open that reports no error but yields no movie counts as a failure too, with code -1.
    if (err || !m) {
        pxm_object_error(x, "pxm.qt.movie: could not open movie file (%ld)", err ? err : -1L);
        return err ? err : -1;
    }
    // The previous temporary movie is closed only now that the new one is open, so a failed open
    // leaves it in place.
    pxm_qt_movie_tempmovie_close(x);
    x->tempmovie = m;
    x->tempkind = 1;
    return 0;
}

// The result is a number carried in the pointer: 1, 0 or -1, as pxm_qt_movie_tempmovie_read gives
// it. A null name brings up the dialog.
void *m_tempmovie_read(pxm_qt_movie *x, t_symbol *name) {
    return reinterpret_cast<void *>(pxm_qt_movie_tempmovie_read(x, name ? name : _pxm_sym_nothing));
}

void *m_tempmovie_close(pxm_qt_movie *x) {
    pxm_qt_movie_tempmovie_close(x);
    return nullptr;
}

// Here 0 means success and anything else is an error code, unlike tempmovie_read, where 1 means
// success.
void *m_tempmovie_open(pxm_qt_movie *x, long path, t_symbol *name) {
    return reinterpret_cast<void *>(tempmovie_open(x, static_cast<short>(path), name ? name->name : ""));
}

bool is_sym(long argc, t_atom *argv, long i) { return i < argc && argv && atom_gettype(argv + i) == A_SYM; }
t_symbol *sym_at(long argc, t_atom *argv, long i) { return is_sym(argc, argv, i) ? atom_getsym(argv + i) : nullptr; }
// A missing argument reads as 0, so the handlers need no count checks: "cut 600" passes 600 and 0.
long long_at(const std::vector<t_atom> &a, size_t i) { return i < a.size() ? static_cast<long>(atom_getlong(&a[i])) : 0; }

// The source of a message's material and where its own arguments start.
struct Source {
    bool ok = true;        // false: the source could not be opened (the message ends)
    bool track = false;    // track mode
    long index = 0;        // the source track in track mode
    bool opened = false;   // a temporary movie was opened for the message
    std::vector<t_atom> args;
};

// Reads an optional source, then an optional "track" n, then plain arguments. "copy scrap track 2
// 600" opens the scrap and gives index 2 with args {600}. "insert 0 600" starts with a number, so
// nothing is opened and both numbers are arguments.
Source source_of(pxm_qt_movie *x, long argc, t_atom *argv) {
    const MovieSyms &s = movie_syms();
    Source src;
    long at = 0;
    auto track_from = [&](long i) {
        src.track = true;
        // "track" with no number after it gives index 0, which ends up as the whole movie.
        src.index = i < argc ? static_cast<long>(atom_getlong(argv + i)) : 0;
        at = i + 1;
    };
    if (t_symbol *first = sym_at(argc, argv, 0)) {
        if (first == s.track) {
            track_from(1);
        } else {
            if (first == s.scrap) {
                src.ok = movie_tempscrap_open(x) == 0;
            } else if (pxm_qt_movie_checkurl(x, first)) {
                src.ok = pxm_qt_movie_tempurl_open(x, first) == 0;
            } else {
                // Only 1 means a file was opened, so a cancelled dialog (0) ends the message just
                // as a failure (-1) does. The word "dialog" becomes the empty symbol, which is
                // what asks for the dialog.
                src.ok = pxm_qt_movie_tempmovie_read(x, first == s.dialog ? _pxm_sym_nothing : first) == 1;
            }
            // Leaves before opened is set: callers return on a false ok without going through
            // edit().
            if (!src.ok) return src;
            src.opened = true;
            at = 1;
            if (t_symbol *second = sym_at(argc, argv, 1)) {
                if (second == s.track) {
                    track_from(2);
                } else {
                    // An unknown word is reported and dropped, but the message goes on with the
                    // arguments after it.
                    pxm_object_error(x, "pxm.qt.movie: invalid argument: %s", second->name);
                    at = 2;
                }
            }
        }
    }
    for (long i = at; i < argc && argv; ++i) src.args.push_back(argv[i]);
    // Track mode with track 0 works on the whole movie.
    if (src.track && src.index == 0) src.track = false;
    return src;
}

// Drops an optional symbol at the position (track mode's destination may be named so).
void skip_symbol(std::vector<t_atom> &a, size_t at) {
    if (at < a.size() && atom_gettype(&a[at]) == A_SYM) a.erase(a.begin() + static_cast<long>(at));
}

// "track" n at the start of a message that works on the movie or one of its tracks: the index
// (0 for the movie) and the arguments after it.
long own_track(long argc, t_atom *argv, std::vector<t_atom> *rest) {
    long at = 0, index = 0;
    if (sym_at(argc, argv, 0) == movie_syms().track) {
        index = argc > 1 ? static_cast<long>(atom_getlong(argv + 1)) : 0;
        at = 2;
    }
    for (long i = at; i < argc && argv; ++i) rest->push_back(argv[i]);
    return index;
}

// Takes the keywords out of the arguments: the flags of those found.
int keywords(std::vector<t_atom> &a, std::initializer_list<t_symbol *> words) {
    // The bits follow the order of words: 1 for the first, 2 for the second. For trim, {100,
    // noshift, 50, scale} gives 3 and leaves {100, 50}, so the numbers close up wherever the
    // keywords stood.
    int found = 0;
    for (size_t i = 0; i < a.size();) {
        int bit = 1;
        bool hit = false;
        for (t_symbol *w : words) {
            if (atom_gettype(&a[i]) == A_SYM && atom_getsym(&a[i]) == w) {
                found |= bit;
                hit = true;
            }
            bit <<= 1;
        }
        // After an erase the next atom has moved to i, so i advances only when nothing was
        // removed.
        if (hit) a.erase(a.begin() + static_cast<long>(i));
        else ++i;
    }
    return found;
}

// Runs an edit between two resets of the loop points, and closes a temporary source after it.
template <typename F> void edit(pxm_qt_movie *x, const Source &src, F f) {
    // The second reset is there because f may have changed the movie's length. f finishes before
    // this function returns, so the handlers' lambdas can capture their locals by reference.
    if (x->movie) {
        edit_whole_loop(x);
        f();
        edit_whole_loop(x);
    }
    // Outside the test for a movie, so that a source opened for an object without one is closed as
    // well.
    if (src.opened) pxm_qt_movie_tempmovie_close(x);
}

// Track mode passes the source track and a destination number, 0 if none was given. Copying a
// whole movie ignores further arguments.
void *pxm_qt_movie_copy(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    Source src = source_of(x, argc, argv);
    if (!src.ok) return nullptr;
    edit(x, src, [&] {
        if (src.track) {
            skip_symbol(src.args, 0);
            edit_copytrack(x, src.index, long_at(src.args, 0));
        } else {
            edit_copymovie(x);
        }
    });
    return nullptr;
}

void *pxm_qt_movie_insertpaste(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv) {
    const bool paste = s == gensym("paste");
    Source src = source_of(x, argc, argv);
    if (!src.ok) return nullptr;
    edit(x, src, [&] {
        const long a = long_at(src.args, 0), b = long_at(src.args, 1);
        if (src.track) {
            // For "insert track 2 0 600 track 3 1200 300", args is {0, 600, track, 3, 1200, 300}.
            // Dropping the word at 2 puts 3, 1200 and 300 at places 2 to 4; a and b stand before
            // it and do not move.
            skip_symbol(src.args, 2);
            edit_inserttrack(x, src.index, a, b, long_at(src.args, 2), long_at(src.args, 3), long_at(src.args, 4), paste);
        } else {
            edit_insertmovie(x, a, b, long_at(src.args, 2), long_at(src.args, 3), paste);
        }
    });
    return nullptr;
}

// Serves both words, and anything but "prepend" appends. Track mode takes three numbers after the
// source, with an optional word before the third; a whole movie takes two.
void *pxm_qt_movie_appendprepend(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv) {
    const bool prepend = s == gensym("prepend");
    Source src = source_of(x, argc, argv);
    if (!src.ok) return nullptr;
    edit(x, src, [&] {
        const long a = long_at(src.args, 0), b = long_at(src.args, 1);
        if (src.track) {
            skip_symbol(src.args, 2);
            edit_appendtrack(x, src.index, a, b, long_at(src.args, 2), prepend);
        } else {
            edit_appendmovie(x, a, b, prepend);
        }
    });
    return nullptr;
}

void *pxm_qt_movie_cutmsg(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    std::vector<t_atom> a;
    const long track = own_track(argc, argv, &a);
    // The keyword goes first, because the times are read by position: "cut noshift 0 600" must
    // leave 0 and 600 at places 0 and 1.
    const bool noshift = keywords(a, {movie_syms().noshift}) != 0;
    edit(x, Source{}, [&] {
        // The source is an empty one, so edit() closes no temporary movie. An index of 0 or below
        // means the whole movie.
        if (track > 0) edit_cuttrack(x, track, long_at(a, 0), long_at(a, 1), noshift);
        else edit_cutmovie(x, long_at(a, 0), long_at(a, 1), noshift);
    });
    return nullptr;
}

void *pxm_qt_movie_trim(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    std::vector<t_atom> a;
    const long track = own_track(argc, argv, &a);
    const int found = keywords(a, {movie_syms().noshift, movie_syms().scale});
    // If both keywords are given, noshift wins: found is 3 and the mode is 1. With scale alone the
    // mode is 2, with neither it is 0.
    const long mode = (found & 1) ? 1 : (found & 2) ? 2 : 0;
    edit(x, Source{}, [&] {
        if (track > 0) edit_trimtrack(x, track, long_at(a, 0), long_at(a, 1), mode);
        else edit_trimmovie(x, long_at(a, 0), long_at(a, 1), mode);
    });
    return nullptr;
}

void *pxm_qt_movie_scale(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    std::vector<t_atom> a;
    const long track = own_track(argc, argv, &a);
    edit(x, Source{}, [&] {
        if (track > 0) edit_scaletrack(x, track, long_at(a, 0), long_at(a, 1), long_at(a, 2));
        else edit_scalemovie(x, long_at(a, 0), long_at(a, 1), long_at(a, 2));
    });
    return nullptr;
}

void *pxm_qt_movie_tighten(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    std::vector<t_atom> a;
    const long track = own_track(argc, argv, &a);
    edit(x, Source{}, [&] {
        if (track > 0) edit_tightentrack(x, track);
        else edit_tightenmovie(x);
    });
    return nullptr;
}

// A leading symbol other than "track" is refused, since the nine numbers are read by position.
// This message does not pass through edit(), so the loop points are left alone.
void *pxm_qt_movie_mxform(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    t_symbol *first = sym_at(argc, argv, 0);
    if (first && first != movie_syms().track) {
        pxm_object_error(x, "pxm.qt.movie: invalid argument \324%s\325", first->name);
        return nullptr;
    }
    std::vector<t_atom> a;
    const long track = own_track(argc, argv, &a);
    int32_t m[9];
    for (size_t i = 0; i < 9; ++i) {
        const double v = i < a.size() ? atom_getfloat(&a[i]) : 0.0;
        // The matrix is stored row by row in fixed point: the third column has 30 fraction bits,
        // the others 16. The identity "1 0 0 0 1 0 0 0 1" becomes 65536 at places 0 and 4 and
        // 1073741824 at place 8. Numbers left out are 0, so a short list is not filled up to an
        // identity.
        const double unit = i % 3 == 2 ? 1073741824.0 : 65536.0;
        // Converting a double outside the int32 range is undefined, so the clamp comes before the
        // cast: 40000 in the first place would be 2621440000 and is held at 2147483647.
        m[i] = static_cast<int32_t>(std::clamp(std::trunc(v * unit), -2147483648.0, 2147483647.0));
    }
    if (track > 0) edit_trackmatrix(x, track, m);
    else edit_moviematrix(x, m);
    return nullptr;
}

}  // namespace

// Returns 1 when a temporary movie was opened, 0 when the dialog gave no file, and -1 for a name
// that is too long, not found or not openable.
long pxm_qt_movie_tempmovie_read(pxm_qt_movie *x, t_symbol *name) {
    char found[MAX_PATH_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    if (!name || name == _pxm_sym_nothing) {
        if (open_dialog(found, &path, &type, nullptr, 0) != 0) return 0;
    } else {
        // The copy needs room for its closing zero, so a name as long as the buffer is already
        // refused, without a message.
        if (std::strlen(name->name) >= sizeof found) return -1;
        std::strcpy(found, name->name);
        if (locatefile_extended(found, &path, &type, nullptr, 0) != 0) {
            pxm_object_error(x, "pxm.qt.movie: can't find file %s", name->name);
            return -1;
        }
    }
    // tempmovie_open has posted its error code by now; this second message adds the file's name.
    if (tempmovie_open(x, path, found) != 0) {
        pxm_object_error(x, "pxm.qt.movie: can't open file %s", found);
        return -1;
    }
    return 1;
}

// "insert" and "paste" share a handler, as do "prepend" and "append", and each handler tells its
// two words apart by the selector, so a renamed message must be changed there as well.
void pxm_qt_movie_edit_init(t_class *c) {
    pxm_class_addmethod(c, as_method(m_tempmovie_read), "tempmovie_read", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_tempmovie_close), "tempmovie_close", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_tempmovie_open), "tempmovie_open", A_CANT, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_copy), "copy", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_insertpaste), "insert", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_insertpaste), "paste", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_trim), "trim", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_cutmsg), "cut", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_scale), "scale", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_tighten), "tighten", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_appendprepend), "prepend", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_appendprepend), "append", A_DEFER_LOW, 0);
    edit_prims_init(c);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_mxform), "mxform", A_DEFER_LOW, 0);
    edit_matrix_init(c);
    gensym("noscale");
}

}  // namespace pxm
