// The editing side of the mouse on a box view of an unlocked canvas: a press selects the box (or
// a cord passing over it), a drag moves the selection through the controller as one undoable
// step, and a release on a box that was already selected begins editing its text.
#include <vector>

#include "rux_atom.h"
#include "rux_jbox.h"
#include "rux_object.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "kernel/msgstack.h"
#include "patcher/jpatchercontroller.h"
#include "view/canvas/box_component.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/canvas_edit_util.h"
#include "view/canvas/patcher_component.h"

namespace {

// Runs a press, a drag and a release on a box view as one gesture, whose state is kept in the
// canvas's `gesture` between calls. pressOnBox() ends a running text edit, finds what lies under
// the pointer and records it. dragOnBox() moves the selected boxes by the pointer's step since the
// last call and opens a transaction at the first step. releaseOnBox() finishes a straight cord,
// settles the selection or begins editing, then clears the state and closes the transaction.
t_symbol *sym(const char *s) { return gensym(s); }

// Each moved view keeps where its box was when the move began.
void mark_start(SelectableComponent *v, const t_rect &r) {
    auto &props = v->getProperties();
    props.set("start_x", r.x);
    props.set("start_y", r.y);
    props.set("start_width", r.width);
    props.set("start_height", r.height);
}

}  // namespace

int PatcherComponent::pressOnBox(SelectableComponent *boxView, const juce::MouseEvent &e, int forcedKind,
                                 int forcedIndex, bool editFlag) {
    t_jbox *box = canvasedit::box(boxView);
    if (isLocked() || !box) return 0;
    Gesture &g = gesture;
    g.selectionChangedDuringPress = 0;
    juce::Component::SafePointer<juce::Component> alive(boxView);
    // A text edit ends (its box may be made again from the new text, taking this view with it).
    if (forcedKind != kHoverSizer) endEditBox();
    if (!alive) return 0;
    // The event may come from another component, so the point is converted to the world's
    // coordinates, which the cord and lastX and lastY use.
    const juce::Point<int> p = world->getLocalPoint(e.eventComponent, e.getPosition());
    if (!forcedKind && g.draggedCord) {
        // A press while a segmented cord is drawn: control cancels it, an inlet near the pointer
        // completes it, anywhere else it takes a bend point.
        if (e.mods.isCommandDown()) {
            endCord();
        } else {
            updateCord(p);
            if (!completeCord(e.mods.isShiftDown())) addCordPoint(p);
        }
        g.lastX = p.x;
        g.lastY = p.y;
        return 0;
    }
    int kind = forcedKind, index = forcedIndex;
    // A caller that already knows the part pressed forces its kind, which skips the hit test and
    // the search for a cord.
    if (!forcedKind) {
        double x = 0, y = 0;
        worldToPatcher(p, &x, &y);
        long k = JBOX_HITTEST_NOTHING, i = 0;
        jbox_hittest_io(box, view, &k, &i, x, y);
        kind = static_cast<int>(k);
        index = static_cast<int>(i);
        // With the cord layer hidden, a press on an inlet or outlet counts as a press on the box,
        // so it selects or moves it instead of starting a cord.
        if ((kind == kHoverInlet || kind == kHoverOutlet) && !getLayer(kLayerCords)->isVisible()) kind = kHoverBox;
        // A cord over the box's body wins over the box, but inlets and outlets win over the cord.
        if (kind != kHoverInlet && kind != kHoverOutlet) {
            long segment = 0;
            if (SelectableComponent *cv = cordViewAt(p, &segment)) {
                cordPress(cv, segment, e);
                g.lastX = p.x;
                g.lastY = p.y;
                return 0;
            }
        }
    }
    if (kind != kHoverInlet && viewport) viewport->autoscroll = 1;
    setHover(kind, boxView, index);
    g.downModifiers = e.mods;
    g.duplicated = 0;
    g.pressKind = kind;
    g.pressIndex = index;
    if (kind == kHoverOutlet) {
        deselectAll();
        // Shift reverses the preference: with it on, Shift draws a straight cord; with it off,
        // Shift draws a segmented one.
        const bool segmented = (preferences_getchar("segpatchcords") != 0) != e.mods.isShiftDown();
        startCord(boxView, index, true, segmented, p);
    } else if (kind == kHoverBox || kind == kHoverSizer) {
        g.pressedView = boxView;
        callListeners([&](PatcherComponentListener *l) { l->boxMouseDown(this); });
    }
    if (g.pressedView == boxView) {
        const bool shift = e.mods.isShiftDown();
        if (shift) {
            if (!boxView->isSelected()) {
                selectedBoxes.addToSelection(boxView);
                // Tells the release that this press added the box, since a Shift-click otherwise
                // deselects it there.
                g.addedByClick = 1;
            }
        } else {
            // A box that was already selected may be edited by this click; one selected just now
            // may be edited only if the preference for the current display says so.
            bool edit = true;
            if (!boxView->isSelected()) {
                deselectAll();
                selectedBoxes.addToSelection(boxView);
                edit = preferences_getchar(isPresentation() ? "selecttextonclick_presentation"
                                                            : "selecttextonclick_patching") != 0;
            }
            // Only noted here, because the press may still turn into a drag that moves the box.
            if (edit && !e.mods.isCommandDown() && !e.mods.isAltDown() && editFlag) g.editOnRelease = 1;
        }
    }
    g.lastX = p.x;
    g.lastY = p.y;
    return 0;
}

int PatcherComponent::dragOnBox(SelectableComponent *boxView, const juce::MouseEvent &e) {
    Gesture &g = gesture;
    const juce::Point<int> p = world->getLocalPoint(e.eventComponent, e.getPosition());
    rux::t_jpatchercontroller *ctl = canvasedit::controller(controller);
    if (g.draggedCord) {
        updateCord(p);
        g.lastX = p.x;
        g.lastY = p.y;
        return 0;
    }
    // An event without movement starts nothing, so such a press still counts as a click on
    // release.
    if (!isLocked() && ctl && g.pressKind == kHoverBox && g.pressedView == boxView && (p.x != g.lastX || p.y != g.lastY)) {
        std::vector<t_atom> boxes;
        for (int i = 0; i < selectedBoxes.getNumSelected(); ++i) {
            SelectableComponent *v = selectedBoxes.getSelectedItem(i);
            t_atom a;
            atom_setobj(&a, v->getModelObject());
            boxes.push_back(a);
        }
        if (!boxes.empty()) {
            t_symbol *attr = sym(isPresentation() ? "presentation_rect" : "patching_rect");
            // This part runs at the first step only; releaseOnBox() resets the flags.
            if (!g.movingBoxes) {
                g.movingBoxes = 1;
                canvasUpdateHold = 1;
                // The presentation rectangle is recorded only when the canvas shows the
                // presentation and the box belongs to it.
                for (int i = 0; i < selectedBoxes.getNumSelected(); ++i) {
                    SelectableComponent *v = selectedBoxes.getSelectedItem(i);
                    if (t_jbox *b = canvasedit::box(v))
                        mark_start(v, isPresentation() && b->presentation ? b->presentation_rect : b->patching_rect);
                }
                // Opened before the first box moves and closed on release, so that all steps of
                // the drag fall within one transaction.
                if (!g.transactionOpen) {
                    rux::jpatchercontroller_begintransaction(sym("move"), ctl);
                    g.transactionOpen = 1;
                }
                callListeners([&](PatcherComponentListener *l) { l->boxMoveBegan(this); });
            }
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            // Both points are converted before they are subtracted, so the step is in patcher
            // units: 40 and then 47 move the boxes by 7.
            worldToPatcher({g.lastX, g.lastY}, &x0, &y0);
            worldToPatcher(p, &x1, &y1);
            {
                // The block ends this object's life before the listeners hear of the move.
                QuietPlacement quiet(*this);
                rux::jpatchercontroller_moveboxes_by(ctl, attr, x1 - x0, y1 - y0, static_cast<long>(boxes.size()),
                                                     boxes.data());
            }
            callListeners([&](PatcherComponentListener *l) { l->boxesMoved(this); });
        }
    }
    // The next step starts here; without this each event would add the whole distance again.
    g.lastX = p.x;
    g.lastY = p.y;
    return 0;
}

int PatcherComponent::releaseOnBox(SelectableComponent *boxView, const juce::MouseEvent &e) {
    Gesture &g = gesture;
    if (isLocked()) return 0;
    juce::Component::SafePointer<juce::Component> alive(boxView);
    // Read before the flag is cleared below, as it decides both whether this was a click and
    // whether a move has to be ended.
    const bool moved = g.movingBoxes != 0;
    // A straight cord ends with the button: joined when an inlet was found, else dropped.
    if (g.draggedCord && !g.segmented && !completeCord(e.mods.isShiftDown())) endCord();
    if (g.pressKind == kHoverBox && g.pressedView == boxView && !moved && !g.resizingBoxes && !g.duplicated) {
        if (e.mods.isShiftDown()) {
            // A Shift-click toggles: a box selected earlier is taken out, one that this press
            // added stays in.
            if (!g.addedByClick) selectedBoxes.deselect(boxView);
        } else if (e.mods.isAltDown()) {
            // Alt-click opens the box's help (not for a view that an owner holds).
            if (auto *bv = dynamic_cast<BoxComponent *>(boxView)) bv->openHelp();
        } else if (!e.mods.isPopupMenu()) {
            deselectAll();
            bool editing = false;
            if (g.editOnRelease && !rux::msgstack_flag(rux::msgstack_hold))
                if (auto *bv = dynamic_cast<BoxComponent *>(boxView)) editing = bv->beginEditing(nullptr);
            // The box is selected only when no editing began, and only if its view outlived the
            // attempt.
            if (!editing && alive) selectedBoxes.addToSelection(boxView);
        }
    }
    g.previousPressKind = g.pressKind;
    g.pressKind = kHoverNothing;
    g.pressIndex = 0;
    g.pressedView = nullptr;
    g.rubberBand = 0;
    g.editOnRelease = 0;
    g.duplicated = 0;
    g.segmentIndex = 0;
    g.addedByClick = 0;
    canvasUpdateHold = 0;
    // The flag is cleared even when there is no controller left to end the transaction with.
    if (g.transactionOpen) {
        if (rux::t_jpatchercontroller *ctl = canvasedit::controller(controller)) rux::jpatchercontroller_endtransaction(ctl);
        g.transactionOpen = 0;
    }
    if (moved) {
        g.movingBoxes = 0;
        // Listeners hear of the move's end after the transaction is closed and before boxMouseUp.
        callListeners([&](PatcherComponentListener *l) { l->boxMoveEnded(this); });
        setCanvasUpdate();
    }
    callListeners([&](PatcherComponentListener *l) { l->boxMouseUp(this); });
    return 0;
}
