// What the movie object's track messages share: the movie a query reads from (the movie, or a
// source named in the message opened as the temporary movie) and the answers they give.
#pragma once

#include <vector>

#include "matrix/movie/player/pxm_qt_movie.h"
#include "rux_atom.h"

namespace pxm {

// The track index of a query and the movie it reads: a first symbol opens that source as the
// temporary movie (the index is then the second atom). False (the query answers 'EROR') when
// the source does not open or there is nothing to read.
bool track_query(pxm_qt_movie *x, long argc, t_atom *argv, long *index, mv::Movie *m);
// The answer of a query: an atom array of the index and the atoms.
void track_answer(t_atom *rv, long index, const std::vector<t_atom> &atoms);
// The track count a setting is bound by: the temporary movie's when one is open; 'EROR' when
// neither is open.
t_pxm_result pxm_qt_movie_trackcount(pxm_qt_movie *x, t_atom *out);
// Runs a setting for the index of the first atom (every track, the last first, for -1) with the
// atoms after it, on the movie's tracks.
template <typename F> void track_each(pxm_qt_movie *x, long argc, t_atom *argv, F run) {
    if (argc < 1 || !argv || !x->movie) return;
    const long index = static_cast<long>(atom_getlong(argv));
    t_atom count;
    if (pxm_qt_movie_trackcount(x, &count) != PXM_ERR_NONE) return;
    const long n = static_cast<long>(atom_getlong(&count));
    if (index > n) return;
    if (index == -1) {
        for (long i = n; i >= 1; --i) run(i, argc - 1, argv + 1);
    } else {
        run(index, argc - 1, argv + 1);
    }
}
// Whether the track's media is sound.
bool track_is_sound(mv::Track t);

}  // namespace pxm
