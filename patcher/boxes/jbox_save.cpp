// What a box writes into its box dictionary when its patcher is saved or copied: its class, its
// names and text, the line counts of its text, and the attributes that differ from their
// defaults (all of them while the patcher imprints), then whatever its object adds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_hashtab.h"
#include "rux_obex.h"
#include "rux_mess.h"
#include "rux_string.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr.h"
#include "patcher/objectbox/bogus.h"
#include "patcher/interface/classattr.h"
#include "jbox_internal.h"
#include "patcher/boxes/attr_name_order.h"
#include "patcher/document/jpatcher.h"
#include "jbox_sizing.h"
#include "patcher/objectbox/textfield.h"
#include "system/preferences/defaults.h"

namespace rux {

namespace {

// One attribute of a box: its name and its attribute object, looked up once for all the
// questions the saving rule asks of it.
struct Attr {
    t_object *o;
    t_symbol *name;
    t_object *attr;
};

// A value of the attribute's own attribute `key` (as object_attr_attr_getvalueof answers it).
t_rux_err meta_value(const Attr &a, t_symbol *key, long *ac, t_atom **av) { return object_attr_getvalueof(a.attr, key, ac, av); }

long attr_flag(const Attr &a, t_symbol *key) {
    long ac = 0;
    t_atom *av = nullptr;
    long v = 0;
    if (meta_value(a, key, &ac, &av) == RUX_ERR_NONE && ac > 0 && av)
        v = static_cast<long>(atom_getlong(av));
    sysmem_freeptr(av);
    return v;
}

bool same_atoms(long n1, const t_atom *a1, long n2, const t_atom *a2) {
    if (n1 != n2) return false;
    for (long i = 0; i < n1; ++i) {
        const bool num1 = a1[i].a_type == A_LONG || a1[i].a_type == A_FLOAT;
        const bool num2 = a2[i].a_type == A_LONG || a2[i].a_type == A_FLOAT;
        if (num1 != num2) return false;
        if (num1 ? atom_getfloat(a1 + i) != atom_getfloat(a2 + i) : atom_getsym(a1 + i) != atom_getsym(a2 + i))
            return false;
    }
    return true;
}

// The value equals its default: the class default when the attribute names one, else its
// attribute "default"; an attribute without a default always differs.
bool is_default(const Attr &a) {
    long dn = 0;
    t_atom *dv = nullptr;
    if (meta_value(a, PATCHER_SYM("defaultname"), &dn, &dv) == RUX_ERR_NONE && dn > 0) {
        sysmem_freeptr(dv);
        return defaults_isdefault(a.o, a.name) != 0;
    }
    sysmem_freeptr(dv);
    dn = 0;
    dv = nullptr;
    if (meta_value(a, PATCHER_SYM("default"), &dn, &dv) != RUX_ERR_NONE || dn <= 0 || !dv) {
        sysmem_freeptr(dv);
        return false;
    }
    long vn = 0;
    t_atom *vv = nullptr;
    object_attr_getvalueof(a.o, a.name, &vn, &vv);
    const bool same = same_atoms(vn, vv, dn, dv);
    sysmem_freeptr(vv);
    sysmem_freeptr(dv);
    return same;
}

// One attribute by the saving rule: frozen ones with their value as written, saved ones unless
// they hold their default and the patcher does not imprint. True when it was written frozen.
bool write_attr(t_dictionary *d, const Attr &a, t_symbol *save_key, bool imprint, bool use_frozen) {
    const bool frozen = use_frozen && attr_flag(a, PATCHER_SYM("frozen"));
    if (frozen) {
        long ac = 0;
        t_atom *av = nullptr;
        if (meta_value(a, PATCHER_SYM("freezevalue"), &ac, &av) == RUX_ERR_NONE && ac > 0)
            dictionary_appendatoms(d, a.name, ac, av);
        sysmem_freeptr(av);
        return true;
    }
    if (!attr_flag(a, save_key)) return false;
    if (!imprint && is_default(a)) return false;
    dictionary_appendattribute(d, a.name, a.name, a.o);
    return false;
}

void append_text(t_jbox *b, t_dictionary *d, t_jpatcher *p) {
    if (b->textatoms) {
        if (p && p->save_frozen_text)
            if (t_object *frozen = object_attr_get(b, PATCHER_SYM("frozen_text")) ? object_attr_getobj(b, PATCHER_SYM("frozen_text")) : nullptr)
                if (const char *s = string_getptr(reinterpret_cast<t_string *>(frozen))) {
                    dictionary_appendstring(d, PATCHER_SYM("text"), s);
                    return;
                }
        // The text as it was typed, as long as it is what the atoms were read from.
        auto *typed = reinterpret_cast<t_textfield *>(b->textfield);
        if (typed && typed->text && typed->text[0] && jbox_textgivesatoms(typed->text, b->textatoms)) {
            dictionary_appendstring(d, PATCHER_SYM("text"), typed->text);
            return;
        }
        long size = 0;
        char *text = nullptr;
        if (atom_gettext(b->textatoms->a_argc, b->textatoms->a_argv, &size, &text, 0) == RUX_ERR_NONE && text)
            dictionary_appendstring(d, PATCHER_SYM("text"), text);
        sysmem_freeptr(text);
        return;
    }
    auto *tf = reinterpret_cast<t_textfield *>(b->textfield);
    if (tf && !tf->dontsave && tf->text && tf->text[0]) dictionary_appendstring(d, PATCHER_SYM("text"), tf->text);
}

// The number of lines of the text laid out in a rectangle of this size.
long lines_in(t_jbox *b, double width, double height) {
    long lines = 0;
    object_method(b->textfield, PATCHER_SYM("getlayoutinfo"), reinterpret_cast<void *>(0L), &width, &height, &lines,
                  nullptr, nullptr);
    return lines;
}

void append_linecounts(t_jbox *b, t_dictionary *d) {
    auto *tf = reinterpret_cast<t_textfield *>(b->textfield);
    if (!tf || tf->dontsave) return;
    const long patching = lines_in(b, b->patching_rect.width, b->patching_rect.height);
    if (patching > 1) dictionary_appendlong(d, PATCHER_SYM("linecount"), patching);
    if (b->presentation_rect.width > 0 && b->presentation_rect.height > 0) {
        const long shown = lines_in(b, b->presentation_rect.width, b->presentation_rect.height);
        if (shown > 1) dictionary_appendlong(d, PATCHER_SYM("presentation_linecount"), shown);
    }
}

bool written_by_header(t_symbol *name) {
    static const std::vector<t_symbol *> keys = [] {
        std::vector<t_symbol *> made;
        for (const char *k : {"ruxclass", "hint", "annotation", "varname", "prototypename", "text", "linecount",
                              "presentation_linecount", "instance_attributes", "frozen_box_attributes", "realclass"})
            made.push_back(gensym(k));
        return made;
    }();
    for (t_symbol *k : keys)
        if (name == k) return true;
    return false;
}

// The saving rule of every attribute of a class, read once from the attributes' own attributes
// and kept while no attribute anywhere changes. It serves boxes without attributes of their own
// (a box with any goes the long way, attribute by attribute).
struct Rule {
    t_symbol *name;
    bool instanceattr, bogus, save, frozen, defaultname, hasdefault;
    std::vector<t_atom> freezevalue, defaultvalue;
};

struct Plan {
    uint64_t generation = 0;
    bool usable = false;
    std::vector<Rule> rules;
};

std::vector<t_atom> meta_atoms(const Attr &a, t_symbol *key, bool *found) {
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<t_atom> out;
    *found = meta_value(a, key, &ac, &av) == RUX_ERR_NONE && ac > 0 && av;
    if (*found) out.assign(av, av + ac);
    sysmem_freeptr(av);
    return out;
}

bool own_attributes(t_object *o) {
    t_object *table = nullptr;
    return object_obex_lookup(o, PATCHER_SYM("attributes"), &table) == RUX_ERR_NONE && table &&
           hashtab_getsize(reinterpret_cast<t_hashtab *>(table)) > 0;
}

void make_plan(Plan &plan, t_object *o) {
    plan = Plan();
    plan.generation = attr_generation();
    t_class *c = object_class(o);
    if (!c || zgetfn(o, PATCHER_SYM("attr_getnames"))) return;
    long count = 0;
    t_symbol **names = nullptr;
    if (object_attr_getnames(o, &count, &names) != RUX_ERR_NONE) return;
    sort_attr_names(names, count);
    for (long i = 0; i < count; ++i) {
        t_symbol *name = names[i];
        if (written_by_header(name)) continue;
        const Attr a{o, name, object_attr_get(o, name)};
        Rule r{name, attr_flag(a, PATCHER_SYM("instanceattr")) != 0, attr_flag(a, PATCHER_SYM("bogus")) != 0,
               attr_flag(a, PATCHER_SYM("save")) != 0, attr_flag(a, PATCHER_SYM("frozen")) != 0, false, false, {}, {}};
        bool found = false;
        r.freezevalue = meta_atoms(a, PATCHER_SYM("freezevalue"), &found);
        meta_atoms(a, PATCHER_SYM("defaultname"), &r.defaultname);
        r.defaultvalue = meta_atoms(a, PATCHER_SYM("default"), &r.hasdefault);
        plan.rules.push_back(std::move(r));
    }
    sysmem_freeptr(names);
    // Reading the rules must not have changed any attribute.
    plan.usable = plan.generation == attr_generation();
}

const Plan *plan_of(t_object *o) {
    static std::unordered_map<t_class *, Plan> plans;
    t_class *c = object_class(o);
    if (!c) return nullptr;
    Plan &plan = plans[c];
    if (plan.generation != attr_generation()) make_plan(plan, o);
    return plan.usable ? &plan : nullptr;
}

// The attribute's value into a block on the stack when it fits.
struct Value {
    t_atom room[8];
    long ac = 8;
    t_atom *av = room;
    Value(t_object *o, t_symbol *name) {
        if (object_attr_getvalueof(o, name, &ac, &av) != RUX_ERR_NONE) ac = 0;
    }
    ~Value() {
        if (av != room) sysmem_freeptr(av);
    }
};

bool is_default(t_object *o, const Rule &r) {
    if (r.defaultname) return defaults_isdefault(o, r.name) != 0;
    if (!r.hasdefault) return false;
    const Value v(o, r.name);
    return same_atoms(v.ac, v.av, static_cast<long>(r.defaultvalue.size()), r.defaultvalue.data());
}

// write_attr by a class's rule.
bool write_by_rule(t_dictionary *d, t_object *o, const Rule &r, bool flag, bool imprint, bool use_frozen) {
    if (use_frozen && r.frozen) {
        if (!r.freezevalue.empty())
            dictionary_appendatoms(d, r.name, static_cast<long>(r.freezevalue.size()), r.freezevalue.data());
        return true;
    }
    if (!flag) return false;
    if (!imprint && is_default(o, r)) return false;
    dictionary_appendattribute(d, r.name, r.name, o);
    return false;
}

}  // namespace

void *jbox_appendtodictionary(t_jbox *b, t_dictionary *d) {
    if (!b || !d) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    auto *p = reinterpret_cast<t_jpatcher *>(b->patcher);
    t_object *o = &b->header;
    // Into a dictionary that starts empty, the header writes only its own keys and each rule
    // its own name once: no rule then needs to ask whether its key is already there.
    const bool started_empty = dictionary_getentrycount(d) == 0;
    t_symbol *cls = object_classname(o);
    if (object_attr_get(o, PATCHER_SYM("realclass"))) {
        t_symbol *real = object_attr_getsym(o, PATCHER_SYM("realclass"));
        if (real && real->name[0]) cls = real;
    }
    dictionary_appendsym(d, PATCHER_SYM("ruxclass"), cls);
    if (b->hint && b->hint[0]) dictionary_appendsym(d, PATCHER_SYM("hint"), gensym(b->hint));
    if (b->annotation && b->annotation[0]) dictionary_appendsym(d, PATCHER_SYM("annotation"), gensym(b->annotation));
    if (b->varname && b->varname->name[0]) dictionary_appendsym(d, PATCHER_SYM("varname"), b->varname);
    if (b->prototypename && b->prototypename->name[0])
        dictionary_appendsym(d, PATCHER_SYM("prototypename"), b->prototypename);
    append_text(b, d, p);
    append_linecounts(b, d);

    const bool imprint = p && p->imprint;
    long count = 0;
    t_symbol **names = nullptr;
    std::vector<t_atom> frozen;
    t_dictionary *instance = nullptr;
    const Plan *plan = own_attributes(o) ? nullptr : plan_of(o);
    if (plan) {
        for (const Rule &r : plan->rules) {
            if (!started_empty && dictionary_hasentry(d, r.name)) continue;
            bool was_frozen = false;
            if (r.instanceattr) {
                if (!instance) instance = dictionary_new();
                was_frozen = write_by_rule(instance, o, r, r.save, imprint, true);
            } else if (b->bogus && r.bogus) {
                if (!juibogus_writekept(o, r.name, d)) write_by_rule(d, o, r, true, imprint, false);
            } else {
                was_frozen = write_by_rule(d, o, r, r.save, imprint, true);
            }
            if (was_frozen) {
                t_atom a;
                atom_setsym(&a, r.name);
                frozen.push_back(a);
            }
        }
    } else if (object_attr_getnames(o, &count, &names) == RUX_ERR_NONE) {
        sort_attr_names(names, count);
        for (long i = 0; i < count; ++i) {
            t_symbol *name = names[i];
            if (written_by_header(name) || dictionary_hasentry(d, name)) continue;
            bool was_frozen = false;
            const Attr a{o, name, object_attr_get(o, name)};
            if (attr_flag(a, PATCHER_SYM("instanceattr"))) {
                if (!instance) instance = dictionary_new();
                was_frozen = write_attr(instance, a, PATCHER_SYM("save"), imprint, true);
            } else if (b->bogus && attr_flag(a, PATCHER_SYM("bogus"))) {
                if (!juibogus_writekept(o, name, d)) write_attr(d, a, PATCHER_SYM("bogus"), imprint, false);
            } else {
                was_frozen = write_attr(d, a, PATCHER_SYM("save"), imprint, true);
            }
            if (was_frozen) {
                t_atom a;
                atom_setsym(&a, name);
                frozen.push_back(a);
            }
        }
        sysmem_freeptr(names);
    }
    if (instance) dictionary_appenddictionary(d, PATCHER_SYM("instance_attributes"), reinterpret_cast<t_object *>(instance));
    if (!frozen.empty())
        dictionary_appendatomarray(d, PATCHER_SYM("frozen_box_attributes"),
                                   reinterpret_cast<t_object *>(atomarray_new(static_cast<long>(frozen.size()), frozen.data())));
    if (t_method jsave = zgetfn(o, PATCHER_SYM("jsave"))) return jsave(o, d);
    return nullptr;
}

}  // namespace rux
