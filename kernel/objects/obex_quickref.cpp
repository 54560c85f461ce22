// The quick reference of an object: its attributes with their types and values, and the
// messages its class understands with their argument types, one line a symbol.
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_linklist.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/quickref.h"
#include "kernel/attributes/attr.h"
#include "kernel/attributes/attr_meta.h"
#include "obex_quickref.h"
#include "object_internal.h"
#include "pixmo_bridge.h"

namespace rux {

namespace {

// Writes a text listing of an object into an array of symbols supplied by the caller, attributes
// first and then messages. Both sections append through one Lines value, so they share a single
// limit of 256 lines and a long attribute section leaves less room for messages.
// object_obex_quickref_options checks its arguments, runs the two sections in order and stores the
// final count. Each section sorts its entries by name before adding them.
constexpr long kMaxLines = 256;

// Borrows the caller's array, and `count` never passes kMaxLines. Lines are stored as symbols, so
// their text outlives the temporary strings they are built from.
struct Lines {
    t_symbol **out;
    long count = 0;
    // Lines past the caller's array are dropped.
    void add(const std::string &text) {
        if (count < kMaxLines) out[count++] = gensym(text.c_str());
    }
};

// Folds storage widths into the names a user sees: "char" and "long" both give "int". Other names,
// such as "atom", pass unchanged, and a null type gives no text.
std::string type_text(t_symbol *type) {
    std::string t = type && type->name ? type->name : "";
    if (t == "char" || t == "long") return "int";
    if (t == "float32" || t == "float64") return "float";
    return t;
}

// The "gettext" method hands back a buffer through `text`, which is released here once copied. For
// an enumindex attribute with the text "1" and enumvals Off and On, the result is " (val = 1
// [On])".
std::string value_text(void *x, t_symbol *name, t_object *attr, const std::string &type) {
    long size = 0;
    char *text = nullptr;
    object_method(attr, gensym("gettext"), x, &size, &text, 0L, 0L, 0L);
    std::string out = " (val = ";
    if (text) out += text;
    sysmem_freeptr(text);
    if ((type == "int") && object_attr_attr_get(x, name, gensym("style")) &&
        object_attr_getsym(object_attr_get(x, name), gensym("style")) == gensym("enumindex")) {
        long value = object_attr_getlong(x, name);
        long ac = 0;
        t_atom *av = nullptr;
        object_attr_attr_getvalueof(x, name, gensym("enumvals"), &ac, &av);
        // The stored value can lie outside the list of names, in which case only the number is
        // shown.
        if (value >= 0 && value < ac) out += std::string(" [") + atom_string(av + value) + "]";
        sysmem_freeptr(av);
    }
    return out + ")";
}

void attribute_lines(void *x, long options, Lines &lines) {
    long n = 0;
    t_symbol **names = nullptr;
    object_attr_getnames(x, &n, &names);
    if (n <= 0 || !names) {
        sysmem_freeptr(names);
        return;
    }
    symbolarray_sort(n, names);
    if (options & 2) lines.add("");
    // The heading is added before filtering, so it can stand alone when every attribute is skipped
    // below.
    lines.add("Attributes:");
    for (long i = 0; i < n; ++i) {
        t_symbol *name = names[i];
        t_object *attr = object_attr_get(x, name);
        if (!attr) continue;
        long canset = object_attr_usercanset(x, name);
        long canget = object_attr_usercanget(x, name);
        // Attributes the user cannot set are listed only with option 1.
        if (!(canset || (options & 1))) continue;
        if (object_attr_attr_getlong(x, name, gensym("invisible"))) continue;
        if (!(options & 8) && object_attr_attr_getlong(x, name, gensym("jboxattr"))) continue;
        std::string type = type_text(static_cast<t_symbol *>(object_method(attr, attr_syms().gettype)));
        std::string line = "    " + std::string(name->name) + " [" + type;
        long size = static_cast<long>(reinterpret_cast<intptr_t>(object_method(attr, attr_syms().getsize)));
        // The second bracket closes the one opened before the type: a long attribute of size 3
        // reads "[int array[3]]", and one of size 1 reads "[int]".
        line += size >= 2 ? " array[" + std::to_string(size) + "]]" : "]";
        if (canget) line += value_text(x, name, attr, type);
        // An attribute that can be both read and set gets no mark. One that can be neither is
        // marked " (get)" by the next line.
        if (canget && !canset) line += " (get)";
        if (!canget) line += canset ? " (set)" : " (get)";
        lines.add(line);
    }
    sysmem_freeptr(names);
}

// Reads up to eight types and stops at the first zero. A_LONG then A_FLOAT gives "[int, float]".
// Types without a name here are left out, so a lone A_CANT gives "[]", while no types at all give
// an empty string.
std::string argument_text(const t_messlist *m) {
    std::string out;
    for (int i = 0; i < 8 && m->types[i]; ++i) {
        const char *t = nullptr;
        switch (m->types[i]) {
        case A_LONG: t = "int"; break;
        case A_FLOAT: t = "float"; break;
        case A_SYM:
        case A_DEFSYM: t = "symbol"; break;
        case A_DEFLONG: t = "int [0]"; break;
        case A_DEFFLOAT: t = "float [0.0]"; break;
        case A_GIMME: t = "variable"; break;
        default: break;
        }
        if (!t) continue;
        if (!out.empty()) out += ", ";
        out += t;
    }
    return m->types[0] ? "[" + out + "]" : "";
}

void message_lines(void *x, long options, Lines &lines) {
    // With fewer than two lines left, the heading could have no message below it, so the section
    // is dropped.
    if (lines.count >= kMaxLines - 1) return;
    if (options & 2) lines.add("");
    lines.add("Messages:");
    t_class *c = object_class(x);
    t_linklist *list = nullptr;
    // Objects wrapping a matrix-library object leave that library's own messages out.
    long flags = kQuickrefStrict | kQuickrefKeepDraw;
    // The bridge must be resolved before its function pointer is called.
    if (pixmo_bridge_resolve() && pixmo_bridge().obex_pxmob_get(x)) flags |= kQuickrefMatrix;
    if (c) quickref_collectmethods(c->messlist, c->messcount, c, static_cast<t_object *>(x), &list, flags);
    std::vector<t_symbol *> table;
    // The limit applies before sorting, so beyond 256 messages the collection order decides which
    // ones are kept. Lines.add may then drop the last ones in sorted order.
    for (long i = 0; list && i < linklist_getsize(list) && table.size() < kMaxLines; ++i) {
        auto *m = static_cast<t_messlist *>(linklist_getindex(list, i));
        table.push_back(gensym(("    " + std::string(m->sym->name) + " " + argument_text(m)).c_str()));
    }
    // The lines are already symbols by now, so nothing below needs the list.
    linklist_chuck(list);
    if (!table.empty()) symbolarray_sort(static_cast<long>(table.size()), table.data());
    for (t_symbol *s : table) lines.add(s->name);
}

}  // namespace

t_rux_err object_obex_quickref_options(void *x, long *numitems, t_symbol **items, long options) {
    if (!numitems || !items) return RUX_ERR_INVALID_PTR;
    *numitems = 0;
    // The count was set to zero first, so a caller that ignores this error sees an empty listing.
    if (!object_valid(x)) return RUX_ERR_GENERIC;
    Lines lines{items};
    attribute_lines(x, options, lines);
    message_lines(x, options, lines);
    *numitems = lines.count;
    return RUX_ERR_NONE;
}

}  // namespace rux

extern "C" RUX_API t_rux_err object_obex_quickref(void *x, long *numitems, t_symbol **items) {
    // Option 8 is not passed, so attributes marked "jboxattr" are left out of this listing.
    return rux::object_obex_quickref_options(x, numitems, items, 1 | 2);
}
