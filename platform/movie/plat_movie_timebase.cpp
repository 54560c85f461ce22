// A movie's time base (its start, stop and turning flags) and the callbacks at its extremes,
// which run inside movie_task; the selection and active segment; readying a movie to play
// (preroll), its load state and loading into memory; its poster time, play hints and user data.
#include <algorithm>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"
#include "platform/movie/plat_movie_source.h"

namespace plat::movie {

namespace {

// Re-anchors the clock where it stands now, so that a change of the time base applies from now.
void anchor(MovieRec &m) {
    movie_settle(m);
    m.time = movie_clock(m);
    m.since_ns = now_ns();
}

}  // namespace

void movie_fire_callbacks(MovieRec &m) {
    const int32_t reached = m.reached;
    m.reached = 0;
    if (!reached || m.callbacks.empty()) return;
    // A callback may cancel, dispose or arm any callback of the movie: each is looked up again.
    const std::vector<CallbackRec *> armed = m.callbacks;
    for (CallbackRec *cb : armed) {
        if (std::find(m.callbacks.begin(), m.callbacks.end(), cb) == m.callbacks.end()) continue;
        if (!(cb->flags & reached) || !cb->fn) continue;
        cb->flags = 0;  // once: the function arms it again when it wants the next
        cb->fn(cb, cb->refcon);
    }
}

int32_t FfmpegFramework::timebase_flags(Movie m) { return m ? m->tb_flags : 0; }

void FfmpegFramework::timebase_set_flags(Movie m, int32_t flags) {
    if (!m) return;
    anchor(*m);
    m->tb_flags = flags & (kLoopTimeBase | kPalindromeLoopTimeBase);
}

TimeValue FfmpegFramework::timebase_start(Movie m) { return m ? m->tb_start : 0; }

TimeValue FfmpegFramework::timebase_stop(Movie m) {
    if (!m) return 0;
    return m->tb_stop < 0 ? m->duration : m->tb_stop;
}

void FfmpegFramework::timebase_set_start(Movie m, TimeValue t) {
    if (!m) return;
    anchor(*m);
    m->tb_start = std::max<TimeValue>(0, t);
}

void FfmpegFramework::timebase_set_stop(Movie m, TimeValue t) {
    if (!m) return;
    anchor(*m);
    m->tb_stop = std::max<TimeValue>(0, t);
}

Err FfmpegFramework::callback_new(Movie m, int16_t kind, Callback *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    if (!m) return kErrInvalidMovie;
    if (kind != kCallbackAtExtremes) return kErrParam;
    auto *cb = new (std::nothrow) CallbackRec;
    if (!cb) return kErrMemory;
    cb->movie = m;
    m->callbacks.push_back(cb);
    *out = cb;
    return kOk;
}

Err FfmpegFramework::callback_call_me(Callback cb, CallbackFn fn, void *refcon, int32_t flags) {
    if (!cb || !fn) return kErrParam;
    cb->fn = fn;
    cb->refcon = refcon;
    cb->flags = flags & (kTriggerAtStart | kTriggerAtStop);
    return kOk;
}

void FfmpegFramework::callback_cancel(Callback cb) {
    if (cb) cb->flags = 0;
}

void FfmpegFramework::callback_dispose(Callback cb) {
    if (!cb) return;
    if (cb->movie) {
        auto &list = cb->movie->callbacks;
        list.erase(std::remove(list.begin(), list.end(), cb), list.end());
    }
    delete cb;
}

void FfmpegFramework::movie_selection(Movie m, TimeValue *start, TimeValue *duration) {
    if (start) *start = m ? m->sel_start : 0;
    if (duration) *duration = m ? m->sel_duration : 0;
}

void FfmpegFramework::movie_set_selection(Movie m, TimeValue start, TimeValue duration) {
    if (!m) return;
    m->sel_start = std::clamp<TimeValue>(start, 0, m->duration);
    m->sel_duration = std::clamp<TimeValue>(duration, 0, m->duration - m->sel_start);
}

void FfmpegFramework::movie_set_active_segment(Movie m, TimeValue start, TimeValue duration) {
    if (!m) return;
    anchor(*m);
    if (start < 0) {  // the whole movie
        m->tb_start = 0;
        m->tb_stop = -1;
        return;
    }
    m->tb_start = std::clamp<TimeValue>(start, 0, m->duration);
    m->tb_stop = std::clamp<TimeValue>(static_cast<TimeValue>(std::min<int64_t>(int64_t{start} + duration, INT32_MAX)),
                                       m->tb_start, m->duration);
}

Err FfmpegFramework::movie_preroll(Movie m, TimeValue t, Fixed) {
    if (!m) return kErrInvalidMovie;
    // The pictures of that time are decoded now, so that playing starts without waiting for them.
    movie_prepare(*m, t, decoder_threads_);
    return kOk;
}

Err FfmpegFramework::movie_preroll_async(Movie m, TimeValue t, Fixed rate, PrerollFn fn, void *refcon) {
    // Everything is at hand: the preroll is done once its seek is, and says so at once.
    const Err err = movie_preroll(m, t, rate);
    if (fn) fn(m, err, refcon);
    return kOk;
}

void FfmpegFramework::movie_abort_preroll(Movie) {}

int32_t FfmpegFramework::movie_load_state(Movie m) { return m ? kLoadStateComplete : 0; }

TimeValue FfmpegFramework::movie_max_loaded_time(Movie m) { return m ? m->duration : 0; }

bool FfmpegFramework::movie_needs_timetable(Movie) { return false; }

Err FfmpegFramework::movie_load_into_ram(Movie m, TimeValue, TimeValue, int32_t flags) {
    if (!m) return kErrInvalidMovie;
    // The data is read from the file as it is drawn: there is nothing further to keep.
    return (flags & (kKeepInRam | kUnkeepInRam)) ? kOk : kErrParam;
}

Err FfmpegFramework::track_load_into_ram(Track t, TimeValue, TimeValue, int32_t flags) {
    if (!t) return kErrInvalidTrack;
    return (flags & (kKeepInRam | kUnkeepInRam)) ? kOk : kErrParam;
}

TimeValue FfmpegFramework::movie_poster_time(Movie m) { return m ? m->poster : 0; }

void FfmpegFramework::movie_set_poster_time(Movie m, TimeValue t) {
    if (m) m->poster = std::clamp<TimeValue>(t, 0, std::max<TimeValue>(m->duration, 0));
}

int32_t FfmpegFramework::movie_play_hints(Movie m) { return m ? m->hints : 0; }

void FfmpegFramework::movie_set_play_hints(Movie m, int32_t hints, int32_t mask) {
    if (m) m->hints = (m->hints & ~mask) | (hints & mask);
}

UserData FfmpegFramework::movie_userdata(Movie m) { return m ? &m->userdata : nullptr; }

}  // namespace plat::movie
