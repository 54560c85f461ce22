// The attributes of a patcher view: its display state, rectangles, selections, the title and
// what it passes through to its owner or patcher.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/text/utf8_cut.h"
#include "patcher/interface/classattr.h"
#include "patcher/files/jpatcher_document.h"
#include "patcher/files/jpatcher_help.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "patcherview.h"
#include "patcherview_canvas.h"
#include "view/windows/patcher_frame_component.h"

namespace rux {

namespace {

using View = t_patcherview;

// Lets one getter or setter serve several attributes: get_selected, set_selected and get_fileattr
// find out here which attribute they were called for. Symbols are unique per text, so the results
// are compared as pointers.
t_symbol *name_of(t_object *attr) { return static_cast<t_symbol *>(object_method(attr, gensym("getname"))); }

// True when the object has an attribute of that name, whatever its value. A null object gives
// false, so callers can pass x->owner without testing it first.
bool answers_attr(t_object *o, t_symbol *name) { return o && object_attr_get(o, name); }

// An owner's function by name, called with (owner, view, argument); non-zero: it handled it.
bool owner_call(View *x, const char *name, t_rect *r) {
    if (!x->owner) return false;
    t_method fn = zgetfn(x->owner, gensym(name));
    if (!fn) return false;
    // The function is called through a cast, so an owner's method must take exactly these three
    // pointers and return a pointer-sized answer. r works both ways: the "get" calls expect it
    // filled in, the "set" calls hand over the new rectangle.
    return reinterpret_cast<intptr_t>(
               reinterpret_cast<void *(*)(t_object *, t_object *, t_rect *)>(fn)(x->owner, &x->ob, r)) != 0;
}

// Needs at least four atoms (x, y, width, height) and ignores further ones. On false, *r is
// untouched and the setters return an error before changing anything.
bool read_rect(long ac, t_atom *av, t_rect *r) {
    if (ac < 4 || !av) return false;
    *r = t_rect{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    return true;
}

// ---- display state ----

t_rux_err set_visible(View *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    // The flag is not written here: showing and hiding are left to the two functions, and a show
    // by attribute also asks for the front.
    if (atom_getlong(av))
        patcherview_show(x, true);
    else
        patcherview_hide(x);
    return RUX_ERR_NONE;
}

// The patcher writes its lock state into its views through this; the canvas follows.
t_rux_err set_locked(View *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    // Compared with 0 before the narrowing to char, so that 256, whose low byte is 0, still counts
    // as locked. The field is written before the canvas is told, so the canvas finds the new
    // state.
    x->locked = static_cast<char>(atom_getlong(av) != 0);
    patcherview_canvas_modechanged(&x->ob);
    return RUX_ERR_NONE;
}

t_rux_err set_presentation(View *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    // Without a live patcher the value is dropped and the call still succeeds, so the stored
    // display state stays as it was.
    if (!patcherview_livepatcher(x)) return RUX_ERR_NONE;
    x->presentation = static_cast<char>(atom_getlong(av) != 0);
    // The canvas switches its display, animated, and refreshes the selections.
    if (x->patchercomponent) x->patchercomponent->applyDisplay(true);
    // computed_title reads the presentation flag, so a title that was not overridden may now read
    // differently. This must follow the store above, or listeners would fetch the old title.
    patcherview_attrmodified(x, "title");
    return RUX_ERR_NONE;
}

t_rux_err get_zoomfactor(View *x, t_object *, long *ac, t_atom **av) {
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    *ac = 1;
    // Without a canvas the view reports a zoom of 1.0, and set_zoomfactor drops what it is given,
    // so a zoom set before the canvas exists is not remembered.
    atom_setfloat(*av, x->patchercomponent ? x->patchercomponent->getZoom() : 1.0);
    return RUX_ERR_NONE;
}
t_rux_err set_zoomfactor(View *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    if (x->patchercomponent) x->patchercomponent->setZoom(atom_getfloat(av));
    return RUX_ERR_NONE;
}

t_rux_err get_nextview(View *x, t_object *, long *ac, t_atom **av) {
    void *next = nullptr;
    t_jpatcher *p = patcherview_livepatcher(x);
    if (p && p->views) {
        const long i = linklist_objptr2index(p->views, x);
        // The index test matters: a view missing from the list gives a negative index, and -1 + 1
        // = 0 would wrongly answer with the first view. For the last view the index lies past the
        // end, and the answer is null.
        if (i >= 0) next = linklist_getindex(p->views, i + 1);
    }
    return attr_give_obj(ac, av, next);
}

t_rux_err get_patcher(View *x, t_object *, long *ac, t_atom **av) {
    return attr_give_obj(ac, av, patcherview_livepatcher(x));
}

// ---- rectangles ----

t_rux_err get_rect(View *x, t_object *, long *ac, t_atom **av) { return attr_give_rect(ac, av, patcherview_getrect(x)); }

t_rux_err set_rect(View *x, t_object *, long ac, t_atom *av) {
    t_rect r{};
    if (!read_rect(ac, av, &r)) return RUX_ERR_GENERIC;
    if (owner_call(x, "setrect", &r)) return RUX_ERR_NONE;
    if (x->container) {
        // "rect" is the patcher area while the container's rectangle includes the toolbar, so its
        // height is added here and taken off again in patcherview_getrect. An area 600 high with a
        // toolbar of 30 makes a container 630 high; x and y are not shifted.
        r.height += patcherview_toolbarheight(x);
        object_method(x->container, gensym("setrect"), &r);
    }
    return RUX_ERR_NONE;
}

t_rux_err get_windowrect(View *x, t_object *, long *ac, t_atom **av) {
    t_rect r{};
    if (owner_call(x, "getwindowrect", &r)) return attr_give_rect(ac, av, r);
    r = patcherview_getrect(x);
    // Adds back what patcherview_getrect took off, so a container 630 high reads as 630 here and
    // as 600 through "rect" when the toolbar takes 30.
    r.height += patcherview_toolbarheight(x);
    return attr_give_rect(ac, av, r);
}

t_rux_err set_windowrect(View *x, t_object *, long ac, t_atom *av) {
    t_rect r{};
    if (!read_rect(ac, av, &r)) return RUX_ERR_GENERIC;
    if (owner_call(x, "setwindowrect", &r)) return RUX_ERR_NONE;
    // The rectangle already covers the whole window, so unlike in set_rect no toolbar height is
    // added.
    if (x->container) object_method(x->container, gensym("setrect"), &r);
    return RUX_ERR_NONE;
}

t_rux_err get_viewspan(View *x, t_object *, long *ac, t_atom **av) {
    t_rect r{};
    if (PatcherComponent *pc = x->patchercomponent) {
        juce::Component *content = pc->getContent();
        double l = 0, t = 0, rr = 0, b = 0;
        // Both corners of the content component are converted to patcher coordinates and the size
        // is their difference, so zoom and offset are left to the conversion. Without a canvas the
        // answer is a rectangle of zeros.
        pc->contentToPatcher(content, juce::Point<int>(0, 0), &l, &t);
        pc->contentToPatcher(content, juce::Point<int>(content->getWidth(), content->getHeight()), &rr, &b);
        r = t_rect{l, t, rr - l, b - t};
    }
    return attr_give_rect(ac, av, r);
}

t_rux_err get_minimumviewspan(View *x, t_object *, long *ac, t_atom **av) {
    return attr_give_rect(ac, av, t_rect{x->minimumviewspan[0], x->minimumviewspan[1], x->minimumviewspan[2],
                                         x->minimumviewspan[3]});
}
t_rux_err set_minimumviewspan(View *x, t_object *, long ac, t_atom *av) {
    t_rect r{};
    if (!read_rect(ac, av, &r)) return RUX_ERR_GENERIC;
    // Only stored in the record as x, y, width, height; setting it neither zooms nor resizes the
    // view here.
    x->minimumviewspan[0] = r.x;
    x->minimumviewspan[1] = r.y;
    x->minimumviewspan[2] = r.width;
    x->minimumviewspan[3] = r.height;
    return RUX_ERR_NONE;
}

t_rux_err get_visiblecanvasrect(View *x, t_object *, long *ac, t_atom **av) {
    t_rect r{};
    if (x->patchercomponent) r = x->patchercomponent->getVisibleCanvasRect();
    return attr_give_rect(ac, av, r);
}

// The zoom that fits the rectangle into the viewport, leaving room for the scroll bars the
// canvas will need; a fit above 1 is never taken below 1 by them.
t_rux_err set_visiblecanvasrect(View *x, t_object *, long ac, t_atom *av) {
    t_rect r{};
    if (!read_rect(ac, av, &r)) return RUX_ERR_GENERIC;
    PatcherComponent *pc = x->patchercomponent;
    PatcherViewport *vp = pc ? pc->getViewport() : nullptr;
    // Written as !(> 0) rather than <= 0 so that a NaN size is turned away along with zero and
    // negative ones; the divisions below need positive sizes.
    if (!vp || !(r.width > 0) || !(r.height > 0)) return RUX_ERR_NONE;
    double w = vp->getWidth(), h = vp->getHeight();
    const double t = vp->getScrollBarThickness();
    // The smaller ratio makes both directions fit. A viewport of 800 by 600 and a rectangle of 400
    // by 200 give min(2, 3) = 2. This is the fit before scroll bars take any room.
    const double z0 = std::min(w / r.width, h / r.height);
    double span[4] = {0, 0, 0, 0};
    // Read through the view's own attribute, so get_viewspan does the conversion; the span is
    // still the one at the zoom in force before this call.
    object_attr_getdouble_array(x, gensym("viewspan"), 4, span);
    // Content reaching past the rectangle's left or right side will need the horizontal bar, which
    // costs height; the next line does the same for the vertical bar, which costs width.
    if (x->enablehscroll && (span[0] < r.x || span[0] + span[2] > r.x + r.width)) h -= t;
    if (x->enablevscroll && (span[1] < r.y || span[1] + span[3] > r.y + r.height)) w -= t;
    double z = std::min(w / r.width, h / r.height);
    // For example, a viewport of 800 by 600 with bars of 10 and a rectangle of 795 by 500: z0 is
    // about 1.006, but a vertical bar leaves 790 / 795, about 0.994, so the zoom becomes 1. A z0
    // of exactly 1 is not held and may drop below 1.
    if (z < 1 && z0 > 1) z = 1;
    // The zoom is set first so that the scroll to the rectangle's corner is made at the final
    // scale.
    pc->setZoom(z);
    pc->scrollToPoint(r.x, r.y, false);
    return RUX_ERR_NONE;
}

// ---- scroll bars ----

void apply_scrollbars(View *x) {
    // The viewport takes the vertical flag first and sets both bars in one call, so both are
    // passed even when one changed. Without a canvas the flags just stay in the record.
    if (PatcherViewport *vp = x->patchercomponent ? x->patchercomponent->getViewport() : nullptr)
        vp->setScrollBarsShown(x->enablevscroll != 0, x->enablehscroll != 0);
}
t_rux_err set_hscroll(View *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    x->enablehscroll = static_cast<char>(atom_getlong(av) != 0);
    apply_scrollbars(x);
    return RUX_ERR_NONE;
}
t_rux_err set_vscroll(View *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    x->enablevscroll = static_cast<char>(atom_getlong(av) != 0);
    apply_scrollbars(x);
    return RUX_ERR_NONE;
}

// ---- selections ----

t_rux_err get_selected(View *x, t_object *attr, long *ac, t_atom **av) {
    // Every name but "selectedlines" means boxes. Only the box selection may come from the owner;
    // selected lines are always read from the view's own canvas.
    const bool boxes = name_of(attr) != gensym("selectedlines");
    if (boxes && answers_attr(x->owner, gensym("selectedboxes")))
        return object_attr_getvalueof(x->owner, gensym("selectedboxes"), ac, av);
    PatcherComponent *pc = x->patchercomponent;
    if (!pc || !ac || !av) return RUX_ERR_GENERIC;
    SelectedComponentSet &set = boxes ? pc->getSelectedBoxes() : pc->getSelectedCords();
    const long n = set.getNumSelected();
    // An empty selection is a success with a count of 0; nothing is allocated and *av is left
    // alone, so callers must look at the count before the atoms.
    if (n == 0) {
        *ac = 0;
        return RUX_ERR_NONE;
    }
    char alloc = 0;
    if (atom_alloc_array(n, ac, av, &alloc) != RUX_ERR_NONE) return RUX_ERR_OUT_OF_MEMORY;
    long count = n;
    // toAtoms answers 0 on success, and only then is its count passed on to the caller.
    return set.toAtoms(&count, av) == 0 ? (*ac = count, RUX_ERR_NONE) : RUX_ERR_GENERIC;
}
t_rux_err set_selected(View *x, t_object *attr, long ac, t_atom *av) {
    PatcherComponent *pc = x->patchercomponent;
    if (!pc) return RUX_ERR_GENERIC;
    // Setting the attribute announces the change once, when the setter returns.
    (name_of(attr) == gensym("selectedlines") ? pc->getSelectedCords() : pc->getSelectedBoxes()).fromAtoms(ac, av, false);
    return RUX_ERR_NONE;
}

// The model object of the box being edited, or null when there is no canvas or no box is in
// editing. get_fonttarget relies on the null to move on to its next choice.
t_object *edit_box(View *x) {
    SelectableComponent *v = x->patchercomponent ? x->patchercomponent->getEditBox() : nullptr;
    return v ? v->getModelObject() : nullptr;
}

t_rux_err get_editbox(View *x, t_object *, long *ac, t_atom **av) {
    t_object *box = edit_box(x);
    if (!box) {
        // No box in editing is reported as zero atoms and success, not as one atom holding a null
        // object.
        if (ac) *ac = 0;
        return RUX_ERR_NONE;
    }
    return attr_give_obj(ac, av, box);
}

// What a font change should apply to, the narrowest choice first: the box being edited, the
// owner's own answer, the selected boxes, and last the patcher itself. The order matters, since a
// box in editing may be selected too.
t_rux_err get_fonttarget(View *x, t_object *, long *ac, t_atom **av) {
    if (t_object *box = edit_box(x)) return attr_give_obj(ac, av, box);
    if (answers_attr(x->owner, gensym("fonttarget"))) return object_attr_getvalueof(x->owner, gensym("fonttarget"), ac, av);
    PatcherComponent *pc = x->patchercomponent;
    if (pc && pc->getSelectedBoxes().getNumSelected() > 0)
        return get_selected(x, object_attr_get(x, gensym("selectedboxes")), ac, av);
    return attr_give_obj(ac, av, patcherview_livepatcher(x));
}

// ---- document ----

t_rux_err get_dirty(View *x, t_object *, long *ac, t_atom **av) {
    static t_symbol *const dirty = gensym("dirty");
    if (answers_attr(x->owner, dirty)) return attr_give_long(ac, av, object_attr_getlong(x->owner, dirty));
    t_jpatcher *p = patcherview_livepatcher(x);
    return attr_give_long(ac, av, p ? p->dirty : 0);
}

// The document's dirty state is the patcher's: setting it there tells every view of the patcher,
// and each view tells its window.
t_rux_err set_dirty(View *x, t_object *, long ac, t_atom *av) {
    static t_symbol *const dirty = gensym("dirty");
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    // An owner with its own "dirty" gets the value unchanged and its error code is returned; the
    // patcher below is then left alone and is otherwise given only 0 or 1.
    if (answers_attr(x->owner, dirty)) return object_attr_setlong(x->owner, dirty, atom_getlong(av));
    if (t_jpatcher *p = patcherview_livepatcher(x)) object_attr_setlong(p, dirty, atom_getlong(av) != 0 ? 1 : 0);
    return RUX_ERR_NONE;
}

std::string computed_title(View *x) {
    t_jpatcher *p = patcherview_livepatcher(x);
    if (!p) return std::string();
    long flag = 0;
    t_symbol *s = jpatcher_getwindowtitle(p, &flag);
    const std::string text = s ? s->name : "";
    // A patcher inside a box that may not be modified is shown in brackets: "drums" becomes
    // "[drums]", and an empty title "[sub patch]".
    if (p->box && !p->allowmod) return "[" + (text.empty() ? std::string("sub patch") : text) + "]";
    // Locked and outside presentation, the title is passed on even when empty; in the other states
    // an empty one is replaced by "sub patch".
    if (!x->presentation && x->locked) return text;
    return text.empty() ? std::string("sub patch") : text;
}

// The owner's title wins, then the one stored in the view, and only then is one worked out from
// the patcher. The first two are passed on at full length; just the computed one is cut.
t_rux_err get_title(View *x, t_object *, long *ac, t_atom **av) {
    static t_symbol *const title = gensym("title");
    if (answers_attr(x->owner, title)) return attr_give_sym(ac, av, object_attr_getsym(x->owner, title));
    if (x->title) return attr_give_sym(ac, av, x->title);
    // Titles are kept within 512 bytes, cut at a whole character.
    return attr_give_sym(ac, av, gensym(utf8_cut(computed_title(x), 511).c_str()));
}

t_rux_err get_titleoverride(View *x, t_object *, long *ac, t_atom **av) {
    if (answers_attr(x->owner, gensym("title")) || x->title) return attr_give_long(ac, av, 1);
    t_jpatcher *p = patcherview_livepatcher(x);
    // An empty title symbol does not count as an override, hence the look at its first character.
    // A patcher on its way out gives 0.
    return attr_give_long(ac, av, p && p->title && p->title->name[0] ? 1 : 0);
}

// "name", "filepath", "savefilepath", "filename": the owner's when it answers, else the patcher's.
// A window saves the document its patcher belongs to: a subpatcher's names that document, so
// that Save As offers the document's name there, as in the document's own window.
t_rux_err get_fileattr(View *x, t_object *attr, long *ac, t_atom **av) {
    t_symbol *name = name_of(attr);
    if (answers_attr(x->owner, name)) return object_attr_getvalueof(x->owner, name, ac, av);
    t_jpatcher *p = patcherview_livepatcher(x);
    // Only these two names move up to the document; "filepath" and "savefilepath" are asked of the
    // view's own patcher. p is tested again below because the lookup replaces it.
    if (p && (name == gensym("name") || name == gensym("filename"))) p = jpatcher_document(p);
    if (p) return object_attr_getvalueof(p, name, ac, av);
    return attr_give_sym(ac, av, nullptr);
}

t_rux_err get_bgcolor(View *x, t_object *, long *ac, t_atom **av) {
    t_jpatcher *p = patcherview_livepatcher(x);
    // Without a live patcher there is no colour to stand in, so reading and setting both return an
    // error, where most getters here give a neutral value.
    if (!p) return RUX_ERR_GENERIC;
    return object_attr_getvalueof(p, gensym("bgcolor"), ac, av);
}
t_rux_err set_bgcolor(View *x, t_object *, long ac, t_atom *av) {
    t_jpatcher *p = patcherview_livepatcher(x);
    if (!p) return RUX_ERR_GENERIC;
    return object_attr_setvalueof(p, gensym("bgcolor"), ac, av);
}

// ---- grid and toolbar ----

t_rux_err set_grid(View *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    const char v = static_cast<char>(atom_getlong(av) != 0);
    // The value is reduced to 0 or 1 before this comparison, so setting 5 over 1 counts as no
    // change and causes no repaint.
    if (v == x->grid) return RUX_ERR_NONE;
    x->grid = v;
    if (x->patchercomponent) x->patchercomponent->repaint();
    return RUX_ERR_NONE;
}

// Showing or hiding the toolbar keeps the patcher area: the window grows or shrinks by it.
t_rux_err set_toolbarvisible(View *x, t_object *, long ac, t_atom *av) {
    if (ac < 1 || !av) return RUX_ERR_GENERIC;
    const char v = static_cast<char>(atom_getlong(av) != 0);
    if (v == x->toolbarvisible) return RUX_ERR_NONE;
    // Must be read before the flag changes, because patcherview_getrect takes off the toolbar's
    // height according to that flag. Hiding a toolbar of 30 in a container 630 high reads 600
    // here, then set_rect adds 0 and the container shrinks to 600. Read afterwards, it would give
    // 630 and the window would keep its size.
    const t_rect r = patcherview_getrect(x);
    x->toolbarvisible = v;
    // The frame is switched before set_rect below, which asks it for the toolbar's height.
    if (x->frame) x->frame->setToolbarVisible(v != 0);
    t_atom a[4];
    atom_setfloat(a, r.x);
    atom_setfloat(a + 1, r.y);
    atom_setfloat(a + 2, r.width);
    atom_setfloat(a + 3, r.height);
    return set_rect(x, nullptr, 4, a);
}

}  // namespace

double patcherview_toolbarheight(t_patcherview *x) {
    // Gives 0 for a hidden toolbar, so the rectangle code can add or subtract it without a test.
    // The height comes from the frame, not from the record's toolbarheight field.
    return x->toolbarvisible && x->frame ? x->frame->getToolbarHeight() : 0;
}

t_rect patcherview_getrect(t_patcherview *x) {
    t_rect r{};
    if (owner_call(x, "getrect", &r)) return r;
    // A zero answer from the container means it has no rectangle to give, and the patcher's
    // default is used instead.
    if (x->container && object_method(x->container, gensym("getrect"), &r)) {
        r.height -= patcherview_toolbarheight(x);
        return r;
    }
    if (t_jpatcher *p = patcherview_livepatcher(x)) return p->defrect;
    // A new rectangle rather than r, since an owner or container that declined may already have
    // written into r.
    return t_rect{};
}

void patcherview_addattrs(t_class *c) {
    // Given to attributes that are worked out on reading and have no setter.
    const long ro = 0x202;
#define OFF(f) static_cast<long>(offsetof(t_patcherview, f))
    // For attributes kept in the record: the offset tells where the value lives, and a null getter
    // or setter leaves that access to the attribute's default handling. A setter is given where a
    // change must also reach the canvas, frame or window.
    auto field = [c](const char *name, const char *type, long flags, t_method get, t_method set, long off) {
        class_addattr(c, attr_offset_new(name, gensym(type), flags, get, set, off));
    };
    // For attributes without a field of their own: with no offset to fall back on, each needs a
    // getter.
    auto computed = [c](const char *name, const char *type, long flags, t_method get, t_method set) {
        class_addattr(c, attribute_new(name, gensym(type), flags, get, set));
    };
    field("visible", "char", 0, nullptr, as_method(set_visible), OFF(visible));
    field("locked", "char", 0, nullptr, as_method(set_locked), OFF(locked));
    field("unlockedinteraction", "char", 0, nullptr, nullptr, OFF(unlockedinteraction));
    field("presentation", "char", 0, nullptr, as_method(set_presentation), OFF(presentation));
    computed("zoomfactor", "float64", 0, as_method(get_zoomfactor), as_method(set_zoomfactor));
    computed("nextview", "object", ro, as_method(get_nextview), nullptr);
    computed("rect", "float64", 0, as_method(get_rect), as_method(set_rect));
    computed("windowrect", "float64", 0, as_method(get_windowrect), as_method(set_windowrect));
    computed("viewspan", "float64", ro, as_method(get_viewspan), nullptr);
    computed("minimumviewspan", "float64", 0, as_method(get_minimumviewspan), as_method(set_minimumviewspan));
    computed("visiblecanvasrect", "float64", 0, as_method(get_visiblecanvasrect), as_method(set_visiblecanvasrect));
    computed("patcher", "object", ro, as_method(get_patcher), nullptr);
    field("owner", "object", 0, nullptr, nullptr, OFF(owner));
    field("listwindow", "char", 0, nullptr, nullptr, OFF(listwindow));
    field("enablehscroll", "char", 0, nullptr, as_method(set_hscroll), OFF(enablehscroll));
    field("enablevscroll", "char", 0, nullptr, as_method(set_vscroll), OFF(enablevscroll));
    // A second name for the same field and setter as "enablehscroll", so either name reads and
    // changes the one flag; "hasvertscroll" pairs with "enablevscroll" in the same way.
    field("hashorizscroll", "char", 0, nullptr, as_method(set_hscroll), OFF(enablehscroll));
    field("hasvertscroll", "char", 0, nullptr, as_method(set_vscroll), OFF(enablevscroll));
    computed("selectedboxes", "object", 0, as_method(get_selected), as_method(set_selected));
    computed("fonttarget", "object", ro, as_method(get_fonttarget), nullptr);
    computed("selectedlines", "object", 0, as_method(get_selected), as_method(set_selected));
    computed("editbox", "object", ro, as_method(get_editbox), nullptr);
    computed("dirty", "char", 0, as_method(get_dirty), as_method(set_dirty));
    computed("title", "symbol", 0, as_method(get_title), nullptr);
    computed("titleoverride", "char", ro, as_method(get_titleoverride), nullptr);
    // All four share one getter, which tells them apart by the attribute's name, so a name added
    // here must also be an attribute the patcher answers.
    for (const char *name : {"name", "filepath", "savefilepath", "filename"})
        computed(name, "symbol", ro, as_method(get_fileattr), nullptr);
    computed("bgcolor", "float64", 0, as_method(get_bgcolor), as_method(set_bgcolor));
    field("active", "char", 0, nullptr, nullptr, OFF(active));
    field("grid", "char", 0, nullptr, as_method(set_grid), OFF(grid));
    field("gridsnap", "char", 0, nullptr, nullptr, OFF(gridsnap));
    field("toolbarid", "symbol", 0, nullptr, nullptr, OFF(toolbarid));
    field("toolbarheight", "long", 0, nullptr, nullptr, OFF(toolbarheight));
    field("toolbarvisible", "char", 0, nullptr, as_method(set_toolbarvisible), OFF(toolbarvisible));
    field("findmaster", "object", 0, nullptr, nullptr, OFF(findmaster));
#undef OFF
}

}  // namespace rux
