// What the FFmpeg back end's files share among themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/movie/plat_movie.h"
#include "platform/movie/plat_movie_records.h"
#include "platform/movie/plat_movie_source.h"

struct AVCodecContext;

namespace plat::movie {

// 'eyes' for media that are seen, 'ears' for media that are heard, else 0.
FourCC media_characteristic(FourCC type);
// The name of the media handler of a media type ("Video Media Handler"); empty when there is
// none.
std::string handler_name(FourCC type);

// The movie's current time.
TimeValue movie_clock(const MovieRec &m);
// Moves the clock's anchor where it turned or stopped at an extreme of the time base since it
// was last anchored, noting the extremes reached for the callbacks.
void movie_settle(MovieRec &m);
// Calls the armed callbacks of the extremes reached, each once (it arms itself again).
void movie_fire_callbacks(MovieRec &m);
// Shows a window port's pixels in its window.
Err port_show(WorldRec &w);
// The monotonic clock in nanoseconds.
int64_t now_ns();
// The time code definition of a time code stream.
std::unique_ptr<TimeCodeInfo> timecode_of(const StreamInfo &s);
// The duration after a track's length changed: the longest track (a movie read from a file
// keeps its own when that is longer).
void movie_update_duration(MovieRec &m);
// The duration after an edit: the longest track.
void movie_refresh_duration(MovieRec &m);

// ---- segments (plat_movie_segments.cpp) ----
// The media time a movie time of the segment plays, and the first movie time that plays a
// media time (rounded up).
int64_t segment_media_time(const Segment &s, TimeValue t);
TimeValue segment_movie_time(const Segment &s, int64_t mt);
// The segment playing at a time (its index; the count, or null, past the end).
size_t segment_index(const TrackRec &t, TimeValue time);
const Segment *segment_at(const TrackRec &t, TimeValue time);
// Segments joined where they play on from one another, their starts and the track's duration
// made again.
void track_refresh(TrackRec &t);
// A copy of the segments of [from, to), starting at 0.
std::vector<Segment> track_extract(const TrackRec &t, TimeValue from, TimeValue to);
// Segments put in at a time (the rest moves on; a time past the end leaves a gap before them),
// a range taken out, a range played over a new length, and an empty range put in.
void track_insert(TrackRec &t, TimeValue at, std::vector<Segment> pieces);
void track_erase(TrackRec &t, TimeValue from, TimeValue to);
void track_scale(TrackRec &t, TimeValue from, TimeValue to, TimeValue length);
void track_insert_gap(TrackRec &t, TimeValue at, TimeValue length);
// A copy of a track (its media's settings, segments and id) for the movie `to`.
std::unique_ptr<TrackRec> track_clone(const TrackRec &t, MovieRec &to);
// A copy of the range of the movie, starting at 0, its clock at 0 and stopped; null without memory.
MovieRec *movie_copy_range(const MovieRec &m, TimeValue start, TimeValue duration);
// A track opened from a file's stream, or made here, is given its id.
void track_adopt(MovieRec &m, TrackRec &t);

// ---- drawing (plat_movie_draw.cpp) ----
// Draws the movie's picture at the time into its world (unless that picture is already there).
Err movie_draw(MovieRec &m, TimeValue now, int threads);
// Decodes the pictures of the time, so that drawing them later does not wait.
void movie_prepare(MovieRec &m, TimeValue t, int threads);
// Decodes the first picture of each visual track now, kept for drawing; kErrBadMovieData when a
// track has none its decoder can make.
Err movie_decode_first(MovieRec &m, int threads);

// ---- metadata (plat_movie_metadata.cpp) ----
// The user-data item of a file's metadata key ("artist": the item 0xA9 'A' 'R' 'T'), 0 for none;
// and the key of such an item, null for none.
FourCC userdata_of_metadata(const std::string &key);
const char *metadata_of_userdata(FourCC item);

// ---- writing (plat_movie_write.cpp) ----
// Writes the movie into a "mov" file at the path, following its tracks' segments (flags:
// kFlattenActiveOnly, kFlattenFastStart, kFlattenHint).
Err write_movie(const MovieRec &m, const std::string &path, int32_t flags);
// Whether the movie plays its file as the file is (no track added, moved, cut or set apart).
bool movie_is_file(const MovieRec &m);

// Draws a picture of the box's size into the part of the world the box covers: `paint` gets
// pixels, row bytes, width and height in the world's format. Answers paint's result, or
// kErrParam for an empty box.
Err world_draw(WorldRec &w, const Rect16 &box, const std::function<Err(uint8_t *, int, int, int)> &paint);

// A new empty file beside `target` (a hidden name in its folder), made exclusively, for what is
// written before it takes the target's place; empty when none can be made (why noted), or when
// the write check refuses the target. The check may set `target` to the file a link names.
std::string temp_beside(std::string &target);
// Puts the written file `temp` in the place of `target`, which keeps its permissions (and owner
// and group where it may): kOk, or kErrIO with why noted and `temp` removed.
Err put_in_place(const std::string &temp, const std::string &target);
// Notes the platform's error number that made a file of this thread fail (0: nothing).
void note_file_error(int err);
// Sets an opened-to-be encoder's quality from 0 (least) .. 1023 (best): a constant quantiser,
// or for H.264 a constant rate factor.
void encoder_quality(AVCodecContext *ctx, int32_t quality);

}  // namespace plat::movie
