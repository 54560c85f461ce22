// The windows of the inspector: a locked patcher holding the tab bar and the inspector box, both
// made from attribute text.
#include <cstdio>
#include <string>
#include <vector>

#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_newobject.h"
#include "rux_notify.h"
#include "rux_post.h"
#include "patcher/interface/classattr.h"
#include "system/info/strings_zero.h"
#include "tools/inspector/inspector_internal.h"
#include "tools/service_patcher.h"

namespace rux {

namespace {

// The font comes from the control object held in the "rux" symbol's thing; when that object is
// gone, gives no font or gives one with an empty name, Arial stands in, so callers can use the
// result's name without a null test.
t_symbol *system_fontname() {
    t_object *control = static_cast<t_object *>(INSP_SYM("rux")->thing);
    t_symbol *font = inspector_alive(control) ? object_attr_getsym(control, INSP_SYM("system_fontname")) : nullptr;
    return font && font->name[0] ? font : INSP_SYM("Arial");
}

}  // namespace

// Builds the window from attribute text and makes the owner listen to it, so the window's "free"
// message reaches the owner's notify method. Returns null when the window could not be made, and
// then nothing is attached.
t_object *inspector_newwindow(t_object *owner, const double rect[4], t_symbol *toolbarid) {
    char text[1024];
    // snprintf cuts the text at the buffer's end instead of writing past it. A missing or nameless
    // toolbar id must still be written as a quoted empty string, or @toolbarid would have no value
    // before the next attribute.
    std::snprintf(text, sizeof(text),
                  "@defrect %.6f %.6f %.6f %.6f @title inspector @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
                  "@toolbarid %s @defaultfocusbox insp",
                  rect[0], rect[1], rect[2], rect[3], 0.91328, 0.91328, 0.91328, 1.0,
                  toolbarid && toolbarid->name[0] ? cstr_quoteifspaces(toolbarid->name) : "\"\"");
    t_object *window = service_patcher_new(text);
    if (!window) return nullptr;
    object_attach_byptr_register(owner, window, INSP_SYM("nobox"));
    return window;
}

// Marks the query as handled even when the command has no enabler; the null result then reads as
// not enabled. Otherwise the answer is what the enabler registered with the command returns,
// passed back as a pointer.
void *inspector_updatecommand(t_object *x, t_symbol *command, long *handled) {
    if (handled) *handled = 1;
    t_method enabler = nullptr;
    if (object_getenabler(x, command, &enabler) != RUX_ERR_NONE || !enabler) return nullptr;
    return enabler(x, command);
}

// Returns null when the tabs are gone or give no name. The attribute call hands back atoms that
// belong to this function, so the symbol is read out first and the atoms are freed after.
t_symbol *inspector_chosentab(t_object *tabs) {
    long ac = 0;
    t_atom *av = nullptr;
    if (inspector_alive(tabs)) object_attr_getvalueof(tabs, INSP_SYM("activetabname"), &ac, &av);
    t_symbol *name = ac > 0 && av ? atom_getsym(av) : nullptr;
    if (av) sysmem_freeptr(av);
    return name;
}

// The dictionary belongs to the caller: m_patcherview_invis keeps it and frees the one it
// replaces. Null means there is no box, no data view, or nothing was saved.
t_dictionary *inspector_columnwidths(t_inspector *box) {
    t_dictionary *d = nullptr;
    if (box && box->dv) jdataview_savecolumnwidths(box->dv, &d);
    return d;
}

// Sends two "window" messages in order, the flag first and then "exec". The same atoms serve both;
// the second call passes a count of 1, so the leftover "float" is not sent again.
void inspector_makefloating(t_object *window) {
    if (!inspector_alive(window)) return;
    t_atom av[2];
    atom_setsym(av, INSP_SYM("flags"));
    atom_setsym(av + 1, INSP_SYM("float"));
    object_method_typed(window, INSP_SYM("window"), 2, av, nullptr);
    atom_setsym(av, INSP_SYM("exec"));
    object_method_typed(window, INSP_SYM("window"), 1, av, nullptr);
}

// Makes the box below the tab bar, as wide as the window and as high as what the tabs leave: a 300
// by 400 window with a tab height of 22 gives the rect 0, 22, 300, 378. Returns null, with all
// temporaries freed, when the window is gone or no inspector came out.
t_inspector *inspector_newbox(t_object *window, t_object *caller, const t_objectlist *objects, long boxtarget,
                              double tabheight, const t_jrgba &colour) {
    if (!inspector_alive(window)) return nullptr;
    // The starting numbers are the size used if the attribute call leaves the array untouched.
    double rect[4] = {0, 0, 300, 400};
    object_attr_getdouble_array(window, INSP_SYM("rect"), 4, rect);
    const std::string font = cstr_quoteifspaces(system_fontname()->name);
    t_dictionary *box = dictionary_sprintf(
        "@ruxclass inspector @patching_rect %.6f %.6f %.6f %.6f @autosize 1 @fontname %s \t\t@fontsize 14. "
        "@rowheight 21. @frgba %.6f %.6f %.6f %.6f @brgba 1.0 1.0 1.0 1.0 @boxtarget %ld @attrvisible 0",
        0.0, tabheight, rect[2], rect[3] - tabheight, font.c_str(), colour.red, colour.green, colour.blue, colour.alpha,
        boxtarget);
    t_dictionary *outer = dictionary_new();
    t_object *made = nullptr;
    t_atomarray *inspectees = nullptr;
    if (box && outer) {
        // The inspectees go as object atoms of an array the dictionary only refers to: it must not
        // take the objects along when it goes.
        std::vector<t_atom> atoms(static_cast<size_t>(objectlist_count(objects)));
        for (size_t i = 0; i < atoms.size(); ++i) atom_setobj(&atoms[i], objects->objects[i]);
        inspectees = atomarray_new(static_cast<long>(atoms.size()), atoms.data());
        dictionary_appendobject_flags(box, INSP_SYM("inspectees"), reinterpret_cast<t_object *>(inspectees),
                                      ITEM_FLAG_REFERENCE);
        dictionary_appenddictionary(outer, INSP_SYM("box"), reinterpret_cast<t_object *>(box));
        // From here the box dictionary belongs to outer, so the pointer is cleared to keep the
        // cleanup below from freeing it a second time.
        box = nullptr;
        made = newobject_fromdictionary(window, outer);
    }
    // Freed only after newobject_fromdictionary has read it. The dictionary holds the array by
    // reference, so releasing it stays the job of this function.
    if (inspectees) object_free(inspectees);
    if (box) object_free(box);
    if (outer) object_free(outer);
    // The class is checked before the result is used as an inspector; an object of another class
    // is freed rather than left in the window.
    t_inspector *x = inspector_cast(made);
    if (!x) {
        if (made) object_free(made);
        error("could not make inspector");
        return nullptr;
    }
    x->controller = caller;
    // The name must stay the one given as @defaultfocusbox in inspector_newwindow, since that is
    // how the window finds the box to focus.
    object_attr_setsym(x, INSP_SYM("varname"), INSP_SYM("insp"));
    return x;
}

// Lays the tabs along the top edge; only the width is taken from the view, or from the window when
// the view does not deliver all four numbers. m_notify calls this again when the box reports a new
// patching_size.
void inspector_placetabs(t_object *window, t_object *tabs, double tabheight) {
    if (!inspector_alive(tabs)) return;
    t_object *view = inspector_firstview(window);
    double rect[4] = {0, 0, 0, 0};
    if (!view || object_attr_getdouble_array(view, INSP_SYM("rect"), 4, rect) != 4)
        object_attr_getdouble_array(window, INSP_SYM("rect"), 4, rect);
    const double r[4] = {0, 0, rect[2], tabheight};
    object_attr_setdouble_array(tabs, INSP_SYM("patching_rect"), 4, r);
}

// Null covers both a window that is gone and one without a live view, so callers need only this
// one test before they set the view's owner.
t_object *inspector_firstview(t_object *window) {
    if (!inspector_alive(window)) return nullptr;
    t_object *view = object_attr_getobj(window, INSP_SYM("firstview"));
    return inspector_alive(view) ? view : nullptr;
}

// The place of the window's first view; without a view (no display), the window patcher's.
void inspector_keepwindowrect(t_object *window, double rect[4]) {
    t_object *view = inspector_firstview(window);
    // Read into a local array first: when neither source gives four numbers, the caller's rect
    // keeps its old contents, which keep_rect relies on to hold on to an earlier rect.
    double r[4];
    if ((view && object_attr_getdouble_array(view, INSP_SYM("rect"), 4, r) == 4) ||
        (inspector_alive(window) && object_attr_getdouble_array(window, INSP_SYM("rect"), 4, r) == 4))
        for (int i = 0; i < 4; ++i) rect[i] = r[i];
}

namespace {

// What a box stands for in the title: its inner object, unless the box inspects itself.
t_object *titled_object(t_object *o) {
    if (inspector_isbox(o)) {
        auto *b = reinterpret_cast<t_jbox *>(o);
        // The inner object must be alive and differ from the box itself; failing that, the box is
        // named by its own class.
        if (!b->inspectbox && b->object && b->object != o && inspector_alive(b->object)) return b->object;
    }
    return o;
}

}  // namespace

// Dead and null entries are skipped, so they neither name the list nor make it mixed. Class names
// are symbols and compare by pointer; the first that differs ends the search with "multiple
// objects".
t_symbol *inspector_titleclass(const t_objectlist *objects) {
    t_symbol *name = nullptr;
    for (long i = 0; i < objectlist_count(objects); ++i) {
        t_object *o = objects->objects[i];
        if (!inspector_alive(o)) continue;
        t_symbol *c = object_classname(titled_object(o));
        if (!name) name = c;
        else if (c != name) return INSP_SYM("multiple objects");
    }
    return name ? name : INSP_SYM("");
}

t_symbol *inspector_title(const t_objectlist *objects) {
    // An object that names its own inspector (a patcher, by its name) is titled so when it is
    // the only one: its class name is no word a user knows.
    if (objectlist_count(objects) == 1 && inspector_alive(objects->objects[0])) {
        t_object *o = titled_object(objects->objects[0]);
        t_symbol *own = nullptr;
        // The own name is asked for only if the object has the method; a null or empty answer
        // falls through to the class name.
        if (zgetfn(o, INSP_SYM("inspector_title"))) object_method(o, INSP_SYM("inspector_title"), &own);
        if (own && own->name[0]) return own;
    }
    char title[256];
    // Two objects of the class "dial" give "dial inspector"; a "dial" and a "slider" give
    // "multiple objects inspector".
    std::snprintf(title, sizeof(title), "%s inspector", inspector_titleclass(objects)->name);
    return gensym(title);
}

}  // namespace rux
