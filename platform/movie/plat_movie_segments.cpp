// The segments of tracks: the samples of media data, a track's time mapped to its media, and the
// cutting, inserting and scaling of ranges of a track's time that every edit is made of.
#include <algorithm>
#include <climits>

#include "platform/movie/plat_movie_internal.h"
#include "platform/movie/plat_movie_samples.h"
#include "platform/movie/plat_movie_source.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace plat::movie {

namespace {

// Valid only where from_file holds; the reference lives as long as the source.
const StreamInfo &info_of(const MediaData &d) { return d.source->streams()[static_cast<size_t>(d.stream)]; }
bool from_file(const MediaData &d) { return d.source && d.stream >= 0; }

// Totals are summed in 64 bits and brought back into the range of a TimeValue here.
TimeValue clamp_time(int64_t t) { return static_cast<TimeValue>(std::clamp<int64_t>(t, 0, INT32_MAX)); }

// Whether two neighbours play on from one another (or are both empty), so that they can be one.
bool continues(const Segment &a, const Segment &b) {
    if (!a.data && !b.data) return true;
    // Sharing the same MediaData object is what counts; an empty segment never joins one with
    // data.
    if (a.data != b.data || !a.data) return false;
    // The same rate, and b's media starts where a's ends.
    return a.mediatime + a.medialength == b.mediatime &&
           static_cast<__int128>(a.medialength) * b.duration == static_cast<__int128>(b.medialength) * a.duration;
}

}  // namespace

size_t data_samples(const MediaData &d) {
    if (from_file(d)) return info_of(d).times.size();
    return d.spool ? d.spool->samples.size() : 0;
}

// The index must be below data_samples; it is not checked here.
int64_t data_time(const MediaData &d, size_t i) {
    if (from_file(d)) return info_of(d).times[i] * d.unit;
    return d.spool->samples[i].time;
}

bool data_sync(const MediaData &d, size_t i) {
    if (from_file(d)) {
        const StreamInfo &s = info_of(d);
        // A sample beyond the end of the sync table counts as sync, so a stream with an empty
        // table has only sync samples.
        return i >= s.sync.size() || s.sync[i];
    }
    return d.spool->samples[i].sync;
}

// Needs the times in ascending order. The search finds the first sample starting after t, and the
// one before it is playing; a time past the end therefore answers the last sample.
long data_sample_at(const MediaData &d, int64_t t) {
    if (from_file(d)) {
        const std::vector<int64_t> &times = info_of(d).times;
        // Converted to the stream's units by rounding down: with a unit of 10, t = 25 becomes 2,
        // and the sample starting at 2 (media time 20) is found.
        const int64_t ts = d.unit > 1 ? t / d.unit : t;
        return static_cast<long>(std::upper_bound(times.begin(), times.end(), ts) - times.begin()) - 1;
    }
    if (!d.spool) return -1;
    const auto &all = d.spool->samples;
    auto it = std::upper_bound(all.begin(), all.end(), t, [](int64_t v, const SpooledSample &s) { return v < s.time; });
    return static_cast<long>(it - all.begin()) - 1;
}

int64_t data_duration(const MediaData &d) {
    if (from_file(d)) return info_of(d).duration * d.unit;
    if (!d.spool || d.spool->samples.empty()) return 0;
    const SpooledSample &last = d.spool->samples.back();
    // Widened before adding, so the sum cannot overflow 32 bits.
    return int64_t{last.time} + last.duration;
}

bool data_reordered(const MediaData &d) { return from_file(d) && info_of(d).display_offsets; }

// Maps linearly and rounds down. A segment of 50 movie units from 100 that plays 200 media units
// from 1000 gives 1040 for t = 110. The product needs 128 bits, and t is not checked against the
// segment's bounds.
int64_t segment_media_time(const Segment &s, TimeValue t) {
    if (s.duration <= 0) return s.mediatime;
    return s.mediatime + static_cast<int64_t>(static_cast<__int128>(t - s.start) * s.medialength / s.duration);
}

// The inverse of segment_media_time. If 100 movie units from 0 play 30 media units from 0, media
// time 1 falls at 3.33 and gives 4: time 4 maps back to 1, but 3 would map to 0.
TimeValue segment_movie_time(const Segment &s, int64_t mt) {
    if (s.medialength <= 0) return s.start;
    const __int128 num = static_cast<__int128>(mt - s.mediatime) * s.duration;
    // Rounded up, so that the time found plays that media time, not the one before it.
    const __int128 q = num / s.medialength + (num % s.medialength > 0 ? 1 : 0);
    return clamp_time(s.start + static_cast<int64_t>(q));
}

// Relies on the segments being in order of start. Ends are exclusive: with segments 0 to 50 and 50
// to 80, time 50 gives index 1, and time 80 gives 2, the count, meaning none.
size_t segment_index(const TrackRec &t, TimeValue time) {
    auto it = std::upper_bound(t.segments.begin(), t.segments.end(), time,
                               [](TimeValue v, const Segment &s) { return v < s.start; });
    if (it == t.segments.begin()) return t.segments.size();
    const size_t i = static_cast<size_t>(it - t.segments.begin()) - 1;
    const Segment &s = t.segments[i];
    return time < int64_t{s.start} + s.duration ? i : t.segments.size();
}

// The pointer is into the track's vector, so any edit of the track may invalidate it.
const Segment *segment_at(const TrackRec &t, TimeValue time) {
    const size_t i = segment_index(t, time);
    return i < t.segments.size() ? &t.segments[i] : nullptr;
}

// Restores the track's rules after an edit: no segment of zero length, neighbours that play on
// joined, starts running on from 0 and the duration equal to their sum. Old starts are ignored and
// only the order counts, so edits need not correct them.
void track_refresh(TrackRec &t) {
    std::vector<Segment> merged;
    merged.reserve(t.segments.size());
    for (Segment &s : t.segments) {
        if (s.duration <= 0) continue;
        // The length test keeps a joined segment within a 32-bit duration.
        if (!merged.empty() && continues(merged.back(), s) &&
            int64_t{merged.back().duration} + s.duration <= INT32_MAX) {
            merged.back().duration += s.duration;
            merged.back().medialength += s.medialength;
            continue;
        }
        merged.push_back(std::move(s));
    }
    int64_t at = 0;
    for (Segment &s : merged) {
        s.start = clamp_time(at);
        at += s.duration;
    }
    t.segments = std::move(merged);
    t.duration = clamp_time(at);
}

// The longest track sets the movie's length. The track functions here do not call this, so it is
// left to whoever edits the track.
void movie_refresh_duration(MovieRec &m) {
    TimeValue d = 0;
    for (const auto &t : m.tracks) d = std::max(d, t->duration);
    m.duration = d;
    // Forgets what was last drawn, so that the next task draws the picture again even if it seems
    // unchanged.
    m.drawn.clear();
}

// Splits the track's segments so that one starts at `time`; a time past the end is reached by an
// empty segment. Answers the index of the segment starting there (the count at the end).
size_t track_split(TrackRec &t, TimeValue time) {
    if (time >= t.duration) {
        if (time > t.duration) {
            Segment gap;
            gap.start = t.duration;
            gap.duration = time - t.duration;
            t.segments.push_back(gap);
            t.duration = time;
        }
        return t.segments.size();
    }
    // Segments leave no holes below the duration, so one is found for any time from 0 on.
    const size_t i = segment_index(t, time);
    Segment &s = t.segments[i];
    if (s.start == time) return i;
    Segment right = s;
    // Taken before the segment is shortened, since the mapping uses its full lengths. Splitting
    // 100 movie units that play media 0 to 300 at 40 gives 120: the left part keeps 120 media
    // units and the right part gets 180.
    const int64_t mt = s.data ? segment_media_time(s, time) : 0;
    right.start = time;
    right.duration = s.start + s.duration - time;
    s.duration = time - s.start;
    if (s.data) {
        right.mediatime = mt;
        right.medialength = s.mediatime + s.medialength - mt;
        s.medialength = mt - s.mediatime;
    }
    // Done last, because the insertion may move the segments and leave s dangling.
    t.segments.insert(t.segments.begin() + static_cast<ptrdiff_t>(i) + 1, std::move(right));
    return i + 1;
}

// Copies the range without changing the track. Starts are counted from the range's beginning: 30
// to 70 of segments 0 to 50 and 50 to 100 gives two pieces of 20, at 0 and 20. The pieces share
// the media data.
std::vector<Segment> track_extract(const TrackRec &t, TimeValue from, TimeValue to) {
    std::vector<Segment> out;
    to = std::min(to, t.duration);
    if (from >= to) return out;
    for (size_t i = segment_index(t, from); i < t.segments.size(); ++i) {
        const Segment &s = t.segments[i];
        if (s.start >= to) break;
        Segment piece = s;
        const TimeValue a = std::max(from, s.start);
        const TimeValue b = static_cast<TimeValue>(std::min<int64_t>(to, int64_t{s.start} + s.duration));
        piece.start = a - from;
        piece.duration = b - a;
        if (s.data) {
            piece.mediatime = segment_media_time(s, a);
            piece.medialength = (b == int64_t{s.start} + s.duration ? s.mediatime + s.medialength
                                                                     : segment_media_time(s, b)) -
                                piece.mediatime;
        }
        out.push_back(std::move(piece));
    }
    return out;
}

// The starts of the pieces do not matter, as track_refresh lays them out again. Inserting past the
// end first fills the space up to there with an empty segment.
void track_insert(TrackRec &t, TimeValue at, std::vector<Segment> pieces) {
    if (pieces.empty()) return;
    const size_t i = track_split(t, at);
    t.segments.insert(t.segments.begin() + static_cast<ptrdiff_t>(i), std::make_move_iterator(pieces.begin()),
                      std::make_move_iterator(pieces.end()));
    track_refresh(t);
}

void track_erase(TrackRec &t, TimeValue from, TimeValue to) {
    // Limited to the duration, so that the splits below never add an empty segment at the end.
    to = std::min(to, t.duration);
    if (from >= to) return;
    // The earlier point is split first: the second split happens at or after index a, so a stays
    // valid. What follows the range then moves up to close the hole.
    const size_t a = track_split(t, from);
    const size_t b = track_split(t, to);
    t.segments.erase(t.segments.begin() + static_cast<ptrdiff_t>(a), t.segments.begin() + static_cast<ptrdiff_t>(b));
    track_refresh(t);
}

void track_scale(TrackRec &t, TimeValue from, TimeValue to, TimeValue length) {
    to = std::min(to, t.duration);
    if (from >= to || length < 0) return;
    // Extracted before the range is erased. The pieces keep their media lengths, so a new duration
    // changes their playing rate.
    std::vector<Segment> pieces = track_extract(t, from, to);
    // Each piece keeps its share of the new length; the shares add up to it exactly.
    const int64_t old = to - from;
    int64_t done = 0, given = 0;
    for (Segment &p : pieces) {
        done += p.duration;
        // The running total is rounded, not each share. Three pieces of 10 scaled to 10 end at 3,
        // 7 and 10, so they get 3, 4 and 3. A piece that comes out at 0 is dropped by
        // track_refresh.
        const int64_t until = av_rescale(done, length, old);
        p.duration = static_cast<TimeValue>(until - given);
        given = until;
    }
    track_erase(t, from, to);
    track_insert(t, from, std::move(pieces));
}

// The empty segment joins an empty neighbour when track_refresh runs.
void track_insert_gap(TrackRec &t, TimeValue at, TimeValue length) {
    if (length <= 0) return;
    Segment gap;
    gap.duration = length;
    track_insert(t, at, {gap});
}

// The copy points to its new movie but is not added to that movie's tracks. It keeps its id, so
// references, which name tracks by id, still match among copies. Segments and media go on sharing
// their sample data.
std::unique_ptr<TrackRec> track_clone(const TrackRec &t, MovieRec &to) {
    auto c = std::make_unique<TrackRec>();
    c->movie = &to;
    c->id = t.id;
    c->width = t.width;
    c->height = t.height;
    c->volume = t.volume;
    c->layer = t.layer;
    c->userdata = t.userdata;
    c->segments = t.segments;
    c->duration = t.duration;
    c->enabled = t.enabled;
    c->matrix = t.matrix;
    c->clipped = t.clipped;
    c->clip = t.clip;
    c->references = t.references;
    if (t.media) {
        c->media = std::make_unique<MediaRec>(*t.media);
        // The copied record still points to the old track until this is set.
        c->media->track = c.get();
        // Copying the record shares the input map; a separate one keeps changes to one track's
        // effect out of the other.
        if (c->media->inputmap) c->media->inputmap = std::make_shared<AtomContainerRec>(*c->media->inputmap);
    }
    if (t.timecode) c->timecode = std::make_unique<TimeCodeInfo>(*t.timecode);
    return c;
}

}  // namespace plat::movie
