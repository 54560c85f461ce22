// What a patcher view answers its window container and other clients: its components and
// holder, file types, activation, and the window messages it forwards.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <string>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "kernel/attributes/attr_defaults.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/interface/classattr.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_component.h"
#include "patcherview.h"
#include "view/empty_operation.h"
#include "view/windows/patcher_frame_component.h"

namespace rux {

namespace {

using View = t_patcherview;

// An owner's function by name, or null.
t_method owner_fn(View *x, const char *name) { return x->owner ? zgetfn(x->owner, gensym(name)) : nullptr; }

// ---- components ----

void *m_getholder(View *x, t_object **out) {
    // Tolerates a null view, which answers null like a view with no container. The result travels
    // only through out; the return value carries nothing.
    if (out) *out = x ? x->container : nullptr;
    return nullptr;
}

void *m_getcomponent(View *x, juce::Component **out) {
    if (!out) return nullptr;
    // Unlike the file functions below, which hand the owner's function the view, this one hands it
    // the owner itself, so the two kinds of cast are not interchangeable.
    if (t_method fn = owner_fn(x, "getcomponent"))
        return reinterpret_cast<void *(*)(t_object *, juce::Component **)>(fn)(x->owner, out);
    // The frame wins when there is one, since it is the outer component of a document window.
    // Without it the canvas is answered, and that may itself be null.
    if (x->frame)
        *out = x->frame;
    else
        *out = x->patchercomponent;
    return nullptr;
}

// ---- files ----

void *m_getdefext(View *x, char *out) {
    if (!out) return nullptr;
    if (t_method fn = owner_fn(x, "getdefext")) return reinterpret_cast<void *(*)(View *, char *)>(fn)(x, out);
    t_jpatcher *p = patcherview_livepatcher(x);
    const char *ext = ".ruxpat";
    // An older-format help file saves as a help file.
    if (p && p->madefromatoms && p->importedfilename) {
        // The length is tested first because the size is unsigned: for a shorter name the
        // subtraction would wrap and compare would throw. "bass.help" has 9 characters, so the 5
        // from index 4 are compared and match. The match is case-sensitive.
        const std::string n = p->importedfilename->name;
        if (n.size() >= 5 && n.compare(n.size() - 5, 5, ".help") == 0) ext = ".ruxhelp";
    }
    // The caller's buffer must hold at least 16 characters: strncpy fills 15, padding a short
    // extension with zeros, and the last is set by hand because strncpy does not terminate a text
    // that fills its limit.
    std::strncpy(out, ext, 15);
    out[15] = 0;
    return nullptr;
}

void *m_getdeftype(View *x, t_fourcc *out) {
    if (t_method fn = owner_fn(x, "getdeftype")) return reinterpret_cast<void *(*)(View *, t_fourcc *)>(fn)(x, out);
    if (out) *out = FOURCC('J', 'S', 'O', 'N');
    return nullptr;
}

void *m_gettypelist(View *x, long *count, t_fourcc **types) {
    if (t_method fn = owner_fn(x, "gettypelist"))
        return reinterpret_cast<void *(*)(View *, long *, t_fourcc **)>(fn)(x, count, types);
    // A failure answers -1 and success answers null, which reads as 0. On success the caller owns
    // the one-element array, which comes from sysmem_newptr and so goes back through
    // sysmem_freeptr.
    if (!count || !types) return patcherview_answer(-1);
    *types = reinterpret_cast<t_fourcc *>(sysmem_newptr(sizeof(t_fourcc)));
    if (!*types) return patcherview_answer(-1);
    **types = FOURCC('J', 'S', 'O', 'N');
    *count = 1;
    return nullptr;
}

// ---- activation ----

void activate_boxes(void *view, t_symbol *, short ac, t_atom *av) {
    // Runs later than the activation that queued it, so the view may have begun to close or lost
    // its patcher meanwhile; both are looked at here and not when queueing.
    auto *x = static_cast<View *>(view);
    if (x->closing) return;
    const long flag = ac > 0 && av ? static_cast<long>(atom_getlong(av)) : 0;
    t_jpatcher *p = patcherview_livepatcher(x);
    if (!p) return;
    // Only boxes holding an object of class "active" are told. A box may have no object, hence the
    // null test before its class name is read. The flag goes as a pointer-sized argument of the
    // "int" message.
    for (t_jbox *b : jpatcher_items<t_jbox>(p->boxes))
        if (b->object && object_classname(b->object) == gensym("active"))
            object_method(b->object, gensym("int"), patcherview_answer(flag));
}

void *m_activate(View *x, long flag) {
    // Any nonzero flag is stored as 1. The state and the frame are brought up to date before the
    // swallowing below, so a skipped activation keeps only the boxes from hearing.
    x->active = flag != 0;
    if (x->frame) x->frame->setActive(x->active != 0);
    // The activation that follows an "exec" of the window is its own: the boxes hear nothing.
    if (x->skipactivation) {
        // The mark is used up by one activation, whichever way it goes; the next one reaches the
        // boxes again.
        x->skipactivation = 0;
        return nullptr;
    }
    t_atom a;
    atom_setlong(&a, x->active);
    // The state travels in the atom and is not read from the view when the call runs, so each
    // queued call reports the state of its own activation even if another followed.
    defer_low(x, activate_boxes, nullptr, 1, &a);
    return nullptr;
}

// ---- forwarding ----

// "window" (selector, count, atoms): to the container; while an "exec" of a shown window runs,
// hiding sends no closebang and the activation it causes is swallowed.
void *m_window(View *x, void *, long ac, t_atom *av) {
    std::string line = "window";
    // Testing for recording in the loop condition spares formatting the atoms when no one records.
    // With "exec" and 1 the line becomes "window exec 1"; anything but a symbol is written as an
    // integer.
    for (long i = 0; patcherview_recording() && i < ac && av; ++i) {
        line += " ";
        if (av[i].a_type == A_SYM)
            line += av[i].a_w.w_sym->name;
        else
            line += std::to_string(atom_getlong(av + i));
    }
    patcherview_record(x, line);
    if (!x->container || ac < 1 || !av) return nullptr;
    // Kept so that the earlier value can be put back, not simply cleared: a window message sent
    // while an outer "exec" is still running must leave the outer one's mark at 1.
    const char noclosebang = x->noclosebang;
    if (x->visible && av[0].a_type == A_SYM && av[0].a_w.w_sym == gensym("exec")) {
        // Both marks are set before the message goes out, because hiding and activation can happen
        // inside that call. Only noclosebang is restored afterwards; skipactivation stays until
        // m_activate uses it up.
        x->skipactivation = 1;
        x->noclosebang = 1;
    }
    t_object *container = x->container;
    // The selector appears twice: first to find the container's method, then as the first argument
    // of that method's (selector, count, atoms) list.
    object_method(container, gensym("window"), gensym("window"), patcherview_answer(ac), av);
    x->noclosebang = noclosebang;
    return nullptr;
}

void *m_wclose(View *x) {
    if (x->container) return object_method(x->container, gensym("close"));
    // Without a window the view closes as its window would have closed it.
    return object_method(x, gensym("close"));
}

void *m_moveifoffdisplay(View *x) {
    if (x->container) object_method(x->container, gensym("moveifoffdisplay"));
    return nullptr;
}

// One body serves several selectors. A method registered this way is not told which selector
// called it, so the name is fixed at compile time and each name yields its own function. Both
// arguments pass through untouched.
template <const char *Name> void *m_forward2(View *x, void *a, void *b) {
    return x->container ? object_method(x->container, gensym(Name), a, b) : nullptr;
}
// Named arrays are needed because a string literal cannot be a template argument, while an array
// with static storage can.
constexpr char kSavewindow[] = "savewindow";
constexpr char kFullscreen[] = "fullscreen";
constexpr char kTopmost[] = "topmost";

// Null when there is no container, so a caller must test the answer before using it as a window.
void *m_getwind(View *x) { return x->container ? object_method(x->container, gensym("getwind")) : nullptr; }
void *m_getsyswind(View *x) { return x->container ? object_method(x->container, gensym("getsyswind")) : nullptr; }

// Only the attribute's name is passed on, not the new rectangle.
void *m_resizenotify(View *x) {
    patcherview_attrmodified(x, "rect");
    return nullptr;
}
void *m_visiblecanvasrectnotify(View *x) {
    patcherview_attrmodified(x, "visiblecanvasrect");
    return nullptr;
}

void *m_select(View *x) {
    // JUCE gives keyboard focus only to a component that is on screen, so a canvas in a hidden
    // window is left alone.
    if (x->patchercomponent && x->patchercomponent->isShowing()) x->patchercomponent->grabKeyboardFocus();
    return nullptr;
}

void *m_recreate(View *x, t_symbol *msg) {
    // The message goes to the box itself, through its header, and not to the object inside it as
    // in activate_boxes. The view goes along so that the box knows which view is meant.
    if (t_jpatcher *p = patcherview_livepatcher(x))
        for (t_jbox *b : jpatcher_items<t_jbox>(p->boxes)) object_method(&b->header, msg, x);
    return nullptr;
}
void *m_recreate_vis(View *x) { return m_recreate(x, gensym("recreate_vis")); }
void *m_recreate_invis(View *x) { return m_recreate(x, gensym("recreate_invis")); }

// ---- the canvas: coordinates, scrolling, contained components ----

void *m_screentocanvas(View *x, long sx, long sy, double *cx, double *cy) {
    // Without a canvas the outputs are left as they were, so a caller that cannot be sure of one
    // sets them beforehand.
    if (!x->patchercomponent || !cx || !cy) return nullptr;
    x->patchercomponent->screenToPatcher(sx, sy, cx, cy);
    return nullptr;
}

// The screen point comes back as two 32-bit numbers.
void *m_canvastoscreen(View *x, double cx, double cy, int32_t *sx, int32_t *sy) {
    if (!x->patchercomponent || !sx || !sy) return nullptr;
    // The canvas writes longs, which are 64 bits wide on macOS. Passing the caller's 32-bit
    // pointers straight through would overwrite what lies beside them, so the values go through
    // locals.
    long lx = 0, ly = 0;
    x->patchercomponent->patcherToScreen(cx, cy, &lx, &ly);
    *sx = static_cast<int32_t>(lx);
    *sy = static_cast<int32_t>(ly);
    return nullptr;
}

// "scrollto" (canvas x, canvas y, animate): the point becomes the visible top-left corner.
void *m_scrollto(View *x, double cx, double cy, long animate) {
    if (x->patchercomponent) x->patchercomponent->scrollToPoint(cx, cy, animate != 0);
    return nullptr;
}

void *m_scrollviewtoshow(View *x, t_rect *r, long animate) {
    if (x->patchercomponent && r) x->patchercomponent->scrollToShow(*r, animate != 0);
    return nullptr;
}

void *m_scrollselectedobjectsintoview(View *x, long animate) {
    if (x->patchercomponent) x->patchercomponent->scrollSelectionIntoView(animate != 0);
    return nullptr;
}

void *m_getcontainedcomponent(View *x, t_object *box, juce::Component **out) {
    if (!out) return nullptr;
    *out = nullptr;
    if (!x->patchercomponent || !box) return nullptr;
    // Null comes back alike for a missing canvas, a missing box, a box without a BoxComponent view
    // and a view that contains no component.
    if (auto *v = x->patchercomponent->boxViewFor<BoxComponent>(box)) *out = v->getContainedComponent();
    return nullptr;
}

void *m_nativewindow(View *x, void **out) {
    if (!out) return nullptr;
    *out = nullptr;
    // A JUCE component has a peer only once it, or a parent, is on the desktop; until then the
    // answer stays null. The handle still belongs to the peer, so the caller must not release it.
    if (x->patchercomponent)
        if (juce::ComponentPeer *peer = x->patchercomponent->getPeer()) *out = peer->getNativeHandle();
    return nullptr;
}

// ---- owner and patcher ----

// "dropfiles" (six words, the first four a 16-byte value): to the owner's function, unchanged.
void *m_dropfiles(View *x, void *a, void *b, void *c, void *d, void *e, void *f) {
    if (t_method fn = owner_fn(x, "dropfiles"))
        return reinterpret_cast<void *(*)(t_object *, void *, void *, void *, void *, void *, void *)>(fn)(x->owner, a, b,
                                                                                                       c, d, e, f);
    return nullptr;
}

void *m_extension(View *x, void *a, void *b) {
    t_jpatcher *p = patcherview_livepatcher(x);
    return p ? object_method(p, gensym("extension"), a, b) : nullptr;
}

void *m_ownerdrawsresizer(View *x) { return x->owner ? object_method(x->owner, gensym("drawsresizer")) : nullptr; }

void *m_updatelookandfeel(View *x) {
    return x->owner ? object_method(x->owner, gensym("updatelookandfeel")) : nullptr;
}

}  // namespace

// A_CANT means the arguments are not type-checked: each function's C signature must agree with
// what its senders pass, and changing one here means changing every caller.
void patcherview_addservices(t_class *c) {
    class_addmethod(c, as_method(m_getholder), "getholder", A_CANT, 0);
    class_addmethod(c, as_method(m_getcomponent), "getcomponent", A_CANT, 0);
    class_addmethod(c, as_method(m_getdefext), "getdefext", A_CANT, 0);
    class_addmethod(c, as_method(m_getdeftype), "getdeftype", A_CANT, 0);
    class_addmethod(c, as_method(m_gettypelist), "gettypelist", A_CANT, 0);
    class_addmethod(c, as_method(m_activate), "activate", A_CANT, 0);
    class_addmethod(c, as_method(m_window), "window", A_CANT, 0);
    // Registered as "wclose" and not "close", because without a container m_wclose sends "close"
    // to the view itself and would otherwise call itself without end.
    class_addmethod(c, as_method(m_wclose), "wclose", A_CANT, 0);
    class_addmethod(c, as_method(m_moveifoffdisplay), "moveifoffdisplay", A_CANT, 0);
    class_addmethod(c, as_method(m_forward2<kSavewindow>), "savewindow", A_CANT, 0);
    class_addmethod(c, as_method(m_forward2<kFullscreen>), "fullscreen", A_CANT, 0);
    class_addmethod(c, as_method(m_forward2<kTopmost>), "topmost", A_CANT, 0);
    class_addmethod(c, as_method(m_getwind), "getwind", A_CANT, 0);
    class_addmethod(c, as_method(m_getsyswind), "getsyswind", A_CANT, 0);
    class_addmethod(c, as_method(m_resizenotify), "resizenotify", A_CANT, 0);
    class_addmethod(c, as_method(m_visiblecanvasrectnotify), "visiblecanvasrectnotify", A_CANT, 0);
    class_addmethod(c, as_method(m_select), "select", A_CANT, 0);
    class_addmethod(c, as_method(m_recreate_vis), "recreate_vis", A_CANT, 0);
    class_addmethod(c, as_method(m_recreate_invis), "recreate_invis", A_CANT, 0);
    class_addmethod(c, empty_operation(), "atbclick", A_CANT, 0);
    // Selectors the view takes and does nothing with.
    for (const char *s : {"saveboxprototype", "listprototypes", "listboxprototype", "applyboxprototype",
                          "listboxcontextitems", "boxcontextitems"})
        class_addmethod(c, empty_operation(), s, A_CANT, 0);
    class_addmethod(c, as_method(m_screentocanvas), "screentocanvas", A_CANT, 0);
    class_addmethod(c, as_method(m_canvastoscreen), "canvastoscreen", A_CANT, 0);
    class_addmethod(c, as_method(m_scrollto), "scrollto", A_CANT, 0);
    class_addmethod(c, as_method(m_scrollviewtoshow), "scrollviewtoshow", A_CANT, 0);
    class_addmethod(c, as_method(m_scrollselectedobjectsintoview), "scrollselectedobjectsintoview", A_CANT, 0);
    class_addmethod(c, as_method(m_getcontainedcomponent), "getcontainedcomponent", A_CANT, 0);
    class_addmethod(c, as_method(m_nativewindow), "nativewindow", A_CANT, 0);
    class_addmethod(c, as_method(m_dropfiles), "dropfiles", A_CANT, 0);
    class_addmethod(c, as_method(m_extension), "extension", A_CANT, 0);
    class_addmethod(c, as_method(m_ownerdrawsresizer), "ownerdrawsresizer", A_CANT, 0);
    class_addmethod(c, as_method(m_updatelookandfeel), "updatelookandfeel", A_CANT, 0);
}

}  // namespace rux
