// The movie object's track messages: queries of the tracks of the movie or of a movie named in
// the message (opened as the temporary movie for the query; "gettrackcount" leaves it open for
// the queries that follow), settings of one track or of all, and adding and deleting tracks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "pxm_qt_utils.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_edit.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/player/pxm_qt_movie_track.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// A get message runs in three stages: track_query settles the track index and the movie to read,
// query_of maps the selector to a worker that appends atoms to a vector, and track_answer packs
// the index and those atoms into one array object. Settings run through track_each, which calls a
// lambda once per chosen index; the lambda branches on the selector's name and acts on x->movie.
// Queries prefer the temporary movie when one is open, so the two paths may look at different
// movies. A name bound in the init function works only if query_of or a branch of the setter knows
// it too.
t_atom lng_atom(long v) {
    t_atom a;
    atom_setlong(&a, v);
    return a;
}
t_atom flt_atom(double v) {
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}
t_atom sym_atom(t_symbol *s) {
    t_atom a;
    atom_setsym(&a, s);
    return a;
}

// The fallback is stored first, so it is what comes back when the call writes nothing for atom i.
long long_arg(long argc, t_atom *argv, long i, long fallback) {
    t_atom_long v = fallback;
    pxm_atom_arg_getlong(&v, i, argc, argv);
    return static_cast<long>(v);
}
// The value passes through a float, so a fallback must survive that narrowing. Those used here,
// 0.5 and -1.0, are exact in a float, and set_gmode relies on this when it compares the result
// with -1.0.
double float_arg(long argc, t_atom *argv, long i, double fallback) {
    float v = static_cast<float>(fallback);
    pxm_atom_arg_getfloat(&v, i, argc, argv);
    return v;
}

using Query = t_pxm_result (*)(mv::Movie m, mv::Track t, std::vector<t_atom> &out);

// ---- the query workers: the atoms after the index ----

t_pxm_result q_name(mv::Movie, mv::Track t, std::vector<t_atom> &out) {
    t_symbol *name = pxm_qt_utils_trackname_get(pxm_of(t));
    // An empty name is replaced by a placeholder built from the track's type, so the answer does
    // not carry an empty symbol. The text is cut to fit the 512-byte buffer.
    if (name == _pxm_sym_nothing || !name->name[0]) {
        char text[512];
        std::snprintf(text, sizeof text, "\324unnamed %s\325", pxm_qt_utils_tracktype_get(pxm_of(t))->name);
        name = gensym(text);
    }
    out.push_back(sym_atom(name));
    return PXM_ERR_NONE;
}

t_pxm_result q_type(mv::Movie, mv::Track t, std::vector<t_atom> &out) {
    out.push_back(sym_atom(pxm_qt_utils_tracktype_get(pxm_of(t))));
    return PXM_ERR_NONE;
}

t_pxm_result q_typecode(mv::Movie, mv::Track t, std::vector<t_atom> &out) {
    // A track without media fails the whole query before anything is appended.
    if (!qt().track_media(t)) return PXM_ERR_GENERIC;
    out.push_back(sym_atom(pxm_qt_utils_mediatypecode_get(pxm_of(t))));
    return PXM_ERR_NONE;
}

t_pxm_result q_enabled(mv::Movie, mv::Track t, std::vector<t_atom> &out) {
    out.push_back(lng_atom(qt().track_enabled(t) ? 1 : 0));
    return PXM_ERR_NONE;
}

t_pxm_result q_layer(mv::Movie, mv::Track t, std::vector<t_atom> &out) {
    out.push_back(lng_atom(qt().track_layer(t)));
    return PXM_ERR_NONE;
}

t_pxm_result q_dim(mv::Movie, mv::Track t, std::vector<t_atom> &out) {
    // The framework gives 16.16 fixed-point sizes, and the shift drops the fraction: 320.5 is held
    // as 0x01408000 and answers 320.
    mv::Fixed w = 0, h = 0;
    qt().track_dimensions(t, &w, &h);
    out.push_back(lng_atom(w >> 16));
    out.push_back(lng_atom(h >> 16));
    return PXM_ERR_NONE;
}

t_pxm_result q_clip(mv::Movie, mv::Track t, std::vector<t_atom> &out) {
    mv::Region *r = qt().track_clip_region(t);
    // Four -1 values stand for a track with no clip region. The order appended is left, top,
    // right, bottom, the same order "trackclip" takes, so an answer can be sent back as a setting.
    t_pxm_qt_rect b{-1, -1, -1, -1};
    if (r) pxm_qt_region_getbounds(&b, r);
    // The region is this function's to release, and its bounds are already copied into b.
    qt().region_dispose(r);
    for (long v : {static_cast<long>(b.left), static_cast<long>(b.top), static_cast<long>(b.right), static_cast<long>(b.bottom)})
        out.push_back(lng_atom(v));
    return PXM_ERR_NONE;
}

t_pxm_result q_gmode(mv::Movie, mv::Track t, std::vector<t_atom> &out) {
    mv::Media md = qt().track_media(t);
    if (!md) return PXM_ERR_GENERIC;
    // Media other than video answers four -1 atoms, so the list keeps the length it has for video:
    // the mode and three colour components.
    if (qt().media_type(md) != mv::kVideoMedia) {
        for (int i = 0; i < 4; ++i) out.push_back(lng_atom(-1));
        return PXM_ERR_NONE;
    }
    uint16_t op[3] = {};
    out.push_back(lng_atom(qt().media_graphics_mode(md, op)));
    // Components run from 0 to 65535 in the framework and are answered as 0.0 to 1.0.
    for (uint16_t c : op) out.push_back(flt_atom(c / 65535.0));
    return PXM_ERR_NONE;
}

t_pxm_result q_offset(mv::Movie, mv::Track t, std::vector<t_atom> &out) {
    out.push_back(lng_atom(qt().track_offset(t)));
    return PXM_ERR_NONE;
}

t_pxm_result q_duration(mv::Movie, mv::Track t, std::vector<t_atom> &out) {
    out.push_back(lng_atom(qt().track_duration(t)));
    return PXM_ERR_NONE;
}

t_pxm_result q_timescale(mv::Movie, mv::Track t, std::vector<t_atom> &out) {
    mv::Media md = qt().track_media(t);
    // The time scale belongs to the media, so a track without any is an error rather than a 0.
    if (!md) return PXM_ERR_GENERIC;
    out.push_back(lng_atom(qt().media_timescale(md)));
    return PXM_ERR_NONE;
}

t_pxm_result q_codec(mv::Movie, mv::Track t, std::vector<t_atom> &out) {
    mv::Media md = qt().track_media(t);
    if (!md) return PXM_ERR_GENERIC;
    mv::FourCC format = 0;
    // Only the first sample description is read. A track whose later samples use another format
    // still answers this one.
    if (qt().media_sample_format(md, 1, &format) != mv::kOk) return PXM_ERR_GENERIC;
    std::string name;
    const mv::FourCC type = qt().media_type(md);
    if (type == mv::kSoundMedia) {
        // A sound format of 0 is looked up as 'raw '.
        if (format == 0) format = mv::fourcc('r', 'a', 'w', ' ');
        qt().sound_format_name(format, &name);
    } else if (type == mv::kVideoMedia) {
        mv::CodecInfo info;
        // A failed lookup leaves the name empty, and so does media that is neither sound nor
        // video; both answer the empty symbol with success.
        if (qt().codec_info(format, nullptr, &info) == mv::kOk) name = info.name;
    }
    out.push_back(sym_atom(gensym(name.c_str())));
    return PXM_ERR_NONE;
}

// gettrackinfo: the second atom of the name, type, enabled and layer answers.
t_pxm_result q_info(mv::Movie m, mv::Track t, std::vector<t_atom> &out) {
    // Each worker appends one atom to the same list, in this order, so a full answer is the index
    // plus four atoms. The first failure ends the query, and the caller then discards what was
    // gathered.
    for (Query q : {q_name, q_type, q_enabled, q_layer})
        if (t_pxm_result r = q(m, t, out)) return r;
    return PXM_ERR_NONE;
}

// Symbols are unique per string, so comparing pointers is enough. "getgmode" is a second name for
// "gettrackgmode". An unknown selector gives null, which the caller turns into an error;
// "gettrackcount" has no row because it is handled before the lookup.
Query query_of(t_symbol *s) {
    static const std::pair<const char *, Query> table[] = {
        {"gettrackinfo", q_info},       {"gettrackname", q_name},         {"gettracktype", q_type},
        {"gettracktypecode", q_typecode}, {"gettrackenabled", q_enabled}, {"gettracklayer", q_layer},
        {"gettrackdim", q_dim},         {"gettrackclip", q_clip},         {"gettrackgmode", q_gmode},
        {"getgmode", q_gmode},          {"gettrackoffset", q_offset},     {"gettrackduration", q_duration},
        {"gettracktimescale", q_timescale}, {"gettrackcodec", q_codec}};
    for (const auto &row : table)
        if (s == gensym(row.first)) return row.second;
    return nullptr;
}

long pxm_qt_movie_trackget(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv) {
    long index = 0;
    mv::Movie m = nullptr;
    if (!track_query(x, argc, argv, &index, &m) || !rv) return PXM_ERR_GENERIC;
    // The count is answered as a plain number, not an array, and the index is ignored.
    if (s == gensym("gettrackcount")) {
        atom_setlong(rv, qt().movie_track_count(m));
        return PXM_ERR_NONE;
    }
    t_pxm_result r = PXM_ERR_GENERIC;
    mv::Track t = edit_track(m, index);
    Query q = query_of(s);
    std::vector<t_atom> out;
    if (t && q) r = q(m, t, out);
    // The answer is written only on success; on failure rv stays as it was.
    if (r == PXM_ERR_NONE) track_answer(rv, index, out);
    // The close comes after the worker has run, because t may belong to the temporary movie. It
    // also runs when the query failed.
    pxm_qt_movie_tempmovie_close(x);
    return r;
}

// ---- settings ----

void set_gmode(mv::Track t, long argc, t_atom *argv, bool colour_only) {
    mv::Media md = qt().track_media(t);
    if (!md) return;
    uint16_t op[3] = {};
    // The current mode and colour are read first, so whatever the message leaves out can be
    // written back unchanged.
    long mode = qt().media_graphics_mode(md, op);
    // Clamping comes before the cast because a double outside the range of uint16_t has no defined
    // conversion. The fraction is dropped: 0.5 gives 32767.
    auto component = [](double v) { return static_cast<uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0); };
    // Here the atoms are the three components and the mode is kept; a missing component becomes
    // 0.5.
    if (colour_only) {
        const uint16_t c[3] = {component(float_arg(argc, argv, 0, 0.5)), component(float_arg(argc, argv, 1, 0.5)),
                               component(float_arg(argc, argv, 2, 0.5))};
        qt().media_set_graphics_mode(md, static_cast<int16_t>(mode), c);
        return;
    }
    mode = long_arg(argc, argv, 0, mode);
    const double red = float_arg(argc, argv, 1, -1.0);
    // A red of -1.0 means none was given, so the old colour stays and only the mode changes. Once
    // red is present, missing green and blue become 0.5: the atoms 32 1.0 set mode 32 with the
    // colour 65535 32767 32767.
    if (red == -1.0) {
        qt().media_set_graphics_mode(md, static_cast<int16_t>(mode), op);
        return;
    }
    const uint16_t c[3] = {component(red), component(float_arg(argc, argv, 2, 0.5)), component(float_arg(argc, argv, 3, 0.5))};
    qt().media_set_graphics_mode(md, static_cast<int16_t>(mode), c);
}

void *pxm_qt_movie_trackset(pxm_qt_movie *x, t_symbol *s, long argc, t_atom *argv) {
    // A null selector becomes an empty string, which matches no branch below.
    const std::string what = s ? s->name : "";
    track_each(x, argc, argv, [&](long index, long ac, t_atom *av) {
        mv::Track t = edit_track(x->movie, index);
        // track_each bounds the index by the temporary movie's count when one is open, so x->movie
        // may have no such track. The null test skips it and lets a run over all tracks go on.
        if (!t) return;
        if (what == "tracklayer") {
            qt().track_set_layer(t, static_cast<int16_t>(long_arg(ac, av, 0, 0)));
        } else if (what == "trackname") {
            // Anything but a symbol, or no atom at all, sets the empty name.
            t_symbol *name = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : _pxm_sym_nothing;
            pxm_qt_utils_trackname_set(pxm_of(t), name);
        } else if (what == "trackdim") {
            // Pixels become 16.16 fixed point, so 320 is stored as 20971520. The shift is done
            // unsigned because shifting a negative signed value was undefined before C++20. A
            // missing width or height becomes 1.
            qt().track_set_dimensions(t, static_cast<mv::Fixed>(static_cast<uint32_t>(long_arg(ac, av, 0, 1)) << 16),
                                      static_cast<mv::Fixed>(static_cast<uint32_t>(long_arg(ac, av, 1, 1)) << 16));
        } else if (what == "trackclip") {
            const long l = long_arg(ac, av, 0, 0), tp = long_arg(ac, av, 1, 0), r = long_arg(ac, av, 2, 0),
                       b = long_arg(ac, av, 3, 0);
            // Four zeros, or no atoms after the index, remove the clip instead of setting an empty
            // one.
            if (!l && !tp && !r && !b) {
                qt().track_set_clip_region(t, nullptr);
                return;
            }
            // Edges are limited to what a 16-bit rectangle holds, so 40000 becomes 32767 instead
            // of wrapping to a negative edge.
            auto s16 = [](long v) { return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX)); };
            // The message gives left, top, right, bottom while the rectangle takes top, left,
            // bottom, right: 10 20 110 220 becomes {20, 10, 220, 110}.
            mv::Region *region = qt().region_new(mv::Rect16{s16(tp), s16(l), s16(b), s16(r)});
            qt().track_set_clip_region(t, region);
            qt().region_dispose(region);
        } else if (what == "trackenabled") {
            // Without a value the track is enabled.
            qt().track_set_enabled(t, long_arg(ac, av, 0, 1) != 0);
        } else if (what == "trackduration") {
            pxm_qt_movie_trackduration_set(x, index, ac, av);
        } else if (what == "tracktimescale") {
            // Media is needed to hold the time scale; a track without it is skipped silently.
            if (mv::Media md = qt().track_media(t))
                qt().media_set_timescale(md, static_cast<mv::TimeScale>(long_arg(ac, av, 0, 600)));
        } else if (what == "trackoffset") {
            qt().track_set_offset(t, static_cast<mv::TimeValue>(long_arg(ac, av, 0, 0)));
        } else if (what == "trackgmode" || what == "gmode") {
            set_gmode(t, ac, av, false);
        } else if (what == "trackopcolor" || what == "opcolor") {
            set_gmode(t, ac, av, true);
        }
    });
    return nullptr;
}

void *pxm_qt_movie_addtrack(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    if (!x->movie || argc < 1 || !argv) return nullptr;
    t_symbol *type = atom_getsym(argv);
    t_symbol *name = _pxm_sym_nothing;
    long scale = 600;
    if (argc > 1) {
        t_symbol *second = atom_getsym(argv + 1);
        // The second atom may be a name or, when it holds no symbol, the time scale. After the
        // type, "foo 1000" gives the name foo and scale 1000, while 1000 alone gives that scale
        // and an empty name. A name without a scale keeps 600.
        if (second != _pxm_sym_nothing) {
            name = second;
            if (argc > 2) scale = static_cast<long>(atom_getlong(argv + 2));
        } else {
            scale = static_cast<long>(atom_getlong(argv + 1));
        }
    }
    const uint32_t media = pxm_qt_utils_sym2mediatype(type);
    // A type without a media handler is no track type either.
    if (!media || !qt().component_next(nullptr, mv::ComponentDescription{mv::kMediaHandler, media, 0, 0, 0})) {
        pxm_object_error(x, "pxm.qt.movie: bad track type");
        return nullptr;
    }
    // The new track takes the size and place of the object's own rectangle.
    const t_pxm_qt_rect rect{x->rect.top, x->rect.left, x->rect.bottom, x->rect.right};
    t_pxm_qt_track t = pxm_qt_utils_trackmedia_add(pxm_of(x->movie), media, &rect, 1, scale);
    if (t && argc > 1) pxm_qt_utils_trackname_set(t, name);
    return nullptr;
}

void *pxm_qt_movie_deletetrack(pxm_qt_movie *x, t_symbol *, long argc, t_atom *argv) {
    if (!x->movie || argc < 1 || !argv) return nullptr;
    const long index = static_cast<long>(atom_getlong(argv));
    // In the settings -1 means every track; here it is refused, so one message cannot delete them
    // all.
    if (index == -1) return nullptr;
    mv::Track t = edit_track(x->movie, index);
    if (!t) return nullptr;
    // A failure is only posted to the user; the message itself returns null either way.
    if (long err = pxm_qt_utils_trackmedia_dispose(pxm_of(t)))
        pxm_object_error(x, "pxm.qt.movie: error %d disposing of media", static_cast<int>(err));
    return nullptr;
}

}  // namespace

bool track_query(pxm_qt_movie *x, long argc, t_atom *argv, long *index, mv::Movie *m) {
    *index = 0;
    if (argc >= 1 && argv) {
        // A number as first atom yields the empty symbol here and is taken as the index. A real
        // symbol names a source: the scrap, a URL, or a file, tried in that order.
        t_symbol *first = atom_getsym(argv);
        const MovieSyms &s = movie_syms();
        bool opened = true;
        if (first == _pxm_sym_nothing) {
            *index = static_cast<long>(atom_getlong(argv));
            opened = false;
        } else if (first == s.scrap) {
            // The success values differ: the scrap and URL openers return 0, while the file reader
            // below returns 1. Swapping the tests would turn each success into a refusal.
            if (movie_tempscrap_open(x) != 0) return false;
        } else if (pxm_qt_movie_checkurl(x, first)) {
            if (pxm_qt_movie_tempurl_open(x, first) != 0) return false;
        } else if (pxm_qt_movie_tempmovie_read(x, first == s.dialog ? _pxm_sym_nothing : first) != 1) {
            return false;
        }
        // After a source the index is the second atom, so "clip.mov 2" reads track 2 of that file.
        // Without it the index is 0.
        if (opened) *index = argc > 1 ? static_cast<long>(atom_getlong(argv + 1)) : 0;
    }
    // An open temporary movie wins over the object's own movie, even when the message held only a
    // number. This is how a query after "gettrackcount" with a file name still reads that file.
    if (!x->movie && !x->tempmovie) return false;
    *m = x->tempmovie ? x->tempmovie : x->movie;
    return true;
}

void track_answer(t_atom *rv, long index, const std::vector<t_atom> &atoms) {
    std::vector<t_atom> list;
    // The index leads the list, so a size query on track 2 answers 2 320 240.
    list.push_back(lng_atom(index));
    list.insert(list.end(), atoms.begin(), atoms.end());
    atom_setobj(rv, static_cast<t_object *>(object_new(movie_syms().nobox, movie_syms().atomarray,
                                                      static_cast<long>(list.size()), list.data())));
}

t_pxm_result pxm_qt_movie_trackcount(pxm_qt_movie *x, t_atom *out) {
    mv::Movie m = x->tempmovie ? x->tempmovie : x->movie;
    if (!m || !out) return PXM_ERR_GENERIC;
    atom_setlong(out, qt().movie_track_count(m));
    return PXM_ERR_NONE;
}

bool track_is_sound(mv::Track t) {
    // A track without media counts as not sound, so a caller that gets true may use the media
    // without its own null test.
    mv::Media md = qt().track_media(t);
    return md && qt().media_type(md) == mv::kSoundMedia;
}

void pxm_qt_movie_track_init(t_class *c) {
    // Each query is bound twice under one name: as a plain method with the raw signature, and as a
    // typed wrapper whose result comes back through rv.
    for (const char *name : {"gettrackcount", "gettrackinfo", "gettrackname", "gettracktype", "gettracktypecode",
                             "gettrackenabled", "gettracklayer", "gettrackdim", "gettrackclip", "gettrackgmode", "getgmode",
                             "gettrackoffset", "gettrackduration", "gettracktimescale", "gettrackcodec"}) {
        pxm_class_addmethod(c, as_method(pxm_qt_movie_trackget), name, A_CANT, 0);
        pxm_class_addtypedwrapper(c, as_method(pxm_qt_movie_trackget), name, A_GIMMEBACK, 0);
    }
    // These change the movie, so they are deferred to the low-priority queue and do not run inside
    // the sender's call.
    for (const char *name : {"tracklayer", "trackname", "trackdim", "trackclip", "trackenabled", "trackduration",
                             "tracktimescale", "trackoffset", "trackgmode", "gmode", "trackopcolor", "opcolor"})
        pxm_class_addmethod(c, as_method(pxm_qt_movie_trackset), name, A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_addtrack), "addtrack", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_deletetrack), "deletetrack", A_DEFER_LOW, 0);
}

}  // namespace pxm
