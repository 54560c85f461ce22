// The class "jwind": construction, the attributes over the window and the contained object,
// and the window methods. The queue of window commands and the close protocol are in
// jwind_queue.cpp and jwind_close.cpp.
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jgraphics.h"
#include "rux_jwind.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/menus/jmenu.h"
#include "graphics/input/jview_services.h"
#include "kernel/attributes/attr_defaults.h"
#include "patcher/interface/classattr.h"
#include "platform/display/plat_x11_windows.h"
#include "system/preferences/preferences.h"
#include "view/windows/container_points.h"
#include "view/windows/jwind.h"
#include "view/windows/rux_toplevel_window.h"

namespace rux {

namespace {

t_class *g_class = nullptr;
// The largest side the windows take (their resize limits).
constexpr t_atom_long kMostPixels = 32768;

t_symbol *name_of(t_object *attr) { return static_cast<t_symbol *>(object_method(attr, gensym("getname"))); }

// A document window needs a display and the message thread (the toolkit's windows fail without).
bool display_present() {
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm && mm->isThisTheMessageThread() && graphics::have_display();
}

void repaint_task(t_jwind *x) {
    if (x->window) x->window->repaint();
}

void *jwind_new(t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || !av || av[0].a_type != A_OBJ || !av[0].a_w.w_obj) return nullptr;
    auto *x = static_cast<t_jwind *>(object_alloc(g_class));
    if (!x) return nullptr;
    object_register(gensym("nobox"), symbol_unique(), x);
    x->assoc = av[0].a_w.w_obj;
    x->hasmenu = 1;
    x->repaintqelem = qelem_new(x, reinterpret_cast<t_qelem_fun>(repaint_task));
    object_attach_byptr_register(x, x->assoc, gensym("nobox"));
    jwind_list_add(x);
    if (display_present()) {
        double r[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(x->assoc, gensym("windowrect"), 4, r);
        x->window = new RuxTopLevelWindow(x, x->assoc);
        const auto place = x->window->getPlacement();
        if (r[0] != 0 || r[1] != 0)
            x->window->setPlacement({static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]),
                                     static_cast<int>(r[3])});
        else if (r[2] > 0 && r[3] > 0)
            x->window->setPlacement(place.withSize(static_cast<int>(r[2]), static_cast<int>(r[3])));
    }
    return x;
}

// Windows whose deletion waits for the message loop. Closing the last window from its own
// callback asks the program to quit, and the loop may stop before it reaches them: the quit
// deletes them then (jwind_deletependingwindows).
std::vector<juce::Component::SafePointer<RuxTopLevelWindow>> &pending_windows() {
    static std::vector<juce::Component::SafePointer<RuxTopLevelWindow>> windows;
    return windows;
}

// The window goes with the container; while one of its own callbacks runs the container's work,
// it is deleted from the message loop once that callback has returned.
void delete_window(RuxTopLevelWindow *w) {
    if (!w) return;
    w->detach();
    if (!w->isBusy()) {
        delete w;
        return;
    }
    juce::Component::SafePointer<RuxTopLevelWindow> later(w);
    auto &pending = pending_windows();
    pending.erase(std::remove_if(pending.begin(), pending.end(), [](const auto &p) { return p == nullptr; }),
                  pending.end());
    pending.push_back(later);
    juce::MessageManager::callAsync([later] { delete later.getComponent(); });
}

void jwind_free(t_jwind *x) {
    if (x->repaintqelem) {
        qelem_unset(x->repaintqelem);
        qelem_free(x->repaintqelem);
        x->repaintqelem = nullptr;
    }
    jwind_list_remove(x);
    // A menu command this window was running has no target any more.
    if (jmenu_currenttarget() == &x->ob) jmenu_setcurrenttarget(nullptr);
    if (x->assoc) object_detach_byptr(x, x->assoc);
    x->assoc = nullptr;
    delete_window(x->window);
    x->window = nullptr;
    object_unregister(x);
}

// ---- attributes ----

t_rux_err get_forward(t_jwind *x, t_object *attr, long *ac, t_atom **av) {
    if (!x->assoc) return RUX_ERR_GENERIC;
    return object_attr_getvalueof(x->assoc, name_of(attr), ac, av);
}
t_rux_err set_forward(t_jwind *x, t_object *attr, long ac, t_atom *av) {
    if (!x->assoc) return RUX_ERR_GENERIC;
    return object_attr_setvalueof(x->assoc, name_of(attr), ac, av);
}

// A window flag: read from our style flags, or a setter of the window.
template <int Flag> t_rux_err get_styleflag(t_jwind *x, t_object *, long *ac, t_atom **av) {
    if (!x->window) return RUX_ERR_GENERIC;
    const int flags = x->window->styleFlags();
    const bool on = Flag == toolkit::kStyleNoTitleBar ? !(flags & Flag) : (flags & Flag) != 0;
    return attr_give_long(ac, av, on ? 1 : 0);
}

bool one_value(t_jwind *x, long ac, t_atom *av) { return x->window && ac >= 1 && av; }

t_rux_err set_hasgrow(t_jwind *x, t_object *, long ac, t_atom *av) {
    if (!one_value(x, ac, av)) return RUX_ERR_GENERIC;
    x->window->setResizable(atom_getlong(av) != 0, false);
    return RUX_ERR_NONE;
}
t_rux_err set_hastitlebar(t_jwind *x, t_object *, long ac, t_atom *av) {
    if (!one_value(x, ac, av)) return RUX_ERR_GENERIC;
    t_object *control = rux_control();
    t_object *before = control ? object_attr_getobj(control, gensym("activewindow")) : nullptr;
    x->window->setHasTitleBar(atom_getlong(av) != 0);
    if (before && before != &x->ob && jwind_cast(before)) object_method(before, gensym("bringtofront"));
    return RUX_ERR_NONE;
}
template <int Which> t_rux_err get_button(t_jwind *x, t_object *, long *ac, t_atom **av) {
    if (!x->window) return RUX_ERR_GENERIC;
    return attr_give_long(ac, av, x->window->hasButton(Which) ? 1 : 0);
}
template <int Which> t_rux_err set_button(t_jwind *x, t_object *, long ac, t_atom *av) {
    if (!one_value(x, ac, av)) return RUX_ERR_GENERIC;
    x->window->setButton(Which, atom_getlong(av) != 0);
    return RUX_ERR_NONE;
}
t_rux_err set_floating(t_jwind *x, t_object *, long ac, t_atom *av) {
    if (!one_value(x, ac, av)) return RUX_ERR_GENERIC;
    x->window->setFloating(atom_getlong(av) != 0);
    return RUX_ERR_NONE;
}
t_rux_err get_fullscreen(t_jwind *x, t_object *, long *ac, t_atom **av) {
    if (!x->window) return RUX_ERR_GENERIC;
    return attr_give_long(ac, av, toolkit::isFullScreen(*x->window) ? 1 : 0);
}
t_rux_err set_fullscreen(t_jwind *x, t_object *, long ac, t_atom *av) {
    if (!one_value(x, ac, av)) return RUX_ERR_GENERIC;
    x->window->setFullScreenMode(atom_getlong(av) != 0);
    return RUX_ERR_NONE;
}
t_rux_err get_zoomed(t_jwind *x, t_object *, long *ac, t_atom **av) {
    if (!x->window) return RUX_ERR_GENERIC;
    return attr_give_long(ac, av, toolkit::isMaximised(*x->window) ? 1 : 0);
}
t_rux_err set_zoomed(t_jwind *x, t_object *, long ac, t_atom *av) {
    if (!one_value(x, ac, av)) return RUX_ERR_GENERIC;
    toolkit::setMaximised(*x->window, atom_getlong(av) != 0);
    return RUX_ERR_NONE;
}
t_rux_err get_minimized(t_jwind *x, t_object *, long *ac, t_atom **av) {
    if (!x->window) return RUX_ERR_GENERIC;
    return attr_give_long(ac, av, x->window->isMinimised() ? 1 : 0);
}
t_rux_err set_minimized(t_jwind *x, t_object *, long ac, t_atom *av) {
    if (!one_value(x, ac, av)) return RUX_ERR_GENERIC;
    x->window->setMinimised(atom_getlong(av) != 0);
    return RUX_ERR_NONE;
}
t_rux_err get_size(t_jwind *x, t_object *, long *ac, t_atom **av) {
    if (!x->window) return RUX_ERR_GENERIC;
    if (t_rux_err e = attr_room(ac, av, 2)) return e;
    const auto place = x->window->getPlacement();
    atom_setfloat(*av, place.getWidth());
    atom_setfloat(*av + 1, place.getHeight());
    return RUX_ERR_NONE;
}
t_rux_err set_size(t_jwind *x, t_object *, long ac, t_atom *av) {
    if (!x->window || ac < 2 || !av) return RUX_ERR_GENERIC;
    // Whole pixels, within what a window of the window system can measure.
    auto pixels = [](const t_atom *a) { return static_cast<int>(std::clamp<t_atom_long>(atom_getlong(a), 0, kMostPixels)); };
    x->window->setPlacement(x->window->getPlacement().withSize(pixels(av), pixels(av + 1)));
    return RUX_ERR_NONE;
}

void *m_getrect(t_jwind *x, t_rect *r);
void *m_setrect(t_jwind *x, t_rect *r);

t_rux_err get_rect(t_jwind *x, t_object *, long *ac, t_atom **av) {
    t_rect r{};
    if (!m_getrect(x, &r)) return RUX_ERR_GENERIC;
    return attr_give_rect(ac, av, r);
}
t_rux_err set_rect(t_jwind *x, t_object *, long ac, t_atom *av) {
    if (!x->window || ac < 4 || !av) return RUX_ERR_GENERIC;
    t_rect r{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    return m_setrect(x, &r) ? RUX_ERR_NONE : RUX_ERR_GENERIC;
}
t_rux_err get_assoc(t_jwind *x, t_object *, long *ac, t_atom **av) { return attr_give_obj(ac, av, x->assoc); }

// The containers whose windows stand right below (next) or above (previous) this one.
t_jwind *inorder(t_jwind *x, bool below) {
    if (!x || !x->window) return nullptr;
    const unsigned long id = x->window->nativeId();
    if (!id) return nullptr;
    const std::vector<unsigned long> stack = plat::x11_stacking();  // bottom first
    long at = -1;
    for (size_t i = 0; i < stack.size(); ++i)
        if (stack[i] == id) at = static_cast<long>(i);
    if (at < 0) return nullptr;
    for (long i = below ? at - 1 : at + 1; i >= 0 && i < static_cast<long>(stack.size()); i += below ? -1 : 1) {
        for (t_jwind *other : jwind_all())
            if (other->window && other->window->nativeId() == stack[static_cast<size_t>(i)]) return other;
    }
    return nullptr;
}
t_rux_err get_next(t_jwind *x, t_object *, long *ac, t_atom **av) {
    t_jwind *n = inorder(x, true);
    if (!n) return RUX_ERR_GENERIC;
    return attr_give_obj(ac, av, n);
}
t_rux_err get_prev(t_jwind *x, t_object *, long *ac, t_atom **av) {
    t_jwind *n = inorder(x, false);
    if (!n) return RUX_ERR_GENERIC;
    return attr_give_obj(ac, av, n);
}
t_rux_err set_hasmenu(t_jwind *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    x->hasmenu = atom_getlong(av) != 0 ? 1 : 0;
    // The window's own bar follows (a window that may not carry one stays without).
    if (RuxTopLevelWindow *w = x->window) {
        if (x->hasmenu && !w->menuBarInstalled())
            w->installMenuBar();
        else if (!x->hasmenu && w->menuBarInstalled())
            w->removeMenuBar();
    }
    return RUX_ERR_NONE;
}
t_rux_err get_reallyhasmenu(t_jwind *x, t_object *, long *ac, t_atom **av) {
    return attr_give_long(ac, av, x->window && x->window->menuBarInstalled() ? 1 : 0);
}

// ---- methods ----

void *m_scrollto(t_jwind *x, void *a, void *b) {
    if (x->assoc) object_method(x->assoc, gensym("scrollto"), a, b);
    return nullptr;
}

void *m_notify(t_jwind *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    if (!x->window || sender != x->assoc || msg != gensym("attr_modified") || !data) return nullptr;
    t_symbol *name = name_of(static_cast<t_object *>(data));
    if (name == gensym("dirty"))
        x->window->updateDirty();
    else if (name == gensym("title"))
        x->window->updateTitle();
    return nullptr;
}

void *m_minimize(t_jwind *x) {
    if (x->window && x->window->isVisible() && !x->window->isFloating()) x->window->setMinimised(true);
    return nullptr;
}
void *m_restore(t_jwind *x) {
    if (x->window) x->window->setMinimised(false);
    return nullptr;
}
void *m_zoomwindow(t_jwind *) { return nullptr; }
void *m_refresh(t_jwind *x) {
    if (!x->window) return nullptr;
    x->window->sendLookAndFeelChange();
    x->window->repaint();
    return nullptr;
}
void *m_bringtofront(t_jwind *x) {
    if (x->window) x->window->toFront(true);
    return nullptr;
}
void *m_vis(t_jwind *x) {
    if (x->window) x->window->showContent();
    return reinterpret_cast<void *>(1);
}
void *m_invis(t_jwind *x) {
    if (x->window) x->window->hideContent();
    return nullptr;
}
void *m_getrect(t_jwind *x, t_rect *r) {
    if (!x->window || !r) return nullptr;
    const auto b = x->window->getPlacement();
    r->x = b.getX();
    r->y = b.getY();
    r->width = b.getWidth();
    r->height = b.getHeight();
    return reinterpret_cast<void *>(-1);
}
void *m_setrect(t_jwind *x, t_rect *r) {
    if (!x->window || !r) return nullptr;
    x->window->setPlacement({static_cast<int>(r->x), static_cast<int>(r->y), static_cast<int>(r->width),
                             static_cast<int>(r->height)});
    return reinterpret_cast<void *>(-1);
}
void *m_retain(t_jwind *x) {
    ++x->refcount;
    return nullptr;
}
void *m_release(t_jwind *x) {
    --x->refcount;
    return nullptr;
}
void *m_fullscreen(t_jwind *x, long on) {
    if (x->window) x->window->setFullScreenMode(on != 0);
    return nullptr;
}
void *m_getassoc(t_jwind *x) { return x->assoc; }
void *m_getwind(t_jwind *x) { return x; }
void *m_getsyswind(t_jwind *x) {
    return x->window ? reinterpret_cast<void *>(static_cast<uintptr_t>(x->window->nativeId())) : nullptr;
}
void *m_repaint(t_jwind *x) {
    if (x->repaintqelem) qelem_set(x->repaintqelem);
    return nullptr;
}
void *m_screentocanvas(t_jwind *x, long sx, long sy, double *cx, double *cy) {
    container_screentocanvas(x->window, sx, sy, cx, cy);
    return nullptr;
}
void *m_canvastoscreen(t_jwind *x, double cx, double cy, long *sx, long *sy) {
    container_canvastoscreen(x->window, cx, cy, sx, sy);
    return nullptr;
}

// The title strip (title bar and its borders) must lie on some monitor's work area; otherwise
// the window moves onto the monitor nearest to it.
void *m_moveifoffdisplay(t_jwind *x) {
    if (!x->window) return nullptr;
    const auto &displays = juce::Desktop::getInstance().getDisplays();
    int top = 0, left = 0, right = 0;
    if (auto *peer = x->window->getPeer())
        if (auto frame = peer->getFrameSizeIfPresent()) {
            top = frame->getTop();
            left = frame->getLeft();
            right = frame->getRight();
        }
    if (top == 0 && x->window->hasTitleBar()) top = 20;
    // The window's place: where its frame's corner stands, or will when it is shown.
    const auto b = x->window->getPlacement();
    const juce::Rectangle<int> strip(b.getX(), b.getY(), b.getWidth() + left + right, top);
    juce::RectangleList<int> areas;
    for (const auto &d : displays.displays) areas.add(d.userArea);
    if (displays.displays.isEmpty() || areas.containsRectangle(strip)) return nullptr;
    const juce::Rectangle<int> *nearest = nullptr;
    double best = 0;
    for (const auto &d : displays.displays) {
        const double dist = d.userArea.getPosition().getDistanceFrom(strip.getPosition());
        if (!nearest || dist < best) {
            nearest = &d.userArea;
            best = dist;
        }
    }
    const auto &m = *nearest;
    int dx = 0, dy = 0;
    if (strip.getRight() > m.getRight()) dx = m.getRight() - strip.getRight();
    if (strip.getX() < m.getX()) dx = m.getX() - strip.getX();
    if (strip.getY() < m.getY())
        dy = m.getY() - strip.getY();
    else if (strip.getBottom() > m.getBottom())
        dy = (m.getBottom() - b.getHeight() / 2) - strip.getBottom();
    x->window->setPlacement(b.translated(dx, dy));
    return nullptr;
}

void *m_focusonvis(t_jwind *) { return reinterpret_cast<void *>(1); }
void *m_paintsbackground(t_jwind *) { return reinterpret_cast<void *>(1); }
void *m_topmost(t_jwind *x, long on) {
    if (x->window) x->window->setTopmost(on != 0);
    return nullptr;
}
void *m_withnativehandle(t_jwind *, void *handle) { return jwind_fromnativehandle(handle); }
void *m_iterate(void *, void *fn, void *arg) {
    jwind_foreach(reinterpret_cast<t_jwind_foreachfn>(fn), arg);
    return nullptr;
}
void *m_movetomainscreen(t_jwind *x) {
    if (!x->window) return nullptr;
    const juce::BorderSize<int> frame = window_frame(*x->window);
    if (const auto *d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        x->window->setPlacement(x->window->getPlacement().withPosition(d->userArea.getX() + 100 - frame.getLeft(),
                                                                       d->userArea.getY() + 100 - frame.getTop()));
    return nullptr;
}
void *m_sendbehind(t_jwind *x, t_jwind *other) {
    if (!x->window || !other || !jwind_alive(other) || !other->window || other == x) return nullptr;
    plat::x11_restackbelow(x->window->nativeId(), other->window->nativeId());
    return nullptr;
}

t_jwind *frontmost_or_backmost(bool front) {
    t_jwind *x = jwind_all().empty() ? nullptr : jwind_all().front();
    for (t_jwind *n = inorder(x, !front); n && n != x; n = inorder(x, !front)) x = n;
    return x;
}

void *m_sendtoback(t_jwind *x) {
    t_jwind *back = frontmost_or_backmost(false);
    t_object *control = rux_control();
    if (control && object_attr_getobj(control, gensym("activewindow")) == &x->ob)
        if (t_jwind *below = inorder(x, true)) m_bringtofront(below);
    if (back && back != x) m_sendbehind(x, back);
    return nullptr;
}
void *m_previouswindow(t_jwind *x) {
    t_jwind *above = inorder(x, false);
    if (!above) above = frontmost_or_backmost(false);
    if (above) m_bringtofront(above);
    return nullptr;
}
void *m_nextwindow(t_jwind *x) {
    t_jwind *below = inorder(x, true);
    if (!below) below = frontmost_or_backmost(true);
    m_sendtoback(x);
    if (below) m_bringtofront(below);
    return nullptr;
}

void *m_selectwindow(t_jwind *x) { return m_bringtofront(x); }

}  // namespace

void jwind_deletependingwindows() {
    // Taken first: a window's destructor may close another container.
    auto windows = std::move(pending_windows());
    pending_windows().clear();
    for (auto &w : windows) delete w.getComponent();
}

void jwind_dispose(t_jwind *x) {
    if (!x) return;
    if (x->closedepth > 0) {
        x->freepending = 1;
        if (x->assoc) object_detach_byptr(x, x->assoc);
        x->assoc = nullptr;
        if (x->window) x->window->detach();
        return;
    }
    object_free(x);
}

void jwind_initclass() {
    if (g_class) return;
    t_class *c = class_new("jwind", as_method(jwind_new), as_method(jwind_free), sizeof(t_jwind), nullptr, A_GIMME, 0);
    if (!c) return;
    class_obexoffset_set(c, static_cast<long>(offsetof(t_jwind, obex)));
    const long ro = 0x202;
    auto add = [c](const char *name, const char *type, long flags, t_method get, t_method set) {
        class_addattr(c, attribute_new(name, gensym(type), flags, get, set));
    };
    class_addattr(c, attr_offset_new("refcount", gensym("long"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_jwind, refcount))));
    class_addattr(c, attr_offset_new("active", gensym("char"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_jwind, active))));
    add("hashorizscroll", "char", 0, as_method(get_forward), as_method(set_forward));
    add("hasvertscroll", "char", 0, as_method(get_forward), as_method(set_forward));
    add("hasgrow", "char", 0, as_method(get_styleflag<16>), as_method(set_hasgrow));
    add("hastitlebar", "char", 0, as_method(get_styleflag<toolkit::kStyleNoTitleBar>), as_method(set_hastitlebar));
    add("haszoom", "char", 0, as_method(get_button<2>), as_method(set_button<2>));
    add("hasminimize", "char", 0, as_method(get_button<1>), as_method(set_button<1>));
    add("hasclose", "char", 0, as_method(get_button<4>), as_method(set_button<4>));
    add("floating", "char", 0, as_method(get_styleflag<toolkit::kStyleFloating>), as_method(set_floating));
    add("fullscreen", "char", 0, as_method(get_fullscreen), as_method(set_fullscreen));
    add("zoomed", "char", 0, as_method(get_zoomed), as_method(set_zoomed));
    add("minimized", "char", 0, as_method(get_minimized), as_method(set_minimized));
    add("size", "float64", 0, as_method(get_size), as_method(set_size));
    add("rect", "float64", 0, as_method(get_rect), as_method(set_rect));
    add("visible", "char", 0, as_method(get_forward), as_method(set_forward));
    add("title", "symbol", 0, as_method(get_forward), as_method(set_forward));
    add("assoc", "object", ro, as_method(get_assoc), nullptr);
    add("dirty", "char", 0, as_method(get_forward), as_method(set_forward));
    add("next", "object", ro, as_method(get_next), nullptr);
    add("prev", "object", ro, as_method(get_prev), nullptr);
    add("listwindow", "char", 0, as_method(get_forward), as_method(set_forward));
    add("filepath", "symbol", ro, as_method(get_forward), nullptr);
    class_addattr(c, attr_offset_new("hasmenu", gensym("char"), 0, nullptr, as_method(set_hasmenu),
                                     static_cast<long>(offsetof(t_jwind, hasmenu))));
    add("reallyhasmenu", "char", ro, as_method(get_reallyhasmenu), nullptr);

    class_addmethod(c, as_method(m_scrollto), "scrollto", A_CANT, 0);
    class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(m_minimize), "minimize", 0);
    class_addmethod(c, as_method(m_restore), "restore", 0);
    class_addmethod(c, as_method(m_zoomwindow), "zoomwindow", 0);
    class_addmethod(c, as_method(m_refresh), "refresh", 0);
    class_addmethod(c, as_method(m_selectwindow), "selectwindow", 0);
    class_addmethod(c, as_method(m_vis), "vis", A_CANT, 0);
    class_addmethod(c, as_method(m_invis), "invis", A_CANT, 0);
    class_addmethod(c, as_method(m_getrect), "getrect", A_CANT, 0);
    class_addmethod(c, as_method(m_setrect), "setrect", A_CANT, 0);
    class_addmethod(c, as_method(m_retain), "imbed", A_CANT, 0);
    class_addmethod(c, as_method(m_retain), "retain", A_CANT, 0);
    class_addmethod(c, as_method(m_release), "unimbed", A_CANT, 0);
    class_addmethod(c, as_method(m_release), "release", A_CANT, 0);
    class_addmethod(c, as_method(m_fullscreen), "fullscreen", A_CANT, 0);
    class_addmethod(c, as_method(m_getassoc), "getassoc", A_CANT, 0);
    class_addmethod(c, as_method(m_getwind), "getwind", A_CANT, 0);
    class_addmethod(c, as_method(m_getsyswind), "getsyswind", A_CANT, 0);
    class_addmethod(c, as_method(m_repaint), "repaint", A_CANT, 0);
    class_addmethod(c, as_method(m_screentocanvas), "screentocanvas", A_CANT, 0);
    class_addmethod(c, as_method(m_canvastoscreen), "canvastoscreen", A_CANT, 0);
    class_addmethod(c, as_method(m_moveifoffdisplay), "moveifoffdisplay", A_CANT, 0);
    class_addmethod(c, as_method(m_focusonvis), "focusonvis", A_CANT, 0);
    class_addmethod(c, as_method(m_paintsbackground), "paintsbackground", A_CANT, 0);
    class_addmethod(c, as_method(m_topmost), "topmost", A_CANT, 0);
    class_addmethod(c, as_method(m_withnativehandle), "withnativehandle", A_CANT, 0);
    class_addmethod(c, as_method(m_iterate), "iterate", A_CANT, 0);
    class_addmethod(c, as_method(m_movetomainscreen), "movetomainscreen", A_CANT, 0);
    class_addmethod(c, as_method(m_bringtofront), "bringtofront", A_CANT, 0);
    class_addmethod(c, as_method(m_sendtoback), "sendtoback", A_CANT, 0);
    class_addmethod(c, as_method(m_sendbehind), "sendbehind", A_CANT, 0);
    class_addmethod(c, as_method(m_sendtoback), "sendwindowtoback", 0);
    class_addmethod(c, as_method(m_previouswindow), "previouswindow", 0);
    class_addmethod(c, as_method(m_nextwindow), "nextwindow", 0);
    jwind_addclosemethods(c);
    jwind_addqueuemethods(c);
    class_register(gensym("nobox"), c);
    g_class = c;
    for (const char *s : {"nogrow", "grow", "nofloat", "float", "notitle", "title", "nozoom", "zoom", "noclose",
                          "close", "minimize", "nominimize", "menu", "nomenu", "window", "maximize", "restore",
                          "invalidatetoolbar"})
        gensym(s);
}

}  // namespace rux

extern "C" {

RUX_API t_object *jwind_getfrontmost(void) {
    rux::t_jwind *x = rux::frontmost_or_backmost(true);
    return x ? &x->ob : nullptr;
}

RUX_API t_object *jwind_getbackmost(void) {
    rux::t_jwind *x = rux::frontmost_or_backmost(false);
    return x ? &x->ob : nullptr;
}

RUX_API t_object *jwind_nextinorder(t_object *container) {
    rux::t_jwind *x = rux::inorder(rux::jwind_cast(container), true);
    return x ? &x->ob : nullptr;
}

RUX_API t_object *jwind_previnorder(t_object *container) {
    rux::t_jwind *x = rux::inorder(rux::jwind_cast(container), false);
    return x ? &x->ob : nullptr;
}

// The newest container first: the last of the toolkit's top-level windows.
RUX_API t_object *jwind_fromnativehandle(void *handle) {
    if (!handle) return nullptr;
    const auto &all = rux::jwind_all();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->window && (*it)->window->nativeId() == reinterpret_cast<uintptr_t>(handle)) return &(*it)->ob;
    return nullptr;
}

}  // extern "C"
