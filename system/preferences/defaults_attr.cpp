// The default attributes of the store: one per class attribute with a default, named
// "class_attribute", whose "value" holds the default; changes are announced to the objects
// attached to the store.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_locatefile.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr.h"
#include "kernel/attributes/attr_meta_pending.h"
#include "defaults.h"

namespace {

bool g_changed = false;

// What is known of a class attribute's default, asked for every saved attribute of every box and
// for every default of every box made: the joined name of its attribute in the store, and that
// attribute (or its absence) as last found, with the store and the attribute generation then.
struct Joined {
    t_symbol *name = nullptr;
    uint64_t generation = 0;  // never a generation: the attribute is not looked up yet
    t_object *store = nullptr;
    t_object *attr = nullptr;
};

struct JoinedTable {
    struct PairHash {
        size_t operator()(const std::pair<t_symbol *, t_symbol *> &k) const {
            return std::hash<t_symbol *>()(k.first) * 31 + std::hash<t_symbol *>()(k.second);
        }
    };
    std::mutex mutex;
    std::unordered_map<std::pair<t_symbol *, t_symbol *>, Joined, PairHash> entries;

    // The entry, its joined name made the first time. Mutex held.
    Joined &of(t_symbol *classname, t_symbol *attrname) {
        Joined &j = entries[{classname, attrname}];
        if (!j.name) j.name = gensym((std::string(classname->name) + "_" + attrname->name).c_str());
        return j;
    }
};

JoinedTable &joined() {
    static JoinedTable table;
    return table;
}

t_symbol *attr_name_for(t_symbol *classname, t_symbol *attrname) {
    JoinedTable &t = joined();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.of(classname, attrname).name;
}

// The atoms of a value: an object is asked for its atoms (copied), a plain atom is itself.
std::vector<t_atom> atoms_of_value(const t_atom &value, const char *selector) {
    std::vector<t_atom> out;
    if (value.a_type == A_OBJ && value.a_w.w_obj) {
        long ac = 0;
        t_atom *av = nullptr;
        object_method(value.a_w.w_obj, gensym(selector), &ac, &av);
        if (av) out.assign(av, av + ac);
        if (std::strcmp(selector, "copyatoms") == 0) sysmem_freeptr(av);
        return out;
    }
    out.push_back(value);
    return out;
}

// An attribute's value read into a block on the stack when it fits.
struct StackValue {
    t_atom room[8];
    long ac = 8;
    t_atom *av = room;
    bool ok;
    StackValue(t_object *o, t_symbol *name) : ok(object_attr_getvalueof(o, name, &ac, &av) == RUX_ERR_NONE) {
        if (!ok) ac = 0;
    }
    ~StackValue() {
        if (av != room) sysmem_freeptr(av);
    }
    StackValue(const StackValue &) = delete;
    StackValue &operator=(const StackValue &) = delete;
};

bool value_of(t_object *attr, t_atom &value) {
    static t_symbol *const sym_value = gensym("value");
    const StackValue v(attr, sym_value);
    if (v.ac <= 0 || !v.av) return false;
    value = v.av[0];
    return true;
}

bool atoms_equal(const t_atom *a, const t_atom *b, long n) {
    for (long i = 0; i < n; ++i) {
        if (a[i].a_type != b[i].a_type) return false;
        switch (a[i].a_type) {
        case A_LONG:
            if (a[i].a_w.w_long != b[i].a_w.w_long) return false;
            break;
        case A_FLOAT:
            if (a[i].a_w.w_float != b[i].a_w.w_float) return false;
            break;
        case A_SYM:
            if (a[i].a_w.w_sym != b[i].a_w.w_sym) return false;
            break;
        default:
            if (a[i].a_w.w_obj != b[i].a_w.w_obj) return false;
            break;
        }
    }
    return true;
}

t_rux_err default_get(t_object *, t_object *attr, long *ac, t_atom **av) {
    t_atom value;
    if (!ac || !av || !value_of(attr, value)) return RUX_ERR_GENERIC;
    std::vector<t_atom> atoms = atoms_of_value(value, "copyatoms");
    char alloc = 0;
    if (atom_alloc_array(static_cast<long>(atoms.size()), ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    long n = std::min<long>(*ac, static_cast<long>(atoms.size()));
    for (long i = 0; i < n; ++i) (*av)[i] = atoms[static_cast<size_t>(i)];
    *ac = n;
    return RUX_ERR_NONE;
}

t_rux_err default_set(t_object *store, t_object *attr, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_NONE;
    t_atom value;
    bool has = value_of(attr, value);
    std::vector<t_atom> old = has ? atoms_of_value(value, "copyatoms") : std::vector<t_atom>();
    t_defaults_change change{store,
                             static_cast<int32_t>(old.size()),
                             old.data(),
                             object_attr_getsym(attr, gensym("attrname")),
                             object_attr_getsym(attr, gensym("classname")),
                             static_cast<int32_t>(ac),
                             av};
    object_notify(store, gensym("defaultvaluechanged"), &change);
    if (has && value.a_type == A_OBJ && value.a_w.w_obj) object_method(value.a_w.w_obj, gensym("setatoms"), ac, av);
    else object_attr_setvalueof(attr, gensym("value"), ac, av);
    g_changed = true;
    return RUX_ERR_NONE;
}

// Kept as a record until something reads it: start-up files a default for every class
// attribute that has one, and a run reads those of the classes it uses.
void add_meta(t_object *attr, const char *name, const char *type, long ac, t_atom *av) {
    rux::attr_meta_add(attr, gensym(name), gensym(type), 0, ac, av);
}

void add_sym(t_object *attr, const char *name, t_symbol *s) {
    t_atom a;
    atom_setsym(&a, s ? s : gensym(""));
    add_meta(attr, name, "symbol", 1, &a);
}

void set_sym(t_object *attr, const char *name, t_symbol *s) {
    if (object_attr_get(attr, gensym(name))) object_attr_setsym(attr, gensym(name), s ? s : gensym(""));
    else add_sym(attr, name, s);
}

// The category of a default without one: "Patcher" for patchers, the class's picture when the
// class has one, else the class name.
t_symbol *derive_category(t_symbol *classname) {
    if (classname == gensym("jpatcher")) return gensym("Patcher");
    char name[MAX_FILENAME_CHARS];
    std::snprintf(name, sizeof(name), "%s.svg", classname->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0) return gensym(name);
    return classname;
}

t_symbol *label_for(t_symbol *label, t_symbol *classname) {
    if (!label || !label->name[0]) return gensym("");
    return gensym((std::string(label->name) + " (" + classname->name + ")").c_str());
}

t_atom clone_if_object(const t_atom &a) {
    t_atom out = a;
    if (a.a_type == A_OBJ && a.a_w.w_obj) {
        auto *copy = static_cast<t_object *>(object_method(a.a_w.w_obj, gensym("object_clone")));
        if (copy) out.a_w.w_obj = copy;
    }
    return out;
}

t_dictionary *store_prototype() {
    t_object *store = rux::defaults_get();
    return store ? dictionary_prototypefromclass(object_class(store)) : nullptr;
}

// The store's attribute (or its absence) is found again only when an attribute has been added to
// or taken from an object since, which is how the store gains and loses defaults.
t_object *store_attr(t_symbol *classname, t_symbol *attrname) {
    t_object *store = rux::defaults_get();
    if (!store || !classname || !attrname) return nullptr;
    const uint64_t generation = rux::attr_generation();
    JoinedTable &t = joined();
    Joined *entry;  // entries stay where they are: none is ever taken out
    t_symbol *name;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        entry = &t.of(classname, attrname);
        if (entry->generation == generation && entry->store == store) return entry->attr;
        name = entry->name;
    }
    t_object *attr = object_attr_get(store, name);
    std::lock_guard<std::mutex> lock(t.mutex);
    Joined &j = *entry;
    j.generation = generation;
    j.store = store;
    j.attr = attr;
    return attr;
}

}  // namespace

namespace rux {

bool defaults_changed() { return g_changed; }
void defaults_setchanged(bool changed) { g_changed = changed; }

t_object *defaults_makeattr(t_symbol *classname, t_symbol *attrname, t_symbol *label, t_symbol *style,
                            t_symbol *category, long enumcount, t_atom *enumvals, const t_atom *def) {
    t_object *store = defaults_get();
    if (!store || !classname || !attrname || !def) return nullptr;
    t_symbol *name = attr_name_for(classname, attrname);
    t_object *attr = attribute_new(name->name, gensym("atom"), 0, reinterpret_cast<t_method>(default_get),
                                   reinterpret_cast<t_method>(default_set));
    if (!attr) return nullptr;
    t_atom value = clone_if_object(*def);
    add_meta(attr, "value", "atom", 1, &value);
    add_sym(attr, "label", label_for(label, classname));
    add_sym(attr, "style", style);
    add_sym(attr, "classname", classname);
    add_sym(attr, "attrname", attrname);
    if (enumcount > 0 && enumvals) add_meta(attr, "enumvals", "atom", enumcount, enumvals);
    t_symbol *cat = category && category->name[0] ? category : derive_category(classname);
    add_sym(attr, "category", cat);
    if (cat == gensym("Patcher")) {
        t_atom one;
        atom_setlong(&one, 1);
        add_meta(attr, "category_first", "long", 1, &one);
    }
    if (object_addattr(store, attr) != RUX_ERR_NONE) {
        freeobject(attr);
        return nullptr;
    }
    // The built-in value, which "defaultdefaults" restores and the file writer compares with.
    if (t_dictionary *proto = store_prototype()) {
        t_atom builtin = clone_if_object(*def);
        dictionary_appendatom(proto, name, &builtin);
    }
    return attr;
}

t_rux_err defaults_getvalue(t_object *x, t_symbol *attrname, t_atom **av, char *alloc, long *ac) {
    if (alloc) *alloc = 0;
    t_object *attr = x ? store_attr(object_classname(x), attrname) : nullptr;
    t_atom value;
    if (!attr || !av || !ac || !value_of(attr, value)) return RUX_ERR_GENERIC;
    if (value.a_type == A_OBJ && value.a_w.w_obj) {
        *ac = 0;
        *av = nullptr;
        object_method(value.a_w.w_obj, gensym("getatoms"), ac, av);
        return RUX_ERR_NONE;
    }
    *av = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
    if (!*av) return RUX_ERR_OUT_OF_MEMORY;
    **av = value;
    *ac = 1;
    if (alloc) *alloc = 1;
    return RUX_ERR_NONE;
}

long defaults_isdefault(t_object *x, t_symbol *attrname) {
    // Asked for every saved attribute of every box: the default is read where it lies and the
    // value into a block on the stack, so that a question allocates nothing.
    static t_symbol *const sym_getatoms = gensym("getatoms");
    t_object *attr = x ? store_attr(object_classname(x), attrname) : nullptr;
    t_atom value;
    if (!attr || !value_of(attr, value)) return 0;
    long defc = 1;
    t_atom *def = &value;
    if (value.a_type == A_OBJ && value.a_w.w_obj) {
        defc = 0;
        def = nullptr;
        object_method(value.a_w.w_obj, sym_getatoms, &defc, &def);
    }
    const StackValue v(x, attrname);
    return v.ok && v.ac == defc && atoms_equal(v.av, def, defc);
}

long defaults_iscolordefault(t_object *x, const double rgba[4]) {
    t_atom *def = nullptr;
    char alloc = 0;
    long n = 0;
    if (!rgba || defaults_getvalue(x, gensym("default_plcolor"), &def, &alloc, &n) != RUX_ERR_NONE) return 0;
    long same = n == 4;
    for (long i = 0; same && i < 4; ++i) same = atom_getfloat(def + i) == static_cast<float>(rgba[i]);
    if (alloc) sysmem_freeptr(def);
    return same;
}

void defaults_replacevalue(t_object *x, const t_defaults_change *change) {
    if (!x || !change || !change->attrname) return;
    long ac = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(x, change->attrname, &ac, &av) == RUX_ERR_NONE && ac == change->oldcount &&
        atoms_equal(av, change->oldatoms, ac))
        object_attr_setvalueof(x, change->attrname, change->newcount, change->newatoms);
    sysmem_freeptr(av);
}

void defaults_defaultdefaults() {
    t_object *store = defaults_get();
    t_dictionary *proto = store_prototype();
    if (!store || !proto) return;
    long n = 0;
    t_symbol **names = nullptr;
    if (object_attr_getnames(store, &n, &names) != RUX_ERR_NONE) return;
    for (long i = 0; i < n; ++i) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(proto, names[i], &ac, &av) == RUX_ERR_NONE && ac > 0)
            object_attr_setvalueof(store, names[i], ac, av);
    }
    sysmem_freeptr(names);
}

}  // namespace rux

extern "C" {

t_rux_err defaults_getclassattr(t_symbol *classname, t_symbol *attrname, t_atom *value) {
    if (!classname || !attrname || !value) return RUX_ERR_GENERIC;
    static t_symbol *const newex = gensym("newex");
    static t_symbol *const newobj = gensym("newobj");
    if (classname == newex) classname = newobj;
    t_object *attr = store_attr(classname, attrname);
    t_atom v;
    if (!attr || !value_of(attr, v)) return RUX_ERR_GENERIC;
    // The stored value as it is: a default of several atoms is one object (an atom array), which
    // those who copy defaults into a box's dictionary clone whole. Its first number alone would
    // turn a colour into a palette index.
    if (v.a_type == A_OBJ && !v.a_w.w_obj) return RUX_ERR_GENERIC;
    *value = v;
    return RUX_ERR_NONE;
}

void defaults_classaddattr(t_class *c, t_object *classattr) {
    if (!c || !classattr) return;
    auto *attrname = static_cast<t_symbol *>(object_method(classattr, gensym("getname")));
    if (!attrname) return;
    t_symbol *classname = c->name;
    // The class attribute's own attributes are read where they lie (records while nothing else
    // asked for them): start-up files every class's defaults this way.
    t_atom first;
    t_symbol *label = rux::attr_meta_first(classattr, gensym("label"), &first) ? atom_getsym(&first) : nullptr;
    t_symbol *style = rux::attr_meta_first(classattr, gensym("style"), &first) ? atom_getsym(&first) : nullptr;
    t_dictionary *proto = dictionary_prototypefromclass(c);
    t_atom def;
    bool has_default = proto && dictionary_getatom(proto, attrname, &def) == RUX_ERR_NONE;
    if (t_object *existing = store_attr(classname, attrname)) {
        t_symbol *cur = object_attr_getsym(existing, gensym("label"));
        if ((!cur || !cur->name[0]) && label && label->name[0]) set_sym(existing, "label", label_for(label, classname));
        if (style) set_sym(existing, "style", style);
        set_sym(existing, "category", derive_category(classname));
        // An object default whose size changed in the class is taken again.
        t_atom value;
        if (has_default && def.a_type == A_OBJ && value_of(existing, value)) {
            auto size_of = [](const t_atom &a) -> long {
                if (a.a_type != A_OBJ || !a.a_w.w_obj) return 1;
                return static_cast<long>(reinterpret_cast<intptr_t>(object_method(a.a_w.w_obj, gensym("getsize"))));
            };
            if (size_of(def) != size_of(value)) {
                t_atom copy = clone_if_object(def);
                object_attr_setvalueof(existing, gensym("value"), 1, &copy);
            }
        }
        return;
    }
    if (rux::attr_meta_first(classattr, gensym("nodefaultname"), &first) && atom_getlong(&first)) return;
    if (!has_default) return;
    long enumc = 0;
    t_atom *enumv = nullptr;
    rux::attr_meta_value(classattr, gensym("enumvals"), &enumc, &enumv);
    rux::defaults_makeattr(classname, attrname, label, style, nullptr, enumc, enumv, &def);
    sysmem_freeptr(enumv);
}

}  // extern "C"
