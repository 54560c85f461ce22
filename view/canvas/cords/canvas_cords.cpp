// Drawing a new cord with the mouse: it starts at an outlet, follows the pointer, finds the inlet
// it may join near the pointer, and is completed through the controller (one undoable step) or
// freed when the drag is cancelled. A segmented cord takes a bend point at every press.
#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_object.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "patcher/editing/jpatchercontroller.h"
#include "patcher/cords/jpatchline.h"
#include "view/canvas/editing/canvas_edit_util.h"
#include "view/canvas/patcher_component.h"

namespace {

t_symbol *sym(const char *s) { return gensym(s); }

rux::t_jpatchline *cord_of(t_object *o) { return reinterpret_cast<rux::t_jpatchline *>(o); }

}  // namespace

// Creates the cord outside any box, with one end joined: the box and index fill the outlet half
// (atoms 1 and 2) or the inlet half (3 and 4), and the other half gets null and -1. It refuses
// while gesture.draggedCord is set, so an earlier drag must end first. Until completeCord or
// endCord the gesture owns the cord.
bool PatcherComponent::startCord(SelectableComponent *boxView, int index, bool fromOutlet, bool segmented,
                                 juce::Point<int> worldPoint) {
    t_jbox *box = canvasedit::box(boxView);
    if (!box || !patcher || gesture.draggedCord) return false;
    t_atom av[5];
    atom_setobj(av, patcher);
    atom_setobj(av + 1, fromOutlet ? &box->header : nullptr);
    atom_setlong(av + 2, fromOutlet ? index : -1);
    atom_setobj(av + 3, fromOutlet ? nullptr : &box->header);
    atom_setlong(av + 4, fromOutlet ? -1 : index);
    auto *cord = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatchline"), 5, av));
    if (!cord) return false;
    gesture.draggedCord = cord;
    gesture.fromOutlet = fromOutlet ? 1 : 0;
    gesture.segmented = segmented ? 1 : 0;
    callListeners([&](PatcherComponentListener *l) { l->cordDragBegan(this); });
    cord_of(cord)->straightthresh = segmented ? 5.0 : 0.0;
    double x = 0, y = 0;
    worldToPatcher(worldPoint, &x, &y);
    // The loose end is itself a midpoint that follows the pointer. It lies away from the fixed
    // box: last (-1) for a cord from an outlet, first (0) for one from an inlet. updateCord moves
    // this point, so it must exist before the call below.
    object_method(cord, sym("insertsegment"), fromOutlet ? -1L : 0L, x, y);
    updateCord(worldPoint);
    return true;
}

void PatcherComponent::updateCord(juce::Point<int> worldPoint) {
    t_object *cord = gesture.draggedCord;
    if (!cord) return;
    double x = 0, y = 0;
    worldToPatcher(worldPoint, &x, &y);
    const bool fromOutlet = gesture.fromOutlet != 0;
    object_method(cord, sym("setmidpoint"), fromOutlet ? -1L : 0L, x, y);
    // The box and inlet (or outlet) the loose end may join: near the pointer, not the cord's own
    // box, not a locked background box, and one that takes such a cord.
    rux::t_jpatchline *c = cord_of(cord);
    t_jbox *own = fromOutlet ? c->box1 : c->box2;
    const long ownIndex = fromOutlet ? c->outletnum : c->inletnum;
    auto *p = reinterpret_cast<rux::t_jpatcher *>(patcher);
    SelectableComponent *target = nullptr;
    long targetIndex = -1;
    t_atom *list = nullptr;
    long count = 0;
    if (own && rux::jpatcher_getboxes(p, &list, &count) == 0 && count > 0) {
        // A segmented cord looks only right under the pointer, since its presses also set bends.
        // At (100, 60) its square spans 99 to 101 by 59 to 61; a plain drag searches 76 to 124 by
        // 36 to 84.
        const double side = gesture.segmented ? 2.0 : 48.0;
        const t_rect square = {x - side / 2, y - side / 2, side, side};
        rux::jpatcher_filter_inrect(list, &count, square, sym("patching_rect"));
        std::vector<t_atom> kept;
        for (long i = 0; i < count; ++i) {
            auto *b = static_cast<t_jbox *>(atom_getobj(list + i));
            if (b == own || (b->background && p->bglocked)) continue;
            kept.push_back(list[i]);
        }
        long n = static_cast<long>(kept.size());
        if (fromOutlet)
            rux::jpatcher_filter_canconnectfrom(kept.data(), &n, own, ownIndex);
        else
            rux::jpatcher_filter_canconnectto(kept.data(), &n, own, ownIndex);
        t_jbox *nearest = nullptr;
        if (n > 0 && rux::jpatcher_nearestbox(p, kept.data(), n, {x, y}, view, &nearest) == 0 && nearest) {
            t_atom a;
            atom_setobj(&a, &nearest->header);
            long io = -1;
            rux::jbox_nearestio(&a, view, fromOutlet ? 1 : 0, &io, x, y);
            // The receiving box comes first, then the sending box, the outlet and the inlet, so
            // the two directions swap both the boxes and the indices.
            const bool ok = io >= 0 && (fromOutlet ? jbox_canconnect(nearest, own, ownIndex, io)
                                                   : jbox_canconnect(own, nearest, io, ownIndex));
            if (ok) {
                target = findBoxView(&nearest->header);
                targetIndex = io;
            }
        }
    }
    if (list) sysmem_freeptr(list);
    if (target)
        setHover(fromOutlet ? kHoverInlet : kHoverOutlet, target, static_cast<int>(targetIndex));
    else
        setHover(kHoverNothing, nullptr, 0);
}

// Pins the present loose point as a bend by adding a new loose point beyond it. From an inlet the
// insertion at 0 pushes the old point to index 1.
void PatcherComponent::addCordPoint(juce::Point<int> worldPoint) {
    if (!gesture.draggedCord) return;
    double x = 0, y = 0;
    worldToPatcher(worldPoint, &x, &y);
    object_method(gesture.draggedCord, sym("insertsegment"), gesture.fromOutlet ? -1L : 0L, x, y);
}

void PatcherComponent::removeCordPoint() {
    t_object *cord = gesture.draggedCord;
    if (!cord) return;
    const long n = object_attr_getlong(cord, sym("nummidpoints"));
    // Takes out the bend next to the loose end and keeps the loose point. With three midpoints
    // from an outlet the loose one is 2 and index 1 goes; from an inlet the loose one is 0 and
    // again 1 goes. A single midpoint is the loose end, so nothing is removed.
    if (n >= 2) object_method(cord, sym("removesegment"), gesture.fromOutlet ? n - 2 : 1L);
}

// False means there was nothing to join and the drag goes on. True means this drag has ended, even
// when the controller turned the connection down and the cord was freed.
bool PatcherComponent::completeCord(bool shift) {
    t_object *cord = gesture.draggedCord;
    const int kind = gesture.hoverKind;
    t_jbox *target = canvasedit::box(gesture.hoverTarget);
    if (!cord || !target || (kind != kHoverInlet && kind != kHoverOutlet)) return false;
    const bool fromOutlet = gesture.fromOutlet != 0;
    // With shift the cord goes on from where it started, for the next connection.
    t_jbox *again = nullptr;
    long againIndex = -1;
    if (shift) {
        rux::t_jpatchline *c = cord_of(cord);
        again = fromOutlet ? c->box1 : c->box2;
        againIndex = fromOutlet ? c->outletnum : c->inletnum;
        if (!again || againIndex < 0) again = nullptr;
    }
    // Drops the point that followed the pointer, so that only real bends stay in the finished
    // cord.
    object_method(cord, sym("removesegment"), fromOutlet ? -1L : 0L);
    rux::t_jpatchercontroller *ctl = canvasedit::controller(controller);
    const long result = ctl ? rux::jpatchercontroller_completeconnection(cord, ctl, &target->header, gesture.hoverIndex) : -1;
    // Taken over by the patcher: no longer ours to free.
    if (result == 0) gesture.draggedCord = nullptr;
    // Must come before startCord below: it clears the gesture fields and the hover that the new
    // drag sets again.
    endCord();
    if (result == 0 && !again)
        if (SelectableComponent *v = findCordView(cord)) selectedCords.addToSelection(v);
    if (again)
        if (SelectableComponent *from = findBoxView(&again->header))
            startCord(from, static_cast<int>(againIndex), fromOutlet, true, {gesture.lastX, gesture.lastY});
    return true;
}

// Also runs after a successful completion. draggedCord is null by then, so nothing is freed, but
// listeners are still told and an open transaction is closed.
void PatcherComponent::endCord() {
    if (t_object *cord = gesture.draggedCord) {
        // Cleared before the free, so that code running inside object_free does not find a dying
        // cord in the gesture.
        gesture.draggedCord = nullptr;
        object_free(cord);
    }
    callListeners([&](PatcherComponentListener *l) { l->cordDragEnded(this); });
    if (gesture.transactionOpen) {
        if (rux::t_jpatchercontroller *ctl = canvasedit::controller(controller)) {
            t_object *before = ctl->view;
            ctl->view = view;
            rux::jpatchercontroller_endtransaction(ctl);
            ctl->view = before;
        }
        gesture.transactionOpen = 0;
    }
    gesture.segmented = 0;
    setHover(kHoverNothing, nullptr, 0);
}
