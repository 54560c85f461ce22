// The movie object's life with a movie: disposing of it, "kill" (which deletes its file),
// "newmovie", the notifications with arguments, copies of the movie, autosave, the time units of
// editing ("editmode", "edittime") and the plain attributes that belong to the object itself.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_edit.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_qelem.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Manages how a movie enters and leaves the object, and translates between movie time and the
// units used for editing. pxm_qt_movie_dispose is the centre: replacing and killing a movie go
// through it, and it takes down what depends on the movie before the movie itself, then deletes
// temporary storage. Times for editing pass through movie_to_edit and movie_from_edit, which
// choose by x->editmode and rest on movie_step or the frame rate. Temporary movies are closed
// separately and leave the current movie alone.
void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

// A missing argument takes the fallback, but one that is given counts even when it is 0.
long arg_long(long argc, t_atom *argv, long i, long fallback) {
    return i < argc && argv ? static_cast<long>(atom_getlong(argv + i)) : fallback;
}

// Replaces the open movie as an open does: autosave, dispose, and give up the world.
void replace_movie(pxm_qt_movie *x) {
    if (!x->movie) return;
    // Saving needs the open movie, so it has to come before the disposal.
    pxm_qt_movie_autosave(x);
    pxm_qt_movie_dispose(x, nullptr, 0, nullptr);
}

void give_up_world(pxm_qt_movie *x) {
    if (!x->gworld) return;
    // The movie is detached first, so that it is not left drawing into a world that has been
    // disposed of.
    if (x->movie) qt().movie_set_world(x->movie, nullptr);
    qt().world_dispose(x->gworld);
    x->gworld = nullptr;
    x->outputstate = 0;
    x->directdata = nullptr;
}

void deferred_notify(pxm_qt_movie *x, t_symbol *s, short ac, t_atom *av) {
    // The object may have been freed between the deferral and this call, so it is checked before
    // use.
    if (rux_object_isalive(x)) pxm_qt_movie_notifyargs(x, s, ac, av);
}

// The length of the first video sample from time 0 (0 when there is none).
long first_sample_length(mv::Movie m) {
    const mv::FourCC video = mv::kVideoMedia;
    mv::TimeValue next = -1, length = 0;
    // The edge flag lets a sample that begins exactly at 0 be found; without it the search would
    // pass on to the second one.
    if (qt().movie_next_time(m, mv::kNextMediaSample | mv::kNextEdgeOK, &video, 1, 0, mv::kFixedOne, &next, &length) !=
            mv::kOk ||
        next < 0)
        return 0;
    return length;
}

// Steps of visual samples from time 0 that stay at or before the time; -1 when stepping fails.
long steps_upto(pxm_qt_movie *x, long time) {
    long t = 0, count = 0;
    for (;;) {
        long next = -1;
        if (!movie_step(x->movie, t, 1.0, &next)) return -1;
        // With samples at 0, 20, 40 and 60 and a time of 45, the steps to 20 and 40 count and 60
        // ends it, giving 2. A step that does not advance ends it too, which keeps the loop from
        // running forever.
        if (next < 0 || next > time || next <= t) return count;
        ++count;
        t = next;
    }
}

// The time reached after n steps from 0; -1 when stepping fails.
long time_after_steps(pxm_qt_movie *x, long n) {
    long t = 0;
    for (long i = 0; i < n; ++i) {
        long next = -1;
        if (!movie_step(x->movie, t, 1.0, &next)) return -1;
        // Asking for more steps than there are samples stops at the last sample reached rather
        // than failing.
        if (next < 0 || next <= t) break;
        t = next;
    }
    return t;
}

long frames_of(pxm_qt_movie *x, long time) {
    const double scale = qt().movie_timescale(x->movie);
    const double fps = pxm_qt_movie_fps(x);
    // scale / fps is the length of a frame: 600 / 30 = 20, so time 50 lies in frame 2. With no
    // known rate the first video sample's length stands in for it.
    if (fps > 0 && scale > 0) return static_cast<long>(time / (scale / fps));
    const long length = first_sample_length(x->movie);
    return length > 0 ? time / length : 0;
}

long time_of_frames(pxm_qt_movie *x, long frames) {
    const double scale = qt().movie_timescale(x->movie);
    const double fps = pxm_qt_movie_fps(x);
    // The reverse of frames_of: 3 frames at a scale of 600 and 30 a second begin at 3 * 600 / 30 =
    // 60.
    if (fps > 0) return static_cast<long>(frames * scale / fps);
    return frames * first_sample_length(x->movie);
}

void *editmode_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    // The range matches the switches in movie_to_edit and movie_from_edit: 0 movie units, 1
    // milliseconds, 2 frames by rate, 3 steps from sample to sample.
    if (ac > 0 && av) x->editmode = static_cast<char>(std::clamp<long>(atom_getlong(av), 0, 3));
    return nullptr;
}

void *edittime_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setlong(*av, x->movie ? static_cast<t_atom_long>(movie_to_edit(x, movie_time_now(x))) : 0);
    return nullptr;
}

void *edittime_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (!x->movie || ac < 1 || !av) return nullptr;
    qt().movie_set_time(x->movie, static_cast<mv::TimeValue>(movie_from_edit(x, static_cast<long>(atom_getlong(av)))));
    x->timemoved = 1;
    // The sound may be played by a separate player with its own time, so it has to follow the
    // jump.
    movie_sound_resync(x);
    return nullptr;
}

}  // namespace

// Disposes of the open movie and resets what belonged to it. Returns PXM_ERR_GENERIC when none was
// open, though the handshake is released even then.
t_pxm_result pxm_qt_movie_dispose(pxm_qt_movie *x, void *, long, t_atom *) {
    const bool had = x->movie != nullptr;
    if (x->movie) {
        pxm_qt_movie_importcancel(x);
        if (x->unloadclock) clock_unset(x->unloadclock);
        qt().movie_abort_preroll(x->movie);
        pxm_qt_movie_loopcancel(x);
        mv::Handle storage = nullptr;
        mv::FourCC storagetype = 0;
        if (x->tempstorage) {
            // The reference can be had only while the movie exists, but the file is deleted only
            // after the movie has let go of it, so it is fetched here and used further down.
            if (qt().movie_default_dataref(x->movie, &storage, &storagetype) != mv::kOk) storage = nullptr;
            x->tempstorage = 0;
        }
        pxm_qt_movie_flash_free(x);
        edit_forget(x);
        // The controller works on the movie and therefore goes before it.
        if (x->controller) qt().controller_dispose(x->controller);
        x->controller = nullptr;
        movie_sound_stop(x);
        qt().movie_dispose(x->movie);
        x->movie = nullptr;
        // The component's output was this movie's: the next movie opens the connection anew.
        x->compoutput = nullptr;
        x->compconnected = 0;
        // The memory a movie was opened from is released only after the movie that reads it.
        if (x->memref) qt().handle_dispose(x->memref);
        if (x->memdata) qt().handle_dispose(x->memdata);
        x->memref = x->memdata = nullptr;
        if (storage) {
            if (storagetype == mv::kAliasRef) qt().dataref_delete(storage, storagetype);
            qt().handle_dispose(storage);
        }
        // pxm_qt_movie_fps trusts any nonzero value, so a stale one would be given out as the next
        // movie's rate.
        x->fps = 0;
        x->needsloadpoll = 0;
        if (x->loadpoll) qelem_unset(x->loadpoll);
        x->outputpending = 3;
        // While an open is under way a new movie is about to follow, so no clearing is asked for.
        if (!x->opening) x->clearpending = 1;
    }
    movie_handshake_release(x);
    return had ? PXM_ERR_NONE : PXM_ERR_GENERIC;
}

// Deletes the file only when the reference is one to a file. The handle itself stays the caller's
// to dispose of.
void movie_delete_storage(mv::Handle ref, mv::FourCC type) {
    if (ref && type == mv::kAliasRef) qt().dataref_delete(ref, type);
}

void *pxm_qt_movie_kill(pxm_qt_movie *x, t_symbol *, long, t_atom *) {
    // Marking the storage as temporary makes pxm_qt_movie_dispose delete the movie's file, even
    // one the user opened by name.
    x->tempstorage = 1;
    pxm_qt_movie_dispose(x, nullptr, 0, nullptr);
    // The disposal clears the flag only when a movie was open; left set, it would cause the next
    // movie's file to be deleted.
    x->tempstorage = 0;
    give_up_world(x);
    return nullptr;
}

void *pxm_qt_movie_newmovie(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    const long width = arg_long(argc, argv, 0, 320);
    const long height = arg_long(argc, argv, 1, 240);
    const long scale = arg_long(argc, argv, 2, 0);
    if (width <= 0 || height <= 0) return nullptr;
    mv::Movie m = nullptr;
    if (qt().movie_new(mv::kMovieActive, &m) != mv::kOk || !m) return nullptr;
    // The order is top, left, bottom, right, so height comes before width. Sizes are limited to
    // what 16 bits hold: 40000 becomes 32767.
    const mv::Rect16 box{0, 0, static_cast<int16_t>(std::min(height, 32767L)), static_cast<int16_t>(std::min(width, 32767L))};
    qt().movie_set_box(m, box);
    if (scale != 0) qt().movie_set_timescale(m, static_cast<mv::TimeScale>(scale));
    // The old movie is given up only now that the new one exists, so a failed creation leaves the
    // object as it was.
    replace_movie(x);
    give_up_world(x);
    x->movie = m;
    x->rect = box;
    pxm_qt_movie_mreset(x);
    pxm_qt_movie_route(x);
    x->loopstart = 0;
    x->loopend = qt().movie_duration(m);
    if (x->loop) pxm_qt_movie_loopapply(x);
    if (x->autostart) pxm_qt_movie_defer(x, movie_syms().start, 0, nullptr);
    return nullptr;
}

void *pxm_qt_movie_ismovie(pxm_qt_movie *x) { return reinterpret_cast<void *>(static_cast<intptr_t>(x->movie || x->tempmovie)); }

t_pxm_result pxm_qt_movie_task(pxm_qt_movie *x) {
    if (!x->movie) return PXM_ERR_GENERIC;
    qt().movie_task(x->movie, 0);
    return PXM_ERR_NONE;
}

void *pxm_qt_movie_dim(pxm_qt_movie *x, long width, long height) {
    x->width = static_cast<int32_t>(width);
    x->height = static_cast<int32_t>(height);
    return nullptr;
}

void pxm_qt_movie_notifyargs(pxm_qt_movie *x, t_symbol *selector, long argc, t_atom *argv) {
    if (!x || !selector) return;
    // Without arguments the selector itself is sent; with them, a typedmess notification carries
    // an array whose first atom is the selector.
    if (argc <= 0 || !argv) {
        pxm_object_notify(x, selector, nullptr);
        return;
    }
    std::vector<t_atom> list(static_cast<size_t>(argc) + 1);
    atom_setsym(&list[0], selector);
    std::memcpy(list.data() + 1, argv, static_cast<size_t>(argc) * sizeof(t_atom));
    void *array = object_new(movie_syms().nobox, movie_syms().atomarray, static_cast<long>(list.size()), list.data());
    if (!array) return;
    pxm_object_notify(x, movie_syms().typedmess, array);
    // The array lives only for the notification, so a receiver that needs the atoms later must
    // copy them.
    object_free(array);
}

void movie_notifyargs_deferred(pxm_qt_movie *x, t_symbol *selector, long argc, t_atom *argv) {
    defer_low(x, reinterpret_cast<t_defer_fun>(deferred_notify), selector, static_cast<short>(argc), argv);
}

void pxm_qt_movie_queuestop(pxm_qt_movie *x) { pxm_qt_movie_defer(x, movie_syms().stop, 0, nullptr); }

// Copies the whole movie with its settings; the copy belongs to the caller. The source's selection
// is widened to everything for the copy and put back afterwards, whether or not the copy
// succeeded.
mv::Movie pxm_qt_movie_copymovie(mv::Movie m) {
    if (!m) return nullptr;
    mv::TimeValue selstart = 0, selduration = 0;
    qt().movie_selection(m, &selstart, &selduration);
    const mv::TimeValue duration = qt().movie_duration(m);
    qt().movie_set_selection(m, 0, duration);
    mv::Movie copy = nullptr;
    if (qt().movie_copy(m, 0, duration, &copy) != mv::kOk) copy = nullptr;
    if (copy) qt().movie_copy_settings(m, copy);
    qt().movie_set_selection(m, selstart, selduration);
    return copy;
}

void pxm_qt_movie_autosave(pxm_qt_movie *x) {
    if (x->movie && x->autosave) pxm_object_method(x, movie_syms().savemovie_msg);
}

long movie_to_edit(pxm_qt_movie *x, long time) {
    if (!x->movie) return time;
    const double scale = qt().movie_timescale(x->movie);
    switch (x->editmode) {
    // At a scale of 600, time 1200 is 1200 / 600 * 1000 = 2000 milliseconds.
    case 1: return scale > 0 ? static_cast<long>(time / scale * 1000.0) : 0;
    case 2: return frames_of(x, time);
    case 3: {
        const long steps = steps_upto(x, time);
        // When stepping fails, the count falls back on the frame rate.
        return steps >= 0 ? steps : frames_of(x, time);
    }
    default: return time;
    }
}

long movie_from_edit(pxm_qt_movie *x, long value) {
    if (!x->movie) return value;
    const double scale = qt().movie_timescale(x->movie);
    switch (x->editmode) {
    // The reverse of the above: 2000 milliseconds at a scale of 600 give 600 * 2 = 1200.
    case 1: return static_cast<long>(scale * (value * 0.001));
    case 2: return time_of_frames(x, value);
    case 3: {
        const long t = time_after_steps(x, value);
        return t >= 0 ? t : time_of_frames(x, value);
    }
    default: return value;
    }
}

long movie_time_now(pxm_qt_movie *x) {
    if (!x->movie) return 0;
    // While the audio engine's player plays the sound, the player's time is the movie's.
    double ms = 0;
    // The player counts milliseconds: 1500 at a scale of 600 is time 900.
    if (movie_sound_timing(x, &ms)) return static_cast<long>(qt().movie_timescale(x->movie) * ms / 1000.0);
    return qt().movie_time(x->movie);
}

bool movie_step(mv::Movie m, long t, double rate, long *next) {
    *next = -1;
    // A search from before the movie's start is no step.
    if (!m || t < 0) return false;
    const mv::FourCC visual = mv::kVisual;
    mv::TimeValue found = -1;
    // No edge flag is passed, so a sample starting exactly at t is not found again and the search
    // moves on. The sign of the rate gives the direction. Success can still leave next at -1 when
    // there is no further sample, so callers test it.
    if (qt().movie_next_time(m, mv::kNextMediaSample, &visual, 1, static_cast<mv::TimeValue>(t),
                             static_cast<mv::Fixed>(rate * mv::kFixedOne), &found, nullptr) != mv::kOk)
        return false;
    *next = found;
    return true;
}

void pxm_qt_movie_tempmovie_close(pxm_qt_movie *x) {
    if (!x->tempmovie) return;
    if (x->tempkind == 2) {
        mv::Handle ref = nullptr;
        mv::FourCC type = 0;
        if (qt().movie_default_dataref(x->tempmovie, &ref, &type) == mv::kOk) {
            // A handle reference marks a movie kept in memory, so the scrap handles stored beside
            // it are released as well. The ref obtained here is a separate one and is disposed of
            // in either case.
            if (type == mv::kHandleRef) {
                if (x->scrapref) qt().handle_dispose(x->scrapref);
                if (x->scrapdata) qt().handle_dispose(x->scrapdata);
                x->scrapref = x->scrapdata = nullptr;
            }
            qt().handle_dispose(ref);
        }
    }
    qt().movie_dispose(x->tempmovie);
    x->tempmovie = nullptr;
    x->tempkind = 0;
}

void movie_life_attrs(MovieAttrs &a) {
    t_symbol *chr = _pxm_sym_char, *lng = _pxm_sym_long;
    a["autosave"] = movie_attr("autosave", chr, kMovieAttrUser, nullptr, nullptr, offsetof(pxm_qt_movie, autosave));
    a["editmode"] = movie_attr("editmode", chr, kMovieAttrUser, nullptr, editmode_set, offsetof(pxm_qt_movie, editmode));
    // No offset is given because no field holds this value: it is computed from the movie's time
    // at each read.
    a["edittime"] = movie_attr("edittime", lng, kMovieAttrUser, edittime_get, edittime_set);
    a["optimize"] = movie_attr("optimize", chr, kMovieAttrPrivate, nullptr, nullptr, offsetof(pxm_qt_movie, optimize));
}

void movie_life_init() { pxm_qt_movie_addhandler("dispose", pxm_qt_movie_dispose); }

}  // namespace pxm
