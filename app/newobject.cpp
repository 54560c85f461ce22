// Boxes made from attribute text, and an attribute set from the entry of a dictionary that
// fits it best.
#include "app/newobject.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/containers/dictionary.h"

namespace {

// Attribute texts are formatted into this many bytes, the last for the terminating zero.
constexpr size_t kTextSize = 4096;

// The box dictionary parsed from the attribute text, wrapped as "box" of the dictionary the
// patcher is given.
t_object *fromtext(t_object *patcher, const char *text) {
    t_dictionary *box = dictionary_fromstring(text);
    if (!box) return nullptr;
    t_dictionary *outer = dictionary_new();
    if (!outer) {
        object_free(box);
        return nullptr;
    }
    dictionary_appenddictionary(outer, gensym("box"), reinterpret_cast<t_object *>(box));
    t_object *made = newobject_fromdictionary(patcher, outer);
    object_free(outer);
    return made;
}

// Frees atoms handed out by the attribute and dictionary getters.
struct Atoms {
    long ac = 0;
    t_atom *av = nullptr;
    ~Atoms() {
        if (av) sysmem_freeptr(av);
    }
};

bool numeric(short type) { return type == A_LONG || type == A_FLOAT; }

// Whether the entry's atoms can stand for the attribute's current value.
bool fits(t_symbol *style, const Atoms &current, long ac, const t_atom *av) {
    if (ac != current.ac) return false;
    if (style == gensym("onoff") && ac == 1) return av[0].a_type == A_LONG && av[0].a_w.w_long < 2;
    if (style == gensym("rgba") && ac == 4) {
        if (av[0].a_type != A_FLOAT) return false;
        for (long i = 0; i < 4; ++i)
            if (atom_getfloat(av + i) > 1) return false;
        return true;
    }
    for (long i = 0; i < ac; ++i) {
        const short want = current.av[i].a_type, have = av[i].a_type;
        if (want != have && !(numeric(want) && numeric(have))) return false;
    }
    return true;
}

}  // namespace

extern "C" {

RUX_API t_object *newobject_sprintf(t_object *patcher, const char *fmt, ...) {
    char text[kTextSize];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt ? fmt : "", ap);  // a longer text keeps its first 4,095 characters
    va_end(ap);
    return fromtext(patcher, text);
}

RUX_API t_object *newobject_fromdictionary(t_object *patcher, t_dictionary *d) {
    if (!patcher || !d) return nullptr;
    t_atom arg, result;
    atom_setobj(&arg, reinterpret_cast<t_object *>(d));
    atom_setobj(&result, nullptr);
    if (object_method_typed(patcher, gensym("newobject"), 1, &arg, &result) != RUX_ERR_NONE) return nullptr;
    return result.a_type == A_OBJ ? result.a_w.w_obj : nullptr;
}

}  // extern "C"

t_object *newobject_fromstring(const char *text, t_object *patcher) {
    if (!text) text = "";
    std::string attrs;
    if (!std::strncmp(text, "newobj", 6)) {
        attrs = std::string("@ruxclass ") + text;
        if (attrs.size() > kTextSize - 1) attrs.resize(kTextSize - 1);
    } else {
        // The text becomes the typed text of an object box: one quoted word, its own quotes
        // escaped so that they reach the box unchanged.
        attrs = "@ruxclass newobj @text \"";
        for (const char *p = text; *p && attrs.size() < kTextSize - 2; ++p) {
            if (*p == '"') attrs += '\\';
            attrs += *p;
        }
        attrs += '"';
    }
    return fromtext(patcher, attrs.c_str());
}

long object_attr_setfromdictionary(t_dictionary *d, t_object *x, t_symbol *attrname) {
    if (!d || !x || !attrname) return -1;
    if (dictionary_hasentry(d, attrname)) {
        long ac = 0;
        t_atom *av = nullptr;
        dictionary_getatoms(d, attrname, &ac, &av);
        return object_attr_setvalueof(x, attrname, ac, av);
    }
    t_symbol *style = nullptr;
    {
        Atoms s;
        if (object_attr_attr_getvalueof(x, attrname, gensym("style"), &s.ac, &s.av) == RUX_ERR_NONE && s.ac > 0 &&
            s.av[0].a_type == A_SYM)
            style = s.av[0].a_w.w_sym;
    }
    Atoms current;
    if (object_attr_getvalueof(x, attrname, &current.ac, &current.av) != RUX_ERR_NONE) current.ac = 0;
    long keycount = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys(d, &keycount, &keys) != RUX_ERR_NONE) return -1;
    long result = -1;
    for (long k = 0; k < keycount; ++k) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, keys[k], &ac, &av) != RUX_ERR_NONE || !fits(style, current, ac, av)) continue;
        result = object_attr_setvalueof(x, attrname, ac, av);
        break;
    }
    dictionary_freekeys(d, keycount, keys);
    return result;
}
