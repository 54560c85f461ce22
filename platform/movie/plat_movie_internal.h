// What the FFmpeg back end's files share among themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/movie/plat_movie.h"
#include "platform/movie/plat_movie_records.h"
#include "platform/movie/plat_movie_source.h"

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

// Draws a picture of the box's size into the part of the world the box covers: `paint` gets
// pixels, row bytes, width and height in the world's format. Answers paint's result, or
// kErrParam for an empty box.
Err world_draw(WorldRec &w, const Rect16 &box, const std::function<Err(uint8_t *, int, int, int)> &paint);

// A new empty file beside `target` (a hidden name in its folder), made exclusively, for what is
// written before it takes the target's place; empty when none can be made.
std::string temp_beside(const std::string &target);
// Sets an opened-to-be encoder's quality from 0 (least) .. 1023 (best): a constant quantiser,
// or for H.264 a constant rate factor.
void encoder_quality(AVCodecContext *ctx, int32_t quality);

}  // namespace plat::movie
