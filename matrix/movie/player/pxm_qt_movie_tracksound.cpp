// The sound controls of a movie's tracks: volume (of any track), and the balance, bass and treble
// of sound tracks, read and set through the sound media's handler.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_edit.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/player/pxm_qt_movie_track.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// The value of a control as the user sees it, from the framework's.
long pxm_qt_movie_tracksoundget(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv) {
    long index = 0;
    mv::Movie m = nullptr;
    if (!track_query(x, argc, argv, &index, &m) || !rv) return PXM_ERR_GENERIC;
    t_pxm_result r = PXM_ERR_GENERIC;
    mv::Track t = edit_track(m, index);
    // md may be null here; it is used only below track_is_sound, which is false for a track
    // without media.
    mv::Media md = t ? qt().track_media(t) : nullptr;
    double value = 0;
    const std::string what = s->name;
    if (t && what == "gettrackvol") {
        // Volume is 8.8 fixed point, so 128 answers 0.5 and 256 answers 1.0.
        value = qt().track_volume(t) / 256.0;
        r = PXM_ERR_NONE;
    } else if (t && track_is_sound(t)) {
        int16_t balance = 0, bass = 0, treble = 0;
        // If the handler refuses, r keeps its error and no answer is written. The balance scale is
        // 128, so 64 answers 0.5.
        if (what == "gettrackpan" && qt().media_balance(md, &balance) == mv::kOk) {
            value = balance / 128.0;
            r = PXM_ERR_NONE;
        } else if ((what == "gettrackbass" || what == "gettracktreble") && qt().media_bass_treble(md, &bass, &treble) == mv::kOk) {
            value = (what == "gettrackbass" ? bass : treble) / 255.0;
            r = PXM_ERR_NONE;
        }
    }
    if (r == PXM_ERR_NONE) {
        t_atom a;
        atom_setfloat(&a, value);
        track_answer(rv, index, {a});
    }
    // This comes last because t and md may belong to the temporary movie, and it runs for failed
    // queries too.
    pxm_qt_movie_tempmovie_close(x);
    return r;
}

void *pxm_qt_movie_tracksoundset(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv) {
    const std::string what = s->name;
    track_each(x, argc, argv, [&](long index, long ac, t_atom *av) {
        mv::Track t = edit_track(x->movie, index);
        if (!t) return;
        // With no value, volume goes to full and the other controls go to their neutral 0.
        float v = what == "trackvol" ? 1.0f : 0.0f;
        pxm_atom_arg_getfloat(&v, 0, ac, av);
        // The limit keeps the scaled values inside int16_t. Fractions are cut toward zero: a
        // volume of 0.3 is 76.8 and is stored as 76.
        const double c = std::clamp<double>(v, -1.0, 1.0);
        if (what == "trackvol") {
            qt().track_set_volume(t, static_cast<int16_t>(std::trunc(c * 256)));
            return;
        }
        mv::Media md = qt().track_media(t);
        if (!track_is_sound(t)) return;
        if (what == "trackpan") {
            qt().media_set_balance(md, static_cast<int16_t>(std::trunc(c * 128)));
            return;
        }
        int16_t bass = 0, treble = 0;
        // Bass and treble can only be written as a pair, so the current pair is read first and the
        // one not named is written back unchanged. If the read fails, neither is touched.
        if (qt().media_bass_treble(md, &bass, &treble) != mv::kOk) return;
        // A level of 0.5 is stored as 127 and reads back as about 0.498.
        const auto level = static_cast<int16_t>(std::trunc(c * 255));
        if (what == "trackbass") qt().media_set_bass_treble(md, level, treble);
        else qt().media_set_bass_treble(md, bass, level);
    });
    return nullptr;
}

}  // namespace

void pxm_qt_movie_tracksound_init(t_class *c) {
    // The names must match the strings tested in the getter; one it does not know ends in an
    // error.
    for (const char *name : {"gettrackvol", "gettrackpan", "gettrackbass", "gettracktreble"}) {
        pxm_class_addmethod(c, as_method(pxm_qt_movie_tracksoundget), name, A_CANT, 0);
        pxm_class_addtypedwrapper(c, as_method(pxm_qt_movie_tracksoundget), name, A_GIMMEBACK, 0);
    }
    for (const char *name : {"trackvol", "trackpan", "trackbass", "tracktreble"})
        pxm_class_addmethod(c, as_method(pxm_qt_movie_tracksoundset), name, A_DEFER_LOW, 0);
}

}  // namespace pxm
