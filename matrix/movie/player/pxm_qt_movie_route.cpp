// Where the movie draws: its offscreen world, or the window of a library window object it is
// routed to; the "window" attribute and the notifications of the window, the output matrix and
// the sound output; the movie controller; and the last steps of an open.
#include <algorithm>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/player/pxm_qt_movie_request.h"
#include "matrix/movie/pxm_qt_start.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Decides where a movie draws and keeps that right as things around it change. Routing prefers a
// live window object, then a component's world, then the object's own offscreen world, and it runs
// again after each change of window, size or loaded frames. Window and matrix are held by
// registered name, and attaching to a name brings its notifications to one function that sorts
// them by sender. While an open is in progress the offscreen world is left alone; the closing
// steps release the temporary world, report the outcome and clear that state.
void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

// Null and the empty symbol both count as no name, so fields may hold either.
bool named(t_symbol *s) { return s && s != _pxm_sym_nothing; }

// The library window object registered under the name, or null.
void *window_object(t_symbol *name) {
    if (!named(name)) return nullptr;
    void *o = pxm_object_findregistered(name);
    // Other objects can be registered under the name too; only one that answers to the window
    // class is accepted.
    return o && pxm_object_method(o, movie_syms().class_pxm_window) ? o : nullptr;
}

mv::NativeWindow native_of(void *win) {
    return reinterpret_cast<mv::NativeWindow>(pxm_object_method(win, movie_syms().get_window_ptr));
}

void *window_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setsym(*av, x->window ? x->window : _pxm_sym_nothing);
    return nullptr;
}

// The old window is let go in all cases, even when the new name is not found, so a failed set
// leaves the movie drawing offscreen. Routing comes last because it reads the window field set
// here.
void *window_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    t_symbol *name = ac > 0 && av ? atom_getsym(av) : _pxm_sym_nothing;
    if (named(name)) {
        if (window_object(name)) {
            movie_detachwindow(x);
            pxm_qt_movie_attachwindow(x, name);
        } else {
            pxm_object_error(x, "pxm.qt.movie: could not attach to window %s", name->name);
            movie_detachwindow(x);
        }
    } else {
        movie_detachwindow(x);
        pxm_qt_movie_mreset(x);
    }
    pxm_qt_movie_route(x);
    return nullptr;
}

// Called by the controller for its actions; only a change of size is acted on.
bool filter(mv::Controller, int16_t action, void *, void *refcon) {
    auto *x = static_cast<pxm_qt_movie *>(refcon);
    if (action != mv::kControllerSizeChanged || !x || !x->movie) return false;
    mv::Rect16 box;
    qt().movie_box(x->movie, &box);
    // An empty box gets a default of 320 wide by 240 high, the fields being top, left, bottom,
    // right.
    if (box.top == 0 && box.left == 0 && box.bottom == 0 && box.right == 0) box = mv::Rect16{0, 0, 240, 320};
    if (!named(x->window)) {
        // Moves the box to the origin and keeps its size: 10, 20, 250, 340 becomes 0, 0, 240, 320.
        // With a window attached the offscreen rectangle stays as it is.
        x->rect = mv::Rect16{0, 0, static_cast<int16_t>(box.bottom - box.top), static_cast<int16_t>(box.right - box.left)};
        pxm_qt_movie_mreset(x);
    }
    pxm_qt_movie_route(x);
    return false;  // the action goes on
}

}  // namespace

void pxm_qt_movie_route(pxm_qt_movie *x) {
    if (!x->movie) return;
    // The sound media, for the sound output to route them.
    x->soundcount = 0;
    const int32_t n = qt().movie_track_count(x->movie);
    for (int32_t i = 1; i <= n && x->soundcount < 100; ++i) {
        mv::Media md = qt().track_media(qt().movie_track(x->movie, i));
        if (md && qt().media_type(md) == mv::kSoundMedia) x->soundmedia[x->soundcount++] = md;
    }
    // With the newer client layer the sound goes to the audio engine's player instead.
    if (!qt_version().v7) movie_sound_route(x, false);
    // A window wins over the other targets. During an open the movie keeps the world it was opened
    // with, until pxm_qt_movie_afteropen clears the flag.
    if (!pxm_qt_movie_routewindow(x) && !x->opening) {
        // While a component's instance is the movie's video output, the movie fills its world.
        auto *output = x->compoutput ? static_cast<mv::World>(x->compworld) : nullptr;
        if (mv::World world = output ? output : x->gworld) {
            qt().movie_set_world(x->movie, world);
            qt().movie_set_box(x->movie, output ? *qt().world_port_rect(output) : x->rect);
            if (x->controller) qt().controller_movie_changed(x->controller);
        }
    }
    x->routed = 1;
}

// Returns 1 as soon as the window object exists, even if it has no native window yet. The movie
// then draws offscreen for the time being, and the caller must not route it elsewhere.
long pxm_qt_movie_routewindow(pxm_qt_movie *x) {
    void *win = window_object(x->window);
    if (!win || !x->movie) return 0;
    const mv::NativeWindow native = native_of(win);
    mv::World port = nullptr;
    if (native) {
        // A port that already exists for the window is used again; one is made only when none is
        // found.
        port = qt().port_find(native);
        if (!port && qt().port_for_window(native, &port) != mv::kOk) port = nullptr;
    }
    if (port) {
        qt().movie_set_world(x->movie, port);
        mv::Rect16 bounds;
        pxm_qt_port_getbounds(pxm_of(port), reinterpret_cast<t_pxm_qt_rect *>(&bounds));
        qt().movie_set_box(x->movie, bounds);
    } else if (x->gworld) {
        qt().movie_set_world(x->movie, x->gworld);
        qt().movie_set_box(x->movie, x->rect);
    }
    if (x->controller) qt().controller_movie_changed(x->controller);
    return 1;
}

// Does not let go of an earlier window: call movie_detachwindow first, as window_set does.
void pxm_qt_movie_attachwindow(pxm_qt_movie *x, t_symbol *name) {
    pxm_object_attach(name, x);
    x->window = name;
}

void movie_detachwindow(pxm_qt_movie *x) {
    if (!named(x->window)) {
        x->window = _pxm_sym_nothing;
        return;
    }
    pxm_object_detach(x->window, x);
    if (void *win = window_object(x->window)) {
        // The movie is moved to the offscreen world before the port is disposed of, or it would be
        // left drawing into a port that no longer exists.
        if (x->movie) qt().movie_set_world(x->movie, x->gworld);
        if (const mv::NativeWindow native = native_of(win)) qt().port_dispose(native);
    }
    x->window = _pxm_sym_nothing;
}

void pxm_qt_movie_attach(pxm_qt_movie *x, void *matrix) {
    if (!matrix) return;
    t_symbol *name = pxm_object_findregisteredbyptr(matrix);
    if (!name) {
        // The object passed in may not be registered itself but hold a matrix that is; then the
        // inner one's name is used.
        void *inner = pxm_object_method(matrix, movie_syms().getmatrix);
        if (inner) name = pxm_object_findregisteredbyptr(inner);
    }
    // Attaching the same matrix again changes nothing, and one without a registered name is
    // ignored.
    if (!name || name == x->attached) return;
    if (named(x->attached)) pxm_object_detach(x->attached, x);
    x->attached = name;
    pxm_object_attach(name, x);
}

void *m_attach(pxm_qt_movie *x, void *matrix) {
    pxm_qt_movie_attach(x, matrix);
    return nullptr;
}

// Sorts by sender: the window, even while blocked, then the attached matrix, and whatever is left
// goes to the sound output.
void *pxm_qt_movie_notify(pxm_qt_movie *x, t_symbol *sender, t_symbol *msg, void *, void *data) {
    if (!x || !msg) return nullptr;
    static t_symbol *const s_free = gensym("free"), *const s_block = gensym("block"), *const s_unblock = gensym("unblock"),
                           *const s_modified = gensym("modified"), *const s_setinfo = gensym("setinfo");
    if (named(sender) && (sender == x->window || sender == x->blockedwindow)) {
        if (msg == s_free) {
            // The window is still there while it tells: its port goes with it.
            if (sender == x->window) {
                movie_detachwindow(x);
            } else {
                pxm_object_detach(sender, x);
                x->blockedwindow = _pxm_sym_nothing;
            }
            pxm_qt_movie_mreset(x);
            pxm_qt_movie_route(x);
        } else if (msg == s_block) {
            // The name is only set aside and the attachment stays, so the later "unblock" still
            // arrives and can put it back. Until then routing finds no window and draws offscreen.
            x->blockedwindow = x->window;
            x->window = _pxm_sym_nothing;
            pxm_qt_movie_route(x);
        } else if (msg == s_unblock) {
            if (!named(x->window) && named(x->blockedwindow)) {
                x->window = x->blockedwindow;
                x->blockedwindow = _pxm_sym_nothing;
            }
            pxm_qt_movie_route(x);
        } else if ((msg == s_modified || msg == movie_syms().rebuild) && named(x->window)) {
            pxm_qt_movie_route(x);
        }
        return nullptr;
    }
    if (named(sender) && sender == x->attached) {
        // Changes to the matrix caused by the object's own output must not reset it.
        if (x->outputting) return nullptr;
        if (msg == s_setinfo) {
            void *m = pxm_object_findregistered(sender);
            pxm_matrix_info info;
            if (m && pxm_object_method(m, movie_syms().getinfo, &info) == nullptr) {
                x->width = info.dim[0];
                // A matrix of one dimension counts as a single row: dim 320 gives 320 by 1.
                x->height = info.dimcount >= 2 ? info.dim[1] : 1;
            }
        } else if (msg == s_free) {
            pxm_object_detach(sender, x);
            x->attached = _pxm_sym_nothing;
        } else {
            return nullptr;
        }
        pxm_qt_movie_mreset(x);
        x->outputstate = 2;
        return nullptr;
    }
    movie_sound_notify(x, sender, msg, data);
    return nullptr;
}

void *m_notify(pxm_qt_movie *x, t_symbol *sender, t_symbol *msg, void *from, void *data) {
    return pxm_qt_movie_notify(x, sender, msg, from, data);
}

void pxm_qt_movie_newcontroller(pxm_qt_movie *x) {
    // One controller per movie, and only once there is an offscreen world; further calls do
    // nothing.
    if (!x->movie || !x->gworld || x->controller) return;
    if (qt().controller_new(x->movie, x->rect, 9, &x->controller) != mv::kOk) {
        x->controller = nullptr;
        return;
    }
    qt().controller_set_filter(x->controller, filter, x);
}

// Ends the use of the world the movie was opened into. The request is freed by the report at the
// end, so r must not be used after this call.
void pxm_qt_movie_releaseworld(pxm_qt_movie *x, MovieRequest *r) {
    if (!named(x->window) && !named(x->blockedwindow) && x->movie && x->openworld) {
        qt().movie_set_world(x->movie, nullptr);
        // The temporary world may be the object's own offscreen world, which has to live on; it is
        // disposed of only when it is a different one.
        if (x->openworld != x->gworld) qt().world_dispose(x->openworld);
    }
    x->openworld = nullptr;
    pxm_qt_movie_report(r, x);
}

void pxm_qt_movie_afteropen(pxm_qt_movie *x) {
    movie_uniquereset(x);
    // Cleared before the reset, so that routing from here on may set the movie's world again.
    x->opening = 0;
    pxm_qt_movie_mreset(x);
    if (x->movie) qt().movie_task(x->movie, 0);
    movie_setvolume(x);
    // Drops the previous movie's frame rate before it is worked out for the new one.
    x->fps = 0;
    pxm_qt_movie_fps(x);
    x->outputstate = 2;
}

// The order matters: the temporary world is released and the outcome reported while the object
// still counts as opening, and only then is the state reset for playing.
void pxm_qt_movie_finishopen(pxm_qt_movie *x, MovieRequest *r) {
    pxm_qt_movie_releaseworld(x, r);
    pxm_qt_movie_afteropen(x);
}

t_object *movie_window_attr() { return movie_attr("window", _pxm_sym_symbol, kMovieAttrUser, window_get, window_set); }

}  // namespace pxm
