// The clipboard commands of a patcher view ("cut", "copy", "copycompressed", "paste",
// "contextualpaste", "clr", "dup") with their enablers, "updatecommand", and the object
// palette's least form; every command is the canvas's own.
#include <juce_gui_basics/juce_gui_basics.h>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_clipboard.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "tools/inspector/inspector.h"
#include "view/canvas/editing/canvas_edit_util.h"
#include "view/canvas/patcher_component.h"
#include "patcherview.h"

namespace rux {

namespace {

using View = t_patcherview;

PatcherComponent *canvas_of(View *x) { return patchercomponent_of_view(reinterpret_cast<t_object *>(x)); }

void *answer(bool on) { return reinterpret_cast<void *>(static_cast<intptr_t>(on ? 1 : 0)); }

// Whether the object of the box view holding the focus has the method.
bool focused_has(PatcherComponent *pc, const char *method) {
    t_jbox *b = canvasedit::box(pc->focusedBoxView());
    if (!b) return false;
    t_object *target = b->object ? b->object : &b->header;
    return zgetfn(target, gensym(method)) != nullptr;
}

// cut, copy, copycompressed, dup.
void *enabler_a(View *x, t_symbol *s) {
    PatcherComponent *pc = canvas_of(x);
    if (!pc) return answer(false);
    if (pc->getEditBox()) return answer(true);
    if (!pc->isLocked()) return answer(pc->getSelectedBoxes().getNumSelected() > 0);
    if (s == gensym("copy")) return answer(focused_has(pc, "bcopy"));
    if (s == gensym("cut")) return answer(focused_has(pc, "bcut"));
    return answer(false);
}

// clr.
void *enabler_b(View *x, t_symbol *) {
    PatcherComponent *pc = canvas_of(x);
    if (!pc) return answer(false);
    if (pc->getEditBox()) return answer(true);
    if (pc->isLocked()) return answer(focused_has(pc, "bclear"));
    return answer(pc->getSelectedBoxes().getNumSelected() > 0 || pc->getSelectedCords().getNumSelected() > 0);
}

// paste.
void *enabler_c(View *x, t_symbol *) {
    PatcherComponent *pc = canvas_of(x);
    if (!pc) return answer(false);
    const long types = clipboard_getdatatypes();
    if (pc->getEditBox()) return answer((types & 1) && !(types & 4));
    if (!pc->isLocked()) return answer((types & (2 | 4)) != 0);
    return answer(focused_has(pc, "bpaste"));
}

void *cmd_cut(View *x, t_symbol *, long, t_atom *, t_atom *) {
    if (PatcherComponent *pc = canvas_of(x)) pc->cut();
    return nullptr;
}
void *cmd_copy(View *x, t_symbol *s, long, t_atom *, t_atom *) {
    if (PatcherComponent *pc = canvas_of(x)) pc->copy(s == gensym("copycompressed"));
    return nullptr;
}
void *cmd_paste(View *x, t_symbol *s, long, t_atom *, t_atom *) {
    if (PatcherComponent *pc = canvas_of(x)) pc->paste(s == gensym("contextualpaste"));
    return nullptr;
}
void *cmd_clr(View *x, t_symbol *, long, t_atom *, t_atom *) {
    if (PatcherComponent *pc = canvas_of(x)) pc->clear();
    return nullptr;
}
void *cmd_dup(View *x, t_symbol *, long, t_atom *, t_atom *) {
    if (PatcherComponent *pc = canvas_of(x)) pc->duplicate();
    return nullptr;
}

// "updatecommand" (command, out state): the owner's answer when it gives one, else the enabler.
// The menu items of the view's commands take their texts and check marks here too; the
// presentation item, an attribute of the view, is always there to choose.
void *m_updatecommand(View *x, t_symbol *command, long *state) {
    if (x->owner)
        if (t_method fn = zgetfn(x->owner, gensym("updatecommand"))) {
            long ownerState = -1;
            void *r = fn(x->owner, command, &ownerState);
            if (ownerState != -1) {
                if (state) *state = ownerState;
                return r;
            }
        }
    patcherview_menustate(x, command);
    if (command == gensym("presentation")) return answer(patcherview_livepatcher(x) != nullptr);
    t_method enabler = nullptr;
    if (object_getenabler(x, command, &enabler) != RUX_ERR_NONE || !enabler) return nullptr;
    return enabler(x, command);
}

// Until the palette exists, a double click on the canvas makes an empty object box there.
void *m_objectpalette(View *x, t_symbol *, long ac, t_atom *av) {
    PatcherComponent *pc = canvas_of(x);
    if (!pc || ac < 2 || !av) return nullptr;
    pc->newObjectBoxAt(atom_getfloat(av), atom_getfloat(av + 1));
    return nullptr;
}

// "inspector" (box atoms): the floating inspector shows these boxes of this view, in front. From
// a menu (its item's number instead of boxes) it shows the selected boxes.
void *cmd_inspector(View *x, t_symbol *, long ac, t_atom *av, t_atom *) {
    auto *view = reinterpret_cast<t_object *>(x);
    const bool boxes = ac == 0 || (av && atom_gettype(av) == A_OBJ);
    if (boxes) {
        rux::inspector_showfor(view, ac, av);
        return nullptr;
    }
    long n = 0;
    t_atom *selected = nullptr;
    object_attr_getvalueof(view, gensym("selectedboxes"), &n, &selected);
    // Nothing selected: the patcher itself.
    t_atom patcher;
    atom_setobj(&patcher, object_attr_getobj(view, gensym("patcher")));
    if (n > 0 && selected) rux::inspector_showfor(view, n, selected);
    else if (atom_getobj(&patcher)) rux::inspector_showfor(view, 1, &patcher);
    if (selected) sysmem_freeptr(selected);
    return nullptr;
}
void *enabler_inspector(View *, t_symbol *) { return reinterpret_cast<void *>(1); }

}  // namespace

void patcherview_addcommands(t_class *c) {
    const struct {
        const char *name;
        void *(*cmd)(View *, t_symbol *, long, t_atom *, t_atom *);
        void *(*enabler)(View *, t_symbol *);
    } commands[] = {{"cut", cmd_cut, enabler_a},         {"copy", cmd_copy, enabler_a},
                    {"copycompressed", cmd_copy, enabler_a}, {"paste", cmd_paste, enabler_c},
                    {"contextualpaste", cmd_paste, enabler_c}, {"clr", cmd_clr, enabler_b},
                    {"dup", cmd_dup, enabler_a}};
    for (const auto &command : commands)
        class_addcommand(c, reinterpret_cast<t_method>(command.cmd), reinterpret_cast<t_method>(command.enabler),
                         reinterpret_cast<t_method>(patcherview_dispatchcommand),
                         command.name);
    patcherview_addmenucommands(c);
    class_addmethod(c, reinterpret_cast<t_method>(m_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_objectpalette), "objectpalette", A_GIMME, 0);
    class_addcommand(c, reinterpret_cast<t_method>(cmd_inspector), reinterpret_cast<t_method>(enabler_inspector),
                     reinterpret_cast<t_method>(patcherview_dispatchcommand), "inspector");
}

}  // namespace rux
