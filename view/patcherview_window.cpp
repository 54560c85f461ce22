/*
 * Keeps a record beside each patcher view (its container, frame and flags) and answers the
 * messages and attributes a window container asks of the view. patcherview_window_new makes the
 * record, then the frame, then the container; the handlers find the record again by view pointer
 * and cope with finding none. Showing and hiding, whether asked by message, by closing or by the
 * patcher's notifications, go through show and hide, which keep the "visible" attribute, the
 * container and the patcher's boxes in step. Title, dirty flag and file names come from the view's
 * owner when it has such an attribute, otherwise from the view or its patcher.
 * patcherview_window_free undoes the making in reverse and erases the record.
 */
#include "view/patcherview_window.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_jgraphics.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attr_defaults.h"
#include "kernel/object_internal.h"
#include "kernel/utf8_cut.h"
#include "patcher/classattr.h"
#include "patcher/jpatcher.h"
#include "view/windows/jwind.h"
#include "view/windows/patcher_frame_component.h"

namespace rux {

namespace {

// The state of one view. Only the frame is owned through its pointer type; the container is given
// up by hand in patcherview_window_free, and the patcher is merely referred to and should be read
// through patcher_of.
struct ViewWindow {
    t_jpatcher *patcher = nullptr;
    t_object *container = nullptr;
    std::unique_ptr<PatcherFrameComponent> frame;
    t_symbol *title = nullptr;  // the view's own title; null: computed
    char listwindow = 1;
    char active = 0;
    // One-shot: set when an "exec" is forwarded, used up by the next m_activate.
    char skipactivation = 0;
    // While set, hide sends the patcher no "closebang".
    char noclosebang = 0;
    // Set by m_close and not reset, so that an activation still waiting in the queue does nothing
    // to a view that is closing.
    char closing = 0;
};

// The map is made on first use. Adding other views does not move existing records, so a ViewWindow
// pointer stays good until its own entry is erased.
std::unordered_map<t_object *, ViewWindow> &table() {
    static std::unordered_map<t_object *, ViewWindow> views;
    return views;
}

// Null for a view that has no record yet or whose record was erased. Code that sends a message
// which may free the view has to ask again afterwards instead of keeping the old pointer.
ViewWindow *state(t_object *view) {
    auto it = table().find(view);
    return it == table().end() ? nullptr : &it->second;
}

// Null when there is no record, when the view was made without a patcher, or when the patcher is
// being freed. Callers treat the three cases alike.
t_jpatcher *patcher_of(t_object *view) {
    ViewWindow *w = state(view);
    // A patcher on its way out is no longer told anything.
    return w && w->patcher && !w->patcher->freeing && !w->patcher->freed ? w->patcher : nullptr;
}

t_object *owner_of(t_object *view) { return object_attr_getobj(view, gensym("owner")); }

// Asks whether the object has the attribute at all, not what its value is: an owner whose "dirty"
// is 0 still takes precedence over the patcher. A null owner answers false.
bool answers_attr(t_object *o, t_symbol *name) { return o && object_attr_get(o, name); }

// Without a patcher the count is 0, which the "fewer than 2" tests below treat like a last view.
long view_count(t_jpatcher *p, const char *which) { return p ? object_attr_getlong(p, gensym(which)) : 0; }

void *as_answer(long v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

void send_boxes(t_jpatcher *p, t_symbol *msg, t_object *view) {
    if (!p) return;
    for (t_jbox *b : jpatcher_items<t_jbox>(p->boxes)) object_method(&b->header, msg, view);
}

// ---- showing and hiding ----

void show(t_object *view, bool front) {
    ViewWindow *w = state(view);
    // The attribute is set before the container and the boxes are told, so whatever they ask of
    // the view in reply already finds it visible.
    object_attr_setlong(view, gensym("visible"), 1);
    if (w && w->container) object_method(w->container, gensym("vis"), as_answer(front ? 1 : 0));
    send_boxes(patcher_of(view), gensym("patcherview_vis"), view);
}

void hide(t_object *view) {
    // Makes hiding harmless to repeat: m_close hides and then frees, and the hide in
    // patcherview_window_free finds nothing left to do, so the "closebang" is not sent twice.
    if (!object_attr_getlong(view, gensym("visible"))) return;
    ViewWindow *w = state(view);
    // The owner and the patcher are told while the view still counts as visible; the container and
    // the boxes hear of it after the attribute is 0.
    if (t_object *owner = owner_of(view)) object_method(owner, gensym("patcherview_invis"), view);
    t_jpatcher *p = patcher_of(view);
    if (p && !(w && w->noclosebang)) object_method(p, gensym("closebang"));
    object_attr_setlong(view, gensym("visible"), 0);
    if (w && w->container) object_method(w->container, gensym("invis"));
    send_boxes(p, gensym("patcherview_invis"), view);
}

void *m_vis(t_object *view) {
    show(view, true);
    return nullptr;
}
void *m_makevisible(t_object *view) {
    show(view, false);
    return nullptr;
}
void *m_invis(t_object *view) {
    hide(view);
    return nullptr;
}

// ---- closing ----

void *m_close(t_object *view) {
    // Set ahead of hide, so the mark is in place whatever the messages sent from there lead to.
    if (ViewWindow *w = state(view)) w->closing = 1;
    hide(view);
    t_jpatcher *p = patcher_of(view);
    // The last view takes its patcher along, except when the patcher sits in a box and has
    // allowmod set: then the box's patcher stays and just the view is freed. With two views on a
    // patcher, closing one frees that view alone.
    if (p && view_count(p, "numviews") == 1 && !(p->box && p->allowmod))
        object_free(p);  // its views go with it
    else
        object_free(view);
    return nullptr;
}

// Gives the same number as result and through the pointer, which may be null: 0 for one window
// view or none, 3 from two upwards.
void *m_okclose(t_object *view, char *, short *answer) {
    const short a = view_count(patcher_of(view), "numwindowviews") < 2 ? 0 : 3;
    if (answer) *answer = a;
    return as_answer(a);
}

void *m_forbidclose(t_object *) { return nullptr; }

// Answers 1 for a patcher with allowmod set and a negative path; a view without a patcher answers
// 0.
void *m_refcountoverride(t_object *view) {
    t_jpatcher *p = patcher_of(view);
    return as_answer(p && p->allowmod && p->path < 0 ? 1 : 0);
}

void *m_hidewindow(t_object *view) {
    if (!object_attr_getlong(view, gensym("visible"))) return nullptr;
    t_jpatcher *p = patcher_of(view);
    if (p) {
        double r[4] = {0, 0, 0, 0};
        // The rectangle is kept in the patcher before the window goes, since view_rect falls back
        // on defrect when no container can answer. It is left as it was unless four values came
        // back.
        if (object_attr_getdouble_array(view, gensym("rect"), 4, r) == 4) p->defrect = t_rect{r[0], r[1], r[2], r[3]};
    }
    // The last view is hidden but kept, so it can be shown again; when the patcher has another
    // view, this one is freed.
    if (view_count(p, "numviews") < 2)
        hide(view);
    else
        object_free(view);
    return nullptr;
}

// Closing goes through the container when there is one; a view without a container closes itself
// directly.
void *m_wclose(t_object *view) {
    ViewWindow *w = state(view);
    if (w && w->container) return object_method(w->container, gensym("close"));
    return m_close(view);
}

// ---- activation ----

void activate_boxes(void *view, t_symbol *, short ac, t_atom *av) {
    auto *v = static_cast<t_object *>(view);
    // This runs later than the activation that queued it, so the view may be gone by now: the
    // pointer serves as a lookup key before anything else is done with it.
    ViewWindow *w = state(v);
    if (!w || w->closing) return;
    const long flag = ac > 0 && av ? atom_getlong(av) : 0;
    t_jpatcher *p = patcher_of(v);
    if (!p) return;
    // Looks at the patcher's own boxes and does not descend into subpatchers; objects of class
    // "active" receive 1 or 0 as an int.
    for (t_jbox *b : jpatcher_items<t_jbox>(p->boxes))
        if (b->object && object_classname(b->object) == gensym("active")) object_method(b->object, gensym("int"), as_answer(flag));
}

// Any non-zero flag counts as 1. The record and the frame change at once, while the boxes are told
// through the low-priority queue, after the window event that brought the activation.
void *m_activate(t_object *view, long flag) {
    ViewWindow *w = state(view);
    if (!w) return nullptr;
    w->active = flag != 0;
    if (w->frame) w->frame->setActive(w->active != 0);
    // The activation caused by a forwarded "exec" stops here, with the frame already updated but
    // the boxes not told. Clearing the flag lets the next one through.
    if (w->skipactivation) {
        w->skipactivation = 0;
        return nullptr;
    }
    t_atom a;
    atom_setlong(&a, w->active);
    defer_low(view, activate_boxes, nullptr, 1, &a);
    return nullptr;
}

// ---- components and files ----

void *m_getholder(t_object *view, t_object **out) {
    ViewWindow *w = state(view);
    if (out) *out = w ? w->container : nullptr;
    return nullptr;
}

// Answers the frame when there is one. Container kinds other than "jwind" have no frame, so the
// view's own canvas component is handed out instead.
void *m_getcomponent(t_object *view, juce::Component **out) {
    if (!out) return nullptr;
    *out = nullptr;
    ViewWindow *w = state(view);
    if (w && w->frame) {
        *out = w->frame.get();
        return nullptr;
    }
    object_method(view, gensym("patchercomponent"), out);
    return nullptr;
}

// The caller's buffer must hold 16 bytes: strncpy pads the extension with zeros up to 15, and the
// last byte is set separately.
void *m_getdefext(t_object *view, char *out) {
    if (!out) return nullptr;
    t_jpatcher *p = patcher_of(view);
    const char *ext = ".ruxpat";
    if (p && p->madefromatoms && p->importedfilename) {
        // A patcher read from the older format under a help name gets the help extension. For
        // "osc.help", 8 characters long, the 5 from position 3 are compared with ".help"; shorter
        // names than 5 are ruled out first, as the subtraction would wrap.
        const std::string n = p->importedfilename->name;
        if (n.size() >= 5 && n.compare(n.size() - 5, 5, ".help") == 0) ext = ".ruxhelp";
    }
    std::strncpy(out, ext, 15);
    out[15] = 0;
    return nullptr;
}

void *m_getdeftype(t_object *, t_fourcc *out) {
    if (out) *out = FOURCC('J', 'S', 'O', 'N');
    return nullptr;
}

// The one-element list is allocated here and not kept, so it passes to the caller. On a null
// pointer or a failed allocation the answer is -1 and the count is left untouched.
void *m_gettypelist(t_object *, long *count, t_fourcc **types) {
    if (!count || !types) return as_answer(-1);
    *types = reinterpret_cast<t_fourcc *>(sysmem_newptr(sizeof(t_fourcc)));
    if (!*types) return as_answer(-1);
    **types = FOURCC('J', 'S', 'O', 'N');
    *count = 1;
    return nullptr;
}

// ---- attributes ----

t_symbol *name_of(t_object *attr) { return static_cast<t_symbol *>(object_method(attr, gensym("getname"))); }

std::string computed_title(t_object *view) {
    t_jpatcher *p = patcher_of(view);
    if (!p) return std::string();
    // An empty patcher title counts as none, and the patcher's name is used in its place.
    std::string text = p->title && p->title->name[0] ? p->title->name : p->name ? p->name->name : "";
    // The patcher of a box without allowmod is shown in brackets: "osc" becomes "[osc]", and an
    // empty text "[sub patch]".
    if (p->box && !p->allowmod) return "[" + (text.empty() ? std::string("sub patch") : text) + "]";
    const bool locked = object_attr_getlong(view, gensym("locked")) != 0;
    const bool presentation = object_attr_getlong(view, gensym("presentation")) != 0;
    // An empty text stays empty just for a locked view outside presentation; in the other states
    // it turns into "sub patch".
    if (!presentation && locked) return text;
    return text.empty() ? std::string("sub patch") : text;
}

// The owner's title comes first, then the one kept for the view, then the computed one. The
// computed title is worked out anew at each call, so it follows changes of name and locking.
t_rux_err get_title(t_object *view, t_object *, long *ac, t_atom **av) {
    static t_symbol *const title = gensym("title");
    t_object *owner = owner_of(view);
    if (answers_attr(owner, title)) return attr_give_sym(ac, av, object_attr_getsym(owner, title));
    ViewWindow *w = state(view);
    if (w && w->title) return attr_give_sym(ac, av, w->title);
    // Titles are kept within 512 bytes, cut at a whole character.
    return attr_give_sym(ac, av, gensym(utf8_cut(computed_title(view), 511).c_str()));
}

// Tells whether get_title gives a title somebody set (1) or one derived from the patcher's name
// (0), testing the same sources in the same order.
t_rux_err get_titleoverride(t_object *view, t_object *, long *ac, t_atom **av) {
    t_object *owner = owner_of(view);
    ViewWindow *w = state(view);
    t_jpatcher *p = patcher_of(view);
    long v = answers_attr(owner, gensym("title")) || (w && w->title) ? 1 : p && p->title && p->title->name[0] ? 1 : 0;
    return attr_give_long(ac, av, v);
}

t_rux_err get_dirty(t_object *view, t_object *, long *ac, t_atom **av) {
    static t_symbol *const dirty = gensym("dirty");
    t_object *owner = owner_of(view);
    if (answers_attr(owner, dirty)) return attr_give_long(ac, av, object_attr_getlong(owner, dirty));
    t_jpatcher *p = patcher_of(view);
    return attr_give_long(ac, av, p ? p->dirty : 0);
}

// The patcher's own "dirty" setter keeps its field: the document's dirty state is written here,
// where its views and windows read it.
t_rux_err set_dirty(t_object *view, t_object *, long ac, t_atom *av) {
    static t_symbol *const dirty = gensym("dirty");
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    t_object *owner = owner_of(view);
    if (answers_attr(owner, dirty)) return object_attr_setlong(owner, dirty, atom_getlong(av));
    // Stored as 0 or 1 whatever number came in. With no patcher left, the value is dropped and the
    // call still reports success.
    if (t_jpatcher *p = patcher_of(view)) p->dirty = atom_getlong(av) != 0 ? 1 : 0;
    return RUX_ERR_NONE;
}

// "name", "filepath", "savefilepath", "filename": the owner's when it answers, else the patcher's.
t_rux_err get_fileattr(t_object *view, t_object *attr, long *ac, t_atom **av) {
    // One getter serves several attributes: the name of the attribute object it was called for
    // decides which value is fetched.
    t_symbol *name = name_of(attr);
    t_object *owner = owner_of(view);
    if (answers_attr(owner, name)) return object_attr_getvalueof(owner, name, ac, av);
    if (t_jpatcher *p = patcher_of(view)) return object_attr_getvalueof(p, name, ac, av);
    return attr_give_sym(ac, av, nullptr);
}

t_rux_err get_bgcolor(t_object *view, t_object *, long *ac, t_atom **av) {
    t_jpatcher *p = patcher_of(view);
    if (!p) return RUX_ERR_GENERIC;
    return object_attr_getvalueof(p, gensym("bgcolor"), ac, av);
}
// The colour is kept in the patcher, not in the view, so other views of the same patcher read the
// new one too.
t_rux_err set_bgcolor(t_object *view, t_object *, long ac, t_atom *av) {
    t_jpatcher *p = patcher_of(view);
    if (!p) return RUX_ERR_GENERIC;
    return object_attr_setvalueof(p, gensym("bgcolor"), ac, av);
}

// The patcher area: the container's rectangle less the toolbar, else the patcher's "defrect".
t_rect view_rect(t_object *view) {
    ViewWindow *w = state(view);
    t_rect r{};
    // A zero answer from the container means it has no rectangle to give, and defrect is used
    // instead.
    if (w && w->container && object_method(w->container, gensym("getrect"), &r)) {
        if (w->frame) r.height -= w->frame->getToolbarHeight();
        return r;
    }
    if (t_jpatcher *p = patcher_of(view)) return p->defrect;
    return r;
}

t_rux_err get_rect(t_object *view, t_object *, long *ac, t_atom **av) { return attr_give_rect(ac, av, view_rect(view)); }

// Setter of both "rect" and "windowrect". With a toolbar 30 high, a height of 400 set as "rect"
// makes the container 430 high, because the patcher area excludes the toolbar; set as "windowrect"
// it stays 400. Without a container nothing changes, yet no error is returned.
t_rux_err set_rect(t_object *view, t_object *attr, long ac, t_atom *av) {
    if (ac < 4 || !av) return RUX_ERR_GENERIC;
    t_rect r{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    ViewWindow *w = state(view);
    if (w && w->container) {
        if (name_of(attr) == gensym("rect") && w->frame) r.height += w->frame->getToolbarHeight();
        object_method(w->container, gensym("setrect"), &r);
    }
    return RUX_ERR_NONE;
}

// Adds back the toolbar that view_rect took off: a container 430 high gives 400 there and 430
// here. A rectangle taken from defrect, which has no toolbar in it, is enlarged the same way.
t_rux_err get_windowrect(t_object *view, t_object *, long *ac, t_atom **av) {
    t_rect r = view_rect(view);
    ViewWindow *w = state(view);
    if (w && w->frame) r.height += w->frame->getToolbarHeight();
    return attr_give_rect(ac, av, r);
}

t_rux_err get_patcher(t_object *view, t_object *, long *ac, t_atom **av) {
    return attr_give_obj(ac, av, patcher_of(view));
}

// The field is a template argument because the attribute takes a plain function: each field gets a
// getter of its own, with no data to carry along.
template <char ViewWindow::*Field> t_rux_err get_char(t_object *view, t_object *, long *ac, t_atom **av) {
    ViewWindow *w = state(view);
    return attr_give_long(ac, av, w ? w->*Field : 0);
}
// Writes the record and nothing more. Setting "active" this way neither repaints the frame nor
// tells the boxes, as m_activate does. The number is narrowed to a char, so 256 is stored as 0.
template <char ViewWindow::*Field> t_rux_err set_char(t_object *view, t_object *, long ac, t_atom *av) {
    ViewWindow *w = state(view);
    if (!w || ac < 1 || !av) return RUX_ERR_GENERIC;
    w->*Field = static_cast<char>(atom_getlong(av));
    return RUX_ERR_NONE;
}

}  // namespace

t_object *patcherview_getholder(t_object *view) {
    ViewWindow *w = state(view);
    return w ? w->container : nullptr;
}

void patcherview_window_new(t_object *view, long ac, t_atom *av) {
    if (!view || ac < 1 || !av) return;
    // The record exists before the frame and container are made, as both may call back into the
    // view while being built. The reference survives other views being added meanwhile.
    ViewWindow &w = table()[view];
    // Any other kind of object leaves the patcher null, and the view then depends on its owner for
    // what it answers.
    if (av[0].a_type == A_OBJ && object_classname(av[0].a_w.w_obj) == gensym("jpatcher"))
        w.patcher = reinterpret_cast<t_jpatcher *>(av[0].a_w.w_obj);
    t_symbol *kind = gensym("jwind");
    long passon = 0;
    if (ac > 1 && av[1].a_type == A_SYM && av[1].a_w.w_sym) {
        kind = av[1].a_w.w_sym;
        // The atoms behind the kind are passed on with the view put in front: patcher, kind, a, b
        // gives the container view, a, b. When the second atom is no symbol, the kind stays
        // "jwind" and nothing is passed on.
        passon = ac - 2;
    }
    // Made ahead of the container, so that "getcomponent" can already answer with the frame during
    // the container's construction.
    if (kind == gensym("jwind")) {
        juce::Component *canvas = nullptr;
        object_method(view, gensym("patchercomponent"), &canvas);
        w.frame = std::make_unique<PatcherFrameComponent>(view, canvas);
    }
    std::vector<t_atom> args(static_cast<size_t>(passon + 1));
    atom_setobj(args.data(), view);
    for (long i = 0; i < passon; ++i) args[static_cast<size_t>(i + 1)] = av[i + 2];
    w.container = static_cast<t_object *>(
        object_new_typed(gensym("nobox"), kind, static_cast<long>(args.size()), args.data()));
    // The record and frame are kept even so; the other functions allow for a null container.
    if (!w.container) return;
    t_jpatcher *p = patcher_of(view);
    if (p && p->box) object_method(w.container, gensym("retain"));
    object_attach_byptr_register(view, w.container, gensym("nobox"));
}

void patcherview_window_free(t_object *view) {
    ViewWindow *w = state(view);
    // Makes a second call harmless: the patcher's "free" may have done this work already when the
    // view itself is freed.
    if (!w) return;
    // Has to come first, as hiding sends "invis" to the container that is about to go.
    hide(view);
    if (t_object *container = w->container) {
        // Cleared before the container is disposed of, so anything that calls back during the
        // disposal finds no container rather than one half gone.
        w->container = nullptr;
        object_detach_byptr(view, container);
        if (t_jwind *j = jwind_cast(container))
            jwind_dispose(j);
        else
            object_free(container);
    }
    // The frame outlives the container that may be showing it. After the erase below, w points to
    // nothing.
    w->frame.reset();
    table().erase(view);
}

void patcherview_window_patchernotify(t_object *view, t_symbol *event) {
    ViewWindow *w = state(view);
    if (!w) return;
    if (event == gensym("free")) {
        // The document is gone: its window goes with it (the view object itself stays until
        // it is freed).
        patcherview_window_free(view);
    } else if (event == gensym("vis")) {
        show(view, true);
    } else if (event == gensym("invis")) {
        hide(view);
    } else if (event == gensym("title") || event == gensym("filepath")) {
        if (t_object *title = object_attr_get(view, gensym("title"))) object_notify(view, gensym("attr_modified"), title);
    }
}

void patcherview_window_forward(t_object *view, long ac, t_atom *av) {
    ViewWindow *w = state(view);
    if (!w || !w->container || ac < 1 || !av) return;
    // The earlier value is remembered and put back, so an "exec" forwarded from within another
    // does not switch the closing bang on too soon.
    const char noclosebang = w->noclosebang;
    // An "exec" to a visible view may hide and activate windows on its way: the patcher gets no
    // "closebang" from that, and the next activation does not reach the boxes.
    if (object_attr_getlong(view, gensym("visible")) && av[0].a_type == A_SYM && av[0].a_w.w_sym == gensym("exec")) {
        w->skipactivation = 1;
        w->noclosebang = 1;
    }
    object_method(w->container, gensym("window"), gensym("window"), as_answer(ac), av);
    // The message may have freed the view, so the record is looked up again. The skipactivation
    // flag is left alone, since the activation it waits for can come later.
    if (ViewWindow *still = state(view)) still->noclosebang = noclosebang;
}

void patcherview_window_addmethods(t_class *c) {
    const long ro = 0x202;
    auto add = [c](const char *name, const char *type, long flags, t_method get, t_method set) {
        class_addattr(c, attribute_new(name, gensym(type), flags, get, set));
    };
    add("rect", "float64", 0, as_method(get_rect), as_method(set_rect));
    add("windowrect", "float64", 0, as_method(get_windowrect), as_method(set_rect));
    add("listwindow", "char", 0, as_method(get_char<&ViewWindow::listwindow>), as_method(set_char<&ViewWindow::listwindow>));
    add("dirty", "char", 0, as_method(get_dirty), as_method(set_dirty));
    add("title", "symbol", 0, as_method(get_title), nullptr);
    add("titleoverride", "char", ro, as_method(get_titleoverride), nullptr);
    for (const char *name : {"name", "filepath", "savefilepath", "filename"})
        add(name, "symbol", ro, as_method(get_fileattr), nullptr);
    add("bgcolor", "float64", 0, as_method(get_bgcolor), as_method(set_bgcolor));
    add("active", "char", 0, as_method(get_char<&ViewWindow::active>), as_method(set_char<&ViewWindow::active>));
    // Added only when the class has no such attribute yet, so a class that brings its own
    // "patcher" must add it before this call.
    if (!class_attr_get(c, gensym("patcher"))) add("patcher", "object", ro, as_method(get_patcher), nullptr);

    class_addmethod(c, as_method(m_vis), "vis", A_CANT, 0);
    // The same handler as "vis": showing a view that is already visible brings it to the front.
    class_addmethod(c, as_method(m_vis), "makefrontmost", A_CANT, 0);
    class_addmethod(c, as_method(m_makevisible), "makevisible", A_CANT, 0);
    class_addmethod(c, as_method(m_invis), "invis", A_CANT, 0);
    class_addmethod(c, as_method(m_close), "close", A_CANT, 0);
    class_addmethod(c, as_method(m_okclose), "okclose", A_CANT, 0);
    class_addmethod(c, as_method(m_forbidclose), "forbidclose", A_CANT, 0);
    class_addmethod(c, as_method(m_refcountoverride), "refcountoverride", A_CANT, 0);
    class_addmethod(c, as_method(m_hidewindow), "hidewindow", A_CANT, 0);
    class_addmethod(c, as_method(m_wclose), "wclose", A_CANT, 0);
    class_addmethod(c, as_method(m_activate), "activate", A_CANT, 0);
    class_addmethod(c, as_method(m_getholder), "getholder", A_CANT, 0);
    class_addmethod(c, as_method(m_getcomponent), "getcomponent", A_CANT, 0);
    class_addmethod(c, as_method(m_getdefext), "getdefext", A_CANT, 0);
    class_addmethod(c, as_method(m_getdeftype), "getdeftype", A_CANT, 0);
    class_addmethod(c, as_method(m_gettypelist), "gettypelist", A_CANT, 0);
    patcherview_saveto_addmethod(c);
}

}  // namespace rux
