// The inspector controller: the one floating inspector window, which follows the selection of
// the active patcher window, and the window's commands.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_clipboard.h"
#include "rux_dictionary.h"
#include "rux_jdataview.h"
#include "rux_jmenu.h"
#include "rux_notify.h"
#include "rux_reveal.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"
#include "tools/inspector/inspector_internal.h"

namespace rux {

namespace {

// At most one controller exists at a time. inspectorcontroller_initclass fills both pointers, and
// controller_free clears g_controller, so the next inspectorcontroller_get makes a new one from
// the class already registered.
t_class *g_class = nullptr;
t_inspectorcontroller *g_controller = nullptr;
// The window's place when it was last closed, and the category last chosen in it.
double g_rect[4] = {0, 0, 0, 0};
t_symbol *g_lastcategory = nullptr;

// The box pointer is null whenever nothing is shown, so callers test the answer, or pass it on to
// functions that are handed null as well.
t_inspector *box_of(t_inspectorcontroller *x) { return inspector_cast(x->box); }

// The controller owns the list in x->objects. The pointer is cleared with it, so a second call
// does nothing.
void forget_objects(t_inspectorcontroller *x) {
    if (x->objects) object_free(x->objects);
    x->objects = nullptr;
}

// A view that is no longer alive is only forgotten, not detached from.
void detach_view(t_inspectorcontroller *x) {
    if (inspector_alive(x->view)) object_detach_byptr(x, x->view);
    x->view = nullptr;
}

void attach_view(t_inspectorcontroller *x, t_object *view) {
    // Attaching again to the same view would register the controller twice. With a null or dead
    // view the old one is still let go, so x->view ends up null.
    if (x->view == view) return;
    detach_view(x);
    if (!inspector_alive(view)) return;
    x->view = view;
    // A view just followed is in no drag of ours.
    x->dragging = 0;
    // From here on m_notify hears of the view's selection, drags and end. It knows the view by
    // comparing the sender with x->view, so that field is set before the registration.
    object_attach_byptr_register(x, view, INSP_SYM("nobox"));
}

// Each object is detached from before it is freed, so that its "free" notification does not come
// back to m_notify in the middle of the teardown. The pointers are cleared even when the objects
// were already gone.
void free_box_and_tabs(t_inspectorcontroller *x) {
    if (inspector_alive(x->tabs)) {
        object_detach_byptr(x, x->tabs);
        object_free(x->tabs);
    }
    x->tabs = nullptr;
    if (inspector_alive(x->box)) {
        object_detach_byptr(x, x->box);
        object_free(x->box);
    }
    x->box = nullptr;
}

// Leaves a live window alone. x->window can still be null afterwards if none could be made, so
// callers that need it must test it.
void ensure_window(t_inspectorcontroller *x) {
    if (inspector_alive(x->window)) return;
    x->window = nullptr;
    const double fallback[4] = {200, 200, 500, 400};
    // g_rect starts as all zeros, so a zero in its third place means that no window has been
    // closed yet and the fallback is used.
    t_object *w = inspector_newwindow(&x->ob, g_rect[2] != 0 ? g_rect : fallback, INSP_SYM("inspectorwindow"));
    if (!w) return;
    x->window = w;
    inspector_makefloating(w);
    if (t_object *view = inspector_firstview(w)) object_attr_setobj(view, INSP_SYM("owner"), &x->ob);
}

// The first tab: the category the only inspectee remembers, that of the inspectees' class, or
// the one last chosen here; else "All", or the tab of the inner objects.
void choose_first_tab(t_inspectorcontroller *x, t_inspector *box) {
    if (!inspector_alive(x->tabs)) return;
    t_symbol *category = nullptr;
    // Without savelasttab none of the three memories is asked, and the choice falls through to the
    // tab index at the end.
    if (box && box->savelasttab) {
        if (objectlist_count(x->objects) == 1) category = inspector_lookuptab(objectlist_first(x->objects));
        if (!category && objectlist_oneclass(x->objects) && inspector_alive(objectlist_first(x->objects))) {
            t_object *found = nullptr;
            // The table holds symbols stored as object pointers, hence the cast back. It is keyed
            // by class name, so it is only asked when all the inspectees share one class.
            if (hashtab_lookup(inspector_lastcategories(), object_classname(objectlist_first(x->objects)), &found) ==
                RUX_ERR_NONE)
                category = reinterpret_cast<t_symbol *>(found);
        }
        // The last choice may have been made for quite different objects, so it counts only if
        // this box has that category too. A box showing inner objects skips it and opens on its
        // own tab.
        if (!category && g_lastcategory && !box->inner && inspector_hascategory(box, g_lastcategory))
            category = g_lastcategory;
    }
    if (category) {
        t_atom a;
        atom_setsym(&a, category);
        object_method_typed(x->tabs, INSP_SYM("symbol"), 1, &a, nullptr);
    } else {
        object_method(x->tabs, INSP_SYM("int"), reinterpret_cast<void *>(box && box->inner ? 1L : 0L));
    }
}

// Needs a live x->window and a filled x->objects. The box is stored and attached to before its
// attributes are set, so m_notify already recognises it as a sender while they change.
t_inspector *make_box(t_inspectorcontroller *x) {
    t_inspector *box = inspector_newbox(x->window, &x->ob, x->objects, 1, x->tabheight, {0.94, 0.94, 0.94, 1});
    if (!box) return nullptr;
    x->box = &box->box.header;
    object_attach_byptr_register(x, x->box, INSP_SYM("box"));
    object_attr_setlong(box, INSP_SYM("catcolors"), 1);
    object_attr_setlong(box, INSP_SYM("objtype"), 1);
    object_attr_setlong(box, INSP_SYM("showsaveable"), 1);
    object_attr_setlong(box, INSP_SYM("top_inset"), 1);
    object_attr_setlong(box, INSP_SYM("bottom_inset"), 1);
    object_attr_setparse(box, INSP_SYM("brgba"), "0.97 0.97 0.97 1.");
    // This setting lets choose_first_tab use the remembered categories and lets m_notify record
    // the tab chosen into g_lastcategory.
    object_attr_setlong(box, INSP_SYM("savelasttab"), 1);
    return box;
}

// Reads the view's selected boxes and passes them on only if they differ from the current
// inspectees, so a repeated notification does not rebuild the box. The order counts: with A, B
// held, a selection of B, A is a change.
void follow_selection(t_inspectorcontroller *x) {
    if (!inspector_alive(x->view)) return;
    long ac = 0;
    t_atom *av = nullptr;
    // Called with a null av, the getter allocates the atoms. They must stay until
    // inspectorcontroller_setinspectees has copied the objects out of them, and are then freed
    // here.
    object_attr_getvalueof(x->view, INSP_SYM("selectedboxes"), &ac, &av);
    std::vector<t_object *> now;
    for (long i = 0; av && i < ac; ++i)
        if (atom_gettype(av + i) == A_OBJ && atom_getobj(av + i)) now.push_back(static_cast<t_object *>(atom_getobj(av + i)));
    t_object *view = x->view;
    if (now.empty()) {
        // An empty selection is handed on with the view, which makes the view's patcher the
        // inspectee. Whether that is a change is decided there.
        inspectorcontroller_setinspectees(x, view, 0, nullptr);
    } else if (!(objectlist_count(x->objects) == static_cast<long>(now.size()) &&
                 std::equal(now.begin(), now.end(), x->objects->objects))) {
        inspectorcontroller_setinspectees(x, view, ac, av);
    }
    if (av) sysmem_freeptr(av);
}

void follow_window(t_inspectorcontroller *x, t_object *window) {
    if (!window) return;
    // While a cell is being edited, a change of active window only ends that edit. The inspectees
    // stay as they are until the active window changes again.
    if (t_inspector *box = box_of(x))
        if (box->editing) {
            inspector_endchange(box, nullptr);
            return;
        }
    t_object *assoc = nullptr;
    // The associated object may come back through the pointer argument or as the return value, so
    // both are looked at.
    void *answer = object_method(window, INSP_SYM("getassoc"), &assoc);
    if (!assoc) assoc = static_cast<t_object *>(answer);
    // Nothing is followed while the inspector is closed. Activating the inspector itself must not
    // make it inspect its own view, and a view already followed needs no second look.
    if (!inspector_alive(x->window) || assoc == inspector_firstview(x->window) || assoc == x->view) return;
    detach_view(x);
    if (inspector_alive(assoc) && object_classname(assoc) == INSP_SYM("patcherview")) {
        attach_view(x, assoc);
        follow_selection(x);
    } else {
        // The active window shows something other than a patcher, so the inspector is emptied:
        // with no view and no atoms there is nothing to fall back on.
        inspectorcontroller_setinspectees(x, nullptr, 0, nullptr);
    }
}

// ---- methods

void *m_notify(t_inspectorcontroller *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    // Senders are told apart by pointer. The extra test for a null sender keeps it from matching a
    // field that is null at the moment.
    if (sender == x->box && sender) {
        if (msg == INSP_SYM("free")) {
            x->box = nullptr;
        } else if (msg == INSP_SYM("attr_modified") && inspector_attrname(data) == INSP_SYM("patching_size")) {
            inspector_placetabs(x->window, x->tabs, x->tabheight);
        } else if (msg == INSP_SYM("redraw") && x->category) {
            object_method(x->box, INSP_SYM("selectcategory"), x->category);
        }
    } else if (sender == x->window && sender) {
        if (msg != INSP_SYM("free")) return nullptr;
        // The place is read while the window still exists. It is where ensure_window puts the next
        // one.
        inspector_keepwindowrect(x->window, g_rect);
        object_detach_byptr(x, x->window);
        x->window = nullptr;
        // The tabs and the box are only forgotten here, not freed, because they go with their
        // window.
        x->tabs = nullptr;
        x->box = nullptr;
        if (x->view) {
            detach_view(x);
            // With the list gone, a later request for the same objects is not taken as unchanged,
            // so the box and tabs are built again in the new window.
            forget_objects(x);
        }
    } else if (sender == x->view && sender) {
        if (msg == INSP_SYM("free")) {
            // Cleared first, so that attach_view, reached through the next call, finds nothing to
            // detach from and leaves the dying view alone.
            x->view = nullptr;
            inspectorcontroller_setinspectees(x, nullptr, 0, nullptr);
        } else if (msg == INSP_SYM("attr_modified") && inspector_attrname(data) == INSP_SYM("selectedboxes")) {
            // A drag can change the selection many times. Those changes are passed over, and
            // "enddrag" reads the final selection once.
            if (!x->dragging) follow_selection(x);
        } else if (msg == INSP_SYM("startdrag")) {
            x->dragging = 1;
        } else if (msg == INSP_SYM("enddrag")) {
            x->dragging = 0;
            follow_selection(x);
        }
    } else if (sender == x->tabs && sender) {
        if (msg == INSP_SYM("free")) {
            x->tabs = nullptr;
        } else if (msg == INSP_SYM("attr_modified") && inspector_attrname(data) == INSP_SYM("activetab")) {
            t_symbol *chosen = inspector_chosentab(x->tabs);
            // The choice counts only while there is a box to show it. x->category outlives the box
            // and is selected again whenever the box reports a redraw.
            if (t_inspector *box = chosen ? box_of(x) : nullptr) {
                x->category = chosen;
                inspector_selectcategory(box, x->category);
                if (box->savelasttab) g_lastcategory = x->category;
            }
        }
    } else if (sender == x->control && sender) {
        if (msg == INSP_SYM("attr_modified") && inspector_attrname(data) == INSP_SYM("activewindow"))
            follow_window(x, object_attr_getobj(x->control, INSP_SYM("activewindow")));
    }
    return nullptr;
}

// Takes over the box's current column widths, replacing the set held before. Without a new set the
// old one stays. The controller owns the dictionary and applies it to each new box in
// inspectorcontroller_setinspectees.
void *m_patcherview_invis(t_inspectorcontroller *x, t_object *) {
    t_dictionary *d = inspector_columnwidths(box_of(x));
    if (!d) return nullptr;
    if (x->columnwidths) object_free(x->columnwidths);
    x->columnwidths = d;
    return nullptr;
}

void *m_matchinspectees(t_inspectorcontroller *x, long count, t_object **objects) {
    return reinterpret_cast<void *>(objectlist_matches(x->objects, count, objects) ? 1L : 0L);
}

void *m_getfontview(t_inspectorcontroller *x) { return x->view; }

void *m_updatelookandfeel(t_inspectorcontroller *x) {
    if (inspector_alive(x->tabs) && inspector_alive(x->control))
        object_attr_setsym(x->tabs, INSP_SYM("fontname"), object_attr_getsym(x->control, INSP_SYM("system_fontname")));
    return nullptr;
}

void answer_one(t_atom *rv) {
    if (rv) atom_setlong(rv, 1);
}

// ---- commands: (controller, three words, result atom) and their enablers (controller, name)

using Command = void *(*)(t_inspectorcontroller *, void *, void *, void *, t_atom *);
using Enabler = long (*)(t_inspectorcontroller *, t_symbol *);

// Null if there is no box or no selected row; the enablers below rely on that to answer no.
t_attreditor *selected(t_inspectorcontroller *x) { return inspector_selectedrow(box_of(x)); }

void *c_addattr(t_inspectorcontroller *x, void *, void *, void *, t_atom *rv) {
    if (t_inspector *box = box_of(x)) inspector_addattr(box);
    answer_one(rv);
    return nullptr;
}
long e_hasbox(t_inspectorcontroller *x, t_symbol *) { return box_of(x) != nullptr; }

void *c_removeattr(t_inspectorcontroller *x, void *, void *, void *, t_atom *rv) {
    inspector_removeattr(box_of(x), selected(x));
    answer_one(rv);
    return nullptr;
}
// Judged by the first object of the row alone, even when several are inspected.
long e_removeattr(t_inspectorcontroller *x, t_symbol *) {
    t_attreditor *row = selected(x);
    return row && attreditor_first(row) &&
           object_attr_attr_getlong(attreditor_first(row), row->name, INSP_SYM("instanceattr")) != 0;
}

// Reveals the first inspectee, then tinges all of them in the view that this returns. The result
// is 1 even if nothing could be revealed.
void *c_attr_reveal(t_inspectorcontroller *x, void *, void *, void *, t_atom *rv) {
    if (objectlist_count(x->objects) && inspector_alive(objectlist_first(x->objects)))
        if (t_object *view = object_reveal(objectlist_first(x->objects), 1))
            patcherview_tingeobjects(objectlist_count(x->objects), x->objects->objects, view);
    answer_one(rv);
    return nullptr;
}

void *c_revert(t_inspectorcontroller *x, void *, void *, void *, t_atom *) {
    // The last argument picks the action: 0 reverts, 5 freezes and 6 unfreezes.
    inspector_rowaction(box_of(x), selected(x), 0);
    return nullptr;
}
// Reverting needs a saved value to go back to as well as a row that can be set.
long e_revert(t_inspectorcontroller *x, t_symbol *) {
    t_attreditor *row = selected(x);
    return row && row->savedcount && attreditor_settable(row);
}

void *c_freeze(t_inspectorcontroller *x, void *, void *, void *, t_atom *) {
    inspector_rowaction(box_of(x), selected(x), 5);
    return nullptr;
}
long e_freeze(t_inspectorcontroller *x, t_symbol *) { return attreditor_settable(selected(x)); }

void *c_unfreeze(t_inspectorcontroller *x, void *, void *, void *, t_atom *) {
    inspector_rowaction(box_of(x), selected(x), 6);
    return nullptr;
}
long e_unfreeze(t_inspectorcontroller *x, t_symbol *) { return attreditor_frozen(selected(x)); }

void *c_showattrs(t_inspectorcontroller *x, void *, void *, void *, t_atom *) {
    t_inspector *box = box_of(x);
    if (!box) return nullptr;
    box->attrvisible = box->attrvisible ? 0 : 1;
    inspector_showcolumns(box);
    jmenu_command_setstate(INSP_SYM("showattrs"), box->attrvisible);
    return nullptr;
}
// Also refreshes the menu's check mark, since the box may have been replaced since the command
// last ran and each box has its own attrvisible.
long e_showattrs(t_inspectorcontroller *x, t_symbol *) {
    t_inspector *box = box_of(x);
    if (box) jmenu_command_setstate(INSP_SYM("showattrs"), box->attrvisible);
    return box != nullptr;
}

// Undo and redo belong to the followed patcher view, not to the inspector. With no live view the
// result is -1.
void forward(t_inspectorcontroller *x, t_symbol *command, t_atom *rv) {
    if (inspector_alive(x->view)) {
        object_method_typed(x->view, command, 0, nullptr, rv);
    } else if (rv) {
        atom_setlong(rv, -1);
    }
}
void *c_undo(t_inspectorcontroller *x, void *, void *, void *, t_atom *rv) {
    forward(x, INSP_SYM("undo"), rv);
    return nullptr;
}
void *c_redo(t_inspectorcontroller *x, void *, void *, void *, t_atom *rv) {
    forward(x, INSP_SYM("redo"), rv);
    return nullptr;
}
long e_undoredo(t_inspectorcontroller *x, t_symbol *command) {
    return inspector_alive(x->view) && object_commandenabled(x->view, command);
}

void *c_cut(t_inspectorcontroller *x, void *, void *, void *, t_atom *) {
    inspector_cutattr(box_of(x));
    return nullptr;
}
long e_cut(t_inspectorcontroller *x, t_symbol *) { return inspector_cutenabled(box_of(x)); }

// The menu item reads "Copy Attribute" (or "Paste Attribute") when the command is about the
// attribute rather than the text of a cell.
void attribute_text(t_inspector *box, t_symbol *command) {
    // With text selected in a cell the command is about that text, so the plain label stays.
    if (!box || (box->dv && jdataview_textselected(box->dv, 1))) return;
    t_jcommand *c = jcommand_lookup(command);
    if (!c || !c->label) return;
    char text[256];
    // A label "Copy" becomes "Copy Attribute". A label too long for the buffer is cut to 255
    // characters.
    std::snprintf(text, sizeof(text), "%s Attribute", c->label->name);
    jmenu_command_settext(command, text);
}

void *c_copy(t_inspectorcontroller *x, void *, void *, void *, t_atom *) {
    inspector_copyattr(box_of(x));
    return nullptr;
}
long e_copy(t_inspectorcontroller *x, t_symbol *command) {
    const long enabled = inspector_copyenabled(box_of(x));
    if (enabled) attribute_text(box_of(x), command);
    return enabled;
}

void *c_paste(t_inspectorcontroller *x, void *, void *, void *, t_atom *) {
    inspector_pasteattr(box_of(x));
    return nullptr;
}
long e_paste(t_inspectorcontroller *x, t_symbol *command) {
    const long enabled = inspector_pasteenabled(box_of(x));
    // Bit 16 must be among the clipboard's types: 20 (16 + 4) passes, 4 alone does not. Otherwise
    // the item is enabled under its plain label.
    if (enabled && (clipboard_getdatatypes() & 16)) attribute_text(box_of(x), command);
    return enabled;
}

// The box and tabs go before the window that holds them, and every attachment is undone before the
// fields are let go, so no notification reaches a half-freed controller. The list and the column
// widths, which the controller owns, go last.
void controller_free(t_inspectorcontroller *x) {
    if (g_controller == x) g_controller = nullptr;
    free_box_and_tabs(x);
    detach_view(x);
    if (inspector_alive(x->control)) object_detach_byptr(x, x->control);
    if (inspector_alive(x->window)) {
        object_detach_byptr(x, x->window);
        object_free(x->window);
    }
    forget_objects(x);
    if (x->columnwidths) object_free(x->columnwidths);
}

}  // namespace

t_attreditor *inspector_selectedrow(t_inspector *x) {
    if (!x) return nullptr;
    void *row = nullptr;
    object_method(x, INSP_SYM("getselected"), &row);
    // A row of -1 stands for no selection and must not be cast to an object. A box that gives no
    // answer leaves the null set above.
    return row == reinterpret_cast<void *>(static_cast<intptr_t>(-1)) ? nullptr : attreditor_cast(row);
}

// May be called repeatedly: the class is registered once, and a controller is made only when there
// is none. If class_new fails, g_class stays null and a later call tries again.
void inspectorcontroller_initclass() {
    if (!g_class) {
        t_class *c = class_new("inspectorcontroller", nullptr, reinterpret_cast<t_method>(controller_free),
                               sizeof(t_inspectorcontroller), nullptr, 0);
        if (!c) return;
        class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
        class_addmethod(c, as_method(inspector_updatecommand), "updatecommand", A_CANT, 0);
        class_addmethod(c, as_method(m_patcherview_invis), "patcherview_invis", A_CANT, 0);
        class_addmethod(c, as_method(m_matchinspectees), "matchinspectees", A_CANT, 0);
        class_addmethod(c, as_method(m_getfontview), "getfontview", A_CANT, 0);
        class_addmethod(c, as_method(m_updatelookandfeel), "updatelookandfeel", A_CANT, 0);
        const struct {
            const char *name;
            Command command;
            Enabler enabler;
        } commands[] = {{"addattr", c_addattr, e_hasbox},   {"removeattr", c_removeattr, e_removeattr},
                        {"attr_reveal", c_attr_reveal, e_hasbox}, {"revert", c_revert, e_revert},
                        {"freeze", c_freeze, e_freeze},     {"unfreeze", c_unfreeze, e_unfreeze},
                        {"showattrs", c_showattrs, e_showattrs}, {"undo", c_undo, e_undoredo},
                        {"redo", c_redo, e_undoredo},       {"cut", c_cut, e_cut},
                        {"copy", c_copy, e_copy},           {"paste", c_paste, e_paste}};
        // Each command is registered along with its enabler. Undo and redo share one, which tells
        // them apart by the command name it is given.
        for (const auto &cmd : commands)
            class_addcommand(c, reinterpret_cast<t_method>(cmd.command), reinterpret_cast<t_method>(cmd.enabler),
                             nullptr, cmd.name);
        class_register(gensym("nobox"), c);
        g_class = c;
    }
    if (g_controller) return;
    auto *x = static_cast<t_inspectorcontroller *>(object_alloc(g_class));
    if (!x) return;
    // Selection changes are ignored until attach_view takes up a first view and clears this.
    x->dragging = 1;
    x->category = INSP_SYM("All");
    x->tabheight = 22;
    // The object bound to the symbol "rux" reports changes of the active window, which drive
    // follow_window. Without it the controller still works, but only on inspectees it is given.
    x->control = static_cast<t_object *>(INSP_SYM("rux")->thing);
    if (inspector_alive(x->control)) object_attach_byptr_register(x, x->control, INSP_SYM("nobox"));
    else x->control = nullptr;
    g_controller = x;
}

// Can return null if the class or the object could not be made. The two functions below accept
// that.
t_inspectorcontroller *inspectorcontroller_get() {
    if (!g_controller) inspectorcontroller_initclass();
    return g_controller;
}

// Shows the given objects in the window, building a new box and tabs for each new set. Atoms that
// are not live objects are dropped. The objects are copied into a local list first, since the
// caller may free its atoms and x->objects is replaced on the way.
void inspectorcontroller_setinspectees(t_inspectorcontroller *x, t_object *view, long ac, t_atom *av) {
    if (!x) return;
    std::vector<t_object *> objects;
    for (long i = 0; av && i < ac; ++i)
        if (atom_gettype(av + i) == A_OBJ && inspector_alive(atom_getobj(av + i)))
            objects.push_back(static_cast<t_object *>(atom_getobj(av + i)));
    // Nothing selected in a view: the patcher it shows, as the inspector opened on it shows it.
    if (objects.empty() && inspector_alive(view))
        if (t_object *patcher = object_attr_getobj(view, INSP_SYM("patcher")); inspector_alive(patcher))
            objects.push_back(patcher);
    const long n = static_cast<long>(objects.size());
    // The same objects in the same order keep their box, tabs and edits; only a missing window is
    // made. This returns before attach_view, so a caller that changes the view has to attach it
    // beforehand, as follow_window does.
    if (n && objectlist_count(x->objects) == n && std::equal(objects.begin(), objects.end(), x->objects->objects)) {
        ensure_window(x);
        return;
    }
    // The box was given x->objects when it was made, so it has to go before that list is freed.
    free_box_and_tabs(x);
    // With nothing to show, no window is opened, but one already open stays under a plain title.
    // The view is still attached, so that its next selection fills the window again.
    if (!n) {
        if (inspector_alive(x->window)) object_attr_setsym(x->window, INSP_SYM("title"), INSP_SYM("inspector"));
        forget_objects(x);
        x->objects = objectlist_new(0, nullptr);
        attach_view(x, view);
        return;
    }
    forget_objects(x);
    x->objects = objectlist_new(n, objects.data());
    ensure_window(x);
    if (!x->window) return;
    t_inspector *box = make_box(x);
    x->tabs = inspector_newtabs(x->window, box, "", x->tabheight);
    // Attached before the first tab is chosen, because m_notify selects the category in the box
    // when the tabs report a new activetab.
    if (x->tabs) object_attach_byptr_register(x, x->tabs, INSP_SYM("box"));
    choose_first_tab(x, box);
    object_attr_setsym(x->window, INSP_SYM("title"), inspector_title(x->objects));
    attach_view(x, view);
    if (box && box->dv && x->columnwidths) jdataview_restorecolumnwidths(box->dv, x->columnwidths);
}

t_object *inspectorcontroller_window(t_inspectorcontroller *x) { return x && inspector_alive(x->window) ? x->window : nullptr; }

}  // namespace rux
