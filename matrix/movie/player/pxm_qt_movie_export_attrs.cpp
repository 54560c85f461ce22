// The movie object's export attributes: the exporter chosen (pxm_qt_movie_export.cpp), the video codec, its quality and the audio codec the
// next export uses. An unknown video codec changes nothing; an unknown quality reads back as the
// nearest the table has; an unknown audio codec means
// none.
#include <cstddef>

#include "pxm_library.h"
#include "pxm_qt_codec.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "rux_atom.h"

namespace pxm {

namespace {

t_symbol *sym_or_empty(t_atom *av) {
    return atom_gettype(av) == A_SYM ? atom_getsym(av) : _pxm_sym_nothing;
}

void *pxm_qt_movie_codec_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (ac <= 0 || !av) return nullptr;
    t_symbol *s = sym_or_empty(av);
    if (const uint32_t type = pxm_qt_codec_sym2type(s)) {
        x->codec = s;
        x->codec_type = type;
    }
    return nullptr;
}

void *pxm_qt_movie_codecquality_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (ac <= 0 || !av) return nullptr;
    x->codecqualityvalue = pxm_qt_codec_sym2qual(sym_or_empty(av));
    x->codecquality = pxm_qt_codec_qual2sym(x->codecqualityvalue);
    return nullptr;
}

void *pxm_qt_movie_acodec_set(pxm_qt_movie *x, void *, long ac, t_atom *av) {
    if (ac <= 0 || !av) return nullptr;
    x->acodec = sym_or_empty(av);
    x->acodec_type = pxm_qt_codec_sym2acodec(x->acodec);
    return nullptr;
}

}  // namespace

void movie_export_attrs(MovieAttrs &a) {
    a["exporter"] = movie_attr("exporter", _pxm_sym_long, kMovieAttrUser, nullptr,
                               reinterpret_cast<t_movie_setter>(pxm_qt_movie_exporter_set), offsetof(pxm_qt_movie, exporter));
    a["codec"] = movie_attr("codec", _pxm_sym_symbol, kMovieAttrUser, nullptr, pxm_qt_movie_codec_set, offsetof(pxm_qt_movie, codec));
    a["codecquality"] = movie_attr("codecquality", _pxm_sym_symbol, kMovieAttrUser, nullptr, pxm_qt_movie_codecquality_set,
                                   offsetof(pxm_qt_movie, codecquality));
    a["acodec"] = movie_attr("acodec", _pxm_sym_symbol, kMovieAttrUser, nullptr, pxm_qt_movie_acodec_set, offsetof(pxm_qt_movie, acodec));
}

}  // namespace pxm
