// Movies of the FFmpeg back end: opening a file as a movie of tracks, the movie clock (time,
// rate, time scale), drawing the current frame into the movie's world, and interesting times.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"
#include "platform/movie/plat_movie_decode.h"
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

// The first interesting time of the track after t (forward) or before it, or at it with `edge`;
// -1 when there is none. Samples (of every or only key samples) and edits (segment bounds) count
// as the flags say; the sample found in the segment it starts in, mapped to the track's time.
int64_t track_next(const TrackRec &t, int16_t flags, TimeValue from, bool forward, bool edge) {
    const bool samples = (flags & (kNextMediaSample | kNextSyncSample)) != 0;
    const bool sync = (flags & kNextSyncSample) != 0;
    const bool edits = (flags & (kNextMediaEdit | kNextTrackEdit)) != 0;
    auto better = [&](int64_t a, int64_t b) { return b < 0 || (forward ? a < b : a > b); };
    auto fits = [&](int64_t v) { return forward ? (edge ? v >= from : v > from) : (edge ? v <= from : v < from); };
    int64_t best = -1;
    auto offer = [&](int64_t v) {
        if (v >= 0 && fits(v) && better(v, best)) best = v;
    };
    if (t.segments.empty()) return -1;
    // The segments from the one holding `from` on (or back), until one offers a time.
    long i = static_cast<long>(segment_index(t, from));
    if (i >= static_cast<long>(t.segments.size())) i = forward ? static_cast<long>(t.segments.size()) : static_cast<long>(t.segments.size()) - 1;
    for (; i >= 0 && i < static_cast<long>(t.segments.size()) && best < 0; i += forward ? 1 : -1) {
        const Segment &s = t.segments[static_cast<size_t>(i)];
        const int64_t end = int64_t{s.start} + s.duration;
        if (edits) {
            offer(s.start);
            offer(end);
        }
        if (!samples || !s.data) continue;
        const MediaData &d = *s.data;
        const size_t count = data_samples(d);
        if (count == 0) continue;
        // The sample at the segment's start counts from there.
        const int64_t mt = segment_media_time(s, std::clamp<int64_t>(from, s.start, end - 1));
        long k = std::max<long>(0, data_sample_at(d, mt));
        for (; k >= 0 && k < static_cast<long>(count); k += forward ? 1 : -1) {
            if (sync && !data_sync(d, static_cast<size_t>(k))) {
                // Key samples: from here to the next (or previous) one in the segment.
                while (k >= 0 && k < static_cast<long>(count) && !data_sync(d, static_cast<size_t>(k))) k += forward ? 1 : -1;
                if (k < 0 || k >= static_cast<long>(count)) break;
            }
            const int64_t at = data_time(d, static_cast<size_t>(k));
            if (at >= s.mediatime + s.medialength) {
                if (forward) break;
                continue;
            }
            const int64_t v = at <= s.mediatime ? s.start : segment_movie_time(s, at);
            if (fits(v)) {
                offer(v);
                break;
            }
        }
    }
    return best;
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
    std::unique_ptr<Source> opened;
    if (Err err = Source::open(*ref, opened)) return err;
    std::shared_ptr<const Source> source(std::move(opened));
    std::unique_ptr<MovieRec> m(new (std::nothrow) MovieRec);
    if (!m) return kErrMemory;
    const std::vector<StreamInfo> &streams = source->streams();
    if (source->video_stream() >= 0) {
        const StreamInfo &v = streams[static_cast<size_t>(source->video_stream())];
        m->timescale = v.den;
    }
    const TimeScale scale = m->timescale;
    // The movie begins with its first picture. A muxer puts the pictures a little after the start
    // of the file when the sound's encoder primes itself with samples of its own (the sound then
    // begins before the pictures by those samples); that lead lies before the movie's time 0, so
    // that frame n is shown n frames after 0 whatever the container and its sound.
    const int64_t file_start = std::llround(source->start_seconds() * scale);
    int64_t start = file_start;
    if (source->video_stream() >= 0) {
        const StreamInfo &v = streams[static_cast<size_t>(source->video_stream())];
        start = to_scale(v.origin, v.num, v.den, scale);
    }
    for (size_t i = 0; i < streams.size(); ++i) {
        const StreamInfo &s = streams[i];
        if (s.kind != AVMEDIA_TYPE_VIDEO && s.kind != AVMEDIA_TYPE_AUDIO && s.kind != AVMEDIA_TYPE_SUBTITLE &&
            s.kind != AVMEDIA_TYPE_DATA)
            continue;
        auto t = std::make_unique<TrackRec>();
        t->movie = m.get();
        if (s.kind == AVMEDIA_TYPE_VIDEO) {
            t->width = s.width << 16;
            t->height = s.height << 16;
        }
        t->volume = s.kind == AVMEDIA_TYPE_AUDIO ? 256 : 0;
        t->matrix = s.matrix;
        if (!s.title.empty()) t->userdata.items.emplace_back(fourcc('n', 'a', 'm', 'e'), s.title);
        auto md = std::make_unique<MediaRec>();
        md->track = t.get();
        md->type = media_type_of(s);
        md->timescale = (s.num > 0 && s.den % s.num == 0) ? s.den / s.num : s.den;
        md->handler = s.handler.empty() ? handler_name(md->type) : s.handler;
        md->display_offsets = s.display_offsets;
        md->mpeg = s.kind == AVMEDIA_TYPE_VIDEO &&
                   (s.codec == AV_CODEC_ID_MPEG1VIDEO || s.codec == AV_CODEC_ID_MPEG2VIDEO);
        if (md->mpeg && s.rate_num > 0 && s.rate_den > 0)
            md->published_rate = static_cast<Fixed>(av_rescale(s.rate_num, kFixedOne, s.rate_den));
        auto data = std::make_shared<MediaData>();
        data->type = md->type;
        data->scale = md->timescale;
        data->source = source;
        data->stream = static_cast<int>(i);
        data->unit = (s.num > 0 && s.den % s.num == 0) ? 1 : s.num;
        md->data = data;
        md->duration = clamp_time(data_duration(*data));
        md->samples = static_cast<int32_t>(std::min<size_t>(s.times.size(), INT32_MAX));
        if (md->type == kTimecodeMedia) t->timecode = timecode_of(s);
        t->media = std::move(md);
        // The stream's material from where it starts in the movie's time line; what lies before
        // the movie's start is left out.
        const int64_t at = to_scale(s.origin, s.num, s.den, scale) - start;
        const int64_t offset = std::max<int64_t>(0, at);
        const int64_t length = data_duration(*data);
        const int64_t lead = at < 0 ? std::min(av_rescale_q(-at, AVRational{1, scale}, AVRational{s.num, s.den}), s.duration)
                                    : 0;
        Segment gap, play;
        gap.duration = clamp_time(offset);
        play.duration = clamp_time(to_scale(s.duration - lead, s.num, s.den, scale));
        play.data = data;
        play.mediatime = std::min(lead * data->unit, length);
        play.medialength = length - play.mediatime;
        if (play.duration == 0 && !s.times.empty()) {
            // A picture without a length lasts as long as the file says, or one unit.
            const int64_t whole = std::llround(source->duration_seconds() * scale) + file_start - start - offset;
            play.duration = clamp_time(std::max<int64_t>(1, whole));
            play.medialength = std::max<int64_t>(1, length);
        }
        t->segments = {gap, play};
        track_refresh(*t);
        track_adopt(*m, *t);
        if (static_cast<int>(i) == source->video_stream())
            m->box = Rect16{0, 0, static_cast<int16_t>(std::min(s.height, 32767)),
                            static_cast<int16_t>(std::min(s.width, 32767))};
        m->tracks.push_back(std::move(t));
    }
    for (const auto &[key, value] : source->metadata()) {
        const FourCC item = userdata_of_metadata(key);
        if (item) m->userdata.items.emplace_back(item, value);
    }
    m->dataref = *ref;
    m->source = std::move(source);
    movie_update_duration(*m);
    if (m->duration == 0 && m->source->duration_seconds() > 0)
        m->duration = clamp_time(std::llround(m->source->duration_seconds() * scale));
    // A picture file is its picture: one whose data its decoder cannot read is damaged, and
    // makes no movie that would show black in its place.
    if (m->source->picture())
        if (Err err = movie_decode_first(*m, decoder_threads_)) return err;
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
    if (!m->world) return kOk;
    return movie_draw(*m, movie_clock(*m), decoder_threads_);
}

TimeScale FfmpegFramework::movie_timescale(Movie m) { return m ? m->timescale : 0; }

void FfmpegFramework::movie_set_timescale(Movie m, TimeScale scale) {
    if (!m || scale <= 0 || scale == m->timescale) return;
    auto conv = [&](TimeValue v) { return clamp_time(av_rescale(v, scale, m->timescale)); };
    m->time = conv(movie_clock(*m));
    m->since_ns = now_ns();
    m->tb_start = conv(m->tb_start);
    if (m->tb_stop >= 0) m->tb_stop = conv(m->tb_stop);
    m->poster = conv(m->poster);
    m->sel_start = conv(m->sel_start);
    m->sel_duration = conv(m->sel_duration);
    for (auto &t : m->tracks) {
        // Each segment ends where its end falls in the new units.
        int64_t at = 0, given = 0;
        for (Segment &seg : t->segments) {
            at += seg.duration;
            const int64_t until = av_rescale(at, scale, m->timescale);
            seg.duration = static_cast<TimeValue>(until - given);
            given = until;
        }
        track_refresh(*t);
    }
    const TimeValue duration = conv(m->duration);
    m->timescale = scale;
    movie_update_duration(*m);
    m->duration = std::max(m->duration, duration);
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
        const int64_t found = track_next(*track, flags, t, forward, edge);
        if (found < 0) continue;
        if (best < 0 || (forward ? found < best : found > best)) {
            best = found;
            from = track.get();
        }
    }
    if (best < 0) return kOk;
    *next = static_cast<TimeValue>(best);
    if (duration && from) {
        // Until the track's next sample or edit.
        const int64_t after = track_next(*from, kNextMediaSample | kNextMediaEdit, *next, true, false);
        *duration = static_cast<TimeValue>(std::max<int64_t>(0, (after >= 0 ? after : from->duration) - *next));
    }
    return kOk;
}

Err FfmpegFramework::track_next_time(Track tr, int16_t flags, TimeValue t, Fixed rate, TimeValue *next) {
    if (!next) return kErrParam;
    *next = -1;
    if (!tr) return kErrInvalidTrack;
    if (t < 0) return kErrParam;
    const int64_t found = track_next(*tr, flags, t, rate >= 0, (flags & kNextEdgeOK) != 0);
    *next = static_cast<TimeValue>(found);
    return kOk;
}

int32_t FfmpegFramework::movie_track_count(Movie m) { return m ? static_cast<int32_t>(m->tracks.size()) : 0; }

Track FfmpegFramework::movie_track(Movie m, int32_t index) {
    if (!m || index < 1 || static_cast<size_t>(index) > m->tracks.size()) return nullptr;
    return m->tracks[static_cast<size_t>(index) - 1].get();
}

}  // namespace plat::movie
