// The "livewind" class and its component: a patcher view inside a host program's window.
#include "view/windows/livewind.h"

#include <cstddef>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jgraphics.h"
#include "rux_notify.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/attributes/attr_defaults.h"
#include "platform/display/plat_x11_host_window.h"
#include "view/host_views_least.h"
#include "view/windows/container_points.h"

namespace {

// Stays null until livewind_initclass has finished, which is also how a repeated call is
// recognised.
t_class *g_class = nullptr;

t_symbol *sym(const char *s) { return gensym(s); }

bool has_display() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

// The device rectangles, when the attribute holds all eight: the component becomes a window of
// the visible part's size onto the device area, scrolled by the visible part's offset.
void apply_devicerects(t_livewind *x) {
    LiveDeviceComponent *c = x->component;
    // Fewer than eight values describe no complete pair of rectangles, so the current bounds are
    // kept.
    if (!c || !c->view || x->devicerectcount != 8) return;
    const t_atom_long *r = x->devicerects;
    // The first four values are the device area, the last four the visible part inside it. With
    // 100 50 800 600 and 20 10 300 200, the component goes to 120, 60 at 300 by 200, and the
    // content to -20, -10 at 800 by 600.
    c->setBounds(r[0] + r[4], r[1] + r[5], r[6], r[7]);
    if (c->content) c->content->setBounds(-r[4], -r[5], r[2], r[3]);
}

void *m_vis(t_livewind *x) {
    LiveDeviceComponent *c = x->component;
    if (!c || !x->assoc) return nullptr;
    // A second "vis" first undoes the earlier one, which also hides the component and takes it off
    // the desktop, so content is never added twice.
    if (c->content) c->detachContent();
    juce::Component *content = nullptr;
    // The view writes its component through the pointer; if it leaves null, the container is shown
    // without content.
    object_method(x->assoc, sym("getcomponent"), &content);
    if (content) {
        // Filling the component is the default. apply_devicerects overrides it when eight values
        // are set, and it must run after c->content is assigned or the content would not be
        // scrolled.
        content->setBounds(0, 0, c->getWidth(), c->getHeight());
        c->addChildComponent(content);
        c->content = content;
        apply_devicerects(x);
        content->setVisible(true);
    }
    // Without a display the content is still attached, but no native window is made.
    if (!has_display()) return nullptr;
    // The host's window becomes the component's parent; an id naming no window leaves the
    // component a window of its own, hidden.
    void *parent = nullptr;
    if (x->windowhandle) {
        if (plat::x11_window_exists(x->windowhandle))
            parent = reinterpret_cast<void *>(x->windowhandle);
        else
            object_error(&x->ob, "windowhandle %#lx names no window", static_cast<unsigned long>(x->windowhandle));
    }
    c->addToDesktop(0, parent);
    if (parent) c->setVisible(true);
    return nullptr;
}

void *m_invis(t_livewind *x) {
    // Only the content and the native window go; the component stays, so a later "vis" can show
    // the view again.
    if (x->component) x->component->detachContent();
    return nullptr;
}

void *m_scrollto(t_livewind *x, void *a, void *b) {
    if (x->assoc) object_method(x->assoc, sym("scrollto"), a, b);
    return nullptr;
}

void *m_notify(t_livewind *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    // The view is attached too, so its notifications may arrive here. The sender test lets through
    // only changes to this object's own attributes.
    if (sender != x || msg != sym("attr_modified") || !data) return nullptr;
    if (static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname"))) == sym("devicerects"))
        apply_devicerects(x);
    return nullptr;
}

void *m_close(t_livewind *x) {
    if (x->assoc) object_method(x->assoc, sym("close"));
    return nullptr;
}

void *m_getrect(t_livewind *x, t_rect *r) {
    // A null result means there was no component or no rectangle to fill, and r is then untouched;
    // success answers -1.
    if (!x->component || !r) return nullptr;
    *r = rux::container_rect(x->component->getBounds());
    return reinterpret_cast<void *>(-1);
}

void *m_setrect(t_livewind *x, t_rect *r) {
    if (!x->component || !r) return nullptr;
    // Fractions are cut off toward zero, so a width of 300.9 becomes 300.
    x->component->setBounds(static_cast<int>(r->x), static_cast<int>(r->y), static_cast<int>(r->width),
                            static_cast<int>(r->height));
    return reinterpret_cast<void *>(-1);
}

void *m_getassoc(t_livewind *x) { return x->assoc; }

void *m_repaint(t_livewind *x) {
    if (x->component) x->component->repaint();
    return nullptr;
}

void *m_screentocanvas(t_livewind *x, long sx, long sy, double *cx, double *cy) {
    rux::container_screentocanvas(x->component, sx, sy, cx, cy);
    return nullptr;
}

void *m_canvastoscreen(t_livewind *x, double cx, double cy, long *sx, long *sy) {
    rux::container_canvastoscreen(x->component, cx, cy, sx, sy);
    return nullptr;
}

// "windowhandle" takes an X window id as a long or as an object atom.
t_rux_err set_windowhandle(t_livewind *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    // An object atom's pointer value is itself the window id. The id is only stored here; m_vis
    // reads it, so a change made while shown takes effect at the next "vis".
    if (av->a_type == A_OBJ)
        x->windowhandle = reinterpret_cast<uintptr_t>(av->a_w.w_obj);
    else if (av->a_type == A_LONG)
        x->windowhandle = static_cast<uintptr_t>(static_cast<uint32_t>(av->a_w.w_long));
    else
        return RUX_ERR_GENERIC;
    return RUX_ERR_NONE;
}

void *livewind_new(t_symbol *, long ac, t_atom *av) {
    // The view to show must be the first argument, as an object atom; otherwise no container is
    // made.
    if (ac < 1 || !av || av[0].a_type != A_OBJ || !av[0].a_w.w_obj) return nullptr;
    auto *x = static_cast<t_livewind *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Registration comes before the attachments below, and livewind_free undoes them the other way
    // round, detaching first and unregistering last.
    object_register(sym("nobox"), symbol_unique(), x);
    x->assoc = av[0].a_w.w_obj;
    x->windowhandle = 0;
    // A count of zero keeps apply_devicerects idle until the rectangles are set.
    x->devicerectcount = 0;
    for (t_atom_long &v : x->devicerects) v = 0;
    object_attach_byptr_register(x, x->assoc, sym("nobox"));
    // It hears its own attribute changes: new device rectangles apply at once.
    object_attach_byptr(x, x);
    // If the attribute fills nothing in, the zeros stand and the component starts with an empty
    // size.
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(x->assoc, sym("windowrect"), 4, r);
    x->component = new LiveDeviceComponent(x, x->assoc);
    // An origin of 0, 0 counts as no position given, so only the size is set.
    if (r[0] != 0 || r[1] != 0)
        x->component->setBounds(static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]),
                                static_cast<int>(r[3]));
    else
        x->component->setSize(static_cast<int>(r[2]), static_cast<int>(r[3]));
    return x;
}

void livewind_free(t_livewind *x) {
    // Both attachments end before the component is deleted, so no notification reaches a
    // half-destroyed container.
    if (x->assoc) object_detach_byptr(x, x->assoc);
    object_detach_byptr(x, x);
    delete x->component;
    x->component = nullptr;
    object_unregister(x);
}

}  // namespace

// ---- component ----

LiveDeviceComponent::LiveDeviceComponent(t_livewind *container, t_object *view) : container(container), view(view) {
    // An opaque component promises to cover its whole area when painting; the white fill in paint
    // keeps that promise and must stay as long as this does.
    setOpaque(true);
}

LiveDeviceComponent::~LiveDeviceComponent() { detachContent(); }

void LiveDeviceComponent::paint(juce::Graphics &g) { g.fillAll(juce::Colours::white); }

// The content is only let go, not deleted, as the component does not own it. It must still exist
// at this point, since its parent is read.
void LiveDeviceComponent::detachContent() {
    setVisible(false);
    if (isOnDesktop()) removeFromDesktop();
    if (content) {
        // Content that has meanwhile moved to another parent is left where it is.
        if (content->getParentComponent() == this) removeChildComponent(content);
        content = nullptr;
    }
}

namespace rux {

t_livewind *livewind_cast(t_object *x) {
    // Before the class is registered no object can be a livewind, so the answer is null. The cast
    // works because ob is the first member of t_livewind.
    return x && g_class && object_classname(x) == gensym("livewind") ? reinterpret_cast<t_livewind *>(x) : nullptr;
}

void livewind_initclass() {
    // Later calls return here. If class_new fails, g_class stays null and a later call tries
    // again.
    if (g_class) return;
    t_class *c = class_new("livewind", as_method(livewind_new), as_method(livewind_free), sizeof(t_livewind), nullptr,
                           A_GIMME, 0);
    if (!c) return;
    class_obexoffset_set(c, static_cast<long>(offsetof(t_livewind, obex)));
    class_addattr(c, attr_offset_new("assoc", sym("object"), 0x202, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_livewind, assoc))));
    // Has its own setter because the id may come as a long or as an object atom.
    class_addattr(c, attr_offset_new("windowhandle", sym("pointer"), 0, nullptr, as_method(set_windowhandle),
                                     static_cast<long>(offsetof(t_livewind, windowhandle))));
    // The attribute keeps its current length in devicerectcount, the field apply_devicerects
    // compares with 8.
    class_addattr(c, attr_offset_array_new("devicerects", sym("long"), 8, 0, nullptr, nullptr,
                                           static_cast<long>(offsetof(t_livewind, devicerectcount)),
                                           static_cast<long>(offsetof(t_livewind, devicerects))));
    class_addmethod(c, as_method(m_scrollto), "scrollto", A_CANT, 0);
    class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(m_close), "close", 0);
    class_addmethod(c, as_method(m_vis), "vis", A_CANT, 0);
    class_addmethod(c, as_method(m_invis), "invis", A_CANT, 0);
    class_addmethod(c, as_method(m_getrect), "getrect", A_CANT, 0);
    class_addmethod(c, as_method(m_setrect), "setrect", A_CANT, 0);
    class_addmethod(c, as_method(m_getassoc), "getassoc", A_CANT, 0);
    class_addmethod(c, as_method(m_repaint), "repaint", A_CANT, 0);
    class_addmethod(c, as_method(m_screentocanvas), "screentocanvas", A_CANT, 0);
    class_addmethod(c, as_method(m_canvastoscreen), "canvastoscreen", A_CANT, 0);
    class_register(sym("nobox"), c);
    g_class = c;
}

}  // namespace rux
