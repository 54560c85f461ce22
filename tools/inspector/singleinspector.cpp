// Single inspectors: one inspector window per object, for as long as both live. The object
// shapes its window by answering the optional "inspector_" messages, and the window's commands
// are handed to it. The preferences window is the single inspector of the control object.
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_jdataview.h"
#include "rux_notify.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"
#include "tools/fontpanel/fontpanel.h"
#include "tools/inspector/inspector.h"
#include "tools/inspector/inspector_internal.h"

namespace rux {

namespace {

// A struct around the array, because a bare array cannot be assigned as a map value.
struct Rect {
    double r[4];
};

t_class *g_class = nullptr;
t_class *g_keeperclass = nullptr;
// The kept rects' watcher: it hears the objects whose rects are kept go, and forgets them.
t_object *g_keeper = nullptr;

// Keyed by the inspected object, which keeps it to one inspector per object. The map is never
// destroyed, so it is still usable while other statics are torn down at exit.
std::unordered_map<t_object *, t_singleinspector *> &inspectors() {
    static auto *m = new std::unordered_map<t_object *, t_singleinspector *>;
    return *m;
}
// These entries outlive the inspector, so a reopened window returns to its place; they go when the
// object itself is freed.
std::unordered_map<t_object *, Rect> &rects() {
    static auto *m = new std::unordered_map<t_object *, Rect>;
    return *m;
}
// Keyed by class name and owner of its dictionaries: whoever replaces one must free the old one.
std::unordered_map<t_symbol *, t_dictionary *> &widths() {
    static auto *m = new std::unordered_map<t_symbol *, t_dictionary *>;
    return *m;
}
// Class name to the name of the tab last chosen, so the next inspector of that class opens on the
// same tab.
std::unordered_map<t_symbol *, t_symbol *> &lastcategories() {
    static auto *m = new std::unordered_map<t_symbol *, t_symbol *>;
    return *m;
}

// Guards the optional messages. Where the object does not answer, the variables meant for the
// reply keep their starting values, which serve as defaults.
bool answers(t_object *o, const char *message) { return inspector_alive(o) && zgetfn(o, gensym(message)); }

void *keeper_notify(t_object *keeper, t_symbol *, t_symbol *msg, void *sender, void *) {
    if (msg == INSP_SYM("free")) {
        // The entry has to go with the object, because a later object may get the same address and
        // would inherit its rect.
        rects().erase(static_cast<t_object *>(sender));
        object_detach_byptr(keeper, sender);
    }
    return nullptr;
}

// Keeps the rect of the window's first view for the object, until the object goes.
void keep_rect(t_singleinspector *x) {
    if (!inspector_alive(x->inspectee)) return;
    // Starts from the rect already kept, if there is one, so a window that cannot report its place
    // does not wipe it out.
    Rect kept{{0, 0, 0, 0}};
    auto found = rects().find(x->inspectee);
    if (found != rects().end()) kept = found->second;
    inspector_keepwindowrect(x->window, kept.r);
    // A width of zero means that no rect was read and none was kept before.
    if (kept.r[2] == 0) return;
    rects()[x->inspectee] = kept;
    // The keeper and its class are made the first time a rect is stored, and one keeper watches
    // all the objects with kept rects.
    if (!g_keeperclass) {
        g_keeperclass = class_new("singleinspector_rects", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        if (g_keeperclass) class_addmethod(g_keeperclass, as_method(keeper_notify), "notify", A_CANT, 0);
    }
    if (!g_keeper && g_keeperclass) g_keeper = static_cast<t_object *>(object_alloc(g_keeperclass));
    if (g_keeper) object_attach_byptr_register(g_keeper, x->inspectee, INSP_SYM("nobox"));
}

// The inspectee's font attributes ("inspector_fontattr": name, size, face; null for none).
struct FontAttrs {
    t_symbol *name = nullptr, *size = nullptr, *face = nullptr;
};

// The fields receive the names of attributes, not their values; the three stay null when the
// object does not answer.
FontAttrs font_attrs(t_singleinspector *x) {
    FontAttrs f;
    if (answers(x->inspectee, "inspector_fontattr"))
        object_method(x->inspectee, INSP_SYM("inspector_fontattr"), &f.name, &f.size, &f.face);
    return f;
}

// Brings the single inspector's font in step with the inspectee's; true when the attribute is a
// font attribute.
bool fonts_in_step(t_singleinspector *x, t_symbol *changed) {
    // A null changed, as passed when the inspector opens, copies every font attribute the
    // inspectee has and returns false. With a name that is not among them nothing is copied, and
    // the answer only tells whether it is one of the three standard font names.
    const FontAttrs f = font_attrs(x);
    if (changed && changed != f.name && changed != f.size && changed != f.face)
        return changed == INSP_SYM("fontname") || changed == INSP_SYM("fontsize") || changed == INSP_SYM("fontface");
    if (f.name) object_attr_setsym(x, INSP_SYM("fontname"), object_attr_getsym(x->inspectee, f.name));
    if (f.size) object_attr_setfloat(x, INSP_SYM("fontsize"), object_attr_getfloat(x->inspectee, f.size));
    if (f.face) object_attr_setlong(x, INSP_SYM("fontface"), object_attr_getlong(x->inspectee, f.face));
    // The panel is given the inspector's own attributes, so a part the inspectee has no attribute
    // for keeps the inspector's value.
    fontpanel_settargetfont(object_attr_getsym(x, INSP_SYM("fontname")), object_attr_getlong(x, INSP_SYM("fontface")),
                            object_attr_getfloat(x, INSP_SYM("fontsize")), &x->ob);
    return changed != nullptr;
}

t_inspector *box_of(t_singleinspector *x) { return inspector_cast(x->box); }

// Expects the object to inspect as the first atom and returns null without a live one. If the
// object already has an inspector, that one is returned and its window shown again.
void *single_new(t_symbol *, long ac, t_atom *av) {
    t_object *o = ac > 0 && av && atom_gettype(av) == A_OBJ ? static_cast<t_object *>(atom_getobj(av)) : nullptr;
    if (!inspector_alive(o)) return nullptr;
    auto existing = inspectors().find(o);
    if (existing != inspectors().end()) {
        t_singleinspector *x = existing->second;
        if (inspector_alive(x->window)) {
            object_method(x->window, INSP_SYM("vis"));
            if (t_object *view = inspector_firstview(x->window)) object_attr_setobj(view, INSP_SYM("owner"), &x->ob);
        }
        return x;
    }
    auto *x = static_cast<t_singleinspector *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->tabheight = 22;
    x->inspectee = o;
    // The two listen to each other: the inspector hears the object change or go, and the object
    // hears the inspector. single_free undoes both links and the registration.
    object_attach_byptr_register(x, o, INSP_SYM("nobox"));
    object_register(INSP_SYM("nobox"), symbol_unique(), x);
    object_attach_byptr(o, x);
    // Entered before the window is built, so a lookup made while the object answers the messages
    // below already finds this inspector.
    inspectors()[o] = x;
    x->objects = objectlist_new(1, &o);

    double rect[4] = {0, 0, 0, 0};
    auto kept = rects().find(o);
    // A rect kept from an earlier window wins over the one the object proposes.
    if (kept != rects().end()) {
        std::memcpy(rect, kept->second.r, sizeof(rect));
    } else {
        if (answers(o, "inspector_rect"))
            object_method(o, INSP_SYM("inspector_rect"), rect, rect + 1, rect + 2, rect + 3);
        // Each zero is replaced on its own: an answer of 0, 50, 500, 0 becomes 100, 50, 500, 400.
        if (rect[0] == 0) rect[0] = 100;
        if (rect[1] == 0) rect[1] = 100;
        if (rect[2] == 0) rect[2] = 300;
        if (rect[3] == 0) rect[3] = 400;
    }
    // The quoted empty symbol marks that no toolbar was named; it is turned into null, and
    // inspector_newwindow writes the quotes itself.
    t_symbol *toolbar = INSP_SYM("\"\"");
    if (answers(o, "inspector_toolbarid")) object_method(o, INSP_SYM("inspector_toolbarid"), &toolbar);
    x->window = inspector_newwindow(&x->ob, rect, toolbar == INSP_SYM("\"\"") ? nullptr : toolbar);
    // Must be known before the box and the tabs are made, as both are laid out by it.
    if (answers(o, "inspector_tabheight")) object_method(o, INSP_SYM("inspector_tabheight"), &x->tabheight);
    const char *extras = nullptr;
    if (answers(o, "inspector_tabextras")) object_method(o, INSP_SYM("inspector_tabextras"), &extras);
    double c[4] = {0.94, 0.94, 0.94, 1};
    if (answers(o, "inspector_color")) object_method(o, INSP_SYM("inspector_color"), c, c + 1, c + 2, c + 3);
    t_inspector *box = x->window ? inspector_newbox(x->window, &x->ob, x->objects, 0, x->tabheight,
                                                    {c[0], c[1], c[2], c[3]})
                                 : nullptr;
    if (box) {
        x->box = &box->box.header;
        // Attached so that m_notify hears the box resize and can fit the tabs to the new width.
        object_attach_byptr_register(x, x->box, INSP_SYM("box"));
        if (answers(o, "inspector_editor")) object_method(o, INSP_SYM("inspector_editor"), box);
        // Set after the object has had its turn with the box, so objtype here and the owner below
        // override what it may have put there.
        box->objtype = 0;
        t_symbol *clueclass = nullptr;
        if (answers(o, "inspector_clueclass")) object_method(o, INSP_SYM("inspector_clueclass"), &clueclass);
        if (clueclass) {
            box->clueclass = clueclass;
            box->cluelookupattr = 1;
        }
        box->owner = &x->ob;
    }
    x->tabs = x->window ? inspector_newtabs(x->window, box, extras ? extras : "", x->tabheight) : nullptr;
    if (x->tabs) {
        object_attach_byptr_register(x, x->tabs, INSP_SYM("box"));
        // The remembered tab is chosen by name; a class without one starts at index 1 or 0,
        // depending on inspector_objecttabs.
        auto last = lastcategories().find(object_classname(o));
        if (last != lastcategories().end()) {
            t_atom a;
            atom_setsym(&a, last->second);
            object_method_typed(x->tabs, INSP_SYM("symbol"), 1, &a, nullptr);
        } else {
            object_method(x->tabs, INSP_SYM("int"), reinterpret_cast<void *>(inspector_objecttabs() ? 1L : 0L));
        }
    }
    // When the object gives no title, the window keeps the "inspector" it was made with.
    t_symbol *title = nullptr;
    if (answers(o, "inspector_title")) object_method(o, INSP_SYM("inspector_title"), &title);
    if (title && x->window) object_attr_setsym(x->window, INSP_SYM("title"), title);
    if (x->window) {
        // The window is asked to show before its first view is looked up. As the view's owner, the
        // inspector receives the view's calls.
        object_method(x->window, INSP_SYM("vis"));
        if (t_object *view = inspector_firstview(x->window)) object_attr_setobj(view, INSP_SYM("owner"), &x->ob);
        // Widths are looked up by class, so an object inspected for the first time still gets the
        // columns last used for its kind.
        auto w = widths().find(object_classname(o));
        if (box && box->dv && w != widths().end()) jdataview_restorecolumnwidths(box->dv, w->second);
    }
    fonts_in_step(x, nullptr);
    return x;
}

// Reached directly or from m_notify, which clears the fields of whatever has already gone; each
// part is therefore tested before it is detached or freed.
void single_free(t_singleinspector *x) {
    auto found = inspectors().find(x->inspectee);
    // Only an entry that still points to this inspector is erased.
    if (found != inspectors().end() && found->second == x) inspectors().erase(found);
    if (inspector_alive(x->tabs)) object_detach_byptr(x, x->tabs);
    if (inspector_alive(x->inspectee)) {
        object_detach_byptr(x, x->inspectee);
        object_detach_byptr(x->inspectee, x);
    }
    if (inspector_alive(x->box)) object_detach_byptr(x, x->box);
    t_object *window = x->window;
    // The fields are cleared and the window detached before the window is freed, so that its going
    // does not lead back into m_notify and free the inspector twice.
    x->window = x->box = x->tabs = nullptr;
    if (t_object *view = inspector_firstview(window)) object_attr_setobj(view, INSP_SYM("owner"), nullptr);
    if (inspector_alive(window)) {
        object_detach_byptr(x, window);
        object_free(window);
    }
    // Frees the list alone; the inspected object is not touched.
    if (x->objects) object_free(x->objects);
    x->objects = nullptr;
    object_unregister(x);
}

void *m_notify(t_singleinspector *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    // Needed because cleared fields are null, and a null sender would match one of them.
    if (!sender) return nullptr;
    if (sender == x->window) {
        if (msg != INSP_SYM("free")) return nullptr;
        // Must come first, while both the window and the inspectee are still known.
        keep_rect(x);
        // The view outlives this notification: it must not call on the freed inspector.
        if (t_object *view = inspector_firstview(x->window)) object_attr_setobj(view, INSP_SYM("owner"), nullptr);
        object_detach_byptr(x, x->window);
        if (inspector_alive(x->tabs)) object_detach_byptr(x, x->tabs);
        if (inspector_alive(x->box)) object_detach_byptr(x, x->box);
        // With the window field cleared, single_free does not free the window that is already
        // going. After the object_free below, x must not be used again.
        x->window = x->box = x->tabs = nullptr;
        object_free(x);
    } else if (sender == x->inspectee) {
        if (msg == INSP_SYM("free")) {
            object_detach_byptr(x, x->inspectee);
            object_detach_byptr(x->inspectee, x);
            rects().erase(x->inspectee);
            inspectors().erase(x->inspectee);
            // Cleared so that single_free leaves the dying object alone. That function then closes
            // the window, and no rect is kept for it.
            x->inspectee = nullptr;
            object_free(x);
        } else if (msg == INSP_SYM("attr_modified")) {
            t_symbol *name = inspector_attrname(data);
            // The box is redrawn only when the change concerns the font and the attribute has a
            // row.
            if (fonts_in_step(x, name) && box_of(x) && inspector_findrow(box_of(x), name, false))
                inspector_redraw(box_of(x));
        }
    } else if (sender == x->box) {
        if (msg == INSP_SYM("free")) x->box = nullptr;
        else if (msg == INSP_SYM("attr_modified") && inspector_attrname(data) == INSP_SYM("patching_size"))
            inspector_placetabs(x->window, x->tabs, x->tabheight);
    } else if (sender == x->tabs) {
        if (msg == INSP_SYM("free")) {
            x->tabs = nullptr;
        } else if (msg == INSP_SYM("attr_modified") && inspector_attrname(data) == INSP_SYM("activetab")) {
            // The chosen tab's name becomes the category shown in the box and is remembered for
            // the inspectee's class; without a name the old category stays.
            if (t_symbol *chosen = inspector_chosentab(x->tabs)) {
                x->category = chosen;
                if (box_of(x)) inspector_selectcategory(box_of(x), x->category);
                if (inspector_alive(x->inspectee)) lastcategories()[object_classname(x->inspectee)] = x->category;
            }
        }
    }
    return nullptr;
}

// Saves the column widths when the view is hidden, for single_new to restore in the next window of
// the same class.
void *m_patcherview_invis(t_singleinspector *x, t_object *) {
    t_dictionary *d = inspector_alive(x->inspectee) ? inspector_columnwidths(box_of(x)) : nullptr;
    if (!d) return nullptr;
    // A reference into the map: a new class starts with a null entry, otherwise the old dictionary
    // is freed before it is replaced. The early return above keeps null dictionaries out.
    t_dictionary *&kept = widths()[object_classname(x->inspectee)];
    if (kept) object_free(kept);
    kept = d;
    return nullptr;
}

// The reverse of fonts_in_step: writes the inspector's font to those attributes the inspectee
// named.
void *m_fontinfochanged(t_singleinspector *x) {
    const FontAttrs f = font_attrs(x);
    if (f.name) object_attr_setsym(x->inspectee, f.name, object_attr_getsym(x, INSP_SYM("fontname")));
    const double size = object_attr_getfloat(x, INSP_SYM("fontsize"));
    // A size of zero is taken as not set and is not passed on.
    if (f.size && size != 0) object_attr_setfloat(x->inspectee, f.size, size);
    if (f.face) object_attr_setlong(x->inspectee, f.face, object_attr_getlong(x, INSP_SYM("fontface")));
    return nullptr;
}

// The inspector is its own font view; it is both returned and, when there is room for it, put in
// the atom.
void *m_getfontview(t_singleinspector *x, t_atom *out) {
    if (out) atom_setobj(out, x);
    return x;
}

// Gives the tabs the control object's current system font, and does nothing when either of them is
// gone.
void *m_updatelookandfeel(t_singleinspector *x) {
    t_object *control = static_cast<t_object *>(INSP_SYM("rux")->thing);
    if (inspector_alive(x->tabs) && inspector_alive(control))
        object_attr_setsym(x->tabs, INSP_SYM("fontname"), object_attr_getsym(control, INSP_SYM("system_fontname")));
    return nullptr;
}

// The row the commands below act on; they treat null as no selection.
t_attreditor *selected(t_singleinspector *x) { return inspector_selectedrow(box_of(x)); }

t_atom result_of(t_object *o, t_symbol *message, long ac, t_atom *av) {
    t_atom rv;
    atom_setlong(&rv, 0);
    // The type stays A_NOTHING when the object is gone or leaves the atom alone, which lets
    // callers tell no answer from a zero.
    rv.a_type = A_NOTHING;
    if (inspector_alive(o)) object_method_typed(o, message, ac, av, &rv);
    return rv;
}

void *c_addattr(t_singleinspector *x, t_symbol *, long ac, t_atom *av, t_atom *) {
    const t_atom rv = result_of(x->inspectee, INSP_SYM("addattr"), ac, av);
    // The object answers with the new attribute's name; without a symbol no row is added.
    if (rv.a_type == A_SYM && box_of(x)) inspector_addrow(box_of(x), atom_getsym(&rv), false);
    return nullptr;
}
long e_addattr(t_singleinspector *x, t_symbol *) {
    return inspector_alive(x->inspectee) && object_method(x->inspectee, INSP_SYM("addattr_enable")) != nullptr;
}

void *c_removeattr(t_singleinspector *x, t_symbol *, long, t_atom *, t_atom *) {
    t_attreditor *row = selected(x);
    if (!row) return nullptr;
    t_atom name;
    atom_setsym(&name, row->name);
    const t_atom rv = result_of(x->inspectee, INSP_SYM("removeattr"), 1, &name);
    // The row goes only after the object confirms the removal with a nonzero integer, so a refusal
    // leaves the list as it was.
    if (rv.a_type == A_LONG && atom_getlong(&rv) != 0) inspector_forgetrow(box_of(x), row);
    return nullptr;
}
long e_removeattr(t_singleinspector *x, t_symbol *) {
    t_attreditor *row = selected(x);
    return row && inspector_alive(x->inspectee) &&
           object_method(x->inspectee, INSP_SYM("removeattr_enable"), row->name) != nullptr;
}

// Serves loadskin, saveskin, listpaths and defaultdefaults: the command's own name is the message
// sent, with the selected row's name or an empty symbol as argument. The object's answer is
// dropped.
void *c_passon(t_singleinspector *x, t_symbol *command, long, t_atom *, t_atom *) {
    t_attreditor *row = selected(x);
    t_atom name;
    atom_setsym(&name, row ? row->name : INSP_SYM(""));
    result_of(x->inspectee, command, 1, &name);
    return nullptr;
}
long e_passon(t_singleinspector *x, t_symbol *command) {
    t_attreditor *row = selected(x);
    // With no row selected the object gets a null name here, not the empty symbol that c_passon
    // sends.
    return inspector_alive(x->inspectee) &&
           object_method(x->inspectee, INSP_SYM("command_enable"), command, row ? row->name : nullptr) != nullptr;
}

// Only an inspected patcher has a view that can undo; for other classes this is null, which also
// disables undo and redo.
t_object *patcher_view(t_singleinspector *x) {
    if (!inspector_alive(x->inspectee) || object_classname(x->inspectee) != INSP_SYM("jpatcher")) return nullptr;
    t_object *view = object_attr_getobj(x->inspectee, INSP_SYM("firstview"));
    return inspector_alive(view) ? view : nullptr;
}
// The patcher's view does the work and fills in the result; without a view the result is -1.
void *c_undoredo(t_singleinspector *x, t_symbol *command, long, t_atom *, t_atom *rv) {
    if (t_object *view = patcher_view(x)) object_method_typed(view, command, 0, nullptr, rv);
    else if (rv) atom_setlong(rv, -1);
    return nullptr;
}
long e_undoredo(t_singleinspector *x, t_symbol *command) {
    t_object *view = patcher_view(x);
    return view && object_commandenabled(view, command);
}

}  // namespace

void singleinspector_initclass() {
    // Makes repeated calls harmless; after a failed class_new the next call tries again.
    if (g_class) return;
    t_class *c = class_new("singleinspector", as_method(single_new), as_method(single_free), sizeof(t_singleinspector),
                           nullptr, A_GIMME, 0);
    if (!c) return;
    class_obexoffset_set(c, static_cast<long>(offsetof(t_singleinspector, obex)));
    class_addattr(c, attr_offset_new("inspectee", gensym("object"), 0x200, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_singleinspector, inspectee))));
    class_addattr(c, attr_offset_new("inspector_patcher", gensym("object"), 0x202 | 2, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_singleinspector, window))));
    fontpanel_addtargetattributes(c);
    class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(inspector_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(c, as_method(m_patcherview_invis), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, as_method(m_fontinfochanged), "fontinfochanged", A_CANT, 0);
    class_addmethod(c, as_method(m_getfontview), "getfontview", A_CANT, 0);
    class_addmethod(c, as_method(m_updatelookandfeel), "updatelookandfeel", A_CANT, 0);
    using Command = void *(*)(t_singleinspector *, t_symbol *, long, t_atom *, t_atom *);
    using Enabler = long (*)(t_singleinspector *, t_symbol *);
    // Pairs each command with its enabler. inspector_updatecommand finds the enabler by the
    // command's name, so a new command needs only another entry here.
    const struct {
        const char *name;
        Command command;
        Enabler enabler;
    } commands[] = {{"addattr_single", c_addattr, e_addattr},  {"removeattr_single", c_removeattr, e_removeattr},
                    {"loadskin", c_passon, e_passon},          {"saveskin", c_passon, e_passon},
                    {"listpaths", c_passon, e_passon},         {"defaultdefaults", c_passon, e_passon},
                    {"undo", c_undoredo, e_undoredo},          {"redo", c_undoredo, e_undoredo}};
    for (const auto &cmd : commands)
        class_addcommand(c, reinterpret_cast<t_method>(cmd.command), reinterpret_cast<t_method>(cmd.enabler), nullptr,
                         cmd.name);
    class_register(gensym("nobox"), c);
    // Set last, once the class is complete, since single_new allocates from it.
    g_class = c;
}

// Only looks up: null means the object has no inspector now, and none is made.
t_object *singleinspector_for(t_object *o) {
    auto found = inspectors().find(o);
    return found == inspectors().end() ? nullptr : &found->second->ob;
}

// Counts the objects with a kept rect, whether or not their inspectors are open.
long singleinspector_keptrects() { return static_cast<long>(rects().size()); }

}  // namespace rux
