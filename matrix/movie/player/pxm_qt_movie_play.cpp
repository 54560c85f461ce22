// Playing: start (with an asynchronous preroll), stop (loading the frames around the stop into
// memory), the rate, the time, stepping by frames and by samples, loading ranges into memory and
// letting them go, and the attributes of time and rate, whose setters run through the queue.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/pxm_qt_start.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_qelem.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Runs a movie's transport: a start waits for enough data, prerolls asynchronously and sets the
// rate from the main thread, while a stop can load the frames around the stop point for a quick
// restart. Handlers registered by name share one signature and get the message symbol as key,
// which lets one function serve two messages. Loading jobs go to the worker and come back through
// deferred calls, which check that the object and its movie are still the same. Setting time or
// rate only queues the change; the real setters near the end carry it out. Times are in movie
// units, and rates are floats turned into 16.16 fixed point for the movie.
t_object *g_time_attr = nullptr;
t_object *g_rate_attr = nullptr;

// Attribute accessors return a pointer, so a result code travels inside one; code 0 becomes null,
// which the accessors also return on success.
void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

// A loading job, freed by the job.
struct LoadJob {
    // The movie is captured when the job is made, and the job works on this one even if x has
    // another movie by the time it runs.
    pxm_qt_movie *x;
    mv::Movie movie;
    long start, end;    // movie time
    long argc;          // 0 or 2: the movie's range, 1 or 3: a track's
    long track;
    bool notify;
    bool reroute;
    bool unload;
};

void pxm_qt_movie_loadjob(pxm_qt_movie *x, void *arg);

// The stop-time load: the movie from `start` to `end` loaded into memory on the worker, without a
// report, the drawing routed again afterwards; the range is marked as cached for the unload clock.
void pxm_qt_movie_loadaround(pxm_qt_movie *x, long start, long end) {
    // Positional values: argc 0 selects the whole movie rather than a track, notify is off,
    // reroute is on and unload is off.
    auto *job = new (std::nothrow) LoadJob{x, x->movie, start, end, 0, 0, false, true, false};
    if (!job) return;
    pxm_qt_movie_loopcancel(x);
    x->timemoved = 1;
    // Only this flag lets unloadram_cached do its work, and preroll_main set the unload clock
    // after the next start.
    x->cachedload = 1;
    movie_handjob(x, pxm_qt_movie_loadjob, job);
}

// Whether the audio engine's player has the movie's sound open (it plays while the movie
// itself stands at rate 0).
bool player_drives(pxm_qt_movie *x) { return qt_version().v7 && movie_sound_hasplayer(x); }

// Returns success in three cases: the movie is not loaded far enough and a retry is queued, a
// preroll was begun, or the movie already runs and nothing is done. Playback itself begins later,
// in preroll_main.
t_pxm_result pxm_qt_movie_start(pxm_qt_movie *x, void *, long, t_atom *) {
    if (!x->movie) return PXM_ERR_GENERIC;
    if (qt().movie_load_state(x->movie) < mv::kLoadStatePlaythrough) {
        // The retry takes over from the load poll: each round gives the movie time to load, and
        // movie_startretry comes back here until the state reaches playthrough.
        qelem_unset(x->loadpoll);
        qelem_set(x->startretry);
        qt().movie_task(x->movie, 0);
        return PXM_ERR_NONE;
    }
    if (qt().movie_rate(x->movie) == 0) {
        // 16.16 fixed point: a rate of 1.5 becomes 98304, and -1 becomes -65536.
        const auto rate = static_cast<mv::Fixed>(x->rate * 65536.0);
        qt().movie_preroll_async(x->movie, qt().movie_time(x->movie), rate, x->prerolldone, x);
    }
    return PXM_ERR_NONE;
}

// What the preroll's completion leaves for the main thread: the result and the movie.
void preroll_main(pxm_qt_movie *x, t_symbol *, short ac, t_atom *av) {
    // This runs from a queue, so the object may have been freed since the preroll was begun.
    if (!rux_object_isalive(x) || ac < 2 || !av) return;
    const auto result = static_cast<mv::Err>(atom_getlong(av));
    auto *m = static_cast<mv::Movie>(atom_getobj(av + 1) ? static_cast<void *>(atom_getobj(av + 1)) : nullptr);
    // Another movie may have been opened meanwhile; a completion that belongs to the earlier one
    // must not start it.
    if (!x->movie || m != x->movie) return;
    if (result != mv::kOk) {
        pxm_object_error(x, "pxm.qt.movie: network error %d", static_cast<int>(result));
        return;
    }
    const auto rate = static_cast<mv::Fixed>(x->rate * 65536.0);
    // Prerolled once more at the time the movie has now, since it may have moved while the
    // asynchronous preroll ran; only then is the rate set.
    qt().movie_preroll(x->movie, qt().movie_time(x->movie), rate);
    pxm_qt_movie_setrate(x, x->rate);
    // Frames kept from the last stop are let go some time after playback has resumed, not at once.
    if (x->cachedload) clock_delay(x->unloadclock, 5000);
}

// Serves both "stop" and "asyncstop". x->rate is left as it is, so a later start plays at the same
// rate again.
t_pxm_result pxm_qt_movie_stop(pxm_qt_movie *x, void *key, long, t_atom *) {
    if (!x->movie) return PXM_ERR_GENERIC;
    const bool async = key == movie_syms().asyncstop;
    // A movie rate of 0 alone does not mean stopped, because the audio player may be running the
    // sound. The asynchronous form goes on even when all is still, so that its loading takes
    // place.
    if (qt().movie_rate(x->movie) == 0 && !player_drives(x) && !async) return PXM_ERR_NONE;
    qt().movie_set_rate(x->movie, 0);
    pxm_qt_soc_setrate(x, 0);
    if (!x->displayoffsets && ((x->optimize && x->preroll) || async)) {
        // A pending unload would throw out the very range that is about to be loaded.
        clock_unset(x->unloadclock);
        const long now = qt().movie_time(x->movie);
        // One unit on each side of the stop: at time 300 this is 299 to 301, at time 0 it is 0 to
        // 1.
        pxm_qt_movie_loadaround(x, std::max(0L, now - 1), now + 1);
    }
    return PXM_ERR_NONE;
}

// Shared last step of every time change here: clamps to 0..duration, then marks the time as moved
// and brings the sound along. With a duration of 600, 33.37 becomes 33 and 750 becomes 600. The
// caller must have checked that there is a movie.
void set_time(pxm_qt_movie *x, double t) {
    const double duration = qt().movie_duration(x->movie);
    // To the nearest unit: a frame's time in a container that rounds its times lies either side.
    qt().movie_set_time(x->movie, static_cast<mv::TimeValue>(std::lround(std::clamp(t, 0.0, std::max(0.0, duration)))));
    x->timemoved = 1;
    movie_sound_resync(x);
}

// Counts from the beginning of the movie: at timescale 600 and 25 frames a second, frame 10 is
// time 240. A missing argument means frame 0.
t_pxm_result pxm_qt_movie_frame(pxm_qt_movie *x, void *, long argc, t_atom *argv) {
    if (!x->movie) return PXM_ERR_GENERIC;
    const double n = argc > 0 && argv ? atom_getlong(argv) : 0;
    set_time(x, movie_frametime(x, n));
    return PXM_ERR_NONE;
}

t_pxm_result pxm_qt_movie_jump(pxm_qt_movie *x, void *, long argc, t_atom *argv) {
    if (!x->movie) return PXM_ERR_GENERIC;
    const double n = argc > 0 && argv ? atom_getlong(argv) : 0;
    // Counts from the current time: with timescale 600 and 25 frames a second, a jump of -3 at
    // time 240 lands on 240 - 72 = 168.
    set_time(x, qt().movie_time(x->movie) + movie_frametime(x, n));
    return PXM_ERR_NONE;
}

// |n| sample steps from the time, forwards for n > 0: the time reached; the duration − 1 (or 0
// backwards) when the last step found no further sample; 0 when the search failed.
long step_samples(mv::Movie m, long from, long n) {
    if (n == 0) return 0;
    const double rate = n > 0 ? 1.0 : -1.0;
    const long steps = std::labs(n);
    long t = from;
    for (long i = 0; i < steps; ++i) {
        long next = -1;
        if (!movie_step(m, t, rate, &next)) return 0;
        if (next < 0) {
            // Running out of samples is an answer only on the last step: forwards in a movie of
            // duration 1000 that gives 999.
            if (i == steps - 1) return rate > 0 ? std::max(0L, static_cast<long>(qt().movie_duration(m)) - 1) : 0;
            t = next;  // the next search starts from there (and fails)
            continue;
        }
        // A damaged index that stands still ends the stepping.
        if (rate > 0 ? next <= t : next >= t) break;
        t = next;
    }
    return t;
}

// Serves "frame_true", which steps from 0, and "jump_true", which steps from the current time; the
// key tells them apart. Unlike "frame" it walks the real samples, so frames of uneven length are
// counted correctly, at the cost of one search per step.
t_pxm_result pxm_qt_movie_frame_true(pxm_qt_movie *x, void *key, long argc, t_atom *argv) {
    if (!x->movie) return PXM_ERR_GENERIC;
    const long n = argc > 0 && argv ? static_cast<long>(atom_getlong(argv)) : 0;
    const bool fromnow = key == movie_syms().jump_true;
    if (pxm_qt_movie_hasmpeg(x->movie)) {
        // MPEG media steps as "frame" and "jump" do.
        const double offset = movie_frametime(x, n);
        set_time(x, fromnow ? qt().movie_time(x->movie) + offset : offset);
        return PXM_ERR_NONE;
    }
    // The search runs on a copy, so the time base of the playing movie is not touched. The copy
    // belongs to this function and is disposed of before the time is set.
    mv::Movie copy = pxm_qt_movie_copymovie(x->movie);
    if (!copy) return PXM_ERR_GENERIC;
    // Opens the copy's time base to the whole movie, so that no narrower start and stop limits the
    // steps.
    qt().timebase_set_start(copy, 0);
    qt().timebase_set_stop(copy, qt().movie_duration(copy));
    const long from = fromnow ? static_cast<long>(qt().movie_time(x->movie)) : 0;
    const long t = step_samples(copy, from, n);
    qt().movie_dispose(copy);
    set_time(x, static_cast<double>(t));
    return PXM_ERR_NONE;
}

// Loading into memory ---------------------------------------------------------------------------

void pxm_qt_movie_afterload(pxm_qt_movie *x, t_symbol *, short ac, t_atom *av) {
    // Queued by the loading job: the object may be gone or hold another movie by now, and then
    // there is nothing to route.
    if (!rux_object_isalive(x) || ac < 1 || !av) return;
    void *m = atom_getobj(av);
    if (x->movie && m == static_cast<void *>(x->movie)) pxm_qt_movie_route(x);
}

void pxm_qt_movie_loadjob(pxm_qt_movie *x, void *arg) {
    // Takes ownership at once, so the job is freed on each early return too.
    std::unique_ptr<LoadJob> job(static_cast<LoadJob *>(arg));
    if (!job || !job->movie) return;
    long duration = qt().movie_duration(job->movie);
    mv::Track track = nullptr;
    if (job->argc == 1 || job->argc == 3) {
        track = qt().movie_track(job->movie, static_cast<int32_t>(job->track));
        if (!track) {
            if (job->notify) {
                t_atom a;
                atom_setlong(&a, 0);
                // A track that does not exist is reported as 0, the same answer as a failed load,
                // and the drawing is not routed again.
                movie_notifyargs_deferred(x, job->unload ? movie_syms().unloadram : movie_syms().loadram, 1, &a);
            }
            return;
        }
    }
    // Both ends are held inside the movie and then put in order: with a duration of 1000, the
    // range 1200 to 400 becomes 1000 to 400, and after the swap starts at 400 with length 600.
    long start = std::clamp(job->start, 0L, duration), end = std::clamp(job->end, 0L, duration);
    if (start > end) std::swap(start, end);
    const int32_t flags = job->unload ? mv::kUnkeepInRam : mv::kKeepInRam;
    // Start and end both 0 stand for the full duration. Messages without a range end up here,
    // since loadrange leaves both at 0 for them.
    const mv::TimeValue length = (start == 0 && end == 0) ? static_cast<mv::TimeValue>(duration) : static_cast<mv::TimeValue>(end - start);
    const mv::Err err = track ? qt().track_load_into_ram(track, static_cast<mv::TimeValue>(start), length, flags)
                              : qt().movie_load_into_ram(job->movie, static_cast<mv::TimeValue>(start), length, flags);
    if (job->notify) {
        t_atom a;
        atom_setlong(&a, err == mv::kOk ? 1 : 0);
        movie_notifyargs_deferred(x, job->unload ? movie_syms().unloadram : movie_syms().loadram, 1, &a);
    }
    if (job->reroute) {
        // The movie goes along as an atom, so that pxm_qt_movie_afterload can tell whether it is
        // still the current one. The routing is deferred rather than done inside the job.
        t_atom a;
        atom_setobj(&a, static_cast<t_object *>(static_cast<void *>(job->movie)));
        defer_low(x, reinterpret_cast<t_defer_fun>(pxm_qt_movie_afterload), nullptr, 1, &a);
    }
}

// Common part of "loadram" and "unloadram". The result only tells that the job was handed over;
// the outcome comes later as a notification with 1 or 0. Drawing is routed again after a load, not
// after an unload.
t_pxm_result loadrange(pxm_qt_movie *x, long argc, t_atom *argv, bool unload) {
    if (!x->movie) return PXM_ERR_GENERIC;
    auto *job = new (std::nothrow) LoadJob{x, x->movie, 0, 0, argc, 0, true, !unload, unload};
    if (!job) return PXM_ERR_OUT_OF_MEM;
    long at = 0;
    // With 1 or 3 arguments the first is a track and moves the range one place on: "2 100 400" is
    // track 2 from 100 to 400.
    if (argc == 1 || argc == 3) job->track = static_cast<long>(atom_getlong(argv + at++));
    if (argc >= 2) {
        // The message gives edit times, while the job needs movie times.
        job->start = movie_from_edit(x, static_cast<long>(atom_getlong(argv + at)));
        job->end = movie_from_edit(x, static_cast<long>(atom_getlong(argv + at + 1)));
    }
    movie_handjob(x, pxm_qt_movie_loadjob, job);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_qt_movie_loadram(pxm_qt_movie *x, void *, long argc, t_atom *argv) { return loadrange(x, argc, argv, false); }
t_pxm_result pxm_qt_movie_unloadram(pxm_qt_movie *x, void *, long argc, t_atom *argv) { return loadrange(x, argc, argv, true); }

// Queued by the unload clock. Acts only after a stop-time load, because loadrange never sets the
// flag; clearing it makes a second call do nothing.
t_pxm_result unloadram_cached(pxm_qt_movie *x, void *, long, t_atom *) {
    if (!x->movie) return PXM_ERR_GENERIC;
    if (x->cachedload) {
        qt().movie_load_into_ram(x->movie, 0, 0, mv::kUnkeepInRam);
        x->cachedload = 0;
    }
    return PXM_ERR_NONE;
}

// Attributes ------------------------------------------------------------------------------------

void *time_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setlong(*av, static_cast<t_atom_long>(movie_time_now(x)));
    return nullptr;
}

// Answers the rate that was asked for, not the movie's momentary one: after a stop it still gives
// the rate the next start will use.
void *rate_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setfloat(*av, x->rate);
    return nullptr;
}

// Setter of both "time" and "rate": it only queues the change, so reading the time back may give
// the old value until the queue has run.
void *defer_attr_set(pxm_qt_movie *x, t_object *attr, long ac, t_atom *av) {
    return word(pxm_qt_movie_defer_attr(x, attr, ac, av));
}

void *loop_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setlong(*av, x->loop);
    return nullptr;
}

void *loop_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    // Held to 0..3, so 7 becomes 3 and -1 becomes 0. Mode 3 also confines times that are set to
    // the loop points, in movie_time_set_real.
    x->loop = static_cast<char>(std::clamp<long>(atom_getlong(av), 0, 3));
    movie_writeloopmode(x);
    pxm_qt_movie_loopapply(x);
    return nullptr;
}

void *looppoint_get(pxm_qt_movie *x, void *attr, long *ac, t_atom **av) {
    // One getter serves "loopstart" and "loopend", told apart by the attribute's name; without an
    // attribute it answers the start.
    const bool end = attr && object_method(attr, _pxm_sym_getname) == static_cast<void *>(gensym("loopend"));
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setlong(*av, static_cast<t_atom_long>(movie_to_edit(x, end ? x->loopend : x->loopstart)));
    return nullptr;
}

// Keeps the rule that both points are at least 0 and start is not after end. Setting the end to
// 100 while the start is 300 therefore gives 100 to 300, the old start becoming the end.
void set_looppoints(pxm_qt_movie *x, long start, long end) {
    start = std::max(0L, start);
    end = std::max(0L, end);
    if (end < start) std::swap(start, end);
    x->loopstart = static_cast<int32_t>(start);
    x->loopend = static_cast<int32_t>(end);
    // With looping off the points are only stored; loop_set applies them when it is turned on.
    if (x->loop) pxm_qt_movie_loopapply(x);
}

void *looppoint_set(pxm_qt_movie *x, void *attr, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    const bool end = attr && object_method(attr, _pxm_sym_getname) == static_cast<void *>(gensym("loopend"));
    const long v = movie_from_edit(x, static_cast<long>(atom_getlong(av)));
    if (end)
        set_looppoints(x, x->loopstart, v);
    else
        set_looppoints(x, v, x->loopend);
    return nullptr;
}

void *looppoints_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 2)) return word(r);
    atom_setlong(*av, static_cast<t_atom_long>(movie_to_edit(x, x->loopstart)));
    atom_setlong(*av + 1, static_cast<t_atom_long>(movie_to_edit(x, x->loopend)));
    return nullptr;
}

void *looppoints_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    // Without two values: the whole movie.
    if (ac < 2 || !av) {
        // Without a movie there is no duration to take, and the points stay as they were.
        if (x->movie) set_looppoints(x, 0, qt().movie_duration(x->movie));
        return nullptr;
    }
    set_looppoints(x, movie_from_edit(x, static_cast<long>(atom_getlong(av))),
                   movie_from_edit(x, static_cast<long>(atom_getlong(av + 1))));
    return nullptr;
}

void *loopreport_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (ac < 1 || !av) return nullptr;
    x->loopreport = atom_getlong(av) != 0 ? 1 : 0;
    // The callback is made the first time it is needed and kept when reporting is turned off. If
    // making it fails the field stays null, so the next set tries again.
    if (x->loopreport && x->movie && !x->loopcallback) {
        if (qt().callback_new(x->movie, mv::kCallbackAtExtremes, &x->loopcallback) != mv::kOk) x->loopcallback = nullptr;
        movie_looparm(x);
    }
    return nullptr;
}

void *usemovieloop_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (ac > 0 && av) x->usemovieloop = atom_getlong(av) != 0 ? 1 : 0;
    return nullptr;
}

}  // namespace

// The real setters of "time" and "rate", reached through the attribute table.
t_pxm_result movie_time_set_real(pxm_qt_movie *x, void *, long argc, t_atom *argv) {
    if (!x->movie) return PXM_ERR_GENERIC;
    if (argc < 1 || !argv) return PXM_ERR_NONE;
    long t = static_cast<long>(atom_getlong(argv));
    // Taking the smaller and larger point makes the clamp valid in either order: with points 100
    // and 400, time 900 becomes 400.
    if (x->loop == 3) t = std::clamp<long>(t, std::min(x->loopstart, x->loopend), std::max(x->loopstart, x->loopend));
    // Opens the time base to the whole movie first, so the new time is not held inside a narrower
    // range.
    qt().timebase_set_start(x->movie, 0);
    qt().timebase_set_stop(x->movie, qt().movie_duration(x->movie));
    set_time(x, static_cast<double>(t));
    return PXM_ERR_NONE;
}

// Picks the way to the new rate from the old one: 0 queues a stop, leaving 0 queues a start with
// its preroll, a nonzero thread status also goes through start, and otherwise the running movie
// simply changes speed.
t_pxm_result movie_rate_set_real(pxm_qt_movie *x, void *, long argc, t_atom *argv) {
    if (argc < 1 || !argv) return PXM_ERR_NONE;
    const float old = x->rate;
    // Stored before the movie is checked, so a rate set with no movie open is kept for the next
    // one, although an error is returned.
    x->rate = static_cast<float>(atom_getfloat(argv));
    if (!x->movie) return PXM_ERR_GENERIC;
    const MovieSyms &s = movie_syms();
    if (x->rate == 0) {
        pxm_qt_movie_defer(x, x->preroll ? s.asyncstop : s.stop, 0, nullptr);
    } else if (old == 0) {
        pxm_qt_movie_defer(x, s.start, 0, nullptr);
    } else if (pxm_qt_movie_threadstatus(x) != 0) {
        pxm_qt_movie_defer(x, s.start, 0, nullptr);
    } else {
        pxm_qt_movie_setrate(x, x->rate);
    }
    return PXM_ERR_NONE;
}

// When the audio player has the sound, it alone gets the rate and the movie is not touched. This
// is why pxm_qt_movie_stop sets both to 0.
void pxm_qt_movie_setrate(pxm_qt_movie *x, float rate) {
    if (!x->movie) return;
    if (qt_version().v7 && movie_sound_hasplayer(x)) {
        pxm_qt_soc_setrate(x, rate);
        return;
    }
    qt().movie_set_rate(x->movie, static_cast<mv::Fixed>(rate * 65536.0));
}

// Completion of the asynchronous preroll: does nothing but pass the result and the movie on to
// preroll_main, leaving all work on the object to the main thread.
void pxm_qt_movie_prerolldone(mv::Movie m, mv::Err result, void *refcon) {
    auto *x = static_cast<pxm_qt_movie *>(refcon);
    t_atom av[2];
    atom_setlong(av, result);
    atom_setobj(av + 1, static_cast<t_object *>(static_cast<void *>(m)));
    defer_low(x, reinterpret_cast<t_defer_fun>(preroll_main), nullptr, 2, av);
}

void pxm_qt_movie_unloadclock(pxm_qt_movie *x) { pxm_qt_movie_defer(x, movie_syms().unloadram_cached, 0, nullptr); }

void movie_startretry(pxm_qt_movie *x) { pxm_qt_movie_start(x, movie_syms().start, 0, nullptr); }

void pxm_qt_movie_loadpoll(pxm_qt_movie *x) {
    if (!x->movie || !x->needsloadpoll) return;
    qt().movie_task(x->movie, 0);
    // Queues itself again until everything is loaded; clearing needsloadpoll then ends the
    // polling.
    if (qt().movie_max_loaded_time(x->movie) != qt().movie_duration(x->movie))
        qelem_set(x->loadpoll);
    else
        x->needsloadpoll = 0;
}

// Turns a frame count into a duration in movie units; a negative count gives a negative offset.
// Without a known frame rate it multiplies by the length of the first video sample: 5 frames of
// length 40 make 200. With neither the result is 0. Needs a movie.
double movie_frametime(pxm_qt_movie *x, double n) {
    const double scale = qt().movie_timescale(x->movie);
    const double fps = pxm_qt_movie_fps(x);
    double t = 0;
    if (fps > 0) {
        t = n * scale / fps;
    } else {
        const mv::FourCC video = mv::kVideoMedia;
        mv::TimeValue next = -1, length = 0;
        if (qt().movie_next_time(x->movie, mv::kNextMediaSample | mv::kNextEdgeOK, &video, 1, 0, mv::kFixedOne, &next,
                                 &length) == mv::kOk &&
            next >= 0)
            t = n * length;
    }
    return t;
}

void movie_play_attrs(MovieAttrs &a) {
    t_symbol *chr = _pxm_sym_char, *lng = _pxm_sym_long;
    // The pointers are kept because movie_time_attr and movie_rate_attr hand them out; until this
    // has run they give null.
    g_time_attr = movie_attr("time", lng, kMovieAttrUser, time_get, reinterpret_cast<t_movie_setter>(defer_attr_set));
    g_rate_attr = movie_attr("rate", _pxm_sym_float32, kMovieAttrUser, rate_get,
                             reinterpret_cast<t_movie_setter>(defer_attr_set));
    a["time"] = g_time_attr;
    a["rate"] = g_rate_attr;
    a["loop"] = movie_attr("loop", chr, kMovieAttrUser, loop_get, loop_set);
    // With neither getter nor setter the value is read and written straight in the field at this
    // offset.
    a["autostart"] = movie_attr("autostart", chr, kMovieAttrUser, nullptr, nullptr, offsetof(pxm_qt_movie, autostart));
    a["preroll"] = movie_attr("preroll", chr, kMovieAttrUser, nullptr, nullptr, offsetof(pxm_qt_movie, preroll));
    a["loopstart"] = movie_attr("loopstart", lng, kMovieAttrUser, looppoint_get, looppoint_set);
    a["loopend"] = movie_attr("loopend", lng, kMovieAttrUser, looppoint_get, looppoint_set);
    a["loopreport"] = movie_attr("loopreport", chr, kMovieAttrUser, nullptr, loopreport_set,
                                 offsetof(pxm_qt_movie, loopreport));
    a["looppoints"] = movie_attr_array("looppoints", lng, 2, kMovieAttrUser, looppoints_get, looppoints_set);
    a["use_movie_loop"] = movie_attr("use_movie_loop", chr, kMovieAttrUser, nullptr, usemovieloop_set,
                                     offsetof(pxm_qt_movie, usemovieloop));
    // A second name for the same field and setter as "use_movie_loop".
    a["usemovieloop"] = movie_attr("usemovieloop", chr, kMovieAttrUser, nullptr, usemovieloop_set,
                                   offsetof(pxm_qt_movie, usemovieloop));
}

t_object *movie_time_attr() { return g_time_attr; }
t_object *movie_rate_attr() { return g_rate_attr; }

void movie_play_init() {
    pxm_qt_movie_addhandler("start", pxm_qt_movie_start);
    // Where one function is registered under two names, it compares the key with the symbols to
    // know which was sent.
    pxm_qt_movie_addhandler("stop", pxm_qt_movie_stop);
    pxm_qt_movie_addhandler("asyncstop", pxm_qt_movie_stop);
    pxm_qt_movie_addhandler("jump", pxm_qt_movie_jump);
    pxm_qt_movie_addhandler("jump_true", pxm_qt_movie_frame_true);
    pxm_qt_movie_addhandler("frame", pxm_qt_movie_frame);
    pxm_qt_movie_addhandler("frame_true", pxm_qt_movie_frame_true);
    pxm_qt_movie_addhandler("loadram", pxm_qt_movie_loadram);
    pxm_qt_movie_addhandler("unloadram", pxm_qt_movie_unloadram);
    pxm_qt_movie_addhandler("unloadram_cached", unloadram_cached);
}

}  // namespace pxm
