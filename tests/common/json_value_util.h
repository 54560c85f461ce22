// Frees what the JSON reader gives: a dictionary frees its own values, and the atom arrays the
// reader makes own theirs.
#pragma once

#include <string>

#include "rux.h"
#include "rux_json.h"

namespace ruxtest {

inline void free_json_value(t_atom &a) {
    if (a.a_type != A_OBJ || !a.a_w.w_obj) return;
    object_free(a.a_w.w_obj);
    a.a_type = A_NOTHING;
}

// The dictionary of a JSON text (the caller frees it), or null when the text holds none.
inline t_dictionary *parse_dictionary(const std::string &json) {
    t_jsonreader *r = jsonreader_new();
    t_atom a;
    atom_setobj(&a, nullptr);
    jsonreader_parsestring(r, json.c_str(), &a);
    object_free(r);
    t_object *o = a.a_type == A_OBJ ? a.a_w.w_obj : nullptr;
    if (o && object_classname(o) != gensym("dictionary")) {
        object_free(o);
        o = nullptr;
    }
    return reinterpret_cast<t_dictionary *>(o);
}

// The JSON text the writer makes of a dictionary.
inline std::string json_text(t_dictionary *d) {
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    object_method(w, gensym("getoutput"), &h);
    std::string text = h && *h ? std::string(*h) : std::string();
    object_free(w);
    return text;
}

}  // namespace ruxtest
