// The older names of the movie utilities, kept for plug-ins built against them.
#include "pxm_qt_utils.h"
#include "matrix/movie/pxm_qt_utils_internal.h"

using namespace pxm;

extern "C" {

// Forwards each call under a pxm_qtutils_ name to the pxm_qt_utils_ function of the same ending,
// and hands back its result. No state is kept and no argument is checked here, so null handling,
// fallbacks and ownership are those of the function called. A change to one of those functions
// therefore reaches plug-ins using either name.
PXM_API uint32_t pxm_qtutils_sym2filetype(t_symbol *s) { return pxm_qt_utils_sym2filetype(s); }

PXM_API t_symbol *pxm_qtutils_filetype2sym(uint32_t type) { return pxm_qt_utils_filetype2sym(type); }

PXM_API uint32_t pxm_qtutils_sym2mediatype(t_symbol *s) { return pxm_qt_utils_sym2mediatype(s); }

PXM_API t_symbol *pxm_qtutils_mediatype2sym(uint32_t type) { return pxm_qt_utils_mediatype2sym(type); }

PXM_API t_symbol *pxm_qtutils_tracktype_get(t_pxm_qt_track track) { return pxm_qt_utils_tracktype_get(track); }

PXM_API t_symbol *pxm_qtutils_trackname_get(t_pxm_qt_track track) { return pxm_qt_utils_trackname_get(track); }

PXM_API long pxm_qtutils_trackname_set(t_pxm_qt_track track, t_symbol *name) {
    return pxm_qt_utils_trackname_set(track, name);
}

// Short strings are filled up with zero bytes here, where pxm_qtutils_sym2mediatype fills with
// spaces.
PXM_API uint32_t pxm_qtutils_str2type(const char *s) { return pxm_qt_utils_str2type(s); }

PXM_API t_pxm_qt_track pxm_qtutils_trackmedia_add(t_pxm_qt_movie movie, uint32_t mediatype, const t_pxm_qt_rect *rect,
                                                  int16_t volume, long timescale) {
    return pxm_qt_utils_trackmedia_add(movie, mediatype, rect, volume, timescale);
}

PXM_API t_pxm_qt_movie pxm_qtutils_moviefile_create(t_symbol **name, short *path, long flags,
                                                    t_pxm_qt_storage *storage) {
    return pxm_qt_utils_moviefile_create(name, path, flags, storage);
}

// Both double conversions run the same byte reversal, so each undoes the other.
PXM_API double pxm_qtutils_double_NtoB(double d) { return pxm_qt_utils_double_NtoB(d); }

PXM_API double pxm_qtutils_double_BtoN(double d) { return pxm_qt_utils_double_BtoN(d); }

// `out` needs five bytes: four characters and the terminating zero.
PXM_API void pxm_qtutils_type2str(uint32_t type, char *out) { pxm_qt_utils_type2str(type, out); }

PXM_API long pxm_qtutils_trackmedia_dispose(t_pxm_qt_track track) { return pxm_qt_utils_trackmedia_dispose(track); }

PXM_API long pxm_qtutils_trackmedia_close(t_pxm_qt_track track, long trackstart, long mediatime) {
    return pxm_qt_utils_trackmedia_close(track, trackstart, mediatime);
}

PXM_API t_pxm_qt_media pxm_qtutils_trackmedia_get(t_pxm_qt_track track) { return pxm_qt_utils_trackmedia_get(track); }

// The one forwarder that converts an argument: the storage comes as a short and is cast to the
// newer type. A storage of 0 still answers 0, with nothing closed and the movie not disposed.
PXM_API long pxm_qtutils_moviefile_close(t_pxm_qt_movie movie, short storage) {
    return pxm_qt_utils_moviefile_close(movie, static_cast<t_pxm_qt_storage>(storage));
}

}  // extern "C"
