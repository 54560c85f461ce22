// Tracks, their media and their user data in the FFmpeg back end.
#include <algorithm>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace plat::movie {

// The new track is owned by the movie's list; the caller gets a bare pointer that lasts until
// track_dispose. It starts without media, so media_new has to come before track_insert_media.
// `*out` is null on each failure past the first check.
Err FfmpegFramework::track_new(Movie m, Fixed width, Fixed height, int16_t volume, Track *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    if (!m) return kErrInvalidMovie;
    auto *t = new (std::nothrow) TrackRec;
    if (!t) return kErrMemory;
    t->movie = m;
    t->width = width;
    t->height = height;
    t->volume = volume;
    track_adopt(*m, *t);
    m->tracks.emplace_back(t);
    *out = t;
    return kOk;
}

// Ids come from a counter that only moves forward here, so references, which are kept by id, don't
// pass to a later track.
void track_adopt(MovieRec &m, TrackRec &t) { t.id = m.next_id++; }

void FfmpegFramework::track_dispose(Track t) {
    if (!t || !t->movie) return;
    MovieRec &m = *t->movie;
    // Matched by address: a track its movie doesn't list is left alone.
    auto it = std::find_if(m.tracks.begin(), m.tracks.end(), [t](const auto &p) { return p.get() == t; });
    if (it == m.tracks.end()) return;
    // Other tracks forget their references to it.
    for (auto &o : m.tracks)
        o->references.erase(std::remove_if(o->references.begin(), o->references.end(),
                                           [t](const auto &r) { return r.second == t->id; }),
                            o->references.end());
    // Comes after the references are dropped, since that step reads the track's id and the movie's
    // hold on the record ends here. From here on only `m` is used, not `t->movie`.
    m.tracks.erase(it);
    m.drawn.clear();
}

void FfmpegFramework::track_dimensions(Track t, Fixed *width, Fixed *height) {
    if (width) *width = t ? t->width : 0;
    if (height) *height = t ? t->height : 0;
}

int16_t FfmpegFramework::track_volume(Track t) { return t ? t->volume : 0; }

Media FfmpegFramework::track_media(Track t) { return t ? t->media.get() : nullptr; }

// Places a stretch of the media in the track. For example, 48000 units of a 24000-scale media are
// 1200 units in a movie of scale 600, or 600 at a rate of twice kFixedOne.
Err FfmpegFramework::track_insert_media(Track t, TimeValue trackstart, TimeValue mediatime, TimeValue mediaduration,
                                        Fixed rate) {
    if (!t) return kErrInvalidTrack;
    if (!t->media) return kErrInvalidMedia;
    if (trackstart < 0 || mediatime < 0 || mediaduration < 0 || rate <= 0) return kErrParam;
    // The media's length in movie units, played at the rate.
    const int64_t length = av_rescale(av_rescale(mediaduration, t->movie->timescale, t->media->timescale), kFixedOne, rate);
    // The later of the start and the present end, plus the length, bounds the track's new end. The
    // sum is made in 64 bits, so that it can't wrap before the test, and the cast to TimeValue
    // below then fits.
    if (int64_t{std::max(trackstart, t->duration)} + length > INT32_MAX) return kErrParam;
    // Rounding can also bring a short stretch to zero: 10 units at scale 48000 are an eighth of a
    // unit at 600.
    if (length <= 0) {
        // Nothing to play: a start past the end still reaches there.
        if (trackstart > t->duration) track_insert_gap(*t, t->duration, trackstart - t->duration);
        movie_update_duration(*t->movie);
        return kOk;
    }
    Segment s;
    s.duration = static_cast<TimeValue>(length);
    // The sample data is shared, not copied, so the segment keeps it after the media is disposed
    // or replaced.
    s.data = t->media->data;
    s.mediatime = mediatime;
    s.medialength = mediaduration;
    track_insert(*t, trackstart, {s});
    movie_update_duration(*t->movie);
    t->movie->drawn.clear();
    return kOk;
}

UserData FfmpegFramework::track_userdata(Track t) { return t ? &t->userdata : nullptr; }

Err FfmpegFramework::media_new(Track t, FourCC type, TimeScale scale, Handle, FourCC, Media *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    if (!t) return kErrInvalidTrack;
    if (scale <= 0) return kErrParam;
    // An empty handler name marks a type that is not supported, found before anything is
    // allocated.
    std::string handler = handler_name(type);
    if (handler.empty()) return kErrNoComponent;
    auto *md = new (std::nothrow) MediaRec;
    if (!md) return kErrMemory;
    md->track = t;
    md->type = type;
    md->timescale = scale;
    md->handler = std::move(handler);
    md->data = std::make_shared<MediaData>();
    md->data->type = type;
    md->data->scale = scale;
    // Frees any media the track had, so earlier Media pointers to it are dead.
    t->media.reset(md);
    *out = md;
    return kOk;
}

Err FfmpegFramework::media_dispose(Media md) {
    if (!md || !md->track) return kErrInvalidMedia;
    // The track owns the record, so this frees `md` itself.
    md->track->media.reset();
    return kOk;
}

FourCC FfmpegFramework::media_type(Media md) { return md ? md->type : 0; }

std::string FfmpegFramework::media_handler_name(Media md) { return md ? md->handler : std::string(); }

int32_t FfmpegFramework::media_sample_count(Media md) { return md ? md->samples : 0; }

TimeScale FfmpegFramework::media_timescale(Media md) { return md ? md->timescale : 0; }

TimeValue FfmpegFramework::media_duration(Media md) { return md ? md->duration : 0; }

int32_t FfmpegFramework::userdata_count(UserData u, FourCC type) {
    if (!u) return 0;
    return static_cast<int32_t>(
        std::count_if(u->items.begin(), u->items.end(), [type](const auto &item) { return item.first == type; }));
}

namespace {

// The position of item `index` (1-based) of the type, or end.
auto find_item(UserDataRec &u, FourCC type, int32_t index) {
    int32_t seen = 0;
    // `seen` advances only on items of the type, as `&&` stops before it otherwise. With types A,
    // B, A and index 2 of A, it goes 1, 1, 2 and the third item is found.
    return std::find_if(u.items.begin(), u.items.end(),
                        [&](const auto &item) { return item.first == type && ++seen == index; });
}

}  // namespace

Err FfmpegFramework::userdata_get(UserData u, FourCC type, int32_t index, std::string *data) {
    if (!u || !data) return kErrParam;
    auto it = find_item(*u, type, index);
    if (index < 1 || it == u->items.end()) return kErrUserDataItem;
    *data = it->second;
    return kOk;
}

// Items of one type may repeat; the new one goes last, so its index equals the type's new count.
// Null data is accepted with size 0 and adds an empty item.
Err FfmpegFramework::userdata_add(UserData u, const void *data, size_t size, FourCC type) {
    if (!u || (!data && size)) return kErrParam;
    u->items.emplace_back(type, size ? std::string(static_cast<const char *>(data), size) : std::string());
    return kOk;
}

Err FfmpegFramework::userdata_remove(UserData u, FourCC type, int32_t index) {
    if (!u) return kErrParam;
    auto it = find_item(*u, type, index);
    if (index < 1 || it == u->items.end()) return kErrUserDataItem;
    // Later items of the type move down one index, so removing them all means taking index 1 until
    // the count is 0.
    u->items.erase(it);
    return kOk;
}

bool FfmpegFramework::track_enabled(Track t) { return t && t->enabled; }

void FfmpegFramework::track_set_enabled(Track t, bool on) {
    if (t) t->enabled = on;
}

bool FfmpegFramework::media_has_characteristic(Media md, FourCC characteristic) {
    if (!md) return false;
    if (characteristic == kMpegCharacteristic) return md->mpeg;
    if (characteristic == kVideoFrameRateCharacteristic) return md->type == kVideoMedia;
    // Matches the media's own type as well as the characteristic that type maps to.
    return characteristic == md->type || characteristic == media_characteristic(md->type);
}

Fixed FfmpegFramework::media_published_rate(Media md) { return md && md->mpeg ? md->published_rate : 0; }

int32_t FfmpegFramework::media_play_hints(Media md) { return md ? md->hints : 0; }

void FfmpegFramework::media_set_play_hints(Media md, int32_t hints, int32_t mask) {
    // Only bits in the mask change: hints 0011 with new 0101 and mask 0110 become 0101.
    if (md) md->hints = (md->hints & ~mask) | (hints & mask);
}

}  // namespace plat::movie
