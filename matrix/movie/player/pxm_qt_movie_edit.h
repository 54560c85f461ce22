// What the movie object's editing files share: the saved edit state, the source of material, edit
// units of a movie, and the primitives the editing messages come down to.
#pragma once

#include <cstdint>

#include "matrix/movie/player/pxm_qt_movie.h"

namespace pxm {

// The movie material is taken from: the temporary movie when one is open, else the movie.
mv::Movie edit_source(pxm_qt_movie *x);
// Replaces the saved edit state by the movie's state now; and lets it go.
void edit_save(pxm_qt_movie *x);
void edit_forget(pxm_qt_movie *x);
// A value in edit units of the movie m as its time, in 64 bits, and within the framework's range.
int64_t edit_time(pxm_qt_movie *x, mv::Movie m, long value);
// The track of a 1-based index of the movie, or null.
mv::Track edit_track(mv::Movie m, long index);
// The loop points set to the whole movie.
void edit_whole_loop(pxm_qt_movie *x);

// The primitives. Times are in edit units; track indices 1-based (-1 as a destination: a new
// track); a source range is taken from the source movie or track, a destination from the movie.
void edit_copymovie(pxm_qt_movie *x);
void edit_copytrack(pxm_qt_movie *x, long src, long dst);
void edit_appendmovie(pxm_qt_movie *x, long start, long end, bool prepend);
void edit_appendtrack(pxm_qt_movie *x, long src, long start, long end, long dst, bool prepend);
void edit_insertmovie(pxm_qt_movie *x, long start, long end, long dstart, long dend, bool paste);
void edit_inserttrack(pxm_qt_movie *x, long src, long start, long end, long dst, long dstart, long dend, bool paste);
void edit_cutmovie(pxm_qt_movie *x, long start, long end, bool noshift);
void edit_cuttrack(pxm_qt_movie *x, long track, long start, long end, bool noshift);
// Modes: 0 keep [start, end) moved to 0, 1 keep it in place, 2 moved and stretched to the old
// duration.
void edit_trimmovie(pxm_qt_movie *x, long start, long end, long mode);
void edit_trimtrack(pxm_qt_movie *x, long track, long start, long end, long mode);
void edit_scalemovie(pxm_qt_movie *x, long start, long end, long newend);
void edit_scaletrack(pxm_qt_movie *x, long track, long start, long end, long newend);
void edit_tightenmovie(pxm_qt_movie *x);
void edit_tightentrack(pxm_qt_movie *x, long track);
void edit_moviematrix(pxm_qt_movie *x, const int32_t m[9]);
void edit_trackmatrix(pxm_qt_movie *x, long track, const int32_t m[9]);
// Registers the primitives as private messages; the matrices' and "undo"; and makes the
// "duration" attributes.
void edit_prims_init(t_class *c);
void edit_matrix_init(t_class *c);
void edit_attrs(MovieAttrs &a);

}  // namespace pxm
