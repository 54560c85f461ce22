// The sound output to the audio engine in its least form: the movie's own sound plays through the
// framework; "soc" names the spigot~ that would take it, and DSP state changes swap that name in
// and out. There is no player yet, so the movie never hands its sound over.
#include "pxm_atom.h"
#include "pxm_library.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/pxm_qt_start.h"
#include "rux_atom.h"
#include "rux_qelem.h"

namespace pxm {

namespace {

void *word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

void *soc_get(pxm_qt_movie *x, void *, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return word(r);
    atom_setsym(*av, x->soc ? x->soc : _pxm_sym_nothing);
    return nullptr;
}

void *soc_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    x->soc = ac > 0 && av ? atom_getsym(av) : _pxm_sym_nothing;
    movie_setvolume(x);
    return nullptr;
}

void *m_exportaudio(pxm_qt_movie *, t_symbol *, long, t_atom *) { return nullptr; }

void *m_dspstate_notify(pxm_qt_movie *x, long state) {
    x->dspstate = state ? 1 : 0;
    if (x->dspq) qelem_set(x->dspq);
    return nullptr;
}

void *m_spigot_connected(pxm_qt_movie *) { return nullptr; }

}  // namespace

void movie_socrestore(pxm_qt_movie *x) {
    if (!qt_version().v7) return;
    if (x->dspstate) {
        if (x->socremembered && x->socremembered != _pxm_sym_nothing) {
            x->soc = x->socremembered;
            x->socremembered = _pxm_sym_nothing;
        }
    } else {
        x->socremembered = x->soc;
        x->soc = _pxm_sym_nothing;
    }
    movie_setvolume(x);
}

void movie_soundfill(pxm_qt_movie *) {}
void movie_sound_rate(pxm_qt_movie *, float) {}
void movie_sound_stop(pxm_qt_movie *) {}
void movie_sound_resync(pxm_qt_movie *) {}
bool movie_sound_hasplayer(pxm_qt_movie *) { return false; }
void movie_sound_notify(pxm_qt_movie *, t_symbol *, t_symbol *, void *) {}
void movie_sound_free(pxm_qt_movie *) {}

void movie_sound_opened(pxm_qt_movie *x) {
    if (qt_version().v7 && x->soc && x->soc != _pxm_sym_nothing) m_exportaudio(x, nullptr, 0, nullptr);
}

void movie_sound_attrs(MovieAttrs &a) { a["soc"] = movie_attr("soc", _pxm_sym_symbol, kMovieAttrUser, soc_get, soc_set); }

void movie_sound_init(t_class *c) {
    pxm_class_addmethod(c, as_method(m_exportaudio), "exportaudio", A_USURP_LOW, 0);
    pxm_class_addmethod(c, as_method(m_dspstate_notify), "dspstate_notify", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_spigot_connected), "spigot_connected", A_CANT, 0);
}

}  // namespace pxm
