// The upkeep of the box and cord views of a canvas: views made and deleted as boxes and cords
// come and go, placed in their layers and stacking order, shown as the display allows, and the
// services around the box whose text is being edited.
#include <algorithm>

#include "kernel/messages/msgstack.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/cords/jpatchline.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "platform/plat_text.h"
#include "view/canvas/boxes/box_component.h"
#include "view/canvas/painting/canvas_overlays.h"
#include "canvas_preferences.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview_canvas.h"

namespace {

t_jbox *as_box(t_object *o) { return reinterpret_cast<t_jbox *>(o); }

t_jbox *next_box(t_jbox *b) {
    void *next = nullptr;
    auto *p = reinterpret_cast<rux::t_jpatcher *>(b->patcher);
    if (p && p->boxes) linklist_next(p->boxes, b, &next);
    return static_cast<t_jbox *>(next);
}

// Asked for every box a view is made for: answered from the box itself, without a walk of the
// list (a walk per box made opening a large patcher quadratic).
bool is_box_of(t_object *patcher, t_object *box) {
    auto *p = reinterpret_cast<rux::t_jpatcher *>(patcher);
    if (!p || !p->boxes || !box || !rux_object_isalive(box) || rux::jbox_ofobject(box) != as_box(box)) return false;
    const t_jbox *b = as_box(box);
    return b->patcher == patcher && rux::jpatcher_boxwithid(p, b->id) == b;
}

bool is_cord_of(t_object *patcher, t_object *cord) {
    auto *p = reinterpret_cast<rux::t_jpatcher *>(patcher);
    return p && p->lines && cord && linklist_objptr2index(p->lines, cord) >= 0;
}

}  // namespace

bool PatcherComponent::boxShownInDisplay(t_object *box) const {
    const t_jbox *b = as_box(box);
    return b && !((b->hidden && isLocked()) || (!b->presentation && isPresentation()));
}

bool PatcherComponent::cordShownInDisplay(t_object *cord) const {
    const auto *c = reinterpret_cast<const rux::t_jpatchline *>(cord);
    return c && !isPresentation() && !(isLocked() && c->hidden);
}

SelectableComponent *PatcherComponent::addBoxView(t_object *box) {
    if (SelectableComponent *v = findBoxView(box)) return v;
    if (!is_box_of(patcher, box)) return nullptr;
    // The hint of the empty patcher goes at once.
    if (boxViews.empty()) repaint();
    deselectAll();
    return makeBoxView(box);
}

SelectableComponent *PatcherComponent::makeBoxView(t_object *box) {
    SelectableComponent *v = patchercomponent_boxview_maker()(this, box);
    if (!v) return nullptr;
    boxTable[box] = v;
    boxViews.push_back(v);
    juce::Component::SafePointer<SelectableComponent> alive(v);
    boxNotify(gensym("canhilite"), box);
    placeBoxView(box);
    setCanvasUpdate();
    for (const char *what : {"ignoreclick", "hidden", "presentation"}) boxNotify(gensym(what), box);
    if (!alive) return nullptr;
    v->updateZoomedBounds();
    // A box that holds no object of its own is the object itself; a box that shows another
    // object in a component of its own (a bpatcher shows a patcher) hears it first.
    t_object *object = as_box(box)->object ? as_box(box)->object : box;
    if (zgetfn(box, gensym("newpatcherview"))) object = box;
    if (view && object && zgetfn(object, gensym("newpatcherview"))) object_method(object, gensym("newpatcherview"), view);
    setCanvasUpdate();
    return alive.getComponent();
}

SelectableComponent *PatcherComponent::ensureBoxView(t_object *box) {
    if (!box) return nullptr;
    if (SelectableComponent *v = findBoxView(box)) return v;
    // A box asked for before its "newobject" arrived: the selection being built stays.
    return is_box_of(patcher, box) ? makeBoxView(box) : nullptr;
}

void PatcherComponent::placeBoxView(t_object *box) {
    SelectableComponent *v = findBoxView(box);
    if (!v) return;
    t_jbox *b = as_box(box);
    const bool staysHidden = !boxShownInDisplay(box);
    PatcherLayerComponent *layer = layers[b->background ? kLayerBackground : kLayerBoxes];
    // The view goes below the view of the next box of its own kind: a foreground box looks past
    // background boxes, a background box takes only a background box right above it.
    t_jbox *next = next_box(b);
    if (!b->background)
        while (next && next->background) next = next_box(next);
    else if (next && !next->background)
        next = nullptr;
    SelectableComponent *below = next ? findBoxView(&next->header) : nullptr;
    if (below && below->getParentComponent() != layer) below = nullptr;
    if (v->getParentComponent() != layer) {
        layer->addChildComponent(v);
        if (!layer->isVisible()) selectedBoxes.deselect(v);
    }
    if (below)
        v->toBehind(below);
    else
        v->toFront(false);
    if (!staysHidden) v->setVisible(true);
}

void PatcherComponent::listCordView(SelectableComponent *v) {
    cordViews.push_back(v);
    cordNumbers[v] = nextCordNumber++;
}

SelectableComponent *PatcherComponent::addCordView(t_object *cord) {
    if (SelectableComponent *v = findCordView(cord)) return v;
    if (!is_cord_of(patcher, cord)) return nullptr;
    SelectableComponent *v = patchercomponent_cordview_maker()(this, cord);
    if (!v) return nullptr;
    cordTable[cord] = v;
    listCordView(v);
    layers[kLayerCords]->addAndMakeVisible(v);
    v->updateZoomedBounds();
    showCordView(cord);
    setCanvasUpdate();
    return v;
}

void PatcherComponent::showCordView(t_object *cord) {
    if (SelectableComponent *v = findCordView(cord)) v->setVisible(cordShownInDisplay(cord));
}

void PatcherComponent::endPressAtDownPosition() {
    const juce::Point<float> at = getLocalPoint(world, juce::Point<int>(gesture.downX, gesture.downY)).toFloat();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent release(juce::Desktop::getInstance().getMainMouseSource(), at,
                                   gesture.downModifiers, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, this,
                                   this, now, at, now, 1, false);
    mouseUp(release);
    gesture.pressedView = nullptr;
    gesture.pressKind = kHoverNothing;
    gesture.pressIndex = 0;
    gesture.buttonDown = 0;
}

// A fade outside the viewport's visible area would be seen by nobody, and each fade costs a
// snapshot of the view and a place among the animator's tasks: removing or switching thousands of
// views at once would otherwise cost as much as painting them all, many times over.
bool PatcherComponent::withinVisibleArea(juce::Component *c) const {
    if (!viewport || !c->getParentComponent()) return true;
    return viewport->getLocalArea(c->getParentComponent(), c->getBounds()).intersects(viewport->getLocalBounds());
}

void PatcherComponent::fadeOut(juce::Component *c, int ms) {
    if (ms > 0 && c->isShowing() && withinVisibleArea(c))
        zoomState->animator.fadeOut(c, ms);
    else
        c->setVisible(false);
}

void PatcherComponent::fadeIn(juce::Component *c, int ms) {
    if (ms > 0 && !c->isVisible() && withinVisibleArea(c))
        zoomState->animator.fadeIn(c, ms);
    else
        c->setVisible(true);
}

bool PatcherComponent::removeBoxView(t_object *box) {
    auto it = boxTable.find(box);
    if (it == boxTable.end()) return false;
    SelectableComponent *v = it->second;
    // A box that goes while it is moved or resized ends the gesture and its transaction.
    const auto tracked = std::find(gesture.tracked.begin(), gesture.tracked.end(), v);
    if (tracked != gesture.tracked.end()) {
        gesture.tracked.erase(tracked);
        if (gesture.resizingBoxes) endResize();
        if (gesture.movingBoxes) endMove();
    }
    // Editing ends while the view can still be reached, before anything is deleted.
    v->leavingCanvas();
    if (editBox == v) editBox = nullptr;
    // A press on the view ends as a release where it began.
    if (gesture.pressedView == v) endPressAtDownPosition();
    // The listeners hear the hover end while the view is still there.
    if (gesture.hoverTarget == v) setHover(kHoverNothing, nullptr, 0);
    clearBoxViewFromGesture(v);
    fadeOut(v, static_cast<int>(canvas_boxfadetime()));
    selectedBoxes.deselect(v);
    // Handles that follow this box go with it: the hover handle beside it in its layer, the
    // selection handles in the editing layer (the deselected box gets none back). The box layers
    // themselves are not searched, so removing many boxes does not walk every box for each.
    if (sizingOverlay && sizingOverlay->getBoxView() == v) {
        delete sizingOverlay;
        sizingOverlay = nullptr;
    }
    refreshSizingHandles(this, v);
    boxTable.erase(box);
    boxViews.erase(std::remove(boxViews.begin(), boxViews.end(), v), boxViews.end());
    forgetPlacement(v);
    delete v;
    setCanvasUpdate();
    if (boxViews.empty()) repaint();
    return true;
}

bool PatcherComponent::removeCordView(t_object *cord) {
    auto it = cordTable.find(cord);
    if (it == cordTable.end()) return false;
    SelectableComponent *v = it->second;
    v->leavingCanvas();
    if (gesture.hoverTarget == v) setHover(kHoverNothing, nullptr, 0);
    clearBoxViewFromGesture(v);
    callListeners([&](PatcherComponentListener *l) { l->cordViewRemoved(this, v); });
    fadeOut(v, static_cast<int>(canvas_boxfadetime()));
    layers[kLayerCords]->removeChildComponent(v);
    selectedCords.deselect(v);
    cordTable.erase(cord);
    cordViews.erase(std::remove(cordViews.begin(), cordViews.end(), v), cordViews.end());
    cordNumbers.erase(v);
    forgetPlacement(v);
    delete v;
    setCanvasUpdate();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The box whose text is being edited

void PatcherComponent::setEditBox(SelectableComponent *boxView) {
    if (editBox && editBox != boxView) {
        if (auto *b = dynamic_cast<BoxComponent *>(editBox)) b->invalidateLayers();
        editBox->repaint();
    }
    editBox = boxView;
    if (t_object *attr = view ? object_attr_get(view, gensym("editbox")) : nullptr)
        object_notify(view, gensym("attr_modified"), attr);
}

SelectableComponent *PatcherComponent::endEditBox() {
    auto *b = dynamic_cast<BoxComponent *>(editBox);
    if (!b) return nullptr;
    // Retyping may rebuild the box: it is found again through a reference.
    t_dictionary *ref = rux::jpatcher_makeboxref(&b->getBox()->header);
    b->endEditing();
    t_object *now = ref ? rux::jpatcher_resolveboxref(reinterpret_cast<rux::t_jpatcher *>(patcher),
                                                      reinterpret_cast<t_object *>(ref))
                        : nullptr;
    if (ref) object_free(ref);
    return now ? findBoxView(now) : nullptr;
}

void PatcherComponent::insertBoxText(t_object *box, const char *text) {
    if (rux::msgstack_flag(rux::msgstack_hold)) return;
    auto *b = dynamic_cast<BoxComponent *>(findBoxView(box));
    if (!b || !b->beginEditing(nullptr)) return;
    if (text && *text) b->replaceText(plat::juce_text(text));
}

SelectableComponent *PatcherComponent::focusedBoxView() const {
    for (juce::Component *c = juce::Component::getCurrentlyFocusedComponent(); c; c = c->getParentComponent())
        if (auto *v = dynamic_cast<SelectableComponent *>(c))
            if (std::find(boxViews.begin(), boxViews.end(), v) != boxViews.end()) return v;
    return nullptr;
}
