// The "jpatcherholder" class: the window container of a patcher view shown as a popup.
#include <cstddef>
#include <cstdint>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jgraphics.h"
#include "rux_symbol.h"
#include "kernel/attributes/attr_defaults.h"
#include "view/empty_operation.h"
#include "view/host_views_least.h"
#include "view/windows/container_points.h"
#include "view/windows/jpatcherholder.h"

namespace rux {

namespace {

t_class *g_class = nullptr;

void *m_vis(t_jpatcherholder *x) {
    if (x->window) x->window->show();
    return reinterpret_cast<void *>(1);
}

void *m_invis(t_jpatcherholder *x) {
    if (x->window) x->window->hide();
    return nullptr;
}

void *m_getrect(t_jpatcherholder *x, t_rect *r) {
    if (!x->window || !r) return nullptr;
    *r = container_rect(x->window->contentBorder().subtractedFrom(x->window->getBounds()));
    return reinterpret_cast<void *>(-1);
}

void *m_setrect(t_jpatcherholder *x, t_rect *r) {
    if (!x->window || !r) return nullptr;
    const juce::Rectangle<int> content(static_cast<int>(r->x), static_cast<int>(r->y), static_cast<int>(r->width),
                                       static_cast<int>(r->height));
    x->window->setBounds(x->window->contentBorder().addedTo(content));
    if (juce::ComponentBoundsConstrainer *c = x->window->getOwnConstrainer())
        if (x->window->getHeight() > 0)
            c->setFixedAspectRatio(static_cast<double>(x->window->getWidth()) / x->window->getHeight());
    return reinterpret_cast<void *>(-1);
}

void *m_getdefaultfocuscomponent(t_jpatcherholder *x, juce::Component **out) {
    if (out) *out = x->window;
    return nullptr;
}

void *m_paintsbackground(t_jpatcherholder *) { return reinterpret_cast<void *>(1); }

void *holder_new(t_symbol *, long ac, t_atom *av) {
    if (ac < 3 || !av) return nullptr;
    for (int i = 0; i < 3; ++i)
        if (av[i].a_type != A_OBJ || !av[i].a_w.w_obj) return nullptr;
    auto *x = static_cast<t_jpatcherholder *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->view = av[0].a_w.w_obj;
    x->target = av[1].a_w.w_obj;
    x->window = new JPatcherHolderComponent(x->view, x->target, av[2].a_w.w_obj);
    double rect[4];
    if (object_attr_getdouble_array(x->view, gensym("rect"), 4, rect) == 4) {
        t_rect r{rect[0], rect[1], rect[2], rect[3]};
        m_setrect(x, &r);
    }
    return x;
}

void holder_free(t_jpatcherholder *x) {
    // The window releases the view's patcher component before it goes.
    delete x->window;
    x->window = nullptr;
}

}  // namespace

t_jpatcherholder *jpatcherholder_cast(t_object *x) {
    return x && g_class && object_classname(x) == gensym("jpatcherholder") ? reinterpret_cast<t_jpatcherholder *>(x)
                                                                             : nullptr;
}

void jpatcherholder_initclass() {
    if (g_class) return;
    t_class *c = class_new("jpatcherholder", as_method(holder_new), as_method(holder_free),
                           sizeof(t_jpatcherholder), nullptr, A_GIMME, 0);
    if (!c) return;
    class_obexoffset_set(c, static_cast<long>(offsetof(t_jpatcherholder, obex)));
    class_addmethod(c, as_method(m_vis), "vis", A_CANT, 0);
    class_addmethod(c, as_method(m_invis), "invis", A_CANT, 0);
    class_addmethod(c, empty_operation(), "settitle", A_CANT, 0);
    class_addmethod(c, as_method(m_getrect), "getrect", A_CANT, 0);
    class_addmethod(c, as_method(m_setrect), "setrect", A_CANT, 0);
    class_addmethod(c, as_method(m_getdefaultfocuscomponent), "getdefaultfocuscomponent", A_CANT, 0);
    class_addmethod(c, as_method(m_paintsbackground), "paintsbackground", A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace rux
