// Moving and resizing the selected boxes: each gesture (a mouse drag, an arrow key, the sizing
// handles) is one undoable transaction. The views being changed keep the rectangle their box had
// when the gesture began as named properties, so that every step is relative to the start.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/displayname.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "patcher/document/jpatcher_cordindex.h"
#include "patcher/files/jpatcher_help.h"
#include "patcher/editing/jpatchercontroller.h"
#include "patcher/cords/jpatchline.h"
#include "patcher/cords/jpatchline_internal.h"
#include "canvas_edit_util.h"
#include "view/canvas/patcher_component.h"

namespace {

// gensym returns the same pointer for the same text, so the symbols made here can be compared and
// looked up by address.
t_symbol *sym(const char *s) { return gensym(s); }

// Names that finishTracking removes from each tracked view. A property that a gesture sets on a
// view has to be listed here too, or it outlives the gesture and is read by the next one.
const char *const kStartProps[] = {"start_x", "start_y", "start_width", "start_height", "start_fontsize", "sizing_box"};

// False if any part is NaN or infinite. The step methods use it to drop a bad rectangle before it
// reaches a box.
bool finite_rect(const t_rect &r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Reads back what trackBoxes stored. A property that is not set reads as 0, so this is only
// meaningful for a view that is being tracked.
t_rect start_rect(SelectableComponent *v) {
    const auto &p = v->getProperties();
    return {static_cast<double>(p["start_x"]), static_cast<double>(p["start_y"]),
            static_cast<double>(p["start_width"]), static_cast<double>(p["start_height"])};
}

// "Move box" or "Move boxes", with the display text of the things table.
std::string move_label(const char *label, long count) {
    // Stays null if the lookup finds no entry, and the label then falls back to the plain word
    // "box" or "boxes".
    const char *thing = nullptr;
    t_symbol *id = sym(count == 1 ? "box" : "boxes");
    rux::ruxelements_lookup(sym("things"), &thing, id);
    return std::string(label) + " " + (thing ? thing : id->name);
}

bool has_attr(t_jbox *b, const char *name) { return object_attr_get(&b->header, sym(name)) != nullptr; }

}  // namespace

t_symbol *PatcherComponent::rectAttr() const {
    return sym(isPresentation() ? "presentation_rect" : "patching_rect");
}

// Adds views to the gesture and stores their start rectangles, taken from the same rectangle that
// rectAttr names. A null box, or one without a view, is passed over.
void PatcherComponent::trackBoxes(long count, t_atom *boxes) {
    const bool presentation = isPresentation();
    for (long i = 0; i < count; ++i) {
        auto *b = reinterpret_cast<t_jbox *>(atom_getobj(boxes + i));
        SelectableComponent *v = b ? ensureBoxView(&b->header) : nullptr;
        // A view already tracked keeps its first start values. Storing them again in mid-gesture
        // would make the next step count the distance already covered twice.
        if (!v || std::find(gesture.tracked.begin(), gesture.tracked.end(), v) != gesture.tracked.end()) continue;
        const t_rect r = presentation ? b->presentation_rect : b->patching_rect;
        auto &p = v->getProperties();
        p.set("start_x", r.x);
        p.set("start_y", r.y);
        p.set("start_width", r.width);
        p.set("start_height", r.height);
        p.set("sizing_box", true);
        gesture.tracked.push_back(v);
    }
}

// Opens the gesture: transaction, saved rectangles, tracked views, then flags and announcements.
// The steps come through moveBy, and endMove closes it.
void PatcherComponent::beginMove(long count, t_atom *boxes, const char *label) {
    Gesture &g = gesture;
    // A call while a move is running ends that move and starts no new one. beginResize differs: it
    // ends the old gesture and goes on with the new.
    if (g.movingBoxes) {
        endMove();
        return;
    }
    // These checks come before the transaction is opened, so a start that is refused leaves
    // nothing to close.
    rux::t_jpatchercontroller *ctl = canvasedit::controller(controller);
    if (!ctl || count < 1 || !boxes) return;
    // If a transaction is already open the move joins it and the label goes unused. Either way
    // finishTracking closes it.
    if (!g.transactionOpen) {
        rux::jpatchercontroller_begintransaction_named(move_label(label, count).c_str(), ctl);
        g.transactionOpen = 1;
    }
    // The rectangles have to be saved before the first step changes them.
    rux::jpatchercontroller_saveboxrects(ctl, rectAttr(), count, boxes);
    trackBoxes(count, boxes);
    g.movingBoxes = 1;
    g.moveAnnounced = 1;
    // Stays set until a step has run to its end. A step that moveBy turns away early does not use
    // it up.
    g.moveFirstStep = 1;
    callListeners([&](PatcherComponentListener *l) { l->boxMoveBegan(this); });
    if (view) object_notify(view, sym("startmoveboxes"), nullptr);
    // Held for the whole gesture; finishTracking releases it.
    canvasUpdateHold = 1;
}

// An empty selection gives a count of 0, which beginMove turns away before opening a transaction.
void PatcherComponent::beginMoveSelection() {
    std::vector<t_atom> boxes = canvasedit::boxAtoms(selectedBoxes);
    beginMove(static_cast<long>(boxes.size()), boxes.data(), "Move");
}

// Takes the total distance from the start of the gesture, not from the last step. A box that began
// at x 100 goes to 105 for dx 5 and then to 108 for dx 8, not to 113, so rounding or a repeated
// step does not add up.
void PatcherComponent::moveBy(double dx, double dy) {
    Gesture &g = gesture;
    rux::t_jpatchercontroller *ctl = canvasedit::controller(controller);
    auto *p = reinterpret_cast<rux::t_jpatcher *>(patcher);
    if (!g.movingBoxes || !ctl || !p || g.tracked.empty()) return;
    // With shift the move keeps to one axis once the smaller delta is under 10.
    if (g.liveModifiers.isShiftDown() && std::min(std::fabs(dx), std::fabs(dy)) < 10.0) {
        // The larger delta survives, and on a tie dx does: 40 and 6 become 40 and 0, while 40 and
        // 12 pass unchanged because the smaller is not under 10.
        if (std::fabs(dx) < std::fabs(dy)) dx = 0;
        else dy = 0;
    }
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    const bool presentation = isPresentation();
    // True when this step changes patching rectangles, which is also so in presentation if the
    // boxes are fresh duplicates. Only then do the cords need work further down.
    const bool patching = !presentation || g.duplicated;
    std::vector<t_jbox *> moved;
    double firstOffset[2] = {0, 0};
    bool haveFirst = false;
    // Every early return lies above this call and the loop only uses continue, so each drag begun
    // here reaches the matching lines after the loop.
    rux::jpatcher_begindrag(p);
    {
        // A box placed places its view and about two cords.
        QuietPlacement quiet(*this, 3 * g.tracked.size());
        // A copy, so that the loop stays valid if setting a rectangle leads to a change of the
        // tracked list.
        const std::vector<SelectableComponent *> views = g.tracked;
        for (SelectableComponent *v : views) {
            t_jbox *b = canvasedit::box(v);
            if (!b) continue;
            const t_rect s = start_rect(v);
            t_rect r = {s.x + dx, s.y + dy, s.width, s.height};
            if (!finite_rect(r)) continue;
            // The box's place before this step. Since dx and dy count from the start, the cords
            // need the difference: with dx 5 and then 8, the second step offsets them by 3.
            const double before[2] = {b->patching_rect.x, b->patching_rect.y};
            if (!presentation) {
                rux::jpatchercontroller_setboxrect_atoms(&r, &b->header, ctl, 0, sym("patching_rect"));
            } else {
                // Copied before the rectangle is set, because the patching rectangle below moves
                // by the same increment.
                const t_rect shown = b->presentation_rect;
                rux::jpatchercontroller_setboxrect_atoms(&r, &b->header, ctl, 0, sym("presentation_rect"));
                if (g.duplicated) {
                    // After a duplicate the copies carry their patching rectangles along.
                    t_rect pr = b->patching_rect;
                    pr.x += r.x - shown.x;
                    pr.y += r.y - shown.y;
                    rux::jpatchercontroller_setboxrect_atoms(&pr, &b->header, ctl, 0, sym("patching_rect"));
                }
            }
            // One offset, that of the first box placed, serves all cords between moved boxes. It
            // is read back from the box after the setting, so it is the distance really moved.
            if (!haveFirst && patching) {
                firstOffset[0] = b->patching_rect.x - before[0];
                firstOffset[1] = b->patching_rect.y - before[1];
                haveFirst = true;
            }
            moved.push_back(b);
        }
    }
    rux::jpatcher_box_poptemp(p);
    p->dragging = 0;
    // Sent after the boxes are placed but before their cords are brought up to date.
    if (g.pressKind == kHoverBox) callListeners([&](PatcherComponentListener *l) { l->boxesMoved(this); });
    if (patching && !moved.empty()) {
        // Cords between moved boxes move with them; the others follow their ends.
        std::vector<rux::t_jpatchline *> cords = rux::jpatcher_cordsofboxes(p, moved);
        const std::unordered_set<t_jbox *> movedSet(moved.begin(), moved.end());
        std::vector<t_atom> between;
        for (rux::t_jpatchline *c : cords) {
            // With both ends moved the cord keeps its shape and needs only an offset. With one end
            // moved its shape changes, so it is straightened and redrawn, after the outlet's
            // connections are put in order again.
            const bool both = movedSet.count(c->box1) && movedSet.count(c->box2);
            if (both) {
                t_atom a;
                atom_setobj(&a, reinterpret_cast<t_object *>(c));
                between.push_back(a);
            } else {
                if (c->connected && c->outlet) rux::jbox_sortconnections(c->outlet);
                rux::jpatchline_straighten(c, 1);
                rux::jpatchline_invalidate(c);
            }
        }
        if (!between.empty()) {
            // Called once per gesture and ahead of the first offset, while the cords are still
            // where they began.
            if (g.moveFirstStep) rux::jpatchercontroller_movelines(ctl, static_cast<long>(between.size()), between.data());
            rux::jpatchercontroller_offsetlines(ctl, firstOffset[0], firstOffset[1], static_cast<long>(between.size()),
                                                between.data());
        }
    }
    g.moveFirstStep = 0;
    g.moveAnnounced = 0;
}

// Does nothing if no move is running, so it can be called more than once. The listeners hear of
// the end while movingBoxes is still set, the view after it is cleared; finishTracking comes last
// because it drops the tracked views.
void PatcherComponent::endMove() {
    if (!gesture.movingBoxes) return;
    callListeners([&](PatcherComponentListener *l) { l->boxMoveEnded(this); });
    gesture.movingBoxes = 0;
    if (view) object_notify(view, sym("endmoveboxes"), nullptr);
    finishTracking();
}

// The handles run clockwise from the top left corner: 0 top left, 1 top, 2 top right, 3 right, 4
// bottom right, 5 bottom, 6 bottom left, 7 left. resizeBy derives the moving edges from this
// number.
void PatcherComponent::beginResize(int handle, long count, t_atom *boxes) {
    Gesture &g = gesture;
    if (g.resizingBoxes) endResize();
    rux::t_jpatchercontroller *ctl = canvasedit::controller(controller);
    if (!ctl || count < 1 || !boxes) return;
    if (!g.transactionOpen) {
        rux::jpatchercontroller_begintransaction(sym(count == 1 ? "sizebox" : "sizeboxes"), ctl);
        g.transactionOpen = 1;
    }
    {
        // The attribute name comes first and the boxes after it, so three boxes make four atoms.
        std::vector<t_atom> av(static_cast<size_t>(count) + 1);
        atom_setsym(&av[0], rectAttr());
        std::copy(boxes, boxes + count, av.begin() + 1);
        // A short transaction within the gesture's own: it is closed again at once, while the
        // outer one stays open for the steps.
        rux::jpatchercontroller_begintransaction(sym("saveboxrects"), ctl);
        rux::jpatchercontroller_recordboxrects(ctl, rux::jpatchercontroller_currenttransaction(ctl),
                                               static_cast<long>(av.size()), av.data());
        rux::jpatchercontroller_endtransaction(ctl);
    }
    trackBoxes(count, boxes);
    g.resizingBoxes = 1;
    g.resizeHandle = handle;
    canvasUpdateHold = 1;
    callListeners([&](PatcherComponentListener *l) { l->boxResizeBegan(this); });
}

void PatcherComponent::beginResizeSelection(int handle) {
    std::vector<t_atom> boxes = canvasedit::boxAtoms(selectedBoxes);
    beginResize(handle, static_cast<long>(boxes.size()), boxes.data());
}

// Like moveBy, takes the total distance since the gesture began and works each rectangle out anew
// from the start values.
void PatcherComponent::resizeBy(double dx, double dy) {
    Gesture &g = gesture;
    rux::t_jpatchercontroller *ctl = canvasedit::controller(controller);
    auto *p = reinterpret_cast<rux::t_jpatcher *>(patcher);
    if (!g.resizingBoxes || !ctl || !p) return;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    const int h = g.resizeHandle;
    const bool leftEdge = h == 0 || h == 6 || h == 7, rightEdge = h == 2 || h == 3 || h == 4;
    const bool topEdge = h == 0 || h == 1 || h == 2, bottomEdge = h == 4 || h == 5 || h == 6;
    const bool shift = g.liveModifiers.isShiftDown();
    t_symbol *attr = rectAttr();
    rux::jpatcher_begindrag(p);
    {
        // A box placed places its view and about two cords.
        QuietPlacement quiet(*this, 3 * g.tracked.size());
        const std::vector<SelectableComponent *> views = g.tracked;
        for (SelectableComponent *v : views) {
            t_jbox *b = canvasedit::box(v);
            // A box that may not grow stays tracked but keeps its size.
            if (!b || b->nogrow) continue;
            const t_rect s = start_rect(v);
            const double x = s.x, y = s.y, w = s.width, ht = s.height;
            // Only the edges that belong to the handle move; the opposite ones stay at their start
            // position.
            double l = x + (leftEdge ? dx : 0), t = y + (topEdge ? dy : 0);
            double r = x + w + (rightEdge ? dx : 0), bt = y + ht + (bottomEdge ? dy : 0);
            // A zero start side has no ratio to keep: that axis stays as dragged.
            if ((shift || (b->growy && !b->growboth)) && w > 0 && ht > 0) {
                // At a corner the axis with the larger scale wins and the other follows. For
                // handle 4 and a 100 by 50 box, dx 20 and dy 30 give scales of 1.2 and 1.6: the
                // test is 100 * 80 - 50 * 120 = 2000, above 0, so the width becomes 160 for the
                // height of 80. With dy 0 the width wins and the result is 120 by 60.
                switch (h) {
                    case 0:
                        if (ht * (x - l) + w * (t - y) < 0) l = r - (bt - t) * w / ht;
                        else t = bt - ht * (r - l) / w;
                        break;
                    case 2:
                        if (w * (t - y - ht) - ht * (x - r) < 0) r = l + (bt - t) * w / ht;
                        else t = bt - ht * (r - l) / w;
                        break;
                    case 4:
                        if (w * (bt - y) + ht * (x - r) > 0) r = l + (bt - t) * w / ht;
                        else bt = t + ht * (r - l) / w;
                        break;
                    case 6:
                        if (w * (bt - y - ht) - ht * (x - l) > 0) l = r - (bt - t) * w / ht;
                        else bt = t + ht * (r - l) / w;
                        break;
                    case 1:
                    case 5: {
                        // A top or bottom handle widens the box evenly about its centre. A 100 by
                        // 50 box dragged to a height of 70 needs a width of 140, so e is 20 and
                        // each side moves out by 20.
                        const double e = ((bt - t) * w / ht - w) / 2;
                        l = x - e;
                        r = x + w + e;
                        break;
                    }
                    default: {
                        // The same for the left and right handles: a width of 140 needs a height
                        // of 70, so the top and bottom each move out by 10.
                        const double e = (ht * (r - l) / w - ht) / 2;
                        t = y - e;
                        bt = y + ht + e;
                        break;
                    }
                }
            }
            t_rect rect = {l, t, r - l, bt - t};
            const bool widthOnly = !b->growy && !b->growboth;
            if (widthOnly && shift && has_attr(b, "fontsize")) {
                auto &props = v->getProperties();
                // The font size is stored and recorded once per gesture, before the first scaling
                // changes it.
                if (!props.contains("start_fontsize")) {
                    props.set("start_fontsize", b->fontsize);
                    t_atom a;
                    atom_setobj(&a, &b->header);
                    rux::jpatchercontroller_recordattr(sym("fontsize"), ctl, nullptr, 1, &a);
                }
                if (finite_rect(rect) && rect.width > 0 && rect.height > 0) jbox_scaletorect(b, &rect);
                // jbox_scaletorect takes the place of the constraint and the rectangle setting
                // below.
                continue;
            }
            if (widthOnly) {
                // Undoes any vertical change made by a corner handle or by the ratio above, since
                // this box only changes in width.
                rect.y = y;
                rect.height = ht;
            }
            // The object may adjust the proposal once: the dragged edges take the difference.
            t_rect asked = rect;
            jbox_constrainsize(attr, &asked, b);
            if (asked.width != rect.width || asked.height != rect.height) {
                const double dw = asked.width - rect.width, dh = asked.height - rect.height;
                // Moving the origin keeps the right edge still. If a left drag proposes a width of
                // 80 and the object asks for 100, dw is 20 and x goes back by 20.
                if (leftEdge) rect.x -= dw;
                rect.width += dw;
                if (topEdge) rect.y -= dh;
                rect.height += dh;
            }
            // Above 0 only if shift scaled the font earlier in this gesture. Once shift is
            // released the start size is put back, so the plain resize does not keep the scaled
            // font.
            const double startFont = static_cast<double>(v->getProperties()["start_fontsize"]);
            if (startFont > 0 && b->fontsize != startFont) object_attr_setfloat(&b->header, sym("fontsize"), startFont);
            if (!finite_rect(rect)) continue;
            rux::jpatchercontroller_setboxrect_atoms(&rect, &b->header, ctl, 0, attr);
        }
    }
    rux::jpatcher_box_poptemp(p);
    p->dragging = 0;
    if (g.buttonDown) callListeners([&](PatcherComponentListener *l) { l->boxesResized(this); });
}

// Listeners are told while the handle number is still valid. finishTracking then clears the rest,
// as for a move.
void PatcherComponent::endResize() {
    if (!gesture.resizingBoxes) return;
    callListeners([&](PatcherComponentListener *l) { l->boxResizeEnded(this); });
    gesture.resizingBoxes = 0;
    gesture.resizeHandle = 0;
    finishTracking();
}

// The common end of moves and resizes. The bounding rectangle is worked out first, because it
// needs the tracked list that is cleared below.
void PatcherComponent::finishTracking() {
    Gesture &g = gesture;
    std::vector<t_atom> boxes;
    for (SelectableComponent *v : g.tracked)
        if (t_jbox *b = canvasedit::box(v)) {
            t_atom a;
            atom_setobj(&a, &b->header);
            boxes.push_back(a);
        }
    t_rect r = {0, 0, 0, 0};
    if (!boxes.empty())
        rux::jpatcher_getboxesrect(view, reinterpret_cast<rux::t_jpatcher *>(patcher), static_cast<long>(boxes.size()),
                                   boxes.data(), &r);
    // A start_fontsize left behind would make the next resize believe that the font had already
    // been recorded.
    for (SelectableComponent *v : g.tracked)
        for (const char *name : kStartProps) v->getProperties().remove(name);
    const bool any = !g.tracked.empty();
    g.tracked.clear();
    closeTransaction();
    canvasUpdateHold = 0;
    if (!any) return;
    const t_rect vis = getVisibleCanvasRect();
    // All four edges have to lie within the visible area. With 800 visible from 0, a box at x 750
    // and 100 wide ends at 850 and causes a scroll. An empty rectangle never does.
    const bool inside = r.x >= vis.x && r.y >= vis.y && r.x + r.width <= vis.x + vis.width &&
                        r.y + r.height <= vis.y + vis.height;
    if (!inside && r.width > 0 && r.height > 0)
        scrollToShow(r, true);
    else
        updateCanvasBounds();
}

void PatcherComponent::closeTransaction() {
    if (!gesture.transactionOpen) return;
    // Cleared before the transaction ends, so a nested call returns at once, and cleared even if
    // the controller is gone.
    gesture.transactionOpen = 0;
    if (rux::t_jpatchercontroller *ctl = canvasedit::controller(controller)) rux::jpatchercontroller_endtransaction(ctl);
}
