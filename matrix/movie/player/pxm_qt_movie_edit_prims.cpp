// The editing primitives of the movie object: each saves the movie's edit state first (so that
// "undo" brings it back), converts its times from edit units and keeps its source range within
// what it is taken from; then cuts, inserts, scales or tightens the movie or one track. Also the
// duration attributes, the track duration setter, the matrices and "undo".
#include <algorithm>
#include <climits>
#include <cstring>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "pxm_qt_utils.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_edit.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

using TV = mv::TimeValue;

// Holds a 64-bit time at the 32-bit limits instead of letting it wrap: 3000000000 becomes
// 2147483647.
TV tv(int64_t v) { return static_cast<TV>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Carries an error code in the pointer an attribute getter returns; a code of zero comes out as
// null.
void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

// A source range [a, b) within 0 … D: an end of 0 is D, ends and starts are held within 0 … D,
// and an end below the start swaps them.
struct Range {
    // After clamp_range 0 <= a <= b <= D holds, so the length is never negative and callers only
    // have to look out for zero.
    TV a = 0, b = 0;
    TV length() const { return b - a; }
};
Range clamp_range(int64_t start, int64_t end, int64_t d) {
    // The test for 0 comes before the clamping, so only a real 0 means D. With D = 600, (500, 0)
    // gives [500, 600), (400, 100) gives [100, 400), (100, -5) gives [0, 100) and (700, 900) gives
    // the empty [600, 600).
    if (end == 0) end = d;
    end = std::clamp<int64_t>(end, 0, d);
    start = std::clamp<int64_t>(start, 0, d);
    if (end < start) std::swap(start, end);
    return Range{tv(start), tv(end)};
}

// The fps of a movie's first video track (samples over duration), 0 when it has none.
double fps_of(mv::Movie m) {
    const int32_t n = qt().movie_track_count(m);
    for (int32_t i = 1; i <= n; ++i) {
        mv::Media md = qt().track_media(qt().movie_track(m, i));
        if (!md || qt().media_type(md) != mv::kVideoMedia) continue;
        const double duration = qt().media_duration(md);
        // Duration is in media time units, hence the time scale: 300 samples at scale 600 over
        // 6000 units are 300 * 600 / 6000 = 30 fps. The first video track decides, even when its
        // duration is 0.
        return duration > 0 ? qt().media_sample_count(md) * static_cast<double>(qt().media_timescale(md)) / duration : 0;
    }
    return 0;
}

bool has_track(mv::Movie m, long index) { return edit_track(m, index) != nullptr; }

// A new track of the movie like the source track: its size and volume, media of its kind and
// time scale, its settings.
mv::Track new_track_like(pxm_qt_movie *x, mv::Track src) {
    // Only x->movie receives the new track; src may belong to the temporary movie. No samples are
    // copied here, the callers insert them.
    mv::Fixed w = 0, h = 0;
    qt().track_dimensions(src, &w, &h);
    mv::Track t = nullptr;
    if (qt().track_new(x->movie, w, h, qt().track_volume(src), &t) != mv::kOk || !t) return nullptr;
    mv::Media from = qt().track_media(src);
    mv::Media md = nullptr;
    if (!from || qt().media_new(t, qt().media_type(from), qt().media_timescale(from), nullptr, 0, &md) != mv::kOk) {
        // The track is already in the movie at this point, so it is taken out again rather than
        // left behind without media.
        qt().track_dispose(t);
        return nullptr;
    }
    qt().track_copy_settings(src, t);
    return t;
}

// The destination track: -1 makes one like the source; another index must name a track of the
// movie of the source's kind. Null when there is none to be had.
mv::Track destination(pxm_qt_movie *x, mv::Track src, long index, bool *made) {
    *made = false;
    // `made` is set even when making the track fails, so callers must test the returned track
    // before they rely on it.
    if (index == -1) {
        *made = true;
        return new_track_like(x, src);
    }
    mv::Track t = edit_track(x->movie, index);
    // Kinds are compared because samples can only go into a track of the same type; an index out
    // of range ends here as well.
    if (!t || pxm_qt_utils_tracktype_get(pxm_of(t)) != pxm_qt_utils_tracktype_get(pxm_of(src))) return nullptr;
    return t;
}

}  // namespace

mv::Movie edit_source(pxm_qt_movie *x) { return x->tempmovie ? x->tempmovie : x->movie; }

// Takes an unchecked index and a null movie and answers null for both. The track primitives lean
// on this: those that do not test x->movie themselves are covered by the null track.
mv::Track edit_track(mv::Movie m, long index) {
    if (!m || index < 1 || index > qt().movie_track_count(m)) return nullptr;
    return qt().movie_track(m, static_cast<int32_t>(index));
}

// The old state is released first, so one state at most is held. Without a movie the field stays
// null and "undo" has nothing to go back to.
void edit_save(pxm_qt_movie *x) {
    edit_forget(x);
    if (x->movie) x->editstate = qt().movie_new_edit_state(x->movie);
}

// The field is cleared after the disposal, so a second call in a row does nothing.
void edit_forget(pxm_qt_movie *x) {
    if (x->editstate) qt().edit_state_dispose(static_cast<mv::EditState>(x->editstate));
    x->editstate = nullptr;
}

// The movie's own times go through movie_from_edit; the conversion below serves another movie,
// such as the temporary one, whose time scale and frame rate may differ.
int64_t edit_time(pxm_qt_movie *x, mv::Movie m, long value) {
    if (!m) return value;
    if (m == x->movie) return movie_from_edit(x, value);
    const double scale = qt().movie_timescale(m);
    switch (x->editmode) {
    // Values are thousandths of a second: 1500 at a time scale of 600 gives 600 * 1.5 = 900.
    case 1: return static_cast<int64_t>(scale * (static_cast<double>(value) * 0.001));
    case 2:
    case 3: {
        // Values are frames of m: frame 45 at 30 fps and a time scale of 600 gives 45 * 600 / 30 =
        // 900. Without a video track there is no rate to divide by, and each value becomes 0.
        const double fps = fps_of(m);
        return fps > 0 ? static_cast<int64_t>(static_cast<double>(value) * scale / fps) : 0;
    }
    default: return value;
    }
}

// Setting the attribute with no values at all is what stands for the whole movie. In this file
// "undo" and set_duration call it, the other edits do not.
void edit_whole_loop(pxm_qt_movie *x) { object_attr_setvalueof(x, gensym("looppoints"), 0, nullptr); }

void edit_copymovie(pxm_qt_movie *x) {
    // Does not use edit_source: without a temporary movie that would name the movie itself, which
    // is emptied below before it is filled.
    if (!x->movie || !x->tempmovie) return;
    edit_save(x);
    mv::Movie s = x->tempmovie;
    // Deleting the time leaves the tracks standing, so they are disposed of as well. Track 1 is
    // taken each time because the ones behind it move down.
    qt().movie_delete_segment(x->movie, 0, qt().movie_duration(x->movie));
    while (qt().movie_track_count(x->movie) > 0) qt().track_dispose(qt().movie_track(x->movie, 1));
    qt().movie_insert_segment(s, 0, qt().movie_duration(s), x->movie, 0);
    qt().movie_copy_settings(s, x->movie);
}

void edit_copytrack(pxm_qt_movie *x, long src, long dst) {
    if (!x->movie) return;
    mv::Movie s = edit_source(x);
    mv::Track from = edit_track(s, src);
    // The range and kind checks come before edit_save, so a request that names missing or unlike
    // tracks leaves the earlier undo state alone.
    if (!from || (dst != -1 && !has_track(x->movie, dst))) return;
    if (dst != -1 && pxm_qt_utils_tracktype_get(pxm_of(edit_track(x->movie, dst))) != pxm_qt_utils_tracktype_get(pxm_of(from)))
        return;
    edit_save(x);
    bool made = false;
    mv::Track to = destination(x, from, dst, &made);
    if (!to) return;
    // A track made by destination already has the source's time scale and settings; an existing
    // one is emptied and given them here, before the samples arrive.
    if (!made) {
        qt().track_delete_segment(to, 0, qt().track_duration(to));
        if (mv::Media md = qt().track_media(to)) qt().media_set_timescale(md, qt().media_timescale(qt().track_media(from)));
        qt().track_copy_settings(from, to);
    }
    qt().track_insert_segment(from, 0, qt().track_duration(from), to, 0);
}

// With no temporary movie open the source is the movie itself, so appending 0 to 0 puts a second
// copy of the movie behind the first.
void edit_appendmovie(pxm_qt_movie *x, long start, long end, bool prepend) {
    if (!x->movie) return;
    mv::Movie s = edit_source(x);
    edit_save(x);
    // Both times are converted with the source's own scale and held within its duration, since
    // they mark a place in the source and not in the movie.
    const Range r = clamp_range(edit_time(x, s, start), edit_time(x, s, end), qt().movie_duration(s));
    if (r.length() <= 0) return;
    // Prepending at 0 moves all that was there back by the length of the range.
    qt().movie_insert_segment(s, r.a, r.length(), x->movie, prepend ? 0 : qt().movie_duration(x->movie));
}

void edit_appendtrack(pxm_qt_movie *x, long src, long start, long end, long dst, bool prepend) {
    if (!x->movie) return;
    mv::Movie s = edit_source(x);
    mv::Track from = edit_track(s, src);
    if (!from) return;
    // A destination of -1 needs no check, as the new track takes its kind from the source.
    if (dst != -1) {
        mv::Track t = edit_track(x->movie, dst);
        if (!t || pxm_qt_utils_tracktype_get(pxm_of(t)) != pxm_qt_utils_tracktype_get(pxm_of(from))) return;
    }
    edit_save(x);
    const Range r = clamp_range(edit_time(x, s, start), edit_time(x, s, end), qt().track_duration(from));
    bool made = false;
    mv::Track to = destination(x, from, dst, &made);
    if (!to || r.length() <= 0) return;
    // The place is the end of this track, not of the movie: a track that ends at 400 in a movie of
    // 600 gets the material at 400.
    qt().track_insert_segment(from, r.a, r.length(), to, prepend ? 0 : qt().track_duration(to));
}

// Start and end are in the source's units, dstart and dend in the movie's. Material goes in at its
// natural length and is stretched afterwards when a destination end was given.
void edit_insertmovie(pxm_qt_movie *x, long start, long end, long dstart, long dend, bool paste) {
    if (!x->movie) return;
    mv::Movie s = edit_source(x);
    edit_save(x);
    const Range r = clamp_range(edit_time(x, s, start), edit_time(x, s, end), qt().movie_duration(s));
    // A dend of 0 means no end was given, and `until` stays 0 to carry that on.
    int64_t at = edit_time(x, x->movie, dstart), until = dend ? edit_time(x, x->movie, dend) : 0;
    // Ends given in the wrong order are swapped, so the negative test below sees the earlier of
    // the two.
    if (until && until < at) std::swap(at, until);
    if (r.length() <= 0 || at < 0) return;
    // Pasting clears as much as will be filled, so later material ends up where it was. A source
    // of 100 pasted at 200 clears 200 to 300; with an end of 500 it clears 200 to 500.
    if (paste) qt().movie_delete_segment(x->movie, tv(at), tv(until ? until - at : r.length()));
    qt().movie_insert_segment(s, r.a, r.length(), x->movie, tv(at));
    // Comes after the insertion, when the new material lies at [at, at + length). With 100 units
    // put in at 200 and an end of 500, those 100 become 300. An end equal to the start leaves the
    // natural length.
    if (until > at) qt().movie_scale_segment(x->movie, tv(at), r.length(), tv(until - at));
}

// Works as edit_insertmovie does, but on one track: the source range is held within the source
// track's duration, and the kinds must match unless a new track is asked for.
void edit_inserttrack(pxm_qt_movie *x, long src, long start, long end, long dst, long dstart, long dend, bool paste) {
    if (!x->movie) return;
    mv::Movie s = edit_source(x);
    mv::Track from = edit_track(s, src);
    if (!from) return;
    if (dst != -1) {
        mv::Track t = edit_track(x->movie, dst);
        if (!t || pxm_qt_utils_tracktype_get(pxm_of(t)) != pxm_qt_utils_tracktype_get(pxm_of(from))) return;
    }
    // Saved before destination runs, so that "undo" also takes back a track made for this
    // insertion.
    edit_save(x);
    const Range r = clamp_range(edit_time(x, s, start), edit_time(x, s, end), qt().track_duration(from));
    int64_t at = edit_time(x, x->movie, dstart), until = dend ? edit_time(x, x->movie, dend) : 0;
    if (until && until < at) std::swap(at, until);
    bool made = false;
    mv::Track to = destination(x, from, dst, &made);
    if (!to || r.length() <= 0 || at < 0) return;
    // A track made just now holds nothing that could be replaced, so there is nothing to clear.
    if (paste && !made) qt().track_delete_segment(to, tv(at), tv(until ? until - at : r.length()));
    qt().track_insert_segment(from, r.a, r.length(), to, tv(at));
    if (until > at) qt().track_scale_segment(to, tv(at), r.length(), tv(until - at));
}

// Cutting 100 to 200 from a movie of 600 leaves 500, as the rest moves up. With noshift the gap is
// filled with 100 empty units, so the length stays 600 and later material keeps its time.
void edit_cutmovie(pxm_qt_movie *x, long start, long end, bool noshift) {
    if (!x->movie) return;
    edit_save(x);
    const Range r = clamp_range(edit_time(x, x->movie, start), edit_time(x, x->movie, end), qt().movie_duration(x->movie));
    if (r.length() <= 0) return;
    qt().movie_delete_segment(x->movie, r.a, r.length());
    if (noshift) qt().movie_insert_empty(x->movie, r.a, r.length());
}

void edit_cuttrack(pxm_qt_movie *x, long track, long start, long end, bool noshift) {
    mv::Track t = edit_track(x->movie, track);
    if (!t) return;
    edit_save(x);
    // Edit units are converted by the movie, whose time scale the track's times use, but the range
    // is held to the track's own duration, which may be shorter.
    const Range r = clamp_range(edit_time(x, x->movie, start), edit_time(x, x->movie, end), qt().track_duration(t));
    if (r.length() <= 0) return;
    qt().track_delete_segment(t, r.a, r.length());
    if (noshift) qt().track_insert_empty(t, r.a, r.length());
}

void edit_trimmovie(pxm_qt_movie *x, long start, long end, long mode) {
    if (!x->movie) return;
    edit_save(x);
    mv::Movie m = x->movie;
    // Taken before the first change, because mode 2 has to stretch back to this length.
    const TV before = qt().movie_duration(m);
    const Range r = clamp_range(edit_time(x, m, start), edit_time(x, m, end), before);
    if (mode == 1) {
        // The deleted head is replaced by the same amount of empty time, so r.b still points at
        // the right place when the tail is cut. Keeping 200 to 400 of 600 leaves 200 empty units
        // and then the range, 400 in all.
        qt().movie_delete_segment(m, 0, r.a);
        qt().movie_insert_empty(m, 0, r.a);
        qt().movie_delete_segment(m, r.b, qt().movie_duration(m) - r.b);
        return;
    }
    // Copies the range to the front, then drops all behind it. For 200 to 400 of 600 the movie
    // grows to 800, and deleting 600 units from 200 on leaves the 200 wanted. A mode other than 1
    // or 2 stops there, as 0 does.
    qt().movie_insert_segment(m, r.a, r.length(), m, 0);
    qt().movie_delete_segment(m, r.length(), qt().movie_duration(m) - r.length());
    // Stretches those 200 units back to the old 600; an empty range has nothing to stretch.
    if (mode == 2 && r.length() > 0) qt().movie_scale_segment(m, 0, r.length(), before);
}

void edit_trimtrack(pxm_qt_movie *x, long track, long start, long end, long mode) {
    mv::Track t = edit_track(x->movie, track);
    if (!t) return;
    edit_save(x);
    // The steps are those of edit_trimmovie on a single track, so the old length restored by mode
    // 2 is the track's and not the movie's.
    const TV before = qt().track_duration(t);
    const Range r = clamp_range(edit_time(x, x->movie, start), edit_time(x, x->movie, end), before);
    if (mode == 1) {
        qt().track_delete_segment(t, 0, r.a);
        qt().track_insert_empty(t, 0, r.a);
        qt().track_delete_segment(t, r.b, qt().track_duration(t) - r.b);
        return;
    }
    qt().track_insert_segment(t, r.a, r.length(), t, 0);
    qt().track_delete_segment(t, r.length(), qt().track_duration(t) - r.length());
    if (mode == 2 && r.length() > 0) qt().track_scale_segment(t, 0, r.length(), before);
}

void edit_scalemovie(pxm_qt_movie *x, long start, long end, long newend) {
    if (!x->movie) return;
    edit_save(x);
    const TV d = qt().movie_duration(x->movie);
    const Range r = clamp_range(edit_time(x, x->movie, start), edit_time(x, x->movie, end), d);
    // newend is a position, not a length, and 0 stands for the present end. Scaling 100 to 200
    // with a newend of 400 turns 100 units into 400 - 100 = 300.
    const int64_t to = newend ? edit_time(x, x->movie, newend) : d;
    // An empty range or a length of nothing or less changes nothing.
    if (r.length() <= 0 || to - r.a <= 0) return;
    qt().movie_scale_segment(x->movie, r.a, r.length(), tv(to - r.a));
}

void edit_scaletrack(pxm_qt_movie *x, long track, long start, long end, long newend) {
    mv::Track t = edit_track(x->movie, track);
    if (!t) return;
    edit_save(x);
    const TV d = qt().track_duration(t);
    const Range r = clamp_range(edit_time(x, x->movie, start), edit_time(x, x->movie, end), d);
    // Here a newend of 0 is the end of this track, even when the movie runs on longer.
    const int64_t to = newend ? edit_time(x, x->movie, newend) : d;
    if (r.length() <= 0 || to - r.a <= 0) return;
    qt().track_scale_segment(t, r.a, r.length(), tv(to - r.a));
}

namespace {

// Removes the time before each piece of visual material, from the start on: the movie's, or the
// track's when one is given.
void tighten(pxm_qt_movie *x, mv::Track track) {
    mv::Movie m = x->movie;
    const mv::FourCC visual = mv::kVisual;
    // Lets one loop serve both cases. The movie's query has to be limited to visual media, while a
    // track's query takes no media type.
    auto next_time = [&](int16_t flags, TV from, TV *next) {
        return track ? qt().track_next_time(track, flags, from, mv::kFixedOne, next)
                     : qt().movie_next_time(m, flags, &visual, 1, from, mv::kFixedOne, next, nullptr);
    };
    TV t = 0;
    // The bound ends the loop even if the queries should never report an end.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        // Starts at -1, so a query that finds nothing and leaves it unchanged is taken as the end.
        TV next = -1;
        // The edge flag lets material that begins exactly at t count; without it the search would
        // pass over a piece that already starts there.
        if (next_time(mv::kNextEdgeOK | mv::kNextSyncSample, t, &next) != mv::kOk || next < 0) break;
        // Deleting the gap pulls the next piece to t, so t needs no correction. With pieces at
        // 100-200 and 300-400, the first round deletes 0-100 and leaves them at 0-100 and 200-300.
        if (next > t) {
            if (track) qt().track_delete_segment(track, t, next - t);
            else qt().movie_delete_segment(m, t, next - t);
        }
        TV edit = -1;
        // Goes from edit to edit, not from sample to sample, so pauses between key frames inside a
        // piece are not taken for gaps. Requiring an edit beyond t makes each round move forward.
        if (next_time(mv::kNextTrackEdit, t, &edit) != mv::kOk || edit <= t) break;
        t = edit;
    }
}

}  // namespace

void edit_tightenmovie(pxm_qt_movie *x) {
    if (!x->movie) return;
    edit_save(x);
    tighten(x, nullptr);
}

void edit_tightentrack(pxm_qt_movie *x, long track) {
    mv::Track t = edit_track(x->movie, track);
    // A null track would make tighten work on the whole movie, so an index that names no track has
    // to stop here.
    if (!t) return;
    edit_save(x);
    tighten(x, t);
}

// Hands m on unchecked; the message wrapper below turns a null matrix away before it gets here.
void edit_moviematrix(pxm_qt_movie *x, const int32_t m[9]) {
    if (!x->movie) return;
    edit_save(x);
    qt().movie_set_matrix(x->movie, m);
}

void edit_trackmatrix(pxm_qt_movie *x, long track, const int32_t m[9]) {
    mv::Track t = edit_track(x->movie, track);
    if (!t) return;
    edit_save(x);
    qt().track_set_matrix(t, m);
}

namespace {

// ---- the private messages: the movie object and integer arguments ----

void *m_copymovie(pxm_qt_movie *x) {
    edit_copymovie(x);
    return nullptr;
}
void *m_copytrack(pxm_qt_movie *x, long src, long dst) {
    edit_copytrack(x, src, dst);
    return nullptr;
}
// Here a and b are the source range. Appending and prepending share one primitive and differ only
// in the last flag.
void *m_appendmovie(pxm_qt_movie *x, long a, long b) {
    edit_appendmovie(x, a, b, false);
    return nullptr;
}
void *m_prependmovie(pxm_qt_movie *x, long a, long b) {
    edit_appendmovie(x, a, b, true);
    return nullptr;
}
void *m_appendtrack(pxm_qt_movie *x, long src, long a, long b, long dst) {
    edit_appendtrack(x, src, a, b, dst, false);
    return nullptr;
}
void *m_prependtrack(pxm_qt_movie *x, long src, long a, long b, long dst) {
    edit_appendtrack(x, src, a, b, dst, true);
    return nullptr;
}
// Here a and b are the source range, c and d the destination; "paste" differs from "insert" only
// in the flag.
void *m_insertmovie(pxm_qt_movie *x, long a, long b, long c, long d) {
    edit_insertmovie(x, a, b, c, d, false);
    return nullptr;
}
void *m_pastemovie(pxm_qt_movie *x, long a, long b, long c, long d) {
    edit_insertmovie(x, a, b, c, d, true);
    return nullptr;
}
void *m_inserttrack(pxm_qt_movie *x, long src, long a, long b, long dst, long c, long d) {
    edit_inserttrack(x, src, a, b, dst, c, d, false);
    return nullptr;
}
void *m_pastetrack(pxm_qt_movie *x, long src, long a, long b, long dst, long c, long d) {
    edit_inserttrack(x, src, a, b, dst, c, d, true);
    return nullptr;
}
void *m_cutmovie(pxm_qt_movie *x, long a, long b, long noshift) {
    edit_cutmovie(x, a, b, noshift != 0);
    return nullptr;
}
void *m_cuttrack(pxm_qt_movie *x, long t, long a, long b, long noshift) {
    edit_cuttrack(x, t, a, b, noshift != 0);
    return nullptr;
}
void *m_trimmovie(pxm_qt_movie *x, long a, long b, long mode) {
    edit_trimmovie(x, a, b, mode);
    return nullptr;
}
void *m_trimtrack(pxm_qt_movie *x, long t, long a, long b, long mode) {
    edit_trimtrack(x, t, a, b, mode);
    return nullptr;
}
void *m_scalemovie(pxm_qt_movie *x, long a, long b, long c) {
    edit_scalemovie(x, a, b, c);
    return nullptr;
}
void *m_scaletrack(pxm_qt_movie *x, long t, long a, long b, long c) {
    edit_scaletrack(x, t, a, b, c);
    return nullptr;
}
void *m_tightenmovie(pxm_qt_movie *x) {
    edit_tightenmovie(x);
    return nullptr;
}
void *m_moviematrix(pxm_qt_movie *x, const int32_t *m) {
    if (m) edit_moviematrix(x, m);
    return nullptr;
}
void *m_trackmatrix(pxm_qt_movie *x, long t, const int32_t *m) {
    if (m) edit_trackmatrix(x, t, m);
    return nullptr;
}

// "undo": the movie as it was before the last edit; the state stays for the next "undo".
void *pxm_qt_movie_undo(pxm_qt_movie *x, t_symbol *, long, t_atom *) {
    // Nothing to return to until an edit has saved a state, and again after edit_forget.
    if (!x->movie || !x->editstate) return nullptr;
    // No state is saved first, so an "undo" cannot itself be undone: a second one gives the same
    // movie again.
    qt().movie_use_edit_state(x->movie, static_cast<mv::EditState>(x->editstate));
    edit_whole_loop(x);
    return nullptr;
}

// A duration set: with "noscale" the rest is cut, else the whole is scaled to it. A length of
// nothing or less changes nothing.
void set_duration(pxm_qt_movie *x, mv::Track t, int64_t d, bool noscale) {
    // Both lengths are in time units, not edit units; callers with edit units convert before they
    // call.
    const int64_t now = t ? qt().track_duration(t) : qt().movie_duration(x->movie);
    // These cases return before edit_save, so setting the present duration again does not cost the
    // user the last undo state.
    if (d <= 0 || now <= 0 || d == now) return;
    edit_save(x);
    if (noscale) {
        // Cutting can only shorten; with "noscale" a longer duration leaves the length as it is.
        if (d >= now) return;
        // From 600 down to 400 this removes the 200 units from 400 on, where the scaling branches
        // would squeeze all 600 into 400.
        if (t) qt().track_delete_segment(t, tv(d), tv(now - d));
        else qt().movie_delete_segment(x->movie, tv(d), tv(now - d));
    } else if (t) {
        qt().track_scale_segment(t, 0, tv(now), tv(d));
    } else {
        qt().movie_scale_segment(x->movie, 0, tv(now), tv(d));
    }
    // The old loop points may lie beyond the new end.
    edit_whole_loop(x);
}

// The flag is looked for only as the second value, after the duration.
bool noscale_in(long ac, t_atom *av) {
    return ac > 1 && av && atom_gettype(av + 1) == A_SYM && atom_getsym(av + 1) == gensym("noscale");
}

void *duration_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    // A nonzero result ends the getter before *av is written.
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setlong(*av, x->movie ? qt().movie_duration(x->movie) : 0);
    return nullptr;
}

void *duration_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (!x->movie || ac < 1 || !av) return nullptr;
    set_duration(x, nullptr, atom_getlong(av), noscale_in(ac, av));
    return nullptr;
}

void *editduration_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    // Converts the last time unit inside the movie and adds one, so the result is a count. At 30
    // fps, scale 600 and a duration of 600, time 599 lies in frame 29 and the answer is 30.
    atom_setlong(*av, x->movie ? movie_to_edit(x, qt().movie_duration(x->movie) - 1) + 1 : 0);
    return nullptr;
}

void *editduration_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (!x->movie || ac < 1 || !av) return nullptr;
    // Only the units differ from duration_set; from here on both take the same path.
    set_duration(x, nullptr, edit_time(x, x->movie, static_cast<long>(atom_getlong(av))), noscale_in(ac, av));
    return nullptr;
}

}  // namespace

// An index that names no track is an error, but a missing value is accepted and changes nothing.
t_pxm_result pxm_qt_movie_trackduration_set(pxm_qt_movie *x, long index, long ac, t_atom *av) {
    mv::Track t = edit_track(x->movie, index);
    if (!t) return PXM_ERR_GENERIC;
    if (ac < 1 || !av) return PXM_ERR_NONE;
    // The values after the index, as the duration setter takes them.
    set_duration(x, t, atom_getlong(av), ac > 1 && atom_gettype(av + 1) == A_SYM && atom_getsym(av + 1) == gensym("noscale"));
    return PXM_ERR_NONE;
}

// No argument types are declared for these, so a caller has to send exactly the integers the
// wrapper takes, in its order.
void edit_prims_init(t_class *c) {
    pxm_class_addmethod(c, as_method(m_copytrack), "copytrack", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_inserttrack), "inserttrack", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_pastetrack), "pastetrack", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_trimtrack), "trimtrack", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_cuttrack), "cuttrack", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_scaletrack), "scaletrack", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_prependtrack), "prependtrack", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_appendtrack), "appendtrack", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_copymovie), "copymovie", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_insertmovie), "insertmovie", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_pastemovie), "pastemovie", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_trimmovie), "trimmovie", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_cutmovie), "cutmovie", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_scalemovie), "scalemovie", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_tightenmovie), "tightenmovie", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_prependmovie), "prependmovie", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_appendmovie), "appendmovie", A_CANT, 0);
}

void edit_matrix_init(t_class *c) {
    pxm_class_addmethod(c, as_method(m_trackmatrix), "trackmatrix", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_moviematrix), "moviematrix", A_CANT, 0);
    // Unlike the matrix messages, "undo" has the signature of an ordinary message, with a symbol
    // and an atom list, and ignores both.
    pxm_class_addmethod(c, as_method(pxm_qt_movie_undo), "undo", A_USURP_LOW, 0);
}

void edit_attrs(MovieAttrs &a) {
    a["duration"] = movie_attr("duration", _pxm_sym_long, kMovieAttrUser, duration_get, duration_set);
    a["editduration"] = movie_attr("editduration", _pxm_sym_long, kMovieAttrUser, editduration_get, editduration_set);
}

}  // namespace pxm
