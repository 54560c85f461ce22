// The font panel object: its targets, the object it follows, and applying font changes.
#include <algorithm>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_jbox.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_quittask.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/objects/object_internal.h"
#include "patcher/interface/classattr.h"
#include "patcher/editing/jpatchercontroller.h"
#include "system/preferences/preferences.h"
#include "tools/fontpanel/fontpanel.h"
#include "tools/fontpanel/fontpanel_internal.h"

namespace rux {

// Keeps the single font panel in step with the active window and passes font changes on to its
// targets. Notifications arrive in m_notify: a new "activewindow" leads to fontpanel_attach, which
// chooses the object to follow, while a changed font attribute is set on the targets, which are
// then told, and the chooser is refreshed. The target list can hold null or dead entries, so font
// changes work on the copy from fontpanel_livetargets. fontpanel_get registers the class before it
// makes the panel.
struct FontPanelState {
    std::vector<t_object *> targets;
};

namespace {

t_class *g_class = nullptr;
// fontpanel_free clears this too, so it does not dangle when the panel is freed by another route
// than fontpanel_release.
t_fontpanel *g_panel = nullptr;

#define FP_SYM(text) PATCHER_SYM(text)

void quittask(void *) { fontpanel_savefontlists(); }

void set_targets(t_fontpanel *x, long ac, t_atom *av) {
    std::vector<t_object *> &targets = x->state->targets;
    targets.clear();
    // An atom that is not an object becomes a null entry, so count and positions match the input:
    // object, 5, object gives object, null, object.
    for (long i = 0; av && i < ac; ++i) targets.push_back(av[i].a_type == A_OBJ ? av[i].a_w.w_obj : nullptr);
}

// The attached object's "fonttarget" become the targets.
void read_targets(t_fontpanel *x) {
    if (!x->attached) return;
    long ac = 0;
    t_atom *av = nullptr;
    // On failure the old targets stay.
    if (object_attr_getvalueof(x->attached, FP_SYM("fonttarget"), &ac, &av) != RUX_ERR_NONE) return;
    set_targets(x, ac, av);
    // The attribute call allocated these atoms, and they are released here once set_targets has
    // copied the pointers.
    sysmem_freeptr(av);
    if (!x->state->targets.empty()) fontpanel_updatechooser(x);
}

// A client needs the attribute both present and nonzero; having it with the value 0 is not enough.
bool accepts(t_object *o) {
    if (object_classname(o) == FP_SYM("patcherview")) return true;
    return object_attr_get(o, FP_SYM("fontpanel_isclientwindow")) && object_attr_getlong(o, FP_SYM("fontpanel_isclientwindow"));
}

// Follows a patcher view or a font-panel client (with refresh, taking its targets); a refused
// object leaves nothing attached and the targets as they were, a null one clears both.
void fontpanel_attach(t_fontpanel *x, t_object *o, bool refresh) {
    // The same object is not read again, even with refresh. This also covers null while nothing is
    // attached, which leaves the targets alone.
    if (o == x->attached) return;
    if (x->attached && o) {
        // An inspector of the current targets does not take them away.
        t_object *owner = object_attr_get(o, FP_SYM("owner")) ? object_attr_getobj(o, FP_SYM("owner")) : nullptr;
        // The owner is handed the current targets, null entries included. A nonzero answer means
        // they match, and both the attachment and the targets stay.
        if (owner && zgetfn(owner, FP_SYM("matchinspectees"))) {
            std::vector<t_atom> atoms(x->state->targets.size());
            for (size_t i = 0; i < atoms.size(); ++i) atom_setobj(&atoms[i], x->state->targets[i]);
            if (object_method(owner, FP_SYM("matchinspectees"), reinterpret_cast<void *>(atoms.size()), atoms.data()))
                return;
        }
    }
    if (x->attached) {
        object_detach_byptr(x, x->attached);
        x->attached = nullptr;
        // The old object's "enddrag" will no longer be heard. A flag left at 1 would block target
        // changes from the next object.
        x->dragging = 0;
    }
    if (!o) {
        x->state->targets.clear();
        return;
    }
    if (!object_isalive_valid(o) || !accepts(o)) return;
    object_attach_byptr_register(x, o, FP_SYM("nobox"));
    x->attached = o;
    if (refresh) read_targets(x);
}

void *fontpanel_new(long ac, t_atom *av, t_object *attachto) {
    auto *x = static_cast<t_fontpanel *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Must come before set_targets, which writes through it.
    x->state = new FontPanelState;
    set_targets(x, ac, av);
    if (t_object *control = rux_control()) object_attach_byptr_register(x, control, FP_SYM("nobox"));
    // No refresh, so the targets passed in are not replaced by the attached object's own.
    if (attachto) fontpanel_attach(x, attachto, false);
    fontpanel_readlists(x);
    return x;
}

// Detaches from both senders before anything is deleted, so that no notification reaches a panel
// whose state is gone.
void fontpanel_free(t_fontpanel *x) {
    if (x->attached) object_detach_byptr(x, x->attached);
    if (t_object *control = rux_control()) object_detach_byptr(x, control);
    if (g_panel == x) {
        plat::fontchooser_close();
        g_panel = nullptr;
    }
    delete x->state;
    if (x->recent) object_free(x->recent);
    if (x->favorite) object_free(x->favorite);
}

// Applies an attribute to the targets: one undoable step "changefont" when the first target is
// a box of a patcher with a controller, else directly. Only targets that still live are touched.
bool apply(t_fontpanel *x, t_symbol *attr, t_atom value) {
    std::vector<t_object *> targets = fontpanel_livetargets(x);
    // False tells control_changed that nothing was set, so no target is told and the chooser is
    // not refreshed.
    if (targets.empty()) return false;
    t_object *first = targets.front();
    // The cast to a box is valid only after the namespace test. The first live target alone
    // decides the route: if it has a controller, all targets go through that one.
    t_object *patcher = object_namespace(first) == FP_SYM("box") ? reinterpret_cast<t_jbox *>(first)->patcher : nullptr;
    t_object *controller = patcher && object_isalive_valid(patcher) ? object_attr_getobj(patcher, FP_SYM("controller")) : nullptr;
    if (controller) {
        auto *c = reinterpret_cast<t_jpatchercontroller *>(controller);
        std::vector<t_atom> atoms(targets.size());
        for (size_t i = 0; i < targets.size(); ++i) atom_setobj(&atoms[i], targets[i]);
        jpatchercontroller_begintransaction(FP_SYM("changefont"), c);
        jpatchercontroller_setattr_atoms(c, 1, &value, attr, static_cast<long>(atoms.size()), atoms.data());
        jpatchercontroller_endtransaction(c);
    } else {
        for (t_object *t : targets) object_attr_setvalueof(t, attr, 1, &value);
    }
    return true;
}

void tell_changed(t_fontpanel *x) {
    // The live list is built afresh, so a target that died while the attribute was being set is
    // skipped. Being a copy, it also stays intact if a handler changes the panel's targets.
    for (t_object *t : fontpanel_livetargets(x))
        if (zgetfn(t, FP_SYM("fontinfochanged"))) object_method(t, FP_SYM("fontinfochanged"));
}

void control_changed(t_fontpanel *x, t_object *control, t_symbol *name) {
    t_atom value;
    bool applied = false;
    if (name == FP_SYM("activewindow")) {
        t_object *window = object_attr_getobj(control, FP_SYM("activewindow"));
        // Stays null without a live window or a "getassoc" method; fontpanel_attach then drops the
        // attached object and the targets.
        t_object *assoc = nullptr;
        if (window && object_isalive_valid(window) && zgetfn(window, FP_SYM("getassoc")))
            object_method(window, FP_SYM("getassoc"), &assoc);
        // A window that shows neither a patcher view nor a client is refused: the targets stay.
        fontpanel_attach(x, assoc, true);
        return;
    }
    if (name == FP_SYM("fontpanelfontname")) {
        t_symbol *font = object_attr_getsym(control, name);
        // Done before apply, so the name is recorded even when there is no target to receive it.
        fontpanel_addto(x->recent, font);
        atom_setsym(&value, font ? font : gensym(""));
        applied = apply(x, FP_SYM("fontname"), value);
    } else if (name == FP_SYM("fontpanelfontsize")) {
        atom_setfloat(&value, object_attr_getfloat(control, name));
        applied = apply(x, FP_SYM("fontsize"), value);
    } else if (name == FP_SYM("fontpanelfontface")) {
        atom_setlong(&value, object_attr_getlong(control, name));
        applied = apply(x, FP_SYM("fontface"), value);
    } else if (name == FP_SYM("fontpanelfontcolor")) {
        long ac = 0;
        t_atom *av = nullptr;
        if (object_attr_getvalueof(control, name, &ac, &av) == RUX_ERR_NONE) {
            // The value is a list of ac atoms, which the single atom of apply cannot carry, so it
            // is set on each target directly, as "textcolor".
            for (t_object *t : fontpanel_livetargets(x)) object_attr_setvalueof(t, FP_SYM("textcolor"), ac, av);
            applied = true;
        }
        sysmem_freeptr(av);
    } else if (name == FP_SYM("quitting")) {
        if (object_attr_getlong(control, name)) plat::fontchooser_close();
        return;
    }
    if (!applied) return;
    tell_changed(x);
    // The chooser shows what the targets hold now (a new name has styles of its own).
    fontpanel_updatechooser(x);
}

void *m_notify(t_fontpanel *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    auto *from = static_cast<t_object *>(sender);
    if (msg == FP_SYM("free")) {
        if (x->attached) object_detach_byptr(x, x->attached);
        x->attached = nullptr;
        x->dragging = 0;
        x->state->targets.clear();
    } else if (msg == FP_SYM("attr_modified") && data) {
        // The data of "attr_modified" is the attribute object, which has to be asked for its name.
        auto *name = static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), FP_SYM("getname")));
        if (from && from == rux_control()) {
            // During a drag, changes of the attached object's selection are passed over; the
            // "enddrag" branch reads the targets once for all of them.
            control_changed(x, from, name);
        } else if (from && from == x->attached && !x->dragging &&
                   (name == FP_SYM("fonttarget") || name == FP_SYM("selectedboxes") || name == FP_SYM("editbox"))) {
            read_targets(x);
        }
    } else if (from && from == x->attached) {
        if (msg == FP_SYM("startdrag")) {
            x->dragging = 1;
        } else if (msg == FP_SYM("enddrag")) {
            x->dragging = 0;
            read_targets(x);
        }
    }
    return nullptr;
}

// "set" (count, targets, attached object).
void *m_set(t_fontpanel *x, long ac, t_atom *av, t_object *attachto) {
    // Attaching comes first because a null object clears the target list; in the other order the
    // targets just passed in would be lost.
    fontpanel_attach(x, attachto, false);
    set_targets(x, ac, av);
    if (!x->state->targets.empty()) fontpanel_updatechooser(x);
    return nullptr;
}


void *m_show(t_fontpanel *x) {
    if (plat::fontchooser_isopen()) {
        fontpanel_updatechooser(x);
        // False raises the window without giving it the keyboard focus.
        if (juce::Component *w = plat::fontchooser_window()) w->toFront(false);
    } else if (plat::fontchooser_canopen()) {
        // The chooser opens from the message thread's own turn, not inside this message.
        juce::MessageManager::callAsync([] { fontpanel_choosefont(); });
    }
    return nullptr;
}

void *m_hide(t_fontpanel *) {
    // Closing waits for the message thread's own turn, as opening does in m_show.
    if (plat::fontchooser_isopen()) juce::MessageManager::callAsync([] { plat::fontchooser_close(); });
    return nullptr;
}

}  // namespace

t_fontpanel *fontpanel_current() { return g_panel; }

// Keeps the order and leaves the stored list as it is. The first entry matters to callers: apply
// takes the controller from it, and fontpanel_commonstate compares the others with it.
std::vector<t_object *> fontpanel_livetargets(t_fontpanel *x) {
    std::vector<t_object *> out;
    if (!x || !x->state) return out;
    for (t_object *t : x->state->targets)
        if (t && object_isalive_valid(t)) out.push_back(t);
    return out;
}

std::vector<t_object *> fontpanel_targets() {
    return g_panel ? g_panel->state->targets : std::vector<t_object *>();
}

t_object *fontpanel_attached() { return g_panel ? g_panel->attached : nullptr; }

void fontpanel_release() {
    // Freeing must come before the pointer is cleared, since fontpanel_free closes the chooser
    // only while g_panel is still this panel.
    if (g_panel) object_free(g_panel);
    g_panel = nullptr;
}

}  // namespace rux

using namespace rux;

extern "C" void fontpanel_initclass(void) {
    if (g_class) return;
    t_class *c = class_new("fontpanel", as_method(fontpanel_new), as_method(fontpanel_free), sizeof(t_fontpanel), nullptr,
                           A_CANT, 0);
    if (!c) return;
    class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(m_show), "show", A_CANT, 0);
    class_addmethod(c, as_method(m_hide), "hide", A_CANT, 0);
    class_addmethod(c, as_method(m_set), "set", A_CANT, 0);
    class_register(gensym("nobox"), c);
    // Set only after registration, so if class_new fails the next call tries again.
    g_class = c;
}

extern "C" t_object *fontpanel_get(void) {
    if (!g_panel) {
        fontpanel_initclass();
        if (!g_class) return nullptr;
        // The three arguments match fontpanel_new: a long count, the atoms and the object to
        // attach.
        g_panel = static_cast<t_fontpanel *>(object_new(gensym("nobox"), gensym("fontpanel"), 0L, nullptr, nullptr));
        if (g_panel) {
            // Freeing a panel leaves the task installed. Removing it first keeps a single one when
            // a second panel is made, so the lists are written once at quit.
            quittask_remove(as_method(quittask));
            quittask_install(as_method(quittask), nullptr);
        }
    }
    return g_panel ? &g_panel->ob : nullptr;
}

extern "C" void fontpanel_settargetfont(t_symbol *name, long face, double size, t_object *target) {
    if (!target) return;
    // A null name leaves the target's font name alone, while size and face are set in either case.
    if (name) object_attr_setsym(target, FP_SYM("fontname"), name);
    object_attr_setfloat(target, FP_SYM("fontsize"), size);
    object_attr_setlong(target, FP_SYM("fontface"), face);
    t_fontpanel *x = g_panel;
    // With several targets a change to one leaves the chooser as it is. Null entries count here,
    // so a list of one target and one null does not qualify.
    if (x && x->state->targets.size() == 1 && x->state->targets[0] == target) fontpanel_updatechooser(x);
}
