// Attribute values of an object in a JSON file: the preferences file of the control object and
// the defaults file of the defaults store share this form.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_hashtab.h"
#include "rux_json.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr.h"
#include "kernel/attributes/attr_meta_pending.h"
#include "kernel/containers/dictionary.h"
#include "platform/plat_file.h"
#include "rux_path.h"
#include "preferences.h"

namespace {

// The attribute's "save" flag, read where it lies (a preference's own attributes stay records
// until something needs them as objects).
bool saved(t_object *attr) {
    static t_symbol *const save = gensym("save");
    t_atom a;
    return rux::attr_meta_first(attr, save, &a) && atom_getlong(&a);
}

struct WriteContext {
    long flags;
    t_object *x;
    t_dictionary *inner;
    t_dictionary *proto;
};

bool atoms_equal(const t_atom *a, const t_atom *b, long n) {
    for (long i = 0; i < n; ++i) {
        if (a[i].a_type != b[i].a_type) return false;
        if (a[i].a_type == A_FLOAT ? a[i].a_w.w_float != b[i].a_w.w_float
                                   : a[i].a_type == A_LONG ? a[i].a_w.w_long != b[i].a_w.w_long
                                                           : a[i].a_w.w_obj != b[i].a_w.w_obj)
            return false;
    }
    return true;
}

bool same_as_prototype(WriteContext *w, t_symbol *name) {
    if (!w->proto) return false;
    long pc = 0, vc = 0;
    t_atom *pv = nullptr, *vv = nullptr;
    bool same = dictionary_getatoms(w->proto, name, &pc, &pv) == RUX_ERR_NONE &&
                object_attr_getvalueof(w->x, name, &vc, &vv) == RUX_ERR_NONE && pc == vc && atoms_equal(pv, vv, pc);
    sysmem_freeptr(vv);
    return same;
}

void *write_one(t_hashtab_entry *e, WriteContext *w) {
    t_symbol *name = e->key;
    t_object *attr = e->value;
    if (!name || !attr) return nullptr;
    if (!(w->flags & 1) && !saved(attr)) return nullptr;
    if ((w->flags & 2) && same_as_prototype(w, name)) return nullptr;
    // An attribute of the object itself stands for a class attribute of the same name.
    if (dictionary_hasentry(w->inner, name)) dictionary_deleteentry(w->inner, name);
    dictionary_appendattribute_frozen(w->inner, name, name, w->x, 1);
    return nullptr;
}

void *collect_key(t_dictionary_entry *e, std::vector<t_symbol *> *keys) {
    keys->push_back(dictionary_entry_getkey(e));
    return nullptr;
}

// An attribute for a key that no preference has defined yet, holding the value read.
void add_placeholder(t_object *x, t_symbol *name) {
    t_object *placeholder = attribute_new(name->name, gensym("atom"), 0, nullptr, nullptr);
    if (!placeholder) return;
    if (object_addattr(x, placeholder) != RUX_ERR_NONE) {
        freeobject(placeholder);
        return;
    }
    t_atom one;
    atom_setlong(&one, 1);
    t_object *meta = attribute_new_atoms("instanceattr", gensym("long"), 0, 1, &one);
    if (meta && object_addattr(placeholder, meta) != RUX_ERR_NONE) freeobject(meta);
}

// Whether the file's value suits the attribute: numbers for a numeric attribute, text for a
// symbol, and never an object reference (a file holds none).
bool value_fits(t_object *attr, t_dictionary *values, t_symbol *name) {
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(values, name, &ac, &av) != RUX_ERR_NONE) return false;
    t_symbol *type = reinterpret_cast<rux::t_attr *>(attr)->type;
    const std::string t = type && type->name ? type->name : "";
    if (t == "atom") return true;
    if (t == "object" || t == "pointer") return false;
    for (long i = 0; i < ac; ++i) {
        const bool number = av[i].a_type == A_LONG || av[i].a_type == A_FLOAT;
        const bool text = av[i].a_type == A_SYM || (av[i].a_type == A_OBJ && av[i].a_w.w_obj &&
                                                    object_classname(av[i].a_w.w_obj) == gensym("string"));
        if (t == "symbol" ? !text : !number) return false;
    }
    return true;
}

// Whether the file's value lies in the attribute's range: as many atoms as the attribute holds
// now (its default: the file has not been applied yet), each of the same kind (number, text or
// container), numbers finite, within the attribute's "min" and "max" when it has them, and
// between 0 and 1 for a colour (style "rgba").
bool value_inrange(t_object *x, t_object *attr, t_dictionary *values, t_symbol *name) {
    long ac = 0, nc = 0;
    t_atom *av = nullptr, *now = nullptr;
    if (dictionary_getatoms(values, name, &ac, &av) != RUX_ERR_NONE) return false;
    if (object_attr_getvalueof(x, name, &nc, &now) != RUX_ERR_NONE) return true;  // nothing to measure by
    auto kind = [](const t_atom &a) {
        if (a.a_type == A_LONG || a.a_type == A_FLOAT) return 1;
        if (a.a_type == A_SYM) return 2;
        return a.a_type == A_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == gensym("string") ? 2 : 3;
    };
    bool fits = ac == nc;
    for (long i = 0; fits && i < ac; ++i) fits = kind(av[i]) == kind(now[i]);
    sysmem_freeptr(now);
    if (!fits) return false;
    t_atom bound, style;
    const bool colour = rux::attr_meta_first(attr, gensym("style"), &style) && atom_getsym(&style) == gensym("rgba");
    for (long i = 0; i < ac; ++i) {
        if (kind(av[i]) != 1) continue;
        const double v = atom_getfloat(av + i);
        if (!std::isfinite(v)) return false;
        if (rux::attr_meta_first(attr, gensym("min"), &bound) && v < atom_getfloat(&bound)) return false;
        if (rux::attr_meta_first(attr, gensym("max"), &bound) && v > atom_getfloat(&bound)) return false;
        if (colour && (v < 0 || v > 1)) return false;
    }
    return true;
}

// Says that the file's value of the attribute is out of its range and is not taken.
void tell_outofrange(const char *filename, t_dictionary *values, t_symbol *name) {
    long ac = 0;
    t_atom *av = nullptr;
    dictionary_getatoms(values, name, &ac, &av);
    std::string text;
    for (long i = 0; i < ac; ++i) {
        char one[256];
        if (av[i].a_type == A_LONG || av[i].a_type == A_FLOAT || av[i].a_type == A_SYM) atoms_totext(one, 1, av + i);
        else std::snprintf(one, sizeof one, "%s", av[i].a_type == A_OBJ ? "[...]" : "null");
        text += (i ? " " : "") + std::string(one);
    }
    error("%s: \"%s\" %s is out of its range: it keeps its default", filename, name->name,
          ac ? text.c_str() : "(no value)");
}

// A settings file that could not be read is kept beside it as "name.bak" (replacing an older
// such copy) before the defaults written at quit replace it, and the user is told.
void keep_unreadable(const std::string &full, const char *filename, const std::string &why) {
    const std::string backup = full + ".bak";
    if (int err = plat::file_copy(full, backup)) {
        error("%s cannot be read (%s), and no copy could be kept: %s", filename, why.c_str(), std::strerror(err));
        return;
    }
    error("%s cannot be read (%s): it is kept as %s.bak and the settings start from their defaults", filename,
          why.c_str(), filename);
}

}  // namespace

namespace rux {

long object_readattributesfile(short path, const char *filename, t_object *x, t_symbol *key, t_dictionary **file,
                               t_dictionary **entry, long flags) {
    if (file) *file = nullptr;
    if (entry) *entry = nullptr;
    if (!x || !key || !filename) return -1;
    char full[MAX_PATH_CHARS];
    const bool exists = path_topotentialname(path, filename, full, 0) == 0 && plat::file_stat(full).exists;
    t_dictionary *d = nullptr;
    t_object *inner = nullptr;
    std::string why;
    if (dictionary_read(filename, path, &d) != RUX_ERR_NONE || !d) {
        why = "it is no JSON object";
    } else if (dictionary_getdictionary(d, key, &inner) != RUX_ERR_NONE || !inner) {
        why = std::string("it holds no \"") + key->name + "\" dictionary";
    }
    if (!why.empty()) {
        if (d) object_free(d);
        if (exists && (flags & ATTRFILE_KEEPUNREADABLE)) keep_unreadable(full, filename, why);
        return -1;
    }
    auto *values = reinterpret_cast<t_dictionary *>(inner);
    // In the file's order: the keys are collected first, as a setter may change the dictionary.
    std::vector<t_symbol *> keys;
    dictionary_funall(values, reinterpret_cast<t_method>(collect_key), &keys);
    t_symbol *misfit = nullptr;
    for (t_symbol *name : keys) {
        t_object *attr = object_attr_get(x, name);
        if (!attr) {
            add_placeholder(x, name);
        } else {
            // Only what is written back is read: the state of the run ("quitting", the active
            // window, the font panel's) keeps its start-up value whatever the file holds.
            if ((flags & ATTRFILE_SAVEDONLY) && !saved(attr)) continue;
            if ((flags & ATTRFILE_SAVEDONLY) && !value_fits(attr, values, name)) {
                if (!misfit) misfit = name;
                continue;
            }
            if (!value_inrange(x, attr, values, name)) {
                tell_outofrange(filename, values, name);
                continue;
            }
        }
        dictionary_getattribute(values, name, name, x);
    }
    if (misfit && exists && (flags & ATTRFILE_KEEPUNREADABLE))
        keep_unreadable(full, filename, std::string("\"") + misfit->name + "\" holds a value of the wrong kind");
    if (file) *file = d;
    else object_free(d);
    if (entry) *entry = file ? values : nullptr;
    return 0;
}

long object_writeattributesfile(long flags, const char *filename, t_symbol *key, t_object *x, short path) {
    if (!x || !key || !filename) return -1;
    t_dictionary *outer = dictionary_new();
    t_dictionary *inner = dictionary_new();
    if (!outer || !inner) {
        if (outer) object_free(outer);
        if (inner) object_free(inner);
        return -1;
    }
    dictionary_appenddictionary(outer, key, reinterpret_cast<t_object *>(inner));
    t_class *c = object_class(x);
    WriteContext w{flags, x, inner, (flags & 2) ? dictionary_prototypefromclass(c) : nullptr};
    if (c && c->attributes) hashtab_funall(c->attributes, reinterpret_cast<t_method>(write_one), &w);
    t_object *own = nullptr;
    object_obex_lookup(x, gensym("attributes"), &own);
    if (own) hashtab_funall(reinterpret_cast<t_hashtab *>(own), reinterpret_cast<t_method>(write_one), &w);

    t_jsonwriter *writer = jsonwriter_new();
    t_handle text = nullptr;
    if (writer) {
        object_method(writer, gensym("writedictionary"), outer);
        object_method(writer, gensym("getoutput"), &text);
        object_method(writer, gensym("detachoutput"), 1L);
        object_free(writer);
    }
    object_free(outer);
    if (!text) return -1;
    std::string body(*text, std::char_traits<char>::length(*text));
    sysmem_freehandle(text);
    if (int err = preferences_replacefile(path, filename, body)) {
        error("error %d writing %s: %s", err, filename, std::strerror(err));
        return err;
    }
    return 0;
}

}  // namespace rux
