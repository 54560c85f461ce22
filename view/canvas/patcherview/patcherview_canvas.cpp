// The patcher view's side of its canvas.
#include "patcherview_canvas.h"

#include <algorithm>

#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_symbol.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/painting/canvas_overlays.h"
#include "view/canvas/painting/canvas_paint.h"
#include "view/canvas/least_views.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/cords/patchline_component.h"

namespace {

// Box and cord views follow the patcher's objects here, and view methods are passed on to the
// canvas component found through patchercomponent_of_view. patcherview_addviews makes views for
// what the patcher already holds, while the two notify functions handle one event for one object,
// adding, removing or updating its view. The tinge functions work on the area of named boxes. The
// two maker pointers below are shared by every canvas, and a view without a canvas makes these
// functions do nothing or answer null.
PatcherViewMaker g_boxMaker = nullptr;
PatcherViewMaker g_cordMaker = nullptr;

// The rectangle of a box as the view shows it.
t_rect rect_in_view(PatcherComponent *pc, const t_jbox *b) {
    // A box outside the presentation keeps its patching rectangle even while the canvas shows the
    // presentation.
    return pc->isPresentation() && b->presentation ? b->presentation_rect : b->patching_rect;
}

void *view_getvisiblecanvasrect(t_object *view, t_rect *out) {
    // The answer travels through out and the return value is null either way; without a canvas out
    // still gets a zero rectangle, so the caller has defined numbers to read.
    if (!out) return nullptr;
    PatcherComponent *pc = patchercomponent_of_view(view);
    *out = pc ? pc->getVisibleCanvasRect() : t_rect{0, 0, 0, 0};
    return nullptr;
}

void *view_showtarget(t_object *view, long flag, long x, long y) {
    PatcherComponent *pc = patchercomponent_of_view(view);
    if (!pc) return nullptr;
    // The position matters only when showing; hiding ignores x and y.
    if (flag)
        pc->showPaletteTarget(static_cast<double>(x), static_cast<double>(y));
    else
        pc->hidePaletteTarget();
    return nullptr;
}

}  // namespace

void patchercomponent_set_boxview_maker(PatcherViewMaker maker) { g_boxMaker = maker; }
void patchercomponent_set_cordview_maker(PatcherViewMaker maker) { g_cordMaker = maker; }
// Setting a null maker brings the least view back, so callers can use the answer without a null
// check.
PatcherViewMaker patchercomponent_boxview_maker() { return g_boxMaker ? g_boxMaker : make_least_box_view; }
PatcherViewMaker patchercomponent_cordview_maker() { return g_cordMaker ? g_cordMaker : make_least_cord_view; }

void patcherview_addviews(t_object *view) {
    PatcherComponent *pc = patchercomponent_of_view(view);
    if (!pc) return;
    auto *patcher = reinterpret_cast<rux::t_jpatcher *>(pc->getPatcher());
    if (!patcher) return;
    for (auto *b : rux::jpatcher_items<t_object>(patcher->boxes)) pc->addBoxView(b);
    for (auto *l : rux::jpatcher_items<t_object>(patcher->lines)) pc->addCordView(l);
    // Clicks and bounds are brought up to date once, after all the views exist, not after each
    // one.
    pc->updateBackgroundClicks();
    pc->updateCanvasBounds();
}

bool patcherview_canvas_boxnotify(PatcherComponent *pc, t_symbol *event, t_object *box) {
    // gensym gives one pointer per name, so events can be told apart by comparing pointers.
    static t_symbol *const newobject = gensym("newobject");
    static t_symbol *const freed = gensym("free");
    if (!pc || !event || !box) return false;
    if (event == newobject) {
        pc->addBoxView(box);
        return true;
    }
    if (event == freed) {
        pc->removeBoxView(box);
        return true;
    }
    pc->boxNotify(event, box);
    return false;
}

void patcherview_canvas_linenotify(PatcherComponent *pc, t_symbol *event, t_object *cord) {
    static t_symbol *const newobject = gensym("newobject");
    static t_symbol *const freed = gensym("free");
    if (!pc || !event || !cord) return;
    if (event == newobject) {
        pc->addCordView(cord);
    } else if (event == freed) {
        // The cord being drawn belongs to the patcher too, which frees it with its box: the drawing
        // ends without freeing it a second time.
        if (pc->gesture.draggedCord == cord) {
            pc->gesture.draggedCord = nullptr;
            pc->endCord();
        }
        pc->removeCordView(cord);
    } else {
        pc->cordNotify(event, cord);
    }
}

void *patcherview_canvas_tinge(t_object *view, long ac, t_atom *av, bool scroll, bool animate, bool keep) {
    PatcherComponent *pc = patchercomponent_of_view(view);
    if (!pc || ac <= 0 || !av) return nullptr;
    auto *patcher = reinterpret_cast<rux::t_jpatcher *>(pc->getPatcher());
    double l = 0, t = 0, r = 0, b = 0;
    bool any = false;
    for (long i = 0; i < ac; ++i) {
        // Atoms that name no box, and boxes not visible in this view, are skipped; without a
        // patcher every atom is.
        t_jbox *box = patcher ? rux::jpatcher_boxfromatom(patcher, av + i) : nullptr;
        if (!box || jbox_isinvisibleinview(box, view)) continue;
        const t_rect br = rect_in_view(pc, box);
        // The first box sets the edges, since starting from 0 would stretch the area to the
        // origin. Boxes at x 10 (width 50) and x 100 (width 20) give l = 10 and r = 120, a width
        // of 110.
        l = any ? std::min(l, br.x) : br.x;
        t = any ? std::min(t, br.y) : br.y;
        r = any ? std::max(r, br.x + br.width) : br.x + br.width;
        b = any ? std::max(b, br.y + br.height) : br.y + br.height;
        any = true;
    }
    // The negated comparisons turn away a NaN extent as well as an empty one.
    if (!any || !(r - l > 0) || !(b - t > 0)) return nullptr;
    TingeComponent *tc = pc->tinge(t_rect{l, t, r - l, b - t}, scroll, animate, keep);
    // A tinge that is not kept is still shown, but its pointer is withheld; a kept one can be
    // handed to patcherview_canvas_fadetinge later.
    return keep ? tc : nullptr;
}

void patcherview_canvas_fadetinge(t_object *view, void *tinge) {
    PatcherComponent *pc = patchercomponent_of_view(view);
    if (!pc || !tinge) return;
    // Only a tinge this canvas still shows (a kept answer may have faded since).
    juce::Component *layer = pc->getLayer(kLayerEditing);
    // The given pointer is only compared with the layer's children, and the fade goes through the
    // child that matches.
    for (int i = 0; i < layer->getNumChildComponents(); ++i)
        if (layer->getChildComponent(i) == tinge)
            if (auto *t = dynamic_cast<TingeComponent *>(layer->getChildComponent(i))) t->fade();
}

void patcherview_canvas_modechanged(t_object *view, bool animate) {
    if (PatcherComponent *pc = patchercomponent_of_view(view)) pc->applyDisplay(animate);
}

// The casts drop the signatures and A_CANT arguments are not checked, so callers must pass exactly
// the types these functions declare.
void patcherview_canvas_addmethods(t_class *c) {
    class_addmethod(c, reinterpret_cast<t_method>(view_getvisiblecanvasrect), "getvisiblecanvasrect", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(view_showtarget), "showtarget", A_CANT, 0);
    patcherview_paint_addmethods(c);

}
