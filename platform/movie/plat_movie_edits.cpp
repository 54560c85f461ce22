// Editing movies in the FFmpeg back end: ranges of movies and tracks inserted (from the same or
// another movie), deleted, scaled and left empty; saved edit states and going back to them; and
// the settings of tracks that edits carry along (matrices, layers, sizes, clipping, references).
#include <algorithm>
#include <new>

#include "platform/movie/plat_movie_ffmpeg.h"
#include "platform/movie/plat_movie_internal.h"
#include "platform/movie/plat_movie_samples.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace plat::movie {

// Edits the time line of movies and tracks and the settings that go with it. Range edits check
// their arguments, change segments through the track_ helpers and end with touched, which brings
// the movie's duration up to date. Insertions extract their material before they change anything,
// so source and destination may be the same. An edit state holds clones of the tracks; going back
// to it clones them again and refills surviving records by track id, so that pointers held by
// callers stay good. Setters that affect the picture clear the movie's drawn key, or movie_draw
// could take the old picture for current.
struct EditStateRec {
    std::vector<std::unique_ptr<TrackRec>> tracks;
    TimeScale timescale = 600;
    TimeValue duration = 0;
    Matrix matrix;
    int32_t next_id = 1;
};

namespace {

// A range of a movie's time made valid: from 0 to the duration.
bool clamp_range(const MovieRec &m, TimeValue *start, TimeValue *duration) {
    *start = std::clamp<TimeValue>(*start, 0, m.duration);
    *duration = static_cast<TimeValue>(std::clamp<int64_t>(*duration, 0, int64_t{m.duration} - *start));
    // False means nothing is left to edit, which callers answer with kOk. In a movie of 1000,
    // start 900 with duration 500 becomes 900 and 100; start 1200 becomes 1000 and 0. The sums use
    // 64 bits so that they cannot overflow.
    return *duration > 0;
}

// Pieces of one movie's time put into a movie of another time scale.
void rescale_pieces(std::vector<Segment> &pieces, TimeScale from, TimeScale to) {
    if (from == to || from <= 0 || to <= 0) return;
    // Rounds the running end, not each piece, so errors do not add up. Three pieces of 1 going
    // from scale 3 to 10 end at 3, 7 and 10 and become 3, 4 and 3; rounded singly they would total
    // 9.
    int64_t at = 0, given = 0;
    for (Segment &p : pieces) {
        at += p.duration;
        const int64_t until = av_rescale(at, to, from);
        p.duration = static_cast<TimeValue>(until - given);
        given = until;
    }
}

// A new track of the movie with the settings (not the material) of another.
TrackRec *track_like(MovieRec &m, const TrackRec &t) {
    std::unique_ptr<TrackRec> c = track_clone(t, m);
    c->segments.clear();
    c->duration = 0;
    // References are ids of tracks in the other movie and would mean nothing here.
    c->references.clear();
    track_adopt(m, *c);
    m.tracks.push_back(std::move(c));
    return m.tracks.back().get();
}

// Needed after any change of segments, since the movie's duration follows from its tracks.
void touched(MovieRec &m) { movie_refresh_duration(m); }

}  // namespace

// Start and duration count in the source's time scale, `at` in the destination's. An empty range
// succeeds without an edit.
Err FfmpegFramework::movie_insert_segment(Movie src, TimeValue start, TimeValue duration, Movie dst, TimeValue at) {
    if (!src || !dst) return kErrInvalidMovie;
    if (at < 0) return kErrParam;
    if (!clamp_range(*src, &start, &duration)) return kOk;
    // The range in destination units, by which every track that has something after `at` must
    // move: 600 units at scale 600 are 1000 at scale 1000.
    const TimeValue length = static_cast<TimeValue>(std::min<int64_t>(av_rescale(duration, dst->timescale, src->timescale), INT32_MAX));
    try {
        // The material first, as the source is before the insertion (it may be the destination).
        std::vector<std::pair<const TrackRec *, std::vector<Segment>>> pieces;
        // Tracks without material in the range get an entry too, so that entry i stays that of
        // source track i.
        for (const auto &t : src->tracks) {
            std::vector<Segment> p = track_extract(*t, start, start + duration);
            rescale_pieces(p, src->timescale, dst->timescale);
            pieces.emplace_back(t.get(), std::move(p));
        }
        // Each source track's destination: itself, or the next unused track of its kind.
        std::vector<TrackRec *> into(pieces.size(), nullptr);
        std::vector<bool> used(dst->tracks.size(), false);
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (src == dst) {
                // Within one movie the entries and the tracks have the same order, so the index
                // alone finds the track.
                into[i] = dst->tracks[i].get();
                used[i] = true;
                continue;
            }
            // Matching is greedy and in order: a second sound track of the source takes the second
            // one of the destination, or none if there is just one.
            const FourCC kind = pieces[i].first->media ? pieces[i].first->media->type : 0;
            for (size_t j = 0; j < dst->tracks.size(); ++j) {
                if (used[j] || !dst->tracks[j]->media || dst->tracks[j]->media->type != kind) continue;
                into[i] = dst->tracks[j].get();
                used[j] = true;
                break;
            }
        }
        // Counted before track_like adds tracks: `used` has entries for the old ones only, and new
        // tracks need no gap.
        const size_t had = dst->tracks.size();
        // Tracks that receive nothing are opened by the same length, so what follows stays in step
        // with the others. One that ends before `at` has nothing to move.
        for (size_t j = 0; j < had; ++j)
            if (!used[j] && at <= dst->tracks[j]->duration) track_insert_gap(*dst->tracks[j], at, length);
        for (size_t i = 0; i < pieces.size(); ++i) {
            std::vector<Segment> &p = pieces[i].second;
            // An empty source track does not create a new track, but if it was matched to one its
            // empty time is still inserted.
            const bool material = std::any_of(p.begin(), p.end(), [](const Segment &s) { return s.data != nullptr; });
            TrackRec *t = into[i];
            if (!t) {
                if (!material) continue;
                t = track_like(*dst, *pieces[i].first);
            }
            // A source track shorter than the range leaves the rest empty when anything follows.
            int64_t filled = 0;
            for (const Segment &s : p) filled += s.duration;
            // With a range of 1000 and only 600 of material, a gap of 400 is added, so later
            // material moves by the full 1000. At the end of the track no gap is needed.
            if (filled < length && at < t->duration) {
                Segment gap;
                gap.duration = static_cast<TimeValue>(length - filled);
                p.push_back(gap);
            }
            track_insert(*t, at, std::move(p));
        }
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    touched(*dst);
    return kOk;
}

Err FfmpegFramework::movie_insert_empty(Movie m, TimeValue at, TimeValue duration) {
    if (!m) return kErrInvalidMovie;
    if (at < 0 || duration < 0) return kErrParam;
    // Tracks that end before `at` have nothing to shift and are left alone.
    for (auto &t : m->tracks)
        if (at <= t->duration) track_insert_gap(*t, at, duration);
    touched(*m);
    return kOk;
}

Err FfmpegFramework::movie_delete_segment(Movie m, TimeValue start, TimeValue duration) {
    if (!m) return kErrInvalidMovie;
    if (!clamp_range(*m, &start, &duration)) return kOk;
    // track_erase takes an end, not a duration. The range was clamped, so the sum cannot overflow.
    for (auto &t : m->tracks) track_erase(*t, start, start + duration);
    touched(*m);
    return kOk;
}

// `length` is the new duration of the whole range.
Err FfmpegFramework::movie_scale_segment(Movie m, TimeValue start, TimeValue duration, TimeValue length) {
    if (!m) return kErrInvalidMovie;
    if (length <= 0) return kErrParam;
    if (!clamp_range(*m, &start, &duration)) return kOk;
    for (auto &t : m->tracks) {
        // A track's part of the range, by the same factor.
        const TimeValue to = std::min<TimeValue>(start + duration, t->duration);
        // The track ends before the range begins.
        if (to <= start) continue;
        // Scaling 1000 to 500 turns a track that covers 600 of it into 300, which keeps the tracks
        // in step.
        track_scale(*t, start, to, static_cast<TimeValue>(std::min<int64_t>(av_rescale(to - start, length, duration), INT32_MAX)));
    }
    touched(*m);
    return kOk;
}

// Changes the destination track alone: no other track gets a gap, so what follows there may shift
// against the rest of its movie.
Err FfmpegFramework::track_insert_segment(Track src, TimeValue start, TimeValue duration, Track dst, TimeValue at) {
    if (!src || !dst || !src->movie || !dst->movie) return kErrInvalidTrack;
    if (at < 0) return kErrParam;
    // Limited by the track's own duration, not the movie's.
    start = std::clamp<TimeValue>(start, 0, src->duration);
    duration = static_cast<TimeValue>(std::clamp<int64_t>(duration, 0, int64_t{src->duration} - start));
    if (duration <= 0) return kOk;
    try {
        // A copy taken before the insertion, so a track can be inserted into itself.
        std::vector<Segment> p = track_extract(*src, start, start + duration);
        rescale_pieces(p, src->movie->timescale, dst->movie->timescale);
        track_insert(*dst, at, std::move(p));
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    touched(*dst->movie);
    return kOk;
}

Err FfmpegFramework::track_insert_empty(Track t, TimeValue at, TimeValue duration) {
    if (!t || !t->movie) return kErrInvalidTrack;
    if (at < 0 || duration < 0) return kErrParam;
    // Unlike the edit of a whole movie, this makes the gap even when `at` lies past the track's
    // end.
    track_insert_gap(*t, at, duration);
    touched(*t->movie);
    return kOk;
}

Err FfmpegFramework::track_delete_segment(Track t, TimeValue start, TimeValue duration) {
    if (!t || !t->movie) return kErrInvalidTrack;
    // A negative start or an empty range counts as nothing to do, not as an error.
    if (start < 0 || duration <= 0) return kOk;
    // The end is summed in 64 bits and capped, so a huge duration means up to the end.
    track_erase(*t, start, static_cast<TimeValue>(std::min<int64_t>(int64_t{start} + duration, INT32_MAX)));
    touched(*t->movie);
    return kOk;
}

Err FfmpegFramework::track_scale_segment(Track t, TimeValue start, TimeValue duration, TimeValue length) {
    if (!t || !t->movie) return kErrInvalidTrack;
    if (length <= 0) return kErrParam;
    if (start < 0 || duration <= 0) return kOk;
    track_scale(*t, start, static_cast<TimeValue>(std::min<int64_t>(int64_t{start} + duration, INT32_MAX)), length);
    touched(*t->movie);
    return kOk;
}

TimeValue FfmpegFramework::track_duration(Track t) { return t ? t->duration : 0; }

// The offset is not stored: it is the sum of the empty segments before the first one with data.
TimeValue FfmpegFramework::track_offset(Track t) {
    if (!t) return 0;
    TimeValue offset = 0;
    for (const Segment &s : t->segments) {
        if (s.data) return offset;
        offset += s.duration;
    }
    return 0;  // a track without material starts at 0
}

void FfmpegFramework::track_set_offset(Track t, TimeValue offset) {
    if (!t || !t->movie) return;
    const TimeValue now = track_offset(t);
    // The old offset goes first, so the new one is absolute: from 300 to 100, the range 0 to 300
    // is erased and a gap of 100 inserted. Zero or less leaves the material at 0.
    if (now > 0) track_erase(*t, 0, now);
    if (offset > 0) track_insert_gap(*t, 0, offset);
    touched(*t->movie);
}

// Size, enabled state and references of the destination stay as they are.
Err FfmpegFramework::track_copy_settings(Track from, Track to) {
    if (!from || !to) return kErrInvalidTrack;
    to->matrix = from->matrix;
    to->clipped = from->clipped;
    to->clip = from->clip;
    to->layer = from->layer;
    to->volume = from->volume;
    // Media settings need a media on both sides; without one, the track settings are still copied.
    if (from->media && to->media) {
        to->media->gmode = from->media->gmode;
        std::copy(std::begin(from->media->opcolor), std::end(from->media->opcolor), std::begin(to->media->opcolor));
        to->media->balance = from->media->balance;
        to->media->bass = from->media->bass;
        to->media->treble = from->media->treble;
    }
    if (to->movie) to->movie->drawn.clear();
    return kOk;
}

Err FfmpegFramework::media_set_timescale(Media md, TimeScale scale) {
    if (!md) return kErrInvalidMedia;
    if (scale <= 0) return kErrParam;
    // The data's own scale follows only while it has no samples and no source file, as samples
    // already there are counted in the old units.
    md->timescale = scale;
    // Samples added from now on count in the new units.
    if (md->data && !md->data->source && (!md->data->spool || md->data->spool->samples.empty())) md->data->scale = scale;
    return kOk;
}

// The caller owns the result and frees it with edit_state_dispose. Null means no movie or no
// memory.
EditState FfmpegFramework::movie_new_edit_state(Movie m) {
    if (!m) return nullptr;
    auto *st = new (std::nothrow) EditStateRec;
    if (!st) return nullptr;
    try {
        // Cloned, so later edits of the movie do not reach the saved tracks.
        for (const auto &t : m->tracks) st->tracks.push_back(track_clone(*t, *m));
    } catch (const std::bad_alloc &) {
        // Also frees the clones made so far.
        delete st;
        return nullptr;
    }
    st->timescale = m->timescale;
    st->duration = m->duration;
    st->matrix = m->matrix;
    st->next_id = m->next_id;
    return st;
}

Err FfmpegFramework::movie_use_edit_state(Movie m, EditState st) {
    if (!m) return kErrInvalidMovie;
    if (!st) return kErrParam;
    std::vector<std::unique_ptr<TrackRec>> tracks;
    try {
        for (const auto &saved : st->tracks) {
            // Cloned again, not moved out, so the same state can be used more than once.
            std::unique_ptr<TrackRec> copy = track_clone(*saved, *m);
            // Tracks already taken over leave a null in the old list, hence the test of t.
            auto same = std::find_if(m->tracks.begin(), m->tracks.end(), [&](const auto &t) { return t && t->id == saved->id; });
            if (same == m->tracks.end()) {
                // The track was deleted since: it comes back in a new record under its old id.
                tracks.push_back(std::move(copy));
                continue;
            }
            // A track that is still there keeps its record and its media's, which callers hold.
            std::unique_ptr<TrackRec> keep = std::move(*same);
            // Taken out first, because the assignment to *keep below replaces its media and would
            // destroy this one.
            std::unique_ptr<MediaRec> media = std::move(keep->media);
            if (media && copy->media) {
                *media = *copy->media;
                // The copied contents carry the clone's link to its track, which must point to the
                // kept record again.
                media->track = keep.get();
                copy->media = std::move(media);
            }
            *keep = std::move(*copy);
            // Needed also when the media came from the clone, whose link would still lead to the
            // discarded copy.
            if (keep->media) keep->media->track = keep.get();
            tracks.push_back(std::move(keep));
        }
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    // Tracks made since the state was saved go.
    m->tracks.clear();
    m->tracks = std::move(tracks);
    m->timescale = st->timescale;
    m->matrix = st->matrix;
    // Never goes back: with 3 saved and 5 now, 5 stays, so an id given out since is not used for
    // another track.
    m->next_id = std::max(m->next_id, st->next_id);
    // Taken from the state with the tracks it belongs to, so no refresh is made.
    m->duration = st->duration;
    m->drawn.clear();
    return kOk;
}

// Null is allowed. The movie keeps its own copies, so a state may go at once after use.
void FfmpegFramework::edit_state_dispose(EditState st) { delete st; }

void FfmpegFramework::movie_matrix(Movie m, int32_t out[9]) {
    if (m && out) std::copy(m->matrix.m, m->matrix.m + 9, out);
}

void FfmpegFramework::movie_set_matrix(Movie m, const int32_t matrix[9]) {
    if (!m || !matrix) return;
    std::copy(matrix, matrix + 9, m->matrix.m);
    m->drawn.clear();
}

void FfmpegFramework::track_matrix(Track t, int32_t out[9]) {
    if (t && out) std::copy(t->matrix.m, t->matrix.m + 9, out);
}

// The key of the last picture does not contain this matrix; without clearing it, movie_draw would
// return early and leave the track at its old place.
void FfmpegFramework::track_set_matrix(Track t, const int32_t matrix[9]) {
    if (!t || !matrix) return;
    std::copy(matrix, matrix + 9, t->matrix.m);
    if (t->movie) t->movie->drawn.clear();
}

int16_t FfmpegFramework::track_layer(Track t) { return t ? t->layer : 0; }

void FfmpegFramework::track_set_layer(Track t, int16_t layer) {
    if (!t) return;
    t->layer = layer;
    if (t->movie) t->movie->drawn.clear();
}

void FfmpegFramework::track_set_dimensions(Track t, Fixed width, Fixed height) {
    if (!t) return;
    // Negative sizes become 0, and movie_draw leaves out a track of zero width or height.
    t->width = std::max<Fixed>(0, width);
    t->height = std::max<Fixed>(0, height);
    if (t->movie) t->movie->drawn.clear();
}

void FfmpegFramework::track_set_volume(Track t, int16_t volume) {
    // Volume does not show in the picture, so the drawn key stays.
    if (t) t->volume = volume;
}

// The caller owns the new region. Null means no clipping, but also no memory.
Region *FfmpegFramework::track_clip_region(Track t) {
    if (!t || !t->clipped) return nullptr;
    return region_new(t->clip);
}

void FfmpegFramework::track_set_clip_region(Track t, const Region *r) {
    if (!t) return;
    // Null turns clipping off. Of a region just the bounds are kept, as tracks clip to a
    // rectangle.
    t->clipped = r != nullptr;
    if (r) t->clip = r->bounds;
    if (t->movie) t->movie->drawn.clear();
}

Region *FfmpegFramework::region_new(const Rect16 &r) {
    auto *region = new (std::nothrow) Region;
    if (region) region->bounds = r;
    return region;
}

void FfmpegFramework::region_dispose(Region *r) { delete r; }

Err FfmpegFramework::track_add_reference(Track t, Track to, FourCC type, int32_t *index) {
    // References are resolved by id within one movie, so both tracks must be in the same one.
    if (!t || !to || t->movie != to->movie) return kErrInvalidTrack;
    t->references.emplace_back(type, to->id);
    // Indexes count from 1 within a type. The new entry is the last, so the count is its index:
    // after types A, B, A the second A gets 2.
    if (index)
        *index = static_cast<int32_t>(std::count_if(t->references.begin(), t->references.end(),
                                                    [type](const auto &r) { return r.first == type; }));
    return kOk;
}

Track FfmpegFramework::track_reference(Track t, FourCC type, int32_t index) {
    if (!t || !t->movie || index < 1) return nullptr;
    int32_t seen = 0;
    for (const auto &r : t->references) {
        // The order of the tests matters: `seen` grows only for entries of the wanted type.
        if (r.first != type || ++seen != index) continue;
        for (const auto &o : t->movie->tracks)
            if (o->id == r.second) return o.get();
    }
    // Reached when there are too few references, or when the track referred to has been deleted.
    return nullptr;
}

int16_t FfmpegFramework::media_graphics_mode(Media md, uint16_t opcolor[3]) {
    if (!md) return 0;
    if (opcolor) std::copy(std::begin(md->opcolor), std::end(md->opcolor), opcolor);
    return md->gmode;
}

Err FfmpegFramework::media_set_graphics_mode(Media md, int16_t mode, const uint16_t opcolor[3]) {
    if (!md) return kErrInvalidMedia;
    md->gmode = mode;
    // Without a colour the old one stays in force for the new mode.
    if (opcolor) std::copy(opcolor, opcolor + 3, md->opcolor);
    if (md->track && md->track->movie) md->track->movie->drawn.clear();
    return kOk;
}

Err FfmpegFramework::media_balance(Media md, int16_t *balance) {
    if (!md || !balance) return kErrInvalidMedia;
    *balance = md->balance;
    return kOk;
}

Err FfmpegFramework::media_set_balance(Media md, int16_t balance) {
    if (!md) return kErrInvalidMedia;
    md->balance = balance;
    return kOk;
}

// Either result may be null when the caller wants just the other.
Err FfmpegFramework::media_bass_treble(Media md, int16_t *bass, int16_t *treble) {
    if (!md) return kErrInvalidMedia;
    if (bass) *bass = md->bass;
    if (treble) *treble = md->treble;
    return kOk;
}

Err FfmpegFramework::media_set_bass_treble(Media md, int16_t bass, int16_t treble) {
    if (!md) return kErrInvalidMedia;
    md->bass = bass;
    md->treble = treble;
    return kOk;
}

// The back end plays no sound of its own: the output is kept for whoever plays the media.
Err FfmpegFramework::media_set_sound_output(Media md, void *output) {
    if (!md || md->type != kSoundMedia) return kErrInvalidMedia;
    // Stored as given; nothing is called on it here.
    md->soundoutput = output;
    return kOk;
}

Err FfmpegFramework::media_set_input_map(Media md, AtomContainer map) {
    if (!md) return kErrInvalidMedia;
    try {
        // A copy, so the caller keeps its container and may change or free it. Null removes the
        // map. If the copy fails, the old map stays.
        md->inputmap = map ? std::make_shared<AtomContainerRec>(*map) : nullptr;
    } catch (const std::bad_alloc &) {
        return kErrMemory;
    }
    return kOk;
}

Err FfmpegFramework::media_input_map(Media md, AtomContainer *out) {
    if (!out) return kErrParam;
    *out = nullptr;
    if (!md) return kErrInvalidMedia;
    // No map set is reported as an error, with *out already null.
    if (!md->inputmap) return kErrAtom;
    *out = new (std::nothrow) AtomContainerRec(*md->inputmap);
    return *out ? kOk : kErrMemory;
}

Err FfmpegFramework::media_sample_format(Media md, int32_t index, FourCC *format) {
    if (!format) return kErrParam;
    *format = 0;
    if (!md || !md->data) return kErrInvalidMedia;
    // One format is known for a media, so index 1 is the only valid one.
    if (index != 1) return kErrParam;
    const MediaData &d = *md->data;
    // Data from a file takes the format from its stream, with the byte order turned round:
    // 0x31637661 becomes 0x61766331, 'avc1'. Added samples take it from their first description.
    if (d.source) {
        // FFmpeg keeps a tag's first character in the lowest byte.
        *format = __builtin_bswap32(d.source->streams()[static_cast<size_t>(d.stream)].tag);
        return kOk;
    }
    // Before a description has been added there is no format to report.
    if (!d.spool || d.spool->descriptions.empty()) return kErrParam;
    ImageDescription desc;
    if (!description_parse(d.spool->descriptions.front(), &desc, nullptr)) return kErrParam;
    *format = desc.codec;
    return kOk;
}

}  // namespace plat::movie
