// Movies of the FFmpeg back end: opening a file as a movie of tracks, the movie clock (time,
// rate, time scale), drawing the current frame into the movie's world, and interesting times.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"
#include "platform/movie/plat_movie_source.h"

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace plat::movie {

int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {

TimeValue clamp_time(int64_t t) {
    return static_cast<TimeValue>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

int64_t to_scale(int64_t value, int num, int den, TimeScale scale) {
    return av_rescale_q(value, AVRational{num, den}, AVRational{1, scale});
}

FourCC media_type_of(const StreamInfo &s) {
    switch (s.kind) {
    case AVMEDIA_TYPE_VIDEO: return kVideoMedia;
    case AVMEDIA_TYPE_AUDIO: return kSoundMedia;
    case AVMEDIA_TYPE_SUBTITLE: return kTextMedia;
    default: break;
    }
    // FFmpeg keeps a tag's first character in the lowest byte.
    const FourCC tag = __builtin_bswap32(s.tag);
    if (tag == kTimecodeMedia) return kTimecodeMedia;
    return tag ? tag : fourcc('d', 'a', 't', 'a');
}

bool matches(const TrackRec &t, const FourCC *types, int ntypes) {
    if (ntypes <= 0 || !types) return true;
    FourCC type = t.media ? t.media->type : 0;
    for (int i = 0; i < ntypes; ++i) {
        if (types[i] == type) return true;
        if (types[i] == media_characteristic(type)) return true;
    }
    return false;
}

// The times a track offers to an interesting-time search with these flags.
std::vector<TimeValue> interesting_times(const TrackRec &t, int16_t flags) {
    std::vector<TimeValue> out;
    if (flags & (kNextMediaSample | kNextSyncSample)) {
        for (size_t i = 0; i < t.times.size(); ++i)
            if (!(flags & kNextSyncSample) || (i < t.sync.size() && t.sync[i])) out.push_back(t.times[i]);
    }
    if (flags & (kNextMediaEdit | kNextTrackEdit)) {
        if (t.edits.empty() && t.stream >= 0) {
            out.push_back(t.times.empty() ? 0 : t.times.front());
            out.push_back(t.duration);
        }
        for (const Edit &e : t.edits) {
            out.push_back(e.trackstart);
            out.push_back(clamp_time(int64_t{e.trackstart} + e.mediaduration));
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

MovieRec::MovieRec() = default;

MovieRec::~MovieRec() {
    // Callbacks belong to whoever made them; they only forget the movie.
    for (CallbackRec *cb : callbacks) cb->movie = nullptr;
}

FourCC media_characteristic(FourCC type) {
    if (type == kVideoMedia || type == kTextMedia || type == fourcc('s', 'p', 'r', 't') ||
        type == fourcc('q', 'd', '3', 'd') || type == fourcc('f', 'l', 's', 'h'))
        return kVisual;
    if (type == kSoundMedia || type == fourcc('m', 'u', 's', 'i')) return kAudible;
    return 0;
}

namespace {

// Where the clock stands at `raw` (the time it would show without a time base), and the rate it
// then moves at: turned at the extremes by the flags, else held there. `reached` gains the
// extremes passed.
double within_timebase(const MovieRec &m, double raw, Fixed *rate, int32_t *reached) {
    const double lo = std::clamp<double>(m.tb_start, 0, std::max<TimeValue>(m.duration, 0));
    double hi = m.tb_stop < 0 ? m.duration : std::min(m.tb_stop, m.duration);
    if (hi < lo) hi = lo;
    const double len = hi - lo;
    if (raw >= lo && raw <= hi) return raw;
    if (m.rate == 0) return raw > hi ? hi : lo;  // a still movie is only held inside
    if (reached) *reached |= raw > hi ? kTriggerAtStop : kTriggerAtStart;
    if (len <= 0 || !(m.tb_flags & (kLoopTimeBase | kPalindromeLoopTimeBase))) {
        if (rate) *rate = 0;  // the movie stops at the extreme
        return raw > hi ? hi : lo;
    }
    if (m.tb_flags & kPalindromeLoopTimeBase) {
        // Back and forth: a period of twice the length, the second half run backwards.
        double p = std::fmod(raw - lo, 2 * len);
        if (p < 0) p += 2 * len;
        const bool back = p > len;
        if (rate && back) *rate = -*rate;
        return back ? lo + (2 * len - p) : lo + p;
    }
    double p = std::fmod(raw - lo, len);
    if (p < 0) p += len;
    return lo + p;
}

double raw_clock(const MovieRec &m) {
    if (m.rate == 0) return m.time;
    const double elapsed = static_cast<double>(now_ns() - m.since_ns) * 1e-9;
    return m.time + elapsed * (m.rate / 65536.0) * m.timescale;
}

}  // namespace

TimeValue movie_clock(const MovieRec &m) {
    Fixed rate = m.rate;
    return static_cast<TimeValue>(within_timebase(m, raw_clock(m), &rate, nullptr));
}

void movie_settle(MovieRec &m) {
    const double raw = raw_clock(m);
    Fixed rate = m.rate;
    int32_t reached = 0;
    const double t = within_timebase(m, raw, &rate, &reached);
    if (!reached) return;
    m.reached |= reached;
    m.time = static_cast<TimeValue>(t);
    m.rate = rate;
    m.since_ns = now_ns();
}

void movie_update_duration(MovieRec &m) {
    TimeValue d = 0;
    for (const auto &t : m.tracks) d = std::max(d, t->duration);
    if (!m.source || d > m.duration) m.duration = d;
}

Err FfmpegFramework::movie_open(Handle ref, FourCC type, int32_t flags, Movie *out, int16_t *resid) {
    if (!out || !ref) return kErrParam;
    *out = nullptr;
    if (type != ref->kind || (type != kAliasRef && type != kHandleRef && type != kURLRef)) return kErrInvalidDataRef;
    std::unique_ptr<Source> source;
    if (Err err = Source::open(*ref, decoder_threads_, source)) return err;
    std::unique_ptr<MovieRec> m(new (std::nothrow) MovieRec);
    if (!m) return kErrMemory;
    const std::vector<StreamInfo> &streams = source->streams();
    if (source->video_stream() >= 0) {
        const StreamInfo &v = streams[static_cast<size_t>(source->video_stream())];
        m->timescale = v.den;
    }
    const TimeScale scale = m->timescale;
    const int64_t start = std::llround(source->start_seconds() * scale);
    for (size_t i = 0; i < streams.size(); ++i) {
        const StreamInfo &s = streams[i];
        if (s.kind != AVMEDIA_TYPE_VIDEO && s.kind != AVMEDIA_TYPE_AUDIO && s.kind != AVMEDIA_TYPE_SUBTITLE &&
            s.kind != AVMEDIA_TYPE_DATA)
            continue;
        auto t = std::make_unique<TrackRec>();
        t->movie = m.get();
        t->stream = static_cast<int>(i);
        if (s.kind == AVMEDIA_TYPE_VIDEO) {
            t->width = s.width << 16;
            t->height = s.height << 16;
        }
        t->volume = s.kind == AVMEDIA_TYPE_AUDIO ? 256 : 0;
        auto md = std::make_unique<MediaRec>();
        md->track = t.get();
        md->type = media_type_of(s);
        md->timescale = (s.num > 0 && s.den % s.num == 0) ? s.den / s.num : s.den;
        md->duration = clamp_time(to_scale(s.duration, s.num, s.den, md->timescale));
        md->samples = static_cast<int32_t>(std::min<size_t>(s.times.size(), INT32_MAX));
        md->handler = s.handler.empty() ? handler_name(md->type) : s.handler;
        md->display_offsets = s.display_offsets;
        md->mpeg = s.kind == AVMEDIA_TYPE_VIDEO &&
                   (s.codec == AV_CODEC_ID_MPEG1VIDEO || s.codec == AV_CODEC_ID_MPEG2VIDEO);
        if (md->mpeg && s.rate_num > 0 && s.rate_den > 0)
            md->published_rate = static_cast<Fixed>(av_rescale(s.rate_num, kFixedOne, s.rate_den));
        if (md->type == kTimecodeMedia) t->timecode = timecode_of(s);
        t->media = std::move(md);
        const int64_t offset = std::max<int64_t>(0, to_scale(s.origin, s.num, s.den, scale) - start);
        t->times.reserve(s.times.size());
        for (int64_t ts : s.times) t->times.push_back(clamp_time(offset + to_scale(ts, s.num, s.den, scale)));
        t->sync = s.sync;
        t->duration = clamp_time(offset + to_scale(s.duration, s.num, s.den, scale));
        if (static_cast<int>(i) == source->video_stream()) {
            m->video_track = static_cast<int>(m->tracks.size());
            m->box = Rect16{0, 0, static_cast<int16_t>(std::min(s.height, 32767)),
                            static_cast<int16_t>(std::min(s.width, 32767))};
        }
        m->tracks.push_back(std::move(t));
    }
    m->source = std::move(source);
    m->dataref = *ref;
    movie_update_duration(*m);
    if (m->duration == 0 && m->source->duration_seconds() > 0)
        m->duration = clamp_time(std::llround(m->source->duration_seconds() * scale));
    m->active = (flags & kMovieActive) != 0;
    m->since_ns = now_ns();
    if (resid) *resid = -1;  // non-zero: the movie came from a movie file
    *out = m.release();
    return kOk;
}

Err FfmpegFramework::movie_new(int32_t flags, Movie *out) {
    if (!out) return kErrParam;
    *out = new (std::nothrow) MovieRec;
    if (!*out) return kErrMemory;
    (*out)->active = (flags & kMovieActive) != 0;
    (*out)->since_ns = now_ns();
    return kOk;
}

void FfmpegFramework::movie_dispose(Movie m) { delete m; }

Err FfmpegFramework::movie_task(Movie m, int32_t) {
    if (!m) return kErrInvalidMovie;
    movie_settle(*m);
    movie_fire_callbacks(*m);
    if (!m->world || !m->source || m->video_track < 0) return kOk;
    const TrackRec &t = *m->tracks[static_cast<size_t>(m->video_track)];
    if (t.times.empty()) return kOk;
    const TimeValue now = movie_clock(*m);
    long index = static_cast<long>(std::upper_bound(t.times.begin(), t.times.end(), now) - t.times.begin()) - 1;
    if (index < 0) index = 0;
    index += static_cast<long>(t.sample_base);
    const Rect16 &box = m->box;
    if (index == m->drawn && m->world == m->drawn_world && std::memcmp(&box, &m->drawn_box, sizeof box) == 0)
        return kOk;
    const AVFrame *frame = m->source->frame_at(static_cast<size_t>(index));
    if (!frame) return kErrBadMovieData;
    Err err = world_draw(*m->world, box, [&](uint8_t *dst, int stride, int width, int height) {
        return m->source->draw(frame, dst, stride, width, height, m->world->format);
    });
    if (err) return err;
    m->drawn = index;
    m->drawn_world = m->world;
    m->drawn_box = box;
    if (m->world->window) return port_show(*m->world);
    return kOk;
}

TimeScale FfmpegFramework::movie_timescale(Movie m) { return m ? m->timescale : 0; }

void FfmpegFramework::movie_set_timescale(Movie m, TimeScale scale) {
    if (!m || scale <= 0 || scale == m->timescale) return;
    auto conv = [&](TimeValue v) { return clamp_time(av_rescale(v, scale, m->timescale)); };
    m->time = conv(movie_clock(*m));
    m->since_ns = now_ns();
    m->duration = conv(m->duration);
    m->tb_start = conv(m->tb_start);
    if (m->tb_stop >= 0) m->tb_stop = conv(m->tb_stop);
    m->poster = conv(m->poster);
    m->sel_start = conv(m->sel_start);
    m->sel_duration = conv(m->sel_duration);
    for (auto &t : m->tracks) {
        for (TimeValue &v : t->times) v = conv(v);
        for (Edit &e : t->edits) e.trackstart = conv(e.trackstart);
        t->duration = conv(t->duration);
    }
    m->timescale = scale;
}

TimeValue FfmpegFramework::movie_duration(Movie m) { return m ? m->duration : 0; }

TimeValue FfmpegFramework::movie_time(Movie m) {
    if (!m) return 0;
    movie_settle(*m);
    return movie_clock(*m);
}

void FfmpegFramework::movie_set_time(Movie m, TimeValue t) {
    if (!m) return;
    m->time = std::clamp<TimeValue>(t, 0, std::max<TimeValue>(m->duration, 0));
    m->since_ns = now_ns();
}

Fixed FfmpegFramework::movie_rate(Movie m) {
    if (!m) return 0;
    movie_settle(*m);
    return m->rate;
}

void FfmpegFramework::movie_set_rate(Movie m, Fixed rate) {
    if (!m) return;
    movie_settle(*m);
    m->time = movie_clock(*m);
    m->since_ns = now_ns();
    m->rate = rate;
}

int16_t FfmpegFramework::movie_volume(Movie m) { return m ? m->volume : 0; }

void FfmpegFramework::movie_set_volume(Movie m, int16_t volume) {
    if (m) m->volume = volume;
}

void FfmpegFramework::movie_box(Movie m, Rect16 *box) {
    if (m && box) *box = m->box;
}

void FfmpegFramework::movie_set_box(Movie m, const Rect16 &box) {
    if (m) m->box = box;
}

void FfmpegFramework::movie_set_world(Movie m, World w) {
    if (!m) return;
    m->world = w;
    m->drawn = -1;
}

Err FfmpegFramework::movie_next_time(Movie m, int16_t flags, const FourCC *types, int ntypes, TimeValue t, Fixed rate,
                                     TimeValue *next, TimeValue *duration) {
    if (!m || !next) return kErrParam;
    *next = -1;
    if (duration) *duration = 0;
    // A search from before the movie's start, as from the -1 of a search that found nothing, fails.
    if (t < 0) return kErrParam;
    const bool forward = rate >= 0;
    const bool edge = (flags & kNextEdgeOK) != 0;
    int64_t best = -1;
    const TrackRec *from = nullptr;
    for (const auto &track : m->tracks) {
        if (!matches(*track, types, ntypes)) continue;
        std::vector<TimeValue> times = interesting_times(*track, flags);
        int64_t found = -1;
        if (forward) {
            auto it = edge ? std::lower_bound(times.begin(), times.end(), t) : std::upper_bound(times.begin(), times.end(), t);
            if (it != times.end()) found = *it;
        } else {
            auto it = edge ? std::upper_bound(times.begin(), times.end(), t) : std::lower_bound(times.begin(), times.end(), t);
            if (it != times.begin()) found = *(it - 1);
        }
        if (found < 0) continue;
        if (best < 0 || (forward ? found < best : found > best)) {
            best = found;
            from = track.get();
        }
    }
    if (best < 0) return kOk;
    *next = static_cast<TimeValue>(best);
    if (duration && from) {
        auto it = std::upper_bound(from->times.begin(), from->times.end(), *next);
        *duration = (it != from->times.end() ? *it : from->duration) - *next;
        if (*duration < 0) *duration = 0;
    }
    return kOk;
}

int32_t FfmpegFramework::movie_track_count(Movie m) { return m ? static_cast<int32_t>(m->tracks.size()) : 0; }

Track FfmpegFramework::movie_track(Movie m, int32_t index) {
    if (!m || index < 1 || static_cast<size_t>(index) > m->tracks.size()) return nullptr;
    return m->tracks[static_cast<size_t>(index) - 1].get();
}

}  // namespace plat::movie
