// What a patcher view does when its patcher tells it of a change: the patcher's own changes,
// one box's and one cord's. Each name becomes one operation of the view or its canvas.
#include <string>

#include "rux_attr.h"
#include "rux_class.h"
#include "kernel/attributes/attr_defaults.h"
#include "rux_notify.h"
#include "rux_symbol.h"
#include "patcher/document/jpatcher_spatial.h"
#include "view/canvas/patcher_component.h"
#include "patcherview.h"
#include "patcherview_canvas.h"
#include "view/windows/patcher_frame_component.h"

namespace rux {

namespace {

using View = t_patcherview;

// Copies the patcher's attribute of that name to the view's, through the view's setter.
void copy_from_patcher(View *x, t_symbol *name) {
    t_jpatcher *p = patcherview_livepatcher(x);
    if (p) object_attr_setlong(x, name, object_attr_getlong(p, name));
}

void forward_to_container(View *x, t_symbol *msg, t_symbol *event, void *arg) {
    if (x->container) object_method(x->container, msg, event, arg);
}

void *m_patchernotify(View *x, t_symbol *event, void *arg) {
    if (!event) return nullptr;
    if (patcherview_recording()) patcherview_record(x, std::string("patchernotify ") + event->name);
    if (event == gensym("free")) {
        // The patcher is going (or asks its views to go): the view frees itself. The patcher
        // walks its list while this happens and takes the list down itself.
        object_free(x);
        return nullptr;
    }
    if (event == gensym("redraw") || event == gensym("bgcolor") || event == gensym("snaptogrid")) {
        if (x->patchercomponent) x->patchercomponent->repaint();
    } else if (event == gensym("title")) {
        patcherview_attrmodified(x, "title");
    } else if (event == gensym("dirty")) {
        // The window shows the mark of unsaved changes.
        patcherview_attrmodified(x, "dirty");
    } else if (event == gensym("vis")) {
        patcherview_show(x, true);
    } else if (event == gensym("invis")) {
        patcherview_hide(x);
    } else if (event == gensym("bglocked")) {
        if (x->patchercomponent) x->patchercomponent->updateBackgroundClicks();
    } else if (event == gensym("imbed")) {
        forward_to_container(x, gensym("imbed"), event, arg);
        patcherview_attrmodified(x, "title");
    } else if (event == gensym("unimbed")) {
        forward_to_container(x, gensym("unimbed"), event, arg);
    } else if (event == gensym("toolbarvisible") || event == gensym("enablehscroll") ||
               event == gensym("enablevscroll")) {
        copy_from_patcher(x, event);
    } else if (event == gensym("obtrusiveerror")) {
        // The patcher's first error shows in the message bar of a document window.
        if (x->frame) x->frame->showPatcherError();
    }
    // "filepath", "rect" and any other name change nothing.
    return nullptr;
}

void *m_boxnotify(View *x, t_symbol *event, t_object *box) {
    if (!event) return nullptr;
    if (patcherview_recording()) patcherview_record(x, std::string("boxnotify ") + event->name);
    if (!box) return nullptr;
    // The patcher's index of its boxes follows a box whose rectangle or display changed,
    // whoever changed it.
    static t_symbol *const patchingRect = gensym("patching_rect"), *const presentationRect = gensym("presentation_rect");
    static t_symbol *const hidden = gensym("hidden"), *const presentation = gensym("presentation");
    if (event == patchingRect || event == presentationRect || event == hidden || event == presentation)
        jpatcher_spatial_itemnotified(patcherview_livepatcher(x), box);
    patcherview_canvas_boxnotify(x->patchercomponent, event, box);
    // The find runs again once the boxes settle.
    static t_symbol *const newobject = gensym("newobject");
    static t_symbol *const freed = gensym("free");
    if ((event == newobject || event == freed) && x->findqelem) qelem_set(x->findqelem);
    return nullptr;
}

void *m_linenotify(View *x, t_symbol *event, t_object *cord) {
    if (!event) return nullptr;
    if (patcherview_recording()) patcherview_record(x, std::string("linenotify ") + event->name);
    if (!cord) return nullptr;
    static t_symbol *const hidden = gensym("hidden");
    if (event == hidden) jpatcher_spatial_itemnotified(patcherview_livepatcher(x), cord);
    patcherview_canvas_linenotify(x->patchercomponent, event, cord);
    return nullptr;
}

// The container and other objects the view is attached to: heard and ignored.
void *m_notify(View *, t_symbol *, t_symbol *, void *, void *) { return patcherview_answer(0); }

// "invalidatetoolbar": the toolbar's buttons read their commands' states again.
void *m_invalidatetoolbar(View *x) {
    if (x->frame) x->frame->invalidateToolbar();
    return nullptr;
}

}  // namespace

void patcherview_addnotifymethods(t_class *c) {
    class_addmethod(c, as_method(m_invalidatetoolbar), "invalidatetoolbar", A_CANT, 0);
    class_addmethod(c, as_method(m_patchernotify), "patchernotify", A_CANT, 0);
    class_addmethod(c, as_method(m_boxnotify), "boxnotify", A_CANT, 0);
    class_addmethod(c, as_method(m_linenotify), "linenotify", A_CANT, 0);
    class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
}

}  // namespace rux
