// The inspector's rows: one "attreditor" per attribute shown, which attributes are visible, and
// the order and filter of the rows.
#include "tools/inspector/inspector_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jdataview.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_meta.h"
#include "patcher/interface/classattr.h"
#include "tools/inspector/inspector_internal.h"

namespace rux {

namespace {

// Null until attreditor_initclass has finished, and attreditor_cast answers null for everything
// until then.
t_class *g_class = nullptr;

// The row owns its saved atoms and releases them here. The object list it points to is not
// released.
void attreditor_free(t_attreditor *x) {
    if (x->savedcount && x->saved) sysmem_freeptr(x->saved);
    x->saved = nullptr;
    x->savedcount = 0;
}

// A missing attribute, a missing meta attribute and an empty symbol all come back as null, so
// callers have one case to test.
t_symbol *meta_sym(t_object *attr, t_symbol *meta) {
    if (!attr || !object_attr_get(attr, meta)) return nullptr;
    t_symbol *s = object_attr_getsym(attr, meta);
    return s && s->name[0] ? s : nullptr;
}

// The sort keys of an attribute of an object.
struct Keys {
    const char *category;
    long order;
    const char *label;
};

// A null object still gives usable keys: category "zzz", order 0 and the name itself as label.
// "zzz" makes attributes without a category sort after names such as "Color". The strings are
// borrowed from symbols, not copied.
Keys keys_of(t_object *o, t_symbol *name) {
    t_object *attr = o ? object_attr_get(o, name) : nullptr;
    t_symbol *category = meta_sym(attr, INSP_SYM("category"));
    return {category ? category->name : "zzz",
            attr ? static_cast<long>(object_attr_getlong(attr, INSP_SYM("order"))) : 0,
            inspector_label(o, name)->name};
}

// Positive orders first (ascending), then none, then negative ones (-1 first).
int order_rank(long order, long *key) {
    // Orders 2, 5, 0, -1 and -3 give rank and key (0,2), (0,5), (1,0), (2,1) and (2,3), which is
    // also the order they are listed in.
    if (order > 0) {
        *key = order;
        return 0;
    }
    if (order == 0) {
        *key = 0;
        return 1;
    }
    *key = -order;
    return 2;
}

int compare_keys(const Keys &a, const Keys &b) {
    // Symbols are unique, so equal pointers mean equal names and the string comparison can be
    // skipped. Different pointers with the same text fall through to the order.
    if (a.category != b.category)
        if (int c = std::strcmp(a.category, b.category)) return c;
    long ka = 0, kb = 0;
    const int ra = order_rank(a.order, &ka), rb = order_rank(b.order, &kb);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ka != kb) return ka < kb ? -1 : 1;
    return std::strcmp(a.label, b.label);
}

t_rux_err get_dragrole(t_attreditor *x, t_object *, long *ac, t_atom **av) { return attr_give_sym(ac, av, x->dragrole); }

}  // namespace

void attreditor_initclass() {
    if (g_class) return;
    t_class *c = class_new("attreditor", nullptr, reinterpret_cast<t_method>(attreditor_free), sizeof(t_attreditor),
                           nullptr, 0);
    if (!c) return;
    class_addattr(c, attr_offset_new("dragrole", gensym("symbol"), 0x202, as_method(get_dragrole), nullptr,
                                     static_cast<long>(offsetof(t_attreditor, dragrole))));
    attreditor_addmethods(c);
    class_register(gensym("nobox"), c);
    // Set last, after the methods are added and the class is registered. A failed class_new leaves
    // it null, so the next call tries again.
    g_class = c;
}

t_attreditor *attreditor_cast(void *o) {
    // The pointer must pass the liveness test before object_class looks at it, since callers pass
    // in untyped values from tables and from the data view.
    return o && g_class && inspector_alive(o) && object_class(o) == g_class ? static_cast<t_attreditor *>(o) : nullptr;
}

// Builds a row, fills it from the first object of the list and enters it in the inspector's table.
// The list is kept by pointer, so it has to outlive the row.
t_attreditor *attreditor_new(t_inspector *x, t_objectlist *objects, t_symbol *name, bool shown, bool inner) {
    if (!g_class) attreditor_initclass();
    auto *row = static_cast<t_attreditor *>(object_alloc(g_class));
    if (!row) return nullptr;
    row->inspector = x;
    row->objects = objects;
    row->name = name;
    row->dragrole = INSP_SYM("attribute");
    row->shown = shown ? 1 : 0;
    row->inner = inner ? 1 : 0;
    t_object *first = objectlist_first(objects);
    row->attr = first ? object_attr_get(first, name) : nullptr;
    // A starting value and a default are recorded just for a row with exactly one object, as
    // several objects may hold different values.
    if (objectlist_count(objects) == 1 && first) {
        long ac = 0;
        t_atom *av = nullptr;
        if (object_attr_getvalueof(first, name, &ac, &av) == RUX_ERR_NONE && ac > 0 && av) {
            // The row takes over the atoms that the getter allocated. When they are not kept, the
            // branch below frees them.
            row->saved = av;
            row->savedcount = static_cast<int32_t>(ac);
        } else if (av) {
            sysmem_freeptr(av);
        }
        t_dictionary *proto = dictionary_prototypefromclass(object_class(first));
        row->hasdefault = proto && dictionary_hasentry(proto, name) ? 1 : 0;
    }
    // Keyed by attribute name, with inner rows in a table of their own, so an inner and an outer
    // row can share a name.
    hashtab_store(inner ? x->innerrows : x->rows, name, &row->ob);
    return row;
}

// Looks at the first object alone: if that one is gone the answer is null, even when later objects
// in the list still live.
t_object *attreditor_first(t_attreditor *row) {
    t_object *o = row ? objectlist_first(row->objects) : nullptr;
    return inspector_alive(o) ? o : nullptr;
}

// Looks the attribute up afresh on every call and overwrites row->attr, which becomes null once
// the first object is gone. Call this instead of relying on the stored pointer.
t_object *attreditor_attr(t_attreditor *row) {
    t_object *first = attreditor_first(row);
    if (!row) return nullptr;
    row->attr = first ? object_attr_get(first, row->name) : nullptr;
    return row->attr;
}

bool attreditor_settable(t_attreditor *row) {
    t_object *attr = attreditor_attr(row);
    return attr && object_method(attr, INSP_SYM("usercanset")) != nullptr;
}

// One living object with the attribute frozen is enough. A null row ends the loop at once and
// gives false.
bool attreditor_frozen(t_attreditor *row) {
    for (long i = 0; row && i < objectlist_count(row->objects); ++i) {
        t_object *o = row->objects->objects[i];
        if (inspector_alive(o) && object_attr_attr_getlong(o, row->name, INSP_SYM("frozen"))) return true;
    }
    return false;
}

// An attribute is listed when it answers "usercanget", is not an alias of another one and is not
// marked invisible.
bool inspector_attrvisible(t_object *o, t_symbol *name) {
    t_object *attr = o ? object_attr_get(o, name) : nullptr;
    if (!attr || !object_method(attr, INSP_SYM("usercanget"))) return false;
    if (object_attr_get(attr, INSP_SYM("alias"))) return false;
    return object_attr_getlong(attr, INSP_SYM("invisible")) == 0;
}

t_symbol *inspector_label(t_object *o, t_symbol *name) {
    t_symbol *label = meta_sym(o ? object_attr_get(o, name) : nullptr, INSP_SYM("label"));
    return label ? label : name;
}

void inspector_sortattrnames(t_object *o, long count, t_symbol **names) {
    if (!names || count < 2) return;
    // Keys are worked out once per name before sorting, not again in each comparison. The stable
    // sort leaves names with equal keys in the order given, and the result is written back into
    // the caller's array.
    std::vector<std::pair<Keys, t_symbol *>> keyed;
    keyed.reserve(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) keyed.emplace_back(keys_of(o, names[i]), names[i]);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return compare_keys(a.first, b.first) < 0; });
    for (long i = 0; i < count; ++i) names[i] = keyed[static_cast<size_t>(i)].second;
}

// Inner rows come before outer ones whatever their category. A null row compares as equal to
// anything.
int inspector_rowcompare(t_attreditor *a, t_attreditor *b) {
    if (!a || !b) return 0;
    if (a->inner != b->inner) return a->inner ? -1 : 1;
    return compare_keys(keys_of(attreditor_first(a), a->name), keys_of(attreditor_first(b), b->name));
}

namespace {

// A "Parameter" attribute of an object whose parameters are switched off.
bool hidden_parameter(t_object *o, t_symbol *name) {
    // The switch itself is exempt, otherwise turning parameters off would hide the row needed to
    // turn them on again.
    if (!o || !object_attr_get(o, name) || name == INSP_SYM("parameter_enable")) return false;
    if (!object_attr_get(o, INSP_SYM("parameter_enable"))) return false;
    if (object_attr_getlong(o, INSP_SYM("parameter_enable")) != 0) return false;
    return meta_sym(object_attr_get(o, name), INSP_SYM("category")) == INSP_SYM("Parameter");
}

}  // namespace

// Decides whether the row belongs under the category, then changes the data view if that differs
// from row->shown. A row whose first object is gone is hidden.
void inspector_filter(t_attreditor *row, t_symbol *category) {
    if (!row || !row->inspector) return;
    t_object *first = attreditor_first(row);
    bool shown = false;
    if (first && !hidden_parameter(first, row->name)) {
        if (!category || !category->name[0] || category == INSP_SYM("All")) {
            shown = true;
        } else if (meta_sym(object_attr_get(first, row->name), INSP_SYM("category")) == category) {
            shown = true;
        } else {
            // The category may also be a class name, from a tab that build_tabs made for inner
            // objects. It matches when the row's objects share one class and that class has this
            // name.
            shown = objectlist_oneclass(row->objects) && object_classname(first) == category;
        }
    }
    t_object *dv = row->inspector->dv;
    // The flag guards against adding a row twice or deleting one that is not there. It is updated
    // even without a data view.
    if (shown && !row->shown) {
        if (dv) jdataview_addrow(dv, row);
        row->shown = 1;
    } else if (!shown && row->shown) {
        if (dv) jdataview_deleterow(dv, row);
        row->shown = 0;
    }
}

}  // namespace rux

extern "C" {

// Values that are not live rows are cast to null, which compares as equal and so answers 1.
long inspector_compare_rows(t_hashtab_entry *a, t_hashtab_entry *b) {
    auto *ra = rux::attreditor_cast(a ? a->value : nullptr);
    auto *rb = rux::attreditor_cast(b ? b->value : nullptr);
    // Equal rows answer nonzero, so that they keep the order they came in.
    return rux::inspector_rowcompare(ra, rb) <= 0 ? 1 : 0;
}

void inspector_filter_row(t_hashtab_entry *entry, t_symbol *category) {
    if (entry) rux::inspector_filter(rux::attreditor_cast(entry->value), category);
}

}  // extern "C"
