// The menu of the tool column: putting a value back (to its value when the row was made, the
// class default, the frozen value or the named default) and freezing and thawing it.
#include <cstring>
#include <vector>

#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_meta.h"
#include "patcher/interface/classattr.h"
#include "system/preferences/defaults.h"
#include "tools/inspector/inspector_internal.h"

namespace rux {

namespace {

// The label table, the states and the index cases in inspector_rowaction all follow this one
// order. An item added or moved must change in all of them.
constexpr long kItems = 7;

// An attribute value, owned.
struct Value {
    long ac = 0;
    t_atom *av = nullptr;
    Value() = default;
    // Copying is ruled out because two copies would free the same atoms in their destructors.
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;
    ~Value() {
        if (av) sysmem_freeptr(av);
    }
};

// Values match only with equal count, types and contents: the int 1 and the float 1.0 differ by
// type. Symbols compare by pointer, which works because gensym gives one symbol per text. Atoms of
// other types compare by type alone.
bool same_atoms(long ac, const t_atom *av, long bc, const t_atom *bv) {
    if (ac != bc) return false;
    for (long i = 0; i < ac; ++i) {
        const t_atom &a = av[i], &b = bv[i];
        if (a.a_type != b.a_type) return false;
        switch (a.a_type) {
            case A_LONG: if (atom_getlong(&a) != atom_getlong(&b)) return false; break;
            case A_FLOAT: if (atom_getfloat(&a) != atom_getfloat(&b)) return false; break;
            case A_SYM: if (atom_getsym(&a) != atom_getsym(&b)) return false; break;
            case A_OBJ: if (atom_getobj(&a) != atom_getobj(&b)) return false; break;
            default: break;
        }
    }
    return true;
}

// On success the atoms belong to v, which frees them when it goes out of scope.
bool current_value(t_object *o, t_symbol *name, Value &v) {
    return inspector_alive(o) && object_attr_getvalueof(o, name, &v.ac, &v.av) == RUX_ERR_NONE;
}

// One frozen object whose value has moved away is enough for true; objects that are not frozen do
// not count. Both values live inside the loop, so each pass frees its own atoms.
bool frozen_and_different(t_attreditor *row) {
    for (long i = 0; i < objectlist_count(row->objects); ++i) {
        t_object *o = row->objects->objects[i];
        if (!inspector_alive(o) || !object_attr_attr_getlong(o, row->name, INSP_SYM("frozen"))) continue;
        Value frozen, now;
        if (object_attr_getfrozenvalue(o, row->name, 1, &frozen.ac, &frozen.av) != RUX_ERR_NONE) continue;
        current_value(o, row->name, now);
        if (!same_atoms(frozen.ac, frozen.av, now.ac, now.av)) return true;
    }
    return false;
}

// True as soon as one live object has a "defaultname" for the attribute and its value is not that
// default.
bool named_default_differs(t_attreditor *row) {
    for (long i = 0; i < objectlist_count(row->objects); ++i) {
        t_object *o = row->objects->objects[i];
        if (inspector_alive(o) && object_attr_attr_get(o, row->name, INSP_SYM("defaultname")) &&
            !defaults_isdefault(o, row->name))
            return true;
    }
    return false;
}

// One editing gesture that writes the value to every object of the row.
void write_gesture(t_inspector *x, t_attreditor *row, long ac, t_atom *av) {
    // The write must sit between begin and end, so that it counts as one change. The redraw comes
    // last, to show the value as it then is.
    inspector_beginchange(x, row);
    inspector_setvalue(x, row, ac, av);
    inspector_endchange(x, row);
    inspector_redraw(x);
}

void revert(t_inspector *x, t_attreditor *row) {
    if (!row->savedcount || !row->saved) return;
    // The gesture may not replace the saved value, but a copy keeps it safe while it is written.
    std::vector<t_atom> saved(row->saved, row->saved + row->savedcount);
    write_gesture(x, row, static_cast<long>(saved.size()), saved.data());
}

void set_default(t_inspector *x, t_attreditor *row) {
    t_object *first = attreditor_first(row);
    if (!row->hasdefault || !first) return;
    t_dictionary *proto = dictionary_prototypefromclass(object_class(first));
    Value v;
    // A class without a prototype, or a prototype without this attribute, ends here before any
    // gesture is opened.
    if (!proto || dictionary_getatoms(proto, row->name, &v.ac, &v.av) != RUX_ERR_NONE) return;
    // The prototype keeps its atoms: copy them before writing.
    std::vector<t_atom> atoms(v.av, v.av + v.ac);
    // The atoms are the prototype's, so the pointer is cleared to keep the destructor of v from
    // freeing them.
    v.av = nullptr;
    write_gesture(x, row, static_cast<long>(atoms.size()), atoms.data());
}

// The first frozen object decides for the whole row: with objects frozen at 4 and 9, in that
// order, 4 is written and the loop ends. Begin and end stay paired even when no frozen value is
// found.
void set_frozen(t_inspector *x, t_attreditor *row) {
    inspector_beginchange(x, row);
    for (long i = 0; i < objectlist_count(row->objects); ++i) {
        t_object *o = row->objects->objects[i];
        if (!inspector_alive(o) || !object_attr_attr_getlong(o, row->name, INSP_SYM("frozen"))) continue;
        Value frozen;
        if (object_attr_getfrozenvalue(o, row->name, 1, &frozen.ac, &frozen.av) == RUX_ERR_NONE)
            inspector_setvalue(x, row, frozen.ac, frozen.av);
        break;
    }
    inspector_endchange(x, row);
    inspector_redraw(x);
}

void set_named_default(t_inspector *x, t_attreditor *row) {
    for (long i = 0; i < objectlist_count(row->objects); ++i) {
        t_object *o = row->objects->objects[i];
        if (!inspector_alive(o)) continue;
        t_atom *av = nullptr;
        char alloc = 0;
        long ac = 0;
        if (defaults_getvalue(o, row->name, &av, &alloc, &ac) != RUX_ERR_NONE || ac < 1 || !av) {
            // The alloc flag tells whether the block is this function's to free, which holds for
            // an answer that is passed over too.
            if (alloc && av) sysmem_freeptr(av);
            continue;
        }
        // The atoms are copied so that the block can be freed at once, before the write runs.
        std::vector<t_atom> atoms(av, av + ac);
        if (alloc) sysmem_freeptr(av);
        write_gesture(x, row, static_cast<long>(atoms.size()), atoms.data());
        // The first object that yields a default supplies it for the row, and the rest are not
        // asked.
        return;
    }
}

// Unlike the value items, this calls each live object directly, outside the begin and end of a
// change. State 1 freezes and 0 thaws.
void freeze(t_inspector *x, t_attreditor *row, long state) {
    for (long i = 0; i < objectlist_count(row->objects); ++i)
        if (inspector_alive(row->objects->objects[i])) object_attr_freeze(row->objects->objects[i], row->name, state);
    inspector_redraw(x);
}

void *m_tool_setvalue(t_inspector *x, t_symbol *, void *id, long ac, t_atom *av) {
    // The chosen item's index arrives as the first atom; a call without atoms does nothing.
    if (ac > 0 && av) inspector_rowaction(x, attreditor_cast(id), atom_getlong(av));
    return nullptr;
}

}  // namespace

// Compares the first object's present value with the one saved in the row. Without a saved value
// the answer is false, so "Revert Value" stays disabled.
bool attreditor_changed(t_attreditor *row) {
    if (!row || !row->savedcount) return false;
    Value now;
    if (!current_value(attreditor_first(row), row->name, now)) return false;
    return !same_atoms(row->savedcount, row->saved, now.ac, now.av);
}

void inspector_rowmenu(t_inspector *x, t_attreditor *row, long room, long *count, t_atom *items, char **states) {
    static const char *const texts[kItems] = {"Revert Value",
                                              "Set to Default Value",
                                              "Set to Frozen Value",
                                              "Set to Named Default Value",
                                              "-",
                                              "Freeze Attribute",
                                              "Unfreeze Attribute"};
    // Room for 5 gives the first five items and a count of 5. The state block below still has all
    // seven entries, so its size does not depend on room.
    const long n = room < kItems ? room : kItems;
    for (long i = 0; i < n; ++i) atom_setsym(items + i, gensym(texts[i]));
    *count = n;
    // A caller that wants only the items may pass null for states.
    if (!states) return;
    *states = reinterpret_cast<char *>(sysmem_newptr(kItems));
    if (!*states) return;
    const bool settable = attreditor_settable(row);
    const bool frozen = attreditor_frozen(row);
    // Same order as the labels, with 0 for the separator. Testing settable first spares the value
    // comparisons for a row that cannot be changed.
    const char enabled[kItems] = {settable && attreditor_changed(row),
                                  settable && row->hasdefault,
                                  settable && frozen && frozen_and_different(row),
                                  settable && named_default_differs(row),
                                  0,
                                  settable && x->objtype,
                                  settable && frozen};
    std::memcpy(*states, enabled, kItems);
}

void inspector_rowaction(t_inspector *x, t_attreditor *row, long index) {
    if (!x || !row) return;
    switch (index) {
        case 0: revert(x, row); break;
        case 1: set_default(x, row); break;
        case 2: set_frozen(x, row); break;
        case 3: set_named_default(x, row); break;
        case 5: freeze(x, row, 1); break;
        case 6: freeze(x, row, 0); break;
        // Index 4 is the separator; it and any index outside the menu do nothing.
        default: break;
    }
}

void inspector_addrowmenumethods(t_class *c) {
    class_addmethod(c, as_method(m_tool_setvalue), "tool_setvalue", A_CANT, 0);
}

}  // namespace rux
