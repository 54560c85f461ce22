// What the FFmpeg back end's files share among themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/plat_movie.h"
#include "platform/plat_movie_records.h"

namespace plat::movie {

// 'eyes' for media that are seen, 'ears' for media that are heard, else 0.
FourCC media_characteristic(FourCC type);
// The name of the media handler of a media type ("Video Media Handler"); empty when there is
// none.
std::string handler_name(FourCC type);

// The movie's current time.
TimeValue movie_clock(const MovieRec &m);
// The duration after a track's length changed: the longest track (a movie read from a file
// keeps its own when that is longer).
void movie_update_duration(MovieRec &m);

// Draws a picture of the box's size into the part of the world the box covers: `paint` gets
// pixels, row bytes, width and height in the world's format. Answers paint's result, or
// kErrParam for an empty box.
Err world_draw(WorldRec &w, const Rect16 &box, const std::function<Err(uint8_t *, int, int, int)> &paint);

}  // namespace plat::movie
