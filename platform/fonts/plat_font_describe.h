// Listing the installed faces opens every font file, twice (the toolkit's list and the
// line-height reader), a few hundred microseconds a face. A thread that only lists faces can ask
// for descriptions instead: while describing is on for it, FT_New_Face answers from a cache of
// what each file's faces said of themselves the last time (kept in the user's cache folder and
// checked against each file's size and modification time), with a face that carries only its
// names, flags, face count and vertical metrics, and that only FT_Done_Face may be given.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <cstdint>

namespace plat {

// The largest cache read, some 100 bytes a face: a larger one, or one that is no plain file, is
// not read, and the cache is written anew.
constexpr uint64_t kFontCacheLimit = uint64_t(64) << 20;

// Turns describing on or off for the calling thread. Turning it off writes the cache when the
// thread learnt something new.
void font_describe_only(bool on);

// Forgets the cache held in memory: the next description reads it again (tests).
void font_descriptions_forget();

// For the FT_New_Face wrapper: answers a describing thread from the cache (false when the face
// must be opened), and keeps what an opened face said of itself for a describing thread, with
// the status of the file it was opened from.
bool font_describe(const char *path, long index, FT_Face *face);
void font_learn(const char *path, long index, FT_Face face, const struct stat &opened);

}  // namespace plat
