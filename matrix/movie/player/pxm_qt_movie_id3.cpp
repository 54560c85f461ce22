// The movie's text items as attributes ("id3artist" ...): item 1 of the movie's user data of a
// type made of the byte 0xA9 and three letters, at most 255 bytes in either direction (cut where a
// character ends).
#include <cstring>
#include <string>

#include "pxm_atom.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

constexpr size_t kTextMax = 255;

struct Item {
    const char *attr;
    const char letters[4];
};
const Item kItems[] = {{"id3artist", "ART"}, {"id3album", "alb"}, {"id3name", "nam"}, {"id3comment", "cmt"},
                       {"id3date", "day"},   {"id3track", "trk"}, {"id3url", "url"},  {"id3encoder", "enc"}};

// The user-data type of the attribute, 0 for none of the eight.
mv::FourCC type_of(void *attr) {
    auto *name = attr ? static_cast<t_symbol *>(object_method(attr, _pxm_sym_getname)) : nullptr;
    for (const Item &i : kItems)
        if (name && std::strcmp(name->name, i.attr) == 0)
            return mv::fourcc('\xa9', i.letters[0], i.letters[1], i.letters[2]);
    return 0;
}

// At most 255 bytes, not ending inside a character.
std::string cut(std::string text) {
    if (text.size() <= kTextMax) return text;
    size_t n = kTextMax;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80) --n;
    text.resize(n);
    return text;
}

void *pxm_qt_movie_id3_get(pxm_qt_movie *x, void *attr, long *ac, t_atom **av) {
    if (t_pxm_result r = movie_answer(ac, av, 1)) return reinterpret_cast<void *>(static_cast<intptr_t>(r));
    std::string text;
    const mv::FourCC type = type_of(attr);
    if (x->movie && type && qt().userdata_get(qt().movie_userdata(x->movie), type, 1, &text) == mv::kOk)
        text = cut(text.substr(0, text.find('\0')));
    else
        text.clear();
    atom_setsym(*av, gensym(text.c_str()));
    return nullptr;
}

void *pxm_qt_movie_id3_set(pxm_qt_movie *x, void *attr, long ac, t_atom *av) {
    const mv::FourCC type = type_of(attr);
    // A value that is no text sets nothing.
    if (ac < 1 || !av || !x->movie || !type || atom_gettype(av) != A_SYM) return nullptr;
    const std::string text = cut(atom_getsym(av)->name);
    mv::UserData ud = qt().movie_userdata(x->movie);
    while (qt().userdata_remove(ud, type, 1) == mv::kOk) {
    }
    qt().userdata_add(ud, text.data(), text.size(), type);
    return nullptr;
}

}  // namespace

void pxm_qt_movie_id3_init(t_class *c) {
    t_symbol *category = gensym("category");
    t_symbol *sticky = gensym("sticky_attr");
    if (t_object *value = attribute_new_parse("category", gensym("symbol"), 0, "ID3")) class_sticky(c, sticky, category, value);
    for (const Item &i : kItems)
        if (t_object *attr = movie_attr(i.attr, _pxm_sym_symbol, kMovieAttrUser, pxm_qt_movie_id3_get, pxm_qt_movie_id3_set))
            pxm_class_addattr(c, attr);
    class_sticky_clear(c, sticky, category);
}

}  // namespace pxm
