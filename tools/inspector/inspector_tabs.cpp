// Categories of the inspector's rows: the tab bar above the box ("All", the tabs of the inner
// objects, one tab per category), their numbers and colours, and choosing one.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_jdataview.h"
#include "rux_newobject.h"
#include "rux_obex.h"
#include "rux_sysmem.h"
#include "kernel/containers/hashtab.h"
#include "patcher/interface/classattr.h"
#include "system/info/strings_zero.h"
#include "tools/inspector/inspector_internal.h"
#include "tools/inspector/inspector_rows.h"

namespace rux {

namespace {

// Upper limit of the tab list, with "All" counted. Further names are dropped silently.
constexpr long kMostTabs = 32;
// The fixed names in g_fixed take 0 to 4. Other categories are numbered from 6 upward, so 5 is
// given to none.
constexpr long kFirstFreeNumber = 6;

t_class *g_symobj = nullptr;
// Maps a category name to its fixed number, stored in the pointer itself.
t_hashtab *g_fixed = nullptr;
// Maps a class name to the category last chosen for objects of that class.
t_hashtab *g_lastbyclass = nullptr;
// Shared by all inspectors: it describes the tab list that build_tabs made last.
bool g_objecttabs = false;

// Goes through attreditor_attr, so it also refreshes row->attr. An empty category counts as none.
t_symbol *category_of(t_attreditor *row) {
    t_object *attr = attreditor_attr(row);
    if (!attr || !object_attr_get(attr, INSP_SYM("category"))) return nullptr;
    t_symbol *s = object_attr_getsym(attr, INSP_SYM("category"));
    return s && s->name[0] ? s : nullptr;
}

bool has(const std::vector<t_symbol *> &tabs, t_symbol *s) {
    for (t_symbol *t : tabs)
        if (t == s) return true;
    return false;
}

// Inserts before the first entry from `from` on whose name is greater, else appends.
void insert_sorted(std::vector<t_symbol *> &tabs, size_t from, t_symbol *s) {
    // With All, Color, Hint and from = 1, "Font" lands before "Hint". A full list or a name
    // already present leaves the tabs unchanged.
    if (tabs.size() >= static_cast<size_t>(kMostTabs) || has(tabs, s)) return;
    for (size_t i = from; i < tabs.size(); ++i)
        if (std::strcmp(tabs[i]->name, s->name) > 0) {
            tabs.insert(tabs.begin() + static_cast<long>(i), s);
            return;
        }
    tabs.push_back(s);
}

void append(std::vector<t_symbol *> &tabs, t_symbol *s) {
    if (tabs.size() < static_cast<size_t>(kMostTabs) && !has(tabs, s)) tabs.push_back(s);
}

// Takes a snapshot of the table's live rows. The key array is freed here, while the rows still
// belong to the table.
std::vector<t_attreditor *> rows_of(t_hashtab *table) {
    std::vector<t_attreditor *> rows;
    long n = 0;
    t_symbol **keys = nullptr;
    if (!table || hashtab_getkeys(table, &n, &keys) != RUX_ERR_NONE || !keys) return rows;
    for (long i = 0; i < n; ++i) {
        t_object *o = nullptr;
        if (hashtab_lookup(table, keys[i], &o) == RUX_ERR_NONE)
            if (t_attreditor *row = attreditor_cast(o)) rows.push_back(row);
    }
    sysmem_freeptr(keys);
    return rows;
}

// Puts "All" first, then tabs from the inner rows, then categories of the outer rows. The inner
// rows have to be done first because the outer categories are placed behind them.
std::vector<t_symbol *> build_tabs(t_inspector *x) {
    std::vector<t_symbol *> tabs{INSP_SYM("All")};
    for (t_attreditor *row : rows_of(x->innerrows)) {
        // Inner rows about objects other than the inspected ones also get a tab named after their
        // class, which inspector_filter later matches against the class name.
        if (!objectlist_equal(row->objects, x->inspectees))
            if (t_object *first = attreditor_first(row)) append(tabs, object_classname(first));
        if (t_symbol *c = category_of(row)) insert_sorted(tabs, 1, c);
    }
    const size_t objecttabs = tabs.size();
    // True when the inner rows added at least one tab beyond "All".
    g_objecttabs = objecttabs > 1;
    // Categories that come first stay right after the object tabs: the others sort after them.
    size_t firstend = objecttabs;
    for (t_attreditor *row : rows_of(x->rows)) {
        t_symbol *c = category_of(row);
        // A category is placed by the first row that brings it up. Later rows of the same category
        // are skipped, so their "category_first" has no effect.
        if (!c || has(tabs, c) || tabs.size() >= static_cast<size_t>(kMostTabs)) continue;
        t_object *attr = attreditor_attr(row);
        // Each such category goes in at firstend and moves it on by one. With just "All" before
        // them, two of them take places 1 and 2, and the remaining categories are sorted from
        // place 3 on.
        if (attr && object_attr_getlong(attr, INSP_SYM("category_first")))
            tabs.insert(tabs.begin() + static_cast<long>(firstend++), c);
        else
            insert_sorted(tabs, firstend, c);
    }
    return tabs;
}

}  // namespace

// A symobj wraps a symbol in an object, so that a chosen category can be stored in an object's
// obex.
void symobj_initclass() {
    if (g_symobj) return;
    t_class *c = class_new("symobj", nullptr, nullptr, sizeof(t_symobj), nullptr, 0);
    if (!c) return;
    class_register(gensym("nobox"), c);
    g_symobj = c;
}

// Can be called repeatedly: each table is made once and then kept.
void inspector_tabs_init() {
    symobj_initclass();
    if (!g_fixed) {
        g_fixed = hashtab_new(0);
        hashtab_flags(g_fixed, 2);
        const char *names[] = {"Appearance", "Font", "Behavior", "Color", "Hint"};
        // "Appearance" gets 0, which is stored as a null pointer. Lookups must therefore go by the
        // error code and not by the value found.
        for (long i = 0; i < 5; ++i)
            hashtab_store(g_fixed, gensym(names[i]), reinterpret_cast<t_object *>(static_cast<intptr_t>(i)));
    }
    if (!g_lastbyclass) {
        g_lastbyclass = hashtab_new(0);
        hashtab_flags(g_lastbyclass, 2);
    }
}

// Creates the tables if needed, so callers need no earlier call to inspector_tabs_init.
t_hashtab *inspector_lastcategories() {
    inspector_tabs_init();
    return g_lastbyclass;
}

bool inspector_objecttabs() { return g_objecttabs; }

// Replaces the inspector's numbering with one for the given tabs. All, Color, Basic, Font, Zoom
// gives Color 3, Basic 6, Font 1 and Zoom 7.
void inspector_numbercategories(t_inspector *x, long count, t_symbol *const *names) {
    inspector_tabs_init();
    if (x->catnumbers) object_free(x->catnumbers);
    x->catnumbers = hashtab_new(0);
    if (!x->catnumbers) return;
    hashtab_flags(x->catnumbers, 2);
    long next = kFirstFreeNumber;
    // Starts at 1 because the first tab is "All", which gets no number.
    for (long i = 1; i < count; ++i) {
        t_object *fixed = nullptr;
        long number = hashtab_lookup(g_fixed, names[i], &fixed) == RUX_ERR_NONE
                          ? static_cast<long>(reinterpret_cast<intptr_t>(fixed))
                          : next++;
        hashtab_store(x->catnumbers, names[i], reinterpret_cast<t_object *>(static_cast<intptr_t>(number)));
    }
}

bool inspector_hascategory(t_inspector *x, t_symbol *category) {
    t_object *found = nullptr;
    // Tests the error code since 0 is a valid number. "All" is not in the table, so it answers
    // false.
    return x && x->catnumbers && category && hashtab_lookup(x->catnumbers, category, &found) == RUX_ERR_NONE;
}

// Makes the tab bar as a new object in the window. Without a box it has the single tab "All".
t_object *inspector_newtabs(t_object *window, t_inspector *box, const char *extras, double tabheight) {
    if (!inspector_alive(window)) return nullptr;
    std::vector<t_symbol *> tabs = box ? build_tabs(box) : std::vector<t_symbol *>{INSP_SYM("All")};
    std::string text;
    for (t_symbol *t : tabs) {
        if (!text.empty()) text += ' ';
        // Names are joined with spaces, so one that contains a space is quoted to remain a single
        // tab.
        text += cstr_quoteifspaces(t->name);
    }
    // Of these four numbers just the third, the width, goes into the new object.
    double rect[4] = {0, 0, 300, 400};
    object_attr_getdouble_array(window, INSP_SYM("rect"), 4, rect);
    // The object bound to the symbol "rux" names the system font. If there is none, or the name is
    // empty, Arial is used.
    t_object *control = static_cast<t_object *>(INSP_SYM("rux")->thing);
    t_symbol *font = control ? object_attr_getsym(control, INSP_SYM("system_fontname")) : nullptr;
    if (!font || !font->name[0]) font = INSP_SYM("Arial");
    std::string fontname = cstr_quoteifspaces(font->name);
    t_object *bar = newobject_sprintf(
        window,
        "@ruxclass tab @patching_rect 0. 0. %.6f %.6f @fontsize 11.6 @fontname %s @fontface bold @tabs %s @mode 1"
        "\t\t@round 18 @textcolor .45 .45 .45 1. @tabcolor .8 .8 .8 1. @htextcolor 0. 0. 0. 1. @htabcolor .6 .6 .6 1."
        "\t\t@clicktabcolor 1. 1. 1. 1. @clicktabcolor .65 .67 .75 1. @hovertextcolor .22 .22 .22 1. "
        "@hovertabcolor .65 .67 .75 1. @valign 2 @inspectormode 1\t\t@annotation_name \"Category Selector\" "
        "@annotation \"Click the All tab to view all settings or click another category tab to view only settings "
        "in a specific category\" %s",
        rect[2], tabheight, fontname.c_str(), text.c_str(), extras ? extras : "");
    if (box && box->catcolors && !tabs.empty()) {
        inspector_numbercategories(box, static_cast<long>(tabs.size()), tabs.data());
        // The count comes from the bar itself and is 0 when the bar could not be made, so the loop
        // is then skipped. Tab 0, "All", keeps its default colour.
        const long n = bar ? object_attr_getlong(bar, INSP_SYM("numtabs")) : 0;
        for (long i = 1; i < n && i < static_cast<long>(tabs.size()); ++i) {
            t_object *number = nullptr;
            hashtab_lookup(box->catnumbers, tabs[static_cast<size_t>(i)], &number);
            const t_jrgba c = inspector_categorycolor(static_cast<long>(reinterpret_cast<intptr_t>(number)), true);
            t_atom av[5];
            // The message takes the tab's index followed by red, green, blue and alpha.
            atom_setlong(av, i);
            atom_setfloat(av + 1, c.red);
            atom_setfloat(av + 2, c.green);
            atom_setfloat(av + 3, c.blue);
            atom_setfloat(av + 4, c.alpha);
            object_method_typed(bar, INSP_SYM("tab_bgcolor"), 5, av, nullptr);
        }
    }
    return bar;
}

void inspector_selectcategory(t_inspector *x, t_symbol *category) {
    if (!x) return;
    // With a sort column the rows are filtered table by table in any order. Without one, the
    // sorted visit of both tables decides the order in which rows are added to the view.
    if (x->dv && jdataview_getsortcolumn(x->dv)) {
        // The unary plus below turns the lambda into a plain function pointer, which the cast to
        // t_method needs. It works because the lambda captures nothing.
        auto filter = [](t_hashtab_entry *e, void *arg) { inspector_filter_row(e, static_cast<t_symbol *>(arg)); };
        hashtab_funall(x->rows, reinterpret_cast<t_method>(+filter), category);
        hashtab_funall(x->innerrows, reinterpret_cast<t_method>(+filter), category);
    } else {
        hashtab_funall_sorted2(x->rows, x->innerrows, category);
    }
    if (x->dv) {
        if (!category || category == INSP_SYM("All")) {
            jdataview_sort(x->dv, INSP_SYM("tool"), 1);
            if (t_object *col = jdataview_getnamedcolumn(x->dv, INSP_SYM("tool"))) jcolumn_setinitiallysorted(col, 1);
            jdataview_sortfixedcolumn(x->dv);
        } else {
            jdataview_notify(dataview_of(x->dv), INSP_SYM("resort"), nullptr);
        }
    }
    // A null category shows every row but is not remembered as a choice.
    if (!category) return;
    // Remembered per class when the inspected objects share one class, and below also on the
    // object itself when there is exactly one.
    if (objectlist_count(x->inspectees) && objectlist_oneclass(x->inspectees) &&
        inspector_alive(objectlist_first(x->inspectees)))
        hashtab_store(inspector_lastcategories(), object_classname(objectlist_first(x->inspectees)),
                      reinterpret_cast<t_object *>(category));
    if (objectlist_count(x->inspectees) == 1 && inspector_alive(objectlist_first(x->inspectees))) {
        symobj_initclass();
        if (auto *kept = static_cast<t_symobj *>(object_alloc(g_symobj))) {
            kept->sym = category;
            object_obex_store(objectlist_first(x->inspectees), INSP_SYM("inspector_tab"), &kept->ob);
        }
    }
}

// Gives back the category that inspector_selectcategory left on the object, or null. The class is
// checked before the cast, since the obex can hold any kind of object.
t_symbol *inspector_lookuptab(t_object *o) {
    t_object *kept = nullptr;
    if (!inspector_alive(o) || object_obex_lookup(o, INSP_SYM("inspector_tab"), &kept) != RUX_ERR_NONE) return nullptr;
    return kept && g_symobj && object_class(kept) == g_symobj ? reinterpret_cast<t_symobj *>(kept)->sym : nullptr;
}

}  // namespace rux
