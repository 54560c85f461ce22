// The patcher view's commands beyond the clipboard, which the menus and keys reach: undo and redo
// through the patcher's controller, select all, the lock toggle ("edit"), a new object box, the
// zoom steps, and the popup of a menu for the view's window. "updatecommand" also names the undo
// and redo items after the steps they would take and checks the lock and presentation items.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "app/menus/jmenu.h"
#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jmenu.h"
#include "rux_symbol.h"
#include "view/canvas/patcher_component.h"
#include "patcherview.h"
#include "patcherview_find.h"

namespace rux {

namespace {

using View = t_patcherview;

PatcherComponent *canvas_of(View *x) { return patchercomponent_of_view(reinterpret_cast<t_object *>(x)); }

void *answer(bool on) { return patcherview_answer(on ? 1 : 0); }

t_object *controller_of(View *x) {
    PatcherComponent *pc = canvas_of(x);
    return pc ? pc->getController() : nullptr;
}

bool redo_command(t_symbol *s) { return s == gensym("redo") || s == gensym("altredo"); }

// The zoom steps of the view's commands; other zooms (set through "zoomfactor") step to the next
// one in the direction asked.
constexpr double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
constexpr double kZoomSlack = 0.001;

double zoom_step(double zoom, bool in) {
    if (in) {
        for (double z : kZoomSteps)
            if (z > zoom + kZoomSlack) return z;
        return zoom;
    }
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < zoom - kZoomSlack) return *it;
    return zoom;
}

// undo, redo, altredo (redo under its other key).
void *enabler_undo(View *x, t_symbol *s) {
    t_object *ctl = controller_of(x);
    if (!ctl) return answer(false);
    return object_method(ctl, gensym(redo_command(s) ? "canredo" : "canundo"));
}

void *cmd_undo(View *x, t_symbol *s, long, t_atom *, t_atom *) {
    PatcherComponent *pc = canvas_of(x);
    t_object *ctl = controller_of(x);
    if (!pc || !ctl) return nullptr;
    // A text being typed is committed first: the step undone is the last one taken.
    pc->endEditBox();
    object_method(ctl, gensym(redo_command(s) ? "redo" : "undo"));
    return nullptr;
}

void *enabler_selectall(View *x, t_symbol *) {
    PatcherComponent *pc = canvas_of(x);
    return answer(pc && !pc->isLocked() && !pc->getBoxViews().empty());
}

void *cmd_selectall(View *x, t_symbol *, long, t_atom *, t_atom *) {
    PatcherComponent *pc = canvas_of(x);
    if (!pc) return nullptr;
    pc->endEditBox();
    pc->selectAll();
    return nullptr;
}

// The lock toggle: checked while the view is unlocked; a patcher marked not to be edited stays
// locked.
void *enabler_edit(View *x, t_symbol *) {
    t_jpatcher *p = patcherview_livepatcher(x);
    return answer(p && !p->noedit);
}

void *cmd_edit(View *x, t_symbol *, long ac, t_atom *av, t_atom *) {
    if (!enabler_edit(x, nullptr)) return nullptr;
    const bool unlock = ac > 0 && av ? atom_getlong(av) != 0 : x->locked != 0;
    object_attr_setlong(x, gensym("locked"), unlock ? 0 : 1);
    patcherview_attrmodified(x, "title");
    return nullptr;
}

void *enabler_newobject(View *x, t_symbol *) {
    PatcherComponent *pc = canvas_of(x);
    return answer(pc && !pc->isLocked() && !pc->getEditBox());
}

// From a menu the atoms are the item's id; a key command adds the point under the mouse as its
// last two atoms.
void *cmd_newobject(View *x, t_symbol *s, long ac, t_atom *av, t_atom *) {
    PatcherComponent *pc = canvas_of(x);
    if (!pc || !enabler_newobject(x, s)) return nullptr;
    double px = 0, py = 0;
    bool pointed = true;
    if (ac >= 3 && av) {
        px = atom_getfloat(av + ac - 2);
        py = atom_getfloat(av + ac - 1);
    } else {
        pointed = pc->newObjectPoint(&px, &py);
    }
    // A box that goes to the corner because no one pointed anywhere goes beside what is there.
    pc->newObjectBoxAt(px, py, !pointed);
    return nullptr;
}

void *enabler_zoom(View *x, t_symbol *s) {
    PatcherComponent *pc = canvas_of(x);
    if (!pc) return answer(false);
    const double zoom = pc->getZoom();
    if (s == gensym("zoomnormal")) return answer(std::fabs(zoom - 1.0) > kZoomSlack);
    return answer(zoom_step(zoom, s == gensym("zoomin")) != zoom);
}

void *cmd_zoom(View *x, t_symbol *s, long, t_atom *, t_atom *) {
    PatcherComponent *pc = canvas_of(x);
    if (!pc) return nullptr;
    const double zoom = s == gensym("zoomnormal") ? 1.0 : zoom_step(pc->getZoom(), s == gensym("zoomin"));
    object_attr_setfloat(x, gensym("zoomfactor"), zoom);
    return nullptr;
}

// Find opens the find bar of an unlocked patcher window on the text searched for last; in a
// locked window it opens it for the web box that takes its finds.
void *enabler_find(View *x, t_symbol *) {
    return answer(x->frame && x->extras && (!x->locked || patcherview_find_lockedowner(x)));
}

void *cmd_find(View *x, t_symbol *s, long, t_atom *, t_atom *) {
    if (!enabler_find(x, s)) return nullptr;
    if (x->locked) {
        t_object *owner = patcherview_find_lockedowner(x);
        long shown = 0;
        object_method(owner, gensym("showfind"), &shown);
        if (shown) patcherview_find_openfor(x, owner);
        return nullptr;
    }
    const std::string text = x->extras->findtext;
    object_method(x, gensym("executefind"), text.c_str());
    return nullptr;
}

// "popupmenu" (menu, y, x): the menu pops up at the screen point for the view's window; a chosen
// item runs for that window, as from its menu bar. The answer is the chosen command's result (0,
// or -1 when it reached no receiver), 0 when nothing was chosen.
void *m_popupmenu(View *x, t_jmenu *menu, long top, long left) {
    if (!menu || !x->container) return nullptr;
    auto *window = static_cast<t_object *>(object_method(x->container, gensym("getwind")));
    const long result = window ? jmenu_popup(menu, nullptr, window, left, top) : 0;
    return reinterpret_cast<void *>(static_cast<intptr_t>(result));
}

}  // namespace

void patcherview_menustate(t_patcherview *x, t_symbol *command) {
    static t_symbol *const undo = gensym("undo"), *const redo = gensym("redo"), *const edit = gensym("edit"),
                           *const presentation = gensym("presentation");
    if (command == undo || command == redo) {
        t_object *ctl = controller_of(x);
        const char *name = ctl ? static_cast<const char *>(object_method(ctl, gensym(command == undo ? "topundoname"
                                                                                               : "topredoname")))
                               : nullptr;
        if (name && *name) {
            char text[256];
            std::snprintf(text, sizeof(text), "%s %s", command == undo ? "Undo" : "Redo", name);
            jmenu_command_settext(command, text);
        }
    } else if (command == edit) {
        jmenu_command_setstate(edit, x->locked ? 0 : 1);
    } else if (command == presentation) {
        jmenu_command_setstate(presentation, x->presentation ? 1 : 0);
    }
}

void patcherview_addmenucommands(t_class *c) {
    const struct {
        const char *name;
        void *(*cmd)(View *, t_symbol *, long, t_atom *, t_atom *);
        void *(*enabler)(View *, t_symbol *);
    } commands[] = {{"undo", cmd_undo, enabler_undo},
                    {"redo", cmd_undo, enabler_undo},
                    {"altredo", cmd_undo, enabler_undo},
                    {"selectall", cmd_selectall, enabler_selectall},
                    {"edit", cmd_edit, enabler_edit},
                    {"newobject", cmd_newobject, enabler_newobject},
                    {"find", cmd_find, enabler_find},
                    {"zoomin", cmd_zoom, enabler_zoom},
                    {"zoomout", cmd_zoom, enabler_zoom},
                    {"zoomnormal", cmd_zoom, enabler_zoom}};
    for (const auto &command : commands)
        class_addcommand(c, reinterpret_cast<t_method>(command.cmd), reinterpret_cast<t_method>(command.enabler),
                         reinterpret_cast<t_method>(patcherview_dispatchcommand),
                         command.name);
    class_addmethod(c, reinterpret_cast<t_method>(m_popupmenu), "popupmenu", A_CANT, 0);
}

}  // namespace rux
