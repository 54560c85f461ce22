// The mouse on the canvas itself: hover over cords, presses on the empty canvas and on cords, the
// selection rectangle, segment moves, and the double click that opens the object palette. Every
// change of the patcher goes through its controller inside a transaction.
#include <algorithm>
#include <cmath>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_jbox.h"
#include "rux_jpatchercontroller.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/editing/jpatchercontroller.h"
#include "tools/clue/jclue.h"
#include "view/canvas/boxes/box_component.h"
#include "canvas_edit_util.h"
#include "view/canvas/painting/canvas_overlays.h"
#include "view/canvas/boxes/inspector_button.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/cords/patchline_component.h"

namespace {

// The width and height of a new object box, in canvas units.
constexpr double kNewBoxWidth = 100.0;
constexpr double kNewBoxHeight = 22.0;

t_symbol *sym(const char *s) { return gensym(s); }

// Takes null, so a layer slot can be passed unchecked. It reads the component's own visible flag
// and not those of its parents.
bool shown(juce::Component *c) { return c && c->isVisible(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The content hands its events to the canvas.

void PatcherContentComponent::mouseMove(const juce::MouseEvent &e) { owner->mouseMove(e); }
// The event is passed on unconverted, with eventComponent still naming the component it came to.
// That is why the canvas handlers start by converting the position from e.eventComponent into
// world coordinates.
void PatcherContentComponent::mouseEnter(const juce::MouseEvent &e) { owner->mouseEnter(e); }
void PatcherContentComponent::mouseExit(const juce::MouseEvent &e) { owner->mouseExit(e); }
void PatcherContentComponent::mouseDown(const juce::MouseEvent &e) { owner->mouseDown(e); }
void PatcherContentComponent::mouseDrag(const juce::MouseEvent &e) { owner->mouseDrag(e); }
void PatcherContentComponent::mouseUp(const juce::MouseEvent &e) { owner->mouseUp(e); }
void PatcherContentComponent::mouseDoubleClick(const juce::MouseEvent &e) { owner->mouseDoubleClick(e); }
bool PatcherContentComponent::keyPressed(const juce::KeyPress &key) { return owner->keyPressed(key); }

// ---------------------------------------------------------------------------------------------
// Hover

void PatcherComponent::setHover(int kind, SelectableComponent *target, int index) {
    Gesture &g = gesture;
    // Repeated moves over the same spot tell the listeners nothing. A change of index alone, such
    // as going from inlet 0 to inlet 1 of one box, does count as a change and sends an end and a
    // begin.
    if (g.hoverKind == kind && g.hoverTarget == target && g.hoverIndex == index) return;
    // kHoverNothing falls into the default case, so going from empty canvas to a cord sends just
    // cordHoverBegan, and leaving it again just cordHoverEnded.
    auto tell = [this](int k, bool began) {
        callListeners([&](PatcherComponentListener *l) {
            switch (k) {
                case kHoverBox: began ? l->boxHoverBegan(this) : l->boxHoverEnded(this); break;
                case kHoverInlet: began ? l->inletHoverBegan(this) : l->inletHoverEnded(this); break;
                case kHoverOutlet: began ? l->outletHoverBegan(this) : l->outletHoverEnded(this); break;
                case kHoverCord: began ? l->cordHoverBegan(this) : l->cordHoverEnded(this); break;
                default: break;
            }
        });
    };
    // The end is sent while the gesture still holds the old target and the begin once it holds the
    // new one. A listener that reads the hover therefore finds the target its call is about in
    // both cases.
    tell(g.hoverKind, false);
    g.hoverKind = kind;
    g.hoverTarget = target;
    g.hoverIndex = index;
    tell(kind, true);
}

// Finds the cord view under a point in world coordinates, or null. Selected cords are tried first,
// so where cords cross the selected one keeps the pointer. The segment may be null and is written
// only on a hit, so callers set their own default.
SelectableComponent *PatcherComponent::cordViewAt(juce::Point<int> worldPoint, long *segment) {
    PatcherLayerComponent *cords = layers[kLayerCords];
    if (!shown(cords)) return nullptr;
    auto hit = [&](SelectableComponent *v) {
        auto *cv = dynamic_cast<PatchlineComponent *>(v);
        if (!cv || !cv->isVisible()) return false;
        const juce::Point<int> p = cv->getLocalPoint(world, worldPoint);
        long s = 0;
        if (!cv->hitTestPoint(p.x, p.y, &s)) return false;
        if (segment) *segment = s;
        return true;
    };
    for (int i = 0; i < selectedCords.getNumSelected(); ++i)
        if (hit(selectedCords.getSelectedItem(i))) return selectedCords.getSelectedItem(i);
    // Only a view whose rectangle meets the probe around the point can be hit: the cord layer's
    // index finds them (a pixel of margin covers the rounding through the layer), and they are
    // tried in the order of cordViews.
    const juce::Point<int> p = cords->getLocalPoint(world, worldPoint);
    // At zoom 1.0 the probe is 3 and the margin 3 / 2 + 2 = 3, giving a square of 7 pixels centred
    // on the point. At zoom 0.25 the product truncates to 0, the probe is raised to 1 and the
    // square is 5 pixels wide.
    const int probe = std::max(1, static_cast<int>(zoomState->zoom * 3.0));
    const int margin = probe / 2 + 2;
    std::vector<int> &found = cordScratch;
    cords->getChildIndex().childrenMeeting(*cords, {p.x - margin, p.y - margin, 2 * margin + 1, 2 * margin + 1}, found);
    // Both lists are members, so their storage is reused from one mouse move to the next. They
    // hold nothing between calls, and a nested call would overwrite the list being walked.
    auto &candidates = cordCandidates;
    candidates.clear();
    for (int position : found) {
        auto *v = dynamic_cast<SelectableComponent *>(cords->getChildIndex().child(position));
        // A child of the layer without an entry in cordNumbers is left out, as it has no place in
        // the order.
        auto number = v ? cordNumbers.find(v) : cordNumbers.end();
        if (number != cordNumbers.end()) candidates.emplace_back(number->second, v);
    }
    // Pairs compare by number first, which puts the views back into cord order whatever order the
    // index returned them in.
    std::sort(candidates.begin(), candidates.end());
    for (const auto &candidate : candidates)
        if (hit(candidate.second)) return candidate.second;
    return nullptr;
}

// The counterpart of mouseMove for a pointer over a box. It decides between the box's body, its
// inlets and outlets, and a cord that runs across it.
void PatcherComponent::hoverOverBox(SelectableComponent *boxView, juce::Point<int> worldPoint) {
    auto *box = canvasedit::box(boxView);
    if (!box) return;
    // While a cord is being dragged the pointer only leads the cord; the hover stays as it was.
    if (gesture.draggedCord) {
        updateCord(worldPoint);
        return;
    }
    double x = 0, y = 0;
    worldToPatcher(worldPoint, &x, &y);
    long kind = JBOX_HITTEST_NOTHING, index = 0;
    jbox_hittest_io(box, view, &kind, &index, x, y);
    if (kind == JBOX_HITTEST_NOTHING || kind == JBOX_HITTEST_BOX)
        if (SelectableComponent *cv = cordViewAt(worldPoint, nullptr)) {
            setHover(kHoverCord, cv, 0);
            return;
        }
    // While cords are hidden an inlet or outlet counts as the body.
    if ((kind == JBOX_HITTEST_INLET || kind == JBOX_HITTEST_OUTLET) && !shown(layers[kLayerCords]))
        kind = JBOX_HITTEST_BOX;
    // The hit test's kind is passed on as a hover kind, so the kHover values for box, inlet and
    // outlet must stay equal to the JBOX_HITTEST ones. For nothing, target and index are cleared
    // too, so that setHover sees one single empty state and not a different one for each box.
    setHover(static_cast<int>(kind), kind == JBOX_HITTEST_NOTHING ? nullptr : boxView,
             static_cast<int>(kind == JBOX_HITTEST_NOTHING ? 0 : index));
    // Sent on each move over the body, including those where setHover returned early because
    // nothing had changed.
    if (kind == JBOX_HITTEST_BOX) callListeners([&](PatcherComponentListener *l) { l->boxMouseMoved(this); });
}

// ---------------------------------------------------------------------------------------------
// Canvas slots

void PatcherComponent::mouseMove(const juce::MouseEvent &e) {
    const juce::Point<int> p = world->getLocalPoint(e.eventComponent, e.getPosition());
    gesture.lastX = p.x;
    gesture.lastY = p.y;
    deleteHoverOverlays();
    if (gesture.draggedCord) {
        updateCord(p);
        return;
    }
    long segment = 0;
    if (SelectableComponent *cv = cordViewAt(p, &segment))
        setHover(kHoverCord, cv, static_cast<int>(segment));
    else
        setHover(kHoverNothing, nullptr, 0);
}

void PatcherComponent::deleteHoverOverlays() {
    if (sizingOverlay) {
        // Deleting a juce component also takes it out of its parent, so only the pointer is left
        // to clear. Left standing, it would be deleted again on the next move.
        delete sizingOverlay;
        sizingOverlay = nullptr;
    }
    // The inspector button hands its own press on to the box: it stays until that press ends
    // (its release asks for the inspector).
    auto *button = dynamic_cast<InspectorButtonComponent *>(inspectorButton);
    if (inspectorButton && !(button && button->isPressed())) {
        delete inspectorButton;
        inspectorButton = nullptr;
    }
}

void PatcherComponent::mouseEnter(const juce::MouseEvent &e) {
    // Only a box view under the pointer matters here: locked, it shows its annotation.
    auto *bv = e.originalComponent ? e.originalComponent->findParentComponentOfClass<BoxComponent>() : nullptr;
    // findParentComponentOfClass starts at the parent, so a box view that is itself the original
    // component has to be tested separately.
    if (!bv) bv = dynamic_cast<BoxComponent *>(e.originalComponent);
    if (bv && isLocked()) bv->showClue();
}

void PatcherComponent::mouseExit(const juce::MouseEvent &e) {
    auto *bv = e.originalComponent ? e.originalComponent->findParentComponentOfClass<BoxComponent>() : nullptr;
    if (!bv) bv = dynamic_cast<BoxComponent *>(e.originalComponent);
    // There is no test of the lock here, unlike in mouseEnter: the empty texts are sent even if
    // the canvas was unlocked while the pointer was over the box.
    if (bv) jclue_show("", -1, "");
}

// Starts a press in a fixed order: the gesture is reset, an open text edit is ended, and only then
// does a locked canvas stop. After that a cord in progress takes the press before cords under the
// pointer do, and the empty canvas comes last.
void PatcherComponent::mouseDown(const juce::MouseEvent &e) {
    Gesture &g = gesture;
    const juce::Point<int> p = world->getLocalPoint(e.eventComponent, e.getPosition());
    if (isShowing()) grabKeyboardFocus();
    g.buttonDown = 1;
    g.selectionChangedDuringPress = 0;
    g.ignoreNextRelease = 0;
    g.downX = g.lastX = p.x;
    g.downY = g.lastY = p.y;
    g.downModifiers = g.liveModifiers = e.mods;
    g.rubberBandRect = {p.x, p.y, 0, 0};
    endEditBox();
    if (isLocked()) return;
    if (viewport) viewport->autoscroll = 1;
    if (view) object_notify(view, sym("startdrag"), nullptr);
    // A cord being dragged across several clicks takes the whole press. Alt removes a point;
    // otherwise the cord is brought to the press and connected if possible, and a press that
    // connects nothing becomes a new point of the cord.
    if (g.draggedCord) {
        if (e.mods.isAltDown()) {
            removeCordPoint();
        } else {
            updateCord(p);
            if (!completeCord(e.mods.isShiftDown())) addCordPoint(p);
        }
        return;
    }
    // Shift extends the selection and a right click may be meant for it, so both keep it. The
    // boxes are deselected now, but the cords only once no cord was hit: cordViewAt prefers
    // selected cords, and cordPress must still see whether the pressed one was selected.
    const bool keep = e.mods.isShiftDown() || e.mods.isPopupMenu();
    if (!keep) selectedBoxes.deselectAll();
    long segment = 0;
    if (SelectableComponent *cv = cordViewAt(p, &segment)) {
        cordPress(cv, segment, e);
        return;
    }
    if (!keep) selectedCords.deselectAll();
}

void PatcherComponent::cordPress(SelectableComponent *cordView, long segment, const juce::MouseEvent &e) {
    Gesture &g = gesture;
    g.pressKind = kHoverCord;
    g.pressIndex = static_cast<int>(segment);
    g.downModifiers = e.mods;
    g.pressedView = cordView;
    t_atom cord;
    atom_setobj(&cord, cordView->getModelObject());
    rux::t_jpatchercontroller *ctl = canvasedit::controller(controller);
    const bool right = e.mods.isPopupMenu();
    // Segments count from 0 and the controller is given the index one lower: pressing segment 2
    // removes index 1. Segment 0 has no such index and goes on as an ordinary press.
    if (e.mods.isCommandDown() && segment > 0) {
        if (ctl) rux::jpatchercontroller_removesegment(&cord, ctl, segment - 1);
        return;
    }
    if (e.mods.isShiftDown()) {
        if (cordView->isSelected())
            selectedCords.deselect(cordView);
        else
            selectedCords.addToSelection(cordView);
        if (right && selectedCords.getNumSelected() > 0) g.ignoreNextRelease = !g.ignoreNextRelease;
        return;
    }
    // A right press on a cord that is already selected keeps the other selected cords with it. In
    // the other cases the pressed cord becomes the whole selection.
    if (!(cordView->isSelected() && right)) deselectAll();
    selectedCords.addToSelection(cordView);
    if (right) {
        g.ignoreNextRelease = !g.ignoreNextRelease;
        return;
    }
    // Only a segment between two midpoints can be moved, since the first and last hang on a box.
    // With 4 midpoints the segments are 0 to 4, and 1, 2 and 3 can be dragged.
    const long mids = object_attr_getlong(cordView->getModelObject(), sym("nummidpoints"));
    if (segment > 0 && segment < mids && ctl) {
        g.segmentCord = cordView;
        g.segmentIndex = static_cast<int>(segment);
        // Opened at the press and closed in mouseUp, so all steps of one drag fall into a single
        // transaction. The flag keeps a second one from being opened inside it.
        if (!g.transactionOpen) {
            rux::jpatchercontroller_begintransaction(sym("movesegment"), ctl);
            g.transactionOpen = 1;
        }
        g.firstSegmentStep = 1;
    }
}

void PatcherComponent::mouseDrag(const juce::MouseEvent &e) {
    if (isLocked()) return;
    Gesture &g = gesture;
    g.liveModifiers = e.mods;
    const juce::Point<int> p = world->getLocalPoint(e.eventComponent, e.getPosition());
    if (viewport && viewport->autoscroll) viewport->mouseDrag(e.getEventRelativeTo(viewport));
    if (g.draggedCord) {
        updateCord(p);
        g.lastX = p.x;
        g.lastY = p.y;
        return;
    }
    if (g.segmentCord) {
        moveSegmentTo(p);
        return;
    }
    // A press on a cord that moves no segment must not turn into a selection rectangle.
    if (g.pressKind != kHoverNothing) return;
    const juce::Rectangle<int> old = g.rubberBandRect;
    // The two points may be any opposite corners. A press at (50, 40) dragged to (10, 90) gives x
    // 10, y 40, width 40 and height 50.
    g.rubberBandRect = juce::Rectangle<int>(juce::Point<int>(g.downX, g.downY), p);
    // On the first step only, each selected view is marked, after the marks of an earlier drag are
    // removed. selectByRectangle compares against these marks when shift is held.
    if (!g.rubberBand) {
        g.rubberBand = 1;
        for (auto *views : {&boxViews, &cordViews})
            for (SelectableComponent *v : *views) v->getProperties().remove("selected_at_drag_start");
        for (SelectedComponentSet *set : {&selectedBoxes, &selectedCords})
            for (int i = 0; i < set->getNumSelected(); ++i)
                set->getSelectedItem(i)->getProperties().set("selected_at_drag_start", true);
    }
    world->repaint(old.expanded(1));
    world->repaint(g.rubberBandRect.expanded(1));
    g.lastX = p.x;
    g.lastY = p.y;
    selectByRectangle(e.mods.isAltDown(), g.rubberBandRect, e.mods.isShiftDown());
}

// Moves the pressed segment by the distance since the last step, not since the press. lastX and
// lastY must therefore be advanced after each step, or the same distance would be applied again.
void PatcherComponent::moveSegmentTo(juce::Point<int> p) {
    Gesture &g = gesture;
    if (!g.segmentCord) return;
    // Stays set for the whole drag; mouseUp clears it and then updates the canvas bounds once.
    canvasUpdateHold = 1;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    worldToPatcher({g.lastX, g.lastY}, &x0, &y0);
    worldToPatcher(p, &x1, &y1);
    t_atom cord;
    atom_setobj(&cord, g.segmentCord->getModelObject());
    if (rux::t_jpatchercontroller *ctl = canvasedit::controller(controller))
        rux::jpatchercontroller_movesegment(&cord, ctl, g.firstSegmentStep, g.segmentIndex, x1 - x0, y1 - y0);
    g.firstSegmentStep = 0;
    g.lastX = p.x;
    g.lastY = p.y;
}

// A background box depends on the background layer and its lock, any other view on the box layer.
// In presentation the box must also be marked as part of it, which a view without a box never is.
bool PatcherComponent::boxSelectable(SelectableComponent *v) const {
    const t_jbox *b = canvasedit::box(v);
    const auto *p = reinterpret_cast<const rux::t_jpatcher *>(patcher);
    if (b && b->background) {
        if ((p && p->bglocked) || !shown(layers[kLayerBackground])) return false;
    } else if (!shown(layers[kLayerBoxes])) {
        return false;
    }
    return !isPresentation() || (b && b->presentation);
}

void PatcherComponent::selectAll() {
    if (isLocked()) return;
    selectedCords.deselectAll();
    for (SelectableComponent *v : boxViews)
        if (boxSelectable(v) && !v->isSelected()) selectedBoxes.addToSelection(v);
}

void PatcherComponent::selectByRectangle(bool alt, juce::Rectangle<int> r, bool shift) {
    if (isLocked()) return;
    const bool presentation = isPresentation();
    const double zoom = getZoom();
    // Each side of a box is pulled in before the test, so grazing its edge does not select it: 3
    // pixels at zoom 1.0, and 1 at zoom 0.5, where 1.5 is truncated.
    const int inset = static_cast<int>(3.0 * zoom);
    auto wanted = [&](SelectableComponent *v, bool meets) {
        const bool before = static_cast<bool>(v->getProperties()["selected_at_drag_start"]);
        // With shift the rectangle inverts the state from the start of the drag: a box selected
        // then and met now is dropped. Comparing with the start and not the last step means a box
        // is restored when the rectangle shrinks away from it.
        return shift ? meets != before : meets;
    };
    selectedBoxes.deselectAll();
    for (SelectableComponent *v : boxViews) {
        if (!boxSelectable(v)) continue;
        const juce::Rectangle<int> bounds = world->getLocalArea(v->getParentComponent(), v->getBounds()).reduced(inset);
        if (wanted(v, bounds.intersects(r))) selectedBoxes.addToSelection(v);
    }
    // Cords join only with Alt, and only where they can be seen. Otherwise the cord selection is
    // left as it is, not cleared.
    if (!alt || presentation || !shown(layers[kLayerCords])) return;
    selectedCords.deselectAll();
    for (SelectableComponent *v : cordViews) {
        bool meets = false;
        if (auto *cv = dynamic_cast<PatchlineComponent *>(v)) {
            long segment = 0;
            meets = cv->isVisible() && cv->hitTestRect(r, &segment);
        }
        if (wanted(v, meets)) selectedCords.addToSelection(v);
    }
}

void PatcherComponent::mouseUp(const juce::MouseEvent &e) {
    Gesture &g = gesture;
    // Comes before the test of the lock, so that scrolling also stops when the canvas was locked
    // during the press.
    if (viewport) viewport->autoscroll = 0;
    const bool right = e.mods.isPopupMenu(), ctrl = e.mods.isCommandDown();
    if (isLocked()) {
        if (right) {
            if (g.ignoreNextRelease) {
                g.ignoreNextRelease = 0;
                g.buttonDown = 0;
                return;
            }
            g.ignoreNextRelease = 1;
        }
        g.buttonDown = 0;
        // Control-click in the locked display switches to editing.
        if (ctrl && view) object_method(view, sym("updatecommand"), sym("edit"));
        return;
    }
    const bool hadRubberBand = g.rubberBand != 0;
    g.rubberBand = 0;
    // A simple cord ends with this release, connected or dropped. A segmented one survives it and
    // waits for the next press, unless Ctrl is held, which drops either kind.
    if (g.draggedCord && (!g.segmented || ctrl)) {
        if (ctrl || !completeCord(e.mods.isShiftDown())) endCord();
        g.buttonDown = 0;
        return;
    }
    bool noted = false, controlClick = false, rightClick = false;
    if (g.transactionOpen) {
        if (rux::t_jpatchercontroller *ctl = canvasedit::controller(controller)) rux::jpatchercontroller_endtransaction(ctl);
        g.transactionOpen = 0;
    } else if (!hadRubberBand && !e.mods.isShiftDown() && !ctrl && !e.mods.isAltDown()) {
        // Both clicks must have begun on the empty canvas: previousPressKind rules out a first
        // click on a cord. The second press must also be short, so holding the button down opens
        // nothing.
        if (g.pressKind == kHoverNothing && g.previousPressKind == kHoverNothing && e.getNumberOfClicks() == 2 &&
            e.getLengthOfMousePress() < juce::MouseEvent::getDoubleClickTimeout()) {
            double x = 0, y = 0;
            worldToPatcher(world->getLocalPoint(e.eventComponent, e.getPosition()), &x, &y);
            // jpatcher_snappoint takes y before x.
            if (view && object_attr_getlong(view, sym("gridsnap")))
                rux::jpatcher_snappoint(&y, reinterpret_cast<rux::t_jpatcher *>(patcher), &x);
            // The object palette opens there.
            if (view) {
                t_atom av[2];
                atom_setfloat(av, x);
                atom_setfloat(av + 1, y);
                t_atom rv;
                object_method_typed(view, sym("objectpalette"), 2, av, &rv);
            }
            noted = true;
        }
    }
    if (!noted && g.pressKind == kHoverNothing && !g.draggedCord) {
        if (ctrl) {
            controlClick = !g.selectionChangedDuringPress;
        } else if (right) {
            if (g.ignoreNextRelease)
                g.ignoreNextRelease = 0;
            else
                rightClick = true;
        }
    }
    // Control held over a rubber band toggles the scale tool over the selection.
    if (hadRubberBand && ctrl) {
        bool make = true;
        if (boxScaling) {
            // The mode has to be read before the tool is deleted. A tool in mode 0 is replaced by
            // a new one; in another mode it is only removed.
            make = boxScaling->scaleMode == 0;
            deleteBoxScaling();
        }
        if (make && selectedBoxes.getNumSelected() > 0) {
            boxScaling = new BoxScalingComponent(this);
            layers[kLayerEditing]->addAndMakeVisible(boxScaling);
            boxScaling->updateSelectionBounds();
        }
    }
    // A right click on a cord (neither shift nor control held) opens the cord's menu.
    t_object *menuCord = right && !ctrl && !e.mods.isShiftDown() && g.pressKind == kHoverCord && g.pressedView
                             ? g.pressedView->getModelObject()
                             : nullptr;
    g.previousPressKind = g.pressKind;
    g.pressKind = kHoverNothing;
    g.pressIndex = 0;
    g.pressedView = nullptr;
    g.segmentIndex = 0;
    canvasUpdateHold = 0;
    // Noted before the pointer is cleared. The bounds are updated further down, after the hold is
    // released and the gesture is back at rest.
    const bool update = g.segmentCord != nullptr;
    g.segmentCord = nullptr;
    world->repaint(g.rubberBandRect.expanded(1));
    if (view) object_notify(view, sym("enddrag"), nullptr);
    if (update) updateCanvasBounds();
    g.buttonDown = 0;
    // The menus come last, when the gesture is already reset. The canvas can be deleted while a
    // menu is open, which is why showCanvasMenu holds a SafePointer, so nothing here may touch a
    // member afterwards.
    if (rightClick && !controlClick) {
        g.ignoreNextRelease = 1;
        showCanvasMenu(e.getScreenPosition());
    } else if (menuCord) {
        showCordMenu(menuCord, e.getScreenPosition());
    }
}

// ---------------------------------------------------------------------------------------------
// A new object box

t_object *PatcherComponent::newObjectBoxAt(double x, double y, bool besideOthers) {
    // Makes an empty object box at a point in canvas units and opens its text for typing. Returns
    // null when the canvas is locked, has no controller, or the box could not be made.
    rux::t_jpatchercontroller *ctl = canvasedit::controller(controller);
    if (!ctl || isLocked()) return nullptr;
    t_dictionary *d = dictionary_new();
    if (!d) return nullptr;
    dictionary_appendsym(d, sym("ruxclass"), sym("newobj"));
    t_atom rect[4];
    atom_setfloat(rect, x);
    atom_setfloat(rect + 1, y);
    atom_setfloat(rect + 2, kNewBoxWidth);
    atom_setfloat(rect + 3, kNewBoxHeight);
    dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
    if (isPresentation()) dictionary_appendatoms(d, sym("presentation_rect"), 4, rect);
    t_object *const before = ctl->view;
    // The controller works on this canvas's view for the one call. The earlier view is put back
    // before the result is tested, so a failure restores it too.
    ctl->view = view;
    // 0x1 brings it to the front; 0x20 moves it right until it overlaps no other box.
    t_object *box = jpatchercontroller_createobject(controller, d, besideOthers ? 0x21 : 0x1);
    ctl->view = before;
    object_free(d);
    if (!box) return nullptr;
    // Reached only with a box in hand, so a failed attempt leaves the selection alone. The box's
    // view must be ensured before boxViewFor can find it and start the edit.
    deselectAll();
    ensureBoxView(box);
    if (auto *bv = boxViewFor<BoxComponent>(box)) bv->beginEditing(nullptr);
    return box;
}
