// The editing side of the mouse on a box view of an unlocked canvas: a press selects the box (or
// a cord passing over it), starts a cord from an outlet or opens an inlet's menu; a drag moves,
// duplicates (with alt) or resizes the selection as one undoable step; a release on a box that
// was already selected begins editing its text.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "rux_atom.h"
#include "rux_jbox.h"
#include "rux_object.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "kernel/messages/msgstack.h"
#include "patcher/editing/jpatchercontroller.h"
#include "box_component.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/editing/canvas_edit_util.h"
#include "view/canvas/patcher_component.h"

namespace {

t_symbol *sym(const char *s) { return gensym(s); }

// An alt-drag duplicates once the pointer has gone this far.
constexpr int kDuplicateDistance = 4;

}  // namespace

int PatcherComponent::pressOnBox(SelectableComponent *boxView, const juce::MouseEvent &e, int forcedKind,
                                 int forcedIndex, bool editFlag) {
    t_jbox *box = canvasedit::box(boxView);
    if (isLocked() || !box) return 0;
    Gesture &g = gesture;
    g.selectionChangedDuringPress = 0;
    g.liveModifiers = e.mods;
    juce::Component::SafePointer<juce::Component> alive(boxView);
    const juce::Point<int> p = world->getLocalPoint(e.eventComponent, e.getPosition());
    // A text edit ends (its box may be made again from the new text, taking this view with it).
    if (forcedKind != kHoverSizer) endEditBox();
    if (!alive) return 0;
    int kind = forcedKind, index = forcedIndex;
    if (!forcedKind) {
        deleteHoverOverlays();
        if (g.draggedCord) {
            // A press while a segmented cord is drawn: control cancels it, an inlet near the
            // pointer completes it, anywhere else it takes a bend point.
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
        double x = 0, y = 0;
        worldToPatcher(p, &x, &y);
        long k = JBOX_HITTEST_NOTHING, i = 0;
        jbox_hittest_io(box, view, &k, &i, x, y);
        kind = static_cast<int>(k);
        index = static_cast<int>(i);
        if ((kind == kHoverInlet || kind == kHoverOutlet) && !getLayer(kLayerCords)->isVisible()) kind = kHoverBox;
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
    if (kind != kHoverInlet && !inspectorButton && viewport) viewport->autoscroll = 1;
    setHover(kind, boxView, index);
    g.downModifiers = e.mods;
    g.duplicated = 0;
    g.pressKind = kind;
    g.pressIndex = index;
    if (kind == kHoverOutlet) {
        deselectAll();
        const bool segmented = (preferences_getchar("segpatchcords") != 0) != e.mods.isShiftDown();
        startCord(boxView, index, true, segmented, p);
    } else if (kind == kHoverInlet) {
        // The inlet's menu of messages and attributes (with alt, the one that joins a control).
        jbox_contextmenu(e.mods.isAltDown() ? 3 : 0, box, view, index);
        if (!alive) return 0;
    } else if (kind == kHoverBox || kind == kHoverSizer) {
        g.pressedView = boxView;
        callListeners([&](PatcherComponentListener *l) { l->boxMouseDown(this); });
        if (!alive) return 0;
    }
    if (g.pressedView == boxView) {
        const bool shift = e.mods.isShiftDown();
        bool edit = true;
        if (shift) {
            if (!boxView->isSelected()) {
                selectedBoxes.addToSelection(boxView);
                g.addedByClick = 1;
            }
        } else if (!boxView->isSelected()) {
            deselectAll();
            selectedBoxes.addToSelection(boxView);
            edit = preferences_getchar(isPresentation() ? "selecttextonclick_presentation"
                                                        : "selecttextonclick_patching") != 0;
        }
        if (edit && !shift && !e.mods.isCommandDown() && !e.mods.isAltDown() && editFlag) g.editOnRelease = 1;
        // The right button opens the box's own menu over the selection it made.
        if (e.mods.isPopupMenu() && kind == kHoverBox) {
            g.editOnRelease = 0;
            jbox_contextmenu(0, box, view, 0);
        }
    }
    g.lastX = p.x;
    g.lastY = p.y;
    return 0;
}

int PatcherComponent::dragOnBox(SelectableComponent *boxView, const juce::MouseEvent &e) {
    Gesture &g = gesture;
    g.liveModifiers = e.mods;
    const juce::Point<int> p = world->getLocalPoint(e.eventComponent, e.getPosition());
    juce::Component::SafePointer<juce::Component> alive(this);
    if (g.draggedCord) {
        updateCord(p);
    } else if (g.segmentCord) {
        moveSegmentTo(p);
    } else if (!isLocked() && g.pressKind == kHoverBox && g.pressedView == boxView) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        worldToPatcher({g.downX, g.downY}, &x0, &y0);
        worldToPatcher(p, &x1, &y1);
        bool go = true;
        if (g.downModifiers.isAltDown() && !g.duplicated) {
            // An alt-drag copies the selection once the pointer has really moved.
            if (std::max(std::abs(p.x - g.downX), std::abs(p.y - g.downY)) < kDuplicateDistance) {
                go = false;
            } else if (rux::t_jpatchercontroller *ctl = canvasedit::controller(controller)) {
                if (!g.transactionOpen) {
                    rux::jpatchercontroller_begintransaction_forcommand(sym("dup"), ctl);
                    g.transactionOpen = 1;
                }
                g.lastDuplicate[2] = g.lastDuplicate[3] = 0;
                const int32_t saved = ctl->pasteat;
                ctl->pasteat = 1;
                duplicate();
                ctl->pasteat = saved;
                g.duplicated = 1;
                g.pressedView = nullptr;
                if (!alive) return 0;
            }
        }
        if (go) {
            if (!g.movingBoxes) beginMoveSelection();
            moveBy(x1 - x0, y1 - y0);
        }
    } else if (!isLocked() && g.duplicated && g.pressKind == kHoverBox) {
        // The copies move on after the duplicate took the press from the original.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        worldToPatcher({g.downX, g.downY}, &x0, &y0);
        worldToPatcher(p, &x1, &y1);
        if (!g.movingBoxes) beginMoveSelection();
        moveBy(x1 - x0, y1 - y0);
    } else if (!isLocked() && g.pressKind == kHoverSizer) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        worldToPatcher({g.downX, g.downY}, &x0, &y0);
        worldToPatcher(p, &x1, &y1);
        if (!g.resizingBoxes) {
            if (t_jbox *edited = canvasedit::box(editBox)) {
                t_atom a;
                atom_setobj(&a, &edited->header);
                beginResize(g.pressIndex, 1, &a);
            } else {
                beginResizeSelection(g.pressIndex);
            }
        }
        resizeBy(x1 - x0, y1 - y0);
    }
    g.lastX = p.x;
    g.lastY = p.y;
    return 0;
}

int PatcherComponent::releaseOnBox(SelectableComponent *boxView, const juce::MouseEvent &e) {
    Gesture &g = gesture;
    if (isLocked()) return 0;
    g.liveModifiers = e.mods;
    juce::Component::SafePointer<juce::Component> alive(boxView);
    const bool cordDrawn = g.draggedCord != nullptr;
    // A straight cord ends with the button: joined when it was dragged to an inlet, else dropped.
    // A click on an outlet alone joins nothing, even with an inlet near enough to be found.
    if (g.draggedCord) {
        if (!g.segmented && !(e.mouseWasDraggedSinceMouseDown() && completeCord(e.mods.isShiftDown()))) endCord();
    } else if (g.pressKind == kHoverBox && g.pressedView == boxView && !g.movingBoxes && !g.resizingBoxes &&
               !g.duplicated) {
        if (e.mods.isShiftDown()) {
            if (!g.addedByClick) selectedBoxes.deselect(boxView);
        } else if (e.mods.isAltDown()) {
            // Alt-click opens the box's help (not for a view that an owner holds).
            if (auto *bv = dynamic_cast<BoxComponent *>(boxView)) bv->openHelp();
        } else if (!e.mods.isPopupMenu()) {
            deselectAll();
            bool editing = false;
            if (g.editOnRelease && !rux::msgstack_flag(rux::msgstack_hold))
                if (auto *bv = dynamic_cast<BoxComponent *>(boxView)) editing = bv->beginEditing(nullptr);
            if (!editing && alive) selectedBoxes.addToSelection(boxView);
        }
    }
    bool rightClick = false;
    if (e.mods.isPopupMenu()) {
        if (g.ignoreNextRelease)
            g.ignoreNextRelease = 0;
        else
            rightClick = true;
    }
    const bool segmentMoved = g.segmentCord != nullptr;
    g.previousPressKind = g.pressKind;
    g.pressKind = kHoverNothing;
    g.pressIndex = 0;
    g.pressedView = nullptr;
    g.rubberBand = 0;
    g.editOnRelease = 0;
    g.duplicated = 0;
    g.segmentIndex = 0;
    g.segmentCord = nullptr;
    g.addedByClick = 0;
    canvasUpdateHold = 0;
    closeTransaction();
    endResize();
    endMove();
    if (!cordDrawn) callListeners([&](PatcherComponentListener *l) { l->boxMouseUp(this); });
    if (segmentMoved) updateCanvasBounds();
    if (rightClick) g.ignoreNextRelease = 1;
    return 0;
}
