// Looping: the four loop modes applied to the movie's time base (no loop, loop, back and forth,
// once between the loop points), the callback at the time base's extremes with its loop reports,
// and the loop mode kept in the movie's 'LOOP' user data.
#include <algorithm>
#include <cstring>

#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/pxm_qt_start.h"

namespace pxm {

namespace {

// Mode and loop points live in the movie object, and pxm_qt_movie_loopapply turns them into the
// time base's start, stop and flags, then makes and arms a new callback. When that fires, it
// resyncs the sound, sends the report if one is wanted and goes through movie_looparm, which arms
// it again for modes 1 and 2 only. While the sound player is open no callback is kept.
// movie_looprestore puts the loop points back while the movie runs, if timemoved is set.
constexpr mv::FourCC kLoopData = mv::fourcc('L', 'O', 'O', 'P');

// Mode 2 turns round at both ends, so it needs the trigger at the start as well as at the stop.
int32_t trigger_flags(const pxm_qt_movie *x) {
    return x->loop == 2 ? (mv::kTriggerAtStart | mv::kTriggerAtStop) : mv::kTriggerAtStop;
}

bool player_open(pxm_qt_movie *x) { return qt_version().v7 && movie_sound_hasplayer(x); }

void arm(pxm_qt_movie *x) {
    if (x->loopcallback) qt().callback_call_me(x->loopcallback, x->loopfn, x, trigger_flags(x));
}

}  // namespace

void pxm_qt_movie_loopcancel(pxm_qt_movie *x) {
    if (!x->loopcallback) return;
    qt().callback_cancel(x->loopcallback);
    qt().callback_dispose(x->loopcallback);
    // The pointer is what arm and movie_looparm test, so it must not outlive the callback.
    x->loopcallback = nullptr;
}

void movie_looparm(pxm_qt_movie *x) {
    if (!x->loopcallback) return;
    if (player_open(x)) {
        pxm_qt_movie_loopcancel(x);
        return;
    }
    // Modes 0 and 3 end at the stop, so the callback is cancelled but kept, ready to be armed if
    // the mode changes.
    if (x->loop == 1 || x->loop == 2)
        arm(x);
    else
        qt().callback_cancel(x->loopcallback);
}

void pxm_qt_movie_loopcallback(mv::Callback, void *refcon) {
    auto *x = static_cast<pxm_qt_movie *>(refcon);
    if (!x || !x->movie) return;
    if (x->loop == 1 || x->loop == 2)
        qt().movie_set_time(x->movie, qt().movie_time(x->movie));  // the loop starts again cleanly
    movie_sound_resync(x);
    if (x->loopreport) movie_notifyargs_deferred(x, movie_syms().loopreport, 0, nullptr);
    movie_looparm(x);
}

void pxm_qt_movie_loopapply(pxm_qt_movie *x) {
    mv::Movie m = x->movie;
    if (!m) return;
    pxm_qt_movie_loopcancel(x);
    // Rates are 16.16 fixed point: a rate of 1.5 compares as 98304. A stopped movie (rate 0) is
    // not started here.
    if (x->loop != 2 && !player_open(x)) {
        const mv::Fixed now = qt().movie_rate(m);
        if (now != 0 && now != static_cast<mv::Fixed>(x->rate * 65536.0)) pxm_qt_movie_setrate(x, x->rate);
    }
    const mv::TimeValue duration = qt().movie_duration(m);
    // Mode 3 narrows the selection and the active segment, so both are widened to the whole movie
    // before any mode is applied.
    qt().movie_set_selection(m, 0, duration);
    qt().movie_set_active_segment(m, 0, duration);
    long start = x->loopstart, end = x->loopend;
    // An end of 0 means the movie's end. With a duration of 600, points 500 and 200 become 200 and
    // 500, and 500 and 0 become 500 and 600.
    if (end == 0 || end > duration) end = duration;
    if (end < 0) end = 0;
    if (start < 0) start = 0;
    if (start > duration) start = duration;
    if (end != 0 && start > end) std::swap(start, end);
    x->loopstart = static_cast<int32_t>(start);
    x->loopend = static_cast<int32_t>(end);
    if (duration == 0) return;
    qt().movie_set_time(m, qt().movie_time(m));
    // A loop shorter than a millisecond of movie time plays for one.
    const double ms = qt().movie_timescale(m) * 0.001;
    // At a timescale of 30000 a millisecond is 30 units, so a loop from 100 to 110 stops at 130,
    // while loopend stays 110.
    long stop = end;
    if (end - start < ms) stop = start + std::max(static_cast<long>(ms), 1L);
    if (x->loop >= 1 && x->loop <= 3) {
        // The old loop flags are cleared first, so they are not in force while the limits move.
        qt().timebase_set_flags(m, 0);
        qt().timebase_set_start(m, static_cast<mv::TimeValue>(start));
        qt().timebase_set_stop(m, static_cast<mv::TimeValue>(stop));
        qt().timebase_set_flags(m, x->loop == 1 ? mv::kLoopTimeBase : x->loop == 2 ? mv::kPalindromeLoopTimeBase : 0);
        if (x->loop == 3) {
            qt().movie_set_selection(m, static_cast<mv::TimeValue>(start), static_cast<mv::TimeValue>(end - start));
            qt().movie_set_active_segment(m, static_cast<mv::TimeValue>(start), static_cast<mv::TimeValue>(stop - start));
        }
    } else {
        qt().timebase_set_start(m, 0);
        qt().timebase_set_stop(m, duration);
        qt().timebase_set_flags(m, 0);
    }
    if (qt().callback_new(m, mv::kCallbackAtExtremes, &x->loopcallback) != mv::kOk) x->loopcallback = nullptr;
    if (player_open(x)) {
        pxm_qt_movie_loopcancel(x);
        return;
    }
    // The first arming is done in every mode, so modes 0 and 3 get one callback at the stop too.
    arm(x);
}

void movie_looprestore(pxm_qt_movie *x) {
    mv::Movie m = x->movie;
    if (!m || !x->timemoved) return;
    if (qt().movie_rate(m) != 0 && x->loopend != 0) {
        if (x->loop >= 1 && x->loop <= 3) {
            qt().timebase_set_start(m, x->loopstart);
            qt().timebase_set_stop(m, x->loopend);
        }
        if (!x->loopcallback &&
            qt().callback_new(m, mv::kCallbackAtExtremes, &x->loopcallback) != mv::kOk)
            x->loopcallback = nullptr;
        if (player_open(x))
            pxm_qt_movie_loopcancel(x);
        else
            arm(x);
    }
    x->timemoved = 0;
}

void movie_readloopmode(pxm_qt_movie *x) {
    mv::UserData u = qt().movie_userdata(x->movie);
    std::string item;
    if (!u || qt().userdata_get(u, kLoopData, 1, &item) != mv::kOk) {
        x->loop = 0;
        return;
    }
    // The length is given because the zero bytes would end a plain C string; any other content
    // counts as mode 1.
    const bool palindrome = item.size() == 4 && item == std::string("\0\0\0\1", 4);
    x->loop = palindrome ? 2 : 1;
}

void movie_writeloopmode(pxm_qt_movie *x) {
    if (!x->usemovieloop || !x->movie) return;
    mv::UserData u = qt().movie_userdata(x->movie);
    if (!u) return;
    // Item 1 is removed until none is left; a failed removal has to break off, or the count would
    // never reach 0.
    while (qt().userdata_count(u, kLoopData) > 0)
        if (qt().userdata_remove(u, kLoopData, 1) != mv::kOk) break;
    // Mode 3 leaves no item behind, so it reads back as 0.
    if (x->loop == 1 || x->loop == 2) {
        const char value[4] = {0, 0, 0, static_cast<char>(x->loop == 2 ? 1 : 0)};
        qt().userdata_add(u, value, sizeof value, kLoopData);
    }
}

}  // namespace pxm
