// What a box writes into its box dictionary when its patcher is saved or copied: its class, its
// names and text, the line counts of its text, and the attributes that differ from their
// defaults (all of them while the patcher imprints), then whatever its object adds.
#include <cstdint>
#include <vector>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_mess.h"
#include "rux_string.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/bogus.h"
#include "patcher/classattr.h"
#include "patcher/jbox_internal.h"
#include "patcher/jpatcher.h"
#include "patcher/textfield.h"
#include "system/defaults.h"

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

}  // namespace

void *jbox_appendtodictionary(t_jbox *b, t_dictionary *d) {
    if (!b || !d) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    auto *p = reinterpret_cast<t_jpatcher *>(b->patcher);
    t_object *o = &b->header;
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
    if (object_attr_getnames(o, &count, &names) == RUX_ERR_NONE) {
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
