// The canvas of one patcher view: its component tree, its view tables, its zoom and its
// coordinate conversions.
#include "view/canvas/patcher_component.h"

#include "view/canvas/boxes/box_component.h"

#include <algorithm>
#include <cmath>

#include "patcher/document/jpatcher.h"
#include "rux_attr.h"
#include "rux_mess.h"
#include "rux_sysmem.h"
#include "rux_jbox.h"
#include "rux_notify.h"
#include "rux_preferences.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "view/canvas/painting/canvas_overlays.h"
#include "view/canvas/editing/canvas_preferences.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcherview/patcherview_canvas.h"

namespace {

// Builds and takes down the component tree of one patcher view and keeps the tables that lead from
// boxes and cords to their views. Positions pass between patcher, world and screen through the
// zoom record that the views share. Mouse events on a box are divided between the box's own object
// and the editing of the canvas, depending on the lock and on a flag held for the length of a
// gesture. The first placement of a view in a round happens at once; later ones wait for a queued
// callback that ends the round.
constexpr int kWorldSize = 65536;
constexpr int kWorldOrigin = 32768;

long view_attr(t_object *view, const char *name) {
    // Without a view every flag reads as 0, so such a canvas counts as unlocked and not in
    // presentation.
    return view ? static_cast<long>(object_attr_getlong(view, gensym(name))) : 0;
}

t_jrgba patcher_colour(t_object *patcher, const char *name) {
    // Opaque white stands when there is no patcher, the attribute cannot be read or it holds fewer
    // than four atoms.
    t_jrgba c = {1, 1, 1, 1};
    long ac = 0;
    t_atom *av = nullptr;
    if (patcher && object_attr_getvalueof(patcher, gensym(name), &ac, &av) == RUX_ERR_NONE && ac >= 4) {
        c.red = atom_getfloat(av);
        c.green = atom_getfloat(av + 1);
        c.blue = atom_getfloat(av + 2);
        c.alpha = atom_getfloat(av + 3);
    }
    // The call was given a null pointer to fill, so the atoms are freed here even when they were
    // too few to use.
    if (av) sysmem_freeptr(av);
    return c;
}

juce::Colour to_colour(const t_jrgba &c) {
    return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                       static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

}  // namespace

PatcherComponent::PatcherComponent(t_object *patcher, t_object *view)
    : patcher(patcher), view(view), zoomState(std::make_unique<ZoomState>()) {
    canvas_preferences_define();
    // Both queue elements carry a bare pointer to this component, which is why the destructor has
    // to free them.
    canvasUpdateQelem = qelem_new(this, [](void *pc) { static_cast<PatcherComponent *>(pc)->updateCanvasBounds(); });
    placementQelem = qelem_new(this, [](void *pc) { static_cast<PatcherComponent *>(pc)->placeWaitingViews(); });
    if (patcher) controller = static_cast<t_object *>(object_attr_getobj(patcher, gensym("controller")));
    content = new PatcherContentComponent(this);
    world = new PatcherWorldComponent();
    for (int i = 0; i < kNumLayers; ++i) layers[i] = new PatcherLayerComponent(this, i);
    // Cords are hit-tested by the canvas itself.
    layers[kLayerCords]->setInterceptsMouseClicks(false, false);
    zoomState->root = this;
    zoomState->reference = world;
    zoomState->originX = kWorldOrigin;
    zoomState->originY = kWorldOrigin;
    // Run after the reference and origin are set and before any child is added: it fills the
    // matrix and its inverse, while the walk finds nothing to place yet.
    zoomState->setZoom(1.0);
    setWantsKeyboardFocus(true);
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    addStandingListeners();
    content->addAndMakeVisible(world);
    // Background boxes lie below the ordinary ones.
    for (int i : {kLayerBackground, kLayerBoxes, kLayerCords, kLayerEditing, kLayerBadges, kLayerPresentation})
        world->addAndMakeVisible(layers[i]);
    viewport = new PatcherViewport(this);
    addAndMakeVisible(viewport);
    // The false keeps the viewport from owning the content; the destructor deletes it by hand.
    viewport->setViewedComponent(content, false);
    // The world starts at -32768 in the content and patcher (0, 0) lies at 32768 in the world, so
    // the patcher origin falls on the content's own (0, 0).
    world->setBounds(-kWorldOrigin, -kWorldOrigin, kWorldSize, kWorldSize);
    // Each layer covers the world from its corner, so layer coordinates and world coordinates are
    // the same numbers.
    for (auto *layer : layers) layer->setBounds(0, 0, kWorldSize, kWorldSize);
    viewport->setBounds(getLocalBounds());
    if (view) object_method(view, gensym("resizenotify"));
    updateCanvasBounds();
    applyDisplay(false);
}

PatcherComponent::~PatcherComponent() {
    // A cord still being drawn is not left behind with the patcher, nor a move's transaction open.
    if (gesture.draggedCord) endCord();
    gesture.tracked.clear();
    gesture.movingBoxes = gesture.resizingBoxes = 0;
    closeTransaction();
    // Freed and nulled early: from here setCanvasUpdate does nothing and placeViewOnce places
    // directly, so nothing is queued for a component that is going.
    qelem_free(canvasUpdateQelem);
    canvasUpdateQelem = nullptr;
    qelem_free(placementQelem);
    placementQelem = nullptr;
    for (SelectableComponent *v : waitingPlacement) v->waitingAt = -1;
    waitingPlacement.clear();
    // Walked from the end with the size tested again, since a listener may remove itself or others
    // during the call.
    for (size_t i = listeners.size(); i-- > 0;)
        if (i < listeners.size()) listeners[i]->patcherComponentDeleted(this);
    listeners.clear();
    // No announcements while the canvas goes.
    selectedBoxes.owner = nullptr;
    selectedCords.owner = nullptr;
    selectedBoxes.deselectAll();
    selectedCords.deselectAll();
    // Has to come before the tables are emptied, because a view ending its text editing may still
    // need to be found.
    for (auto *v : boxViews) v->leavingCanvas();
    editBox = nullptr;
    // Emptied before the views are deleted, so that a lookup made during their deletion cannot
    // return one that is half gone.
    boxTable.clear();
    cordTable.clear();
    boxViews.clear();
    cordViews.clear();
    cordNumbers.clear();
    // These components sit in the tree and are deleted with it below; the pointers are cleared
    // first.
    boxScaling = nullptr;
    paletteTarget = nullptr;
    sizingOverlay = nullptr;
    inspectorButton = nullptr;
    // Overlays that follow box views go before the views.
    for (auto *layer : layers)
        for (int i = layer->getNumChildComponents(); --i >= 0;)
            if (dynamic_cast<BoxSizingComponent *>(layer->getChildComponent(i))) delete layer->getChildComponent(i);
    layers[kLayerEditing]->deleteAllChildren();
    for (auto *layer : layers) layer->deleteAllChildren();
    viewport->setViewedComponent(nullptr, false);
    // Deletes the viewport. The content was detached from it, and the world is a child of the
    // content, so both need their own delete afterwards.
    deleteAllChildren();
    world->deleteAllChildren();
    delete world;
    delete content;
    // The false stops the animations where they are instead of jumping the components to their
    // final bounds.
    zoomState->animator.cancelAllAnimations(false);
}

bool PatcherComponent::isLocked() const { return view_attr(view, "locked") != 0; }
bool PatcherComponent::isPresentation() const { return view_attr(view, "presentation") != 0; }
bool PatcherComponent::isUnlockedInteraction() const { return view_attr(view, "unlockedinteraction") != 0; }

PatcherLayerComponent *PatcherComponent::getLayer(int index) const {
    return index >= 0 && index < kNumLayers ? layers[index] : nullptr;
}

void PatcherComponent::addBoxView(t_object *box, SelectableComponent *boxView, int layer) {
    if (!box || !boxView) return;
    // Done before the new entry is written: overwriting the table alone would leave an earlier
    // view of the same box in the list.
    removeBoxView(box);
    boxTable[box] = boxView;
    boxViews.push_back(boxView);
    if (auto *l = getLayer(layer)) l->addAndMakeVisible(boxView);
    // The view needs its parent first, because its bounds are converted into the parent's
    // coordinates. An unknown layer index leaves it without a parent, and it is then placed in
    // reference coordinates.
    boxView->updateZoomedBounds();
}

void PatcherComponent::addCordView(t_object *cord, SelectableComponent *cordView) {
    if (!cord || !cordView) return;
    removeCordView(cord);
    cordTable[cord] = cordView;
    listCordView(cordView);
    layers[kLayerCords]->addAndMakeVisible(cordView);
    cordView->updateZoomedBounds();
}

// Drops each pointer the gesture holds to this view. Kind and index are reset together with their
// pointer, so that no hover or press is left describing a part of a view that is no longer there.
void PatcherComponent::clearBoxViewFromGesture(SelectableComponent *v) {
    if (gesture.hoverTarget == v) {
        gesture.hoverTarget = nullptr;
        gesture.hoverKind = kHoverNothing;
        gesture.hoverIndex = 0;
    }
    if (gesture.pressedView == v) {
        gesture.pressedView = nullptr;
        gesture.pressKind = kHoverNothing;
        gesture.pressIndex = 0;
    }
    if (gesture.segmentCord == v) gesture.segmentCord = nullptr;
    gesture.tracked.erase(std::remove(gesture.tracked.begin(), gesture.tracked.end(), v), gesture.tracked.end());
}

SelectableComponent *PatcherComponent::findBoxView(t_object *box) const {
    auto it = boxTable.find(box);
    return it == boxTable.end() ? nullptr : it->second;
}

SelectableComponent *PatcherComponent::findCordView(t_object *cord) const {
    auto it = cordTable.find(cord);
    return it == cordTable.end() ? nullptr : it->second;
}

void PatcherComponent::deselectAll() {
    selectedBoxes.deselectAll();
    selectedCords.deselectAll();
}

void PatcherComponent::addListener(PatcherComponentListener *listener) {
    // A listener added twice is kept once, so it hears each call a single time and one removal is
    // enough.
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void PatcherComponent::removeListener(PatcherComponentListener *listener) {
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

bool PatcherComponent::boxEventGate() const { return isLocked() || isUnlockedInteraction(); }

// In these handlers 1 leaves the event to the box's object and 0 means that the canvas has dealt
// with it.
int PatcherComponent::boxMouseEnter(SelectableComponent *, const juce::MouseEvent &) {
    if (isLocked()) return 1;
    callListeners([&](PatcherComponentListener *l) { l->boxHoverBegan(this); });
    return 0;
}

int PatcherComponent::boxMouseMove(SelectableComponent *boxView, const juce::MouseEvent &e) {
    if (isLocked()) return 1;
    // Events arrive in the coordinates of the component that received them; the gesture keeps its
    // positions in world coordinates.
    const juce::Point<int> p = world->getLocalPoint(e.eventComponent, e.getPosition());
    gesture.lastX = p.x;
    gesture.lastY = p.y;
    hoverOverBox(boxView, p);
    updateHoverOverlays(boxView, p, e.mods);
    return 0;
}

int PatcherComponent::boxMouseDown(SelectableComponent *boxView, const juce::MouseEvent &e, int forcedKind, int forcedIndex,
                                   bool editFlag) {
    const juce::Point<int> p = world->getLocalPoint(e.eventComponent, e.getPosition());
    gesture.downX = gesture.lastX = p.x;
    gesture.downY = gesture.lastY = p.y;
    gesture.downModifiers = gesture.liveModifiers = e.mods;
    gesture.buttonDown = 1;
    gesture.ignoreNextRelease = 0;
    // Ending the text editing below may delete the view, and this pointer then turns null.
    juce::Component::SafePointer<juce::Component> alive(boxView);
    // A click in the locked display, or with control held, belongs to the box's object when it
    // lands on the box; the object then hears the whole gesture. A box that ignores clicks hears
    // nothing, and nothing is edited.
    bool toObject = false;
    if ((isLocked() || e.mods.isCommandDown()) && !gesture.draggedCord && forcedKind != kHoverSizer) {
        t_object *model = boxView ? boxView->getModelObject() : nullptr;
        // The kind is compared before the cast, since a cord's model is no t_jbox.
        auto *box = model && boxView->getKind() == gensym("box") ? reinterpret_cast<t_jbox *>(model) : nullptr;
        if (box && box->ignoreclick) return 0;
        // Set before the hit test and kept only on a hit. While it stays set, boxMouseDrag and
        // boxMouseUp pass the rest of the gesture to the object.
        if (view) object_attr_setlong(view, gensym("unlockedinteraction"), 1);
        double x = 0, y = 0;
        worldToPatcher(p, &x, &y);
        long kind = JBOX_HITTEST_NOTHING, index = 0;
        // For a cord or a missing view the kind stays at nothing, so the flag is taken back and
        // the press goes on to editing.
        if (box) jbox_hittest_io(box, view, &kind, &index, x, y);
        toObject = kind != JBOX_HITTEST_NOTHING;
        if (!toObject && view) object_attr_setlong(view, gensym("unlockedinteraction"), 0);
    }
    // Pressing a sizer leaves an open text editor alone; other presses close it, including those
    // meant for the object.
    if (forcedKind != kHoverSizer) endEditBox();
    // A null boxView ends here too, so pressOnBox is reached only with a live view.
    if (!alive) return 0;
    if (toObject) return 1;
    return pressOnBox(boxView, e, forcedKind, forcedIndex, editFlag);
}

int PatcherComponent::boxMouseDrag(SelectableComponent *boxView, const juce::MouseEvent &e) {
    if (isUnlockedInteraction()) return 1;
    return dragOnBox(boxView, e);
}

int PatcherComponent::boxMouseUp(SelectableComponent *boxView, const juce::MouseEvent &e) {
    if (viewport) viewport->autoscroll = 0;
    gesture.buttonDown = 0;
    if (isUnlockedInteraction()) {
        // The flag lasts one gesture: clearing it at the release lets the next press decide
        // afresh. The view cannot be null here, since without one the flag reads as 0.
        object_attr_setlong(view, gensym("unlockedinteraction"), 0);
        return 1;
    }
    return releaseOnBox(boxView, e);
}

int PatcherComponent::boxMouseExit(SelectableComponent *boxView, const juce::MouseEvent &) {
    // Comes before the gate, so that a hover mark is also removed when the canvas is locked.
    setHover(kHoverNothing, nullptr, 0);
    if (boxEventGate()) return 1;
    if (boxView) boxView->setMouseCursor(juce::MouseCursor::NormalCursor);
    return 0;
}

juce::Point<int> PatcherComponent::patcherToWorld(double x, double y) const {
    // A coordinate that is no number counts as 0; infinite ones as very far.
    auto finite = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1e12, 1e12); };
    // Cleaned before the matrix is applied, because a NaN would spread through the sums and an
    // infinity times a zero term would give another NaN.
    x = finite(x);
    y = finite(y);
    const auto &t = zoomState->transform;
    const double vx = double{t.mat00} * x + double{t.mat01} * y + double{t.mat02};
    const double vy = double{t.mat10} * x + double{t.mat11} * y + double{t.mat12};
    // Points beyond the world land on its edge (a point that is no number at the origin).
    auto inWorld = [](int v, int origin) { return std::clamp(v, -origin, kWorldSize - origin) + origin; };
    // At zoom 2, x 100 becomes 200 and lands on 32968. x 20000 becomes 40000, is held at 32768 and
    // lands on 65536, the right edge; x -20000 lands on 0.
    return {inWorld(roundCoordinate(vx), zoomState->originX), inWorld(roundCoordinate(vy), zoomState->originY)};
}

void PatcherComponent::worldToPatcher(juce::Point<int> p, double *x, double *y) const {
    // The world is the reference component itself, so only the origin and the inverse matrix act.
    // A point that patcherToWorld held at the edge does not come back to its former coordinates.
    ZoomState::viewToCanvas(zoomState.get(), p.x, p.y, world, x, y);
}

void PatcherComponent::contentToPatcher(juce::Component *from, juce::Point<int> p, double *x, double *y) const {
    ZoomState::viewToCanvas(zoomState.get(), p.x, p.y, from ? from : content, x, y);
}

void PatcherComponent::screenToPatcher(long sx, long sy, double *x, double *y) const {
    // A null source tells the toolkit that the point is in screen coordinates.
    const juce::Point<int> p = world->getLocalPoint(nullptr, juce::Point<int>(static_cast<int>(sx), static_cast<int>(sy)));
    worldToPatcher(p, x, y);
}

void PatcherComponent::patcherToScreen(double x, double y, long *sx, long *sy) const {
    const juce::Point<int> p = world->localPointToGlobal(patcherToWorld(x, y));
    if (sx) *sx = p.x;
    if (sy) *sy = p.y;
}

juce::Point<int> PatcherComponent::canvasToWindowPoint(double x, double y) const {
    // The result is relative to this component, so it follows the scroll position of the viewport.
    return getLocalPoint(world, patcherToWorld(x, y));
}

// Limits a view to one immediate placement in a round and one more at its end. Of three changes in
// one round, the first places the view, the second puts it on the waiting list and the third only
// adds its wish for a repaint.
void PatcherComponent::placeViewOnce(SelectableComponent *v, bool repaintToo) {
    if (!v) return;
    if (!placementQelem || v->placedRound != placementRound) {
        // Marked before placing, so that a further change reported from inside the placement joins
        // the waiting list instead of recursing.
        v->placedRound = placementRound;
        v->updateZoomedBounds();
        if (repaintToo) v->repaint();
        // Needed even when nothing waits yet: the callback starts the next round, and the waiting
        // branch below relies on it having been queued here.
        if (placementQelem) qelem_set(placementQelem);
        return;
    }
    if (v->waitingAt < 0) {
        // The view remembers its place in the list, which lets forgetPlacement take it out without
        // a search.
        v->waitingAt = static_cast<long>(waitingPlacement.size());
        v->waitingRepaint = repaintToo;
        waitingPlacement.push_back(v);
    } else {
        v->waitingRepaint = v->waitingRepaint || repaintToo;
    }
}

// Hides the world while many views are placed. Each early return leaves the hidden pointer unset,
// and the destructor then has nothing to undo.
PatcherComponent::QuietPlacement::QuietPlacement(PatcherComponent &pc, size_t placing) {
    juce::Component *w = pc.world;
    if (!w || !w->isVisible()) return;
    // One round trip to the window system costs about as much as visiting a thousand views.
    if (placing < (pc.boxViews.size() + pc.cordViews.size()) / 1000) return;
    if (w->hasKeyboardFocus(true)) {
        // A plain box view holding the focus (a pressed box) gets it back unnoticed; an editor or
        // a view whose object hears its focus keeps the slow path.
        auto *box = dynamic_cast<BoxComponent *>(juce::Component::getCurrentlyFocusedComponent());
        if (!box || box->isEditing() || box->objectInteracts()) return;
        focused = box;
    }
    keep.emplace();
    // Hiding a component takes the keyboard focus away from its children, so the box holding it
    // had to be noted first.
    w->setVisible(false);
    hidden = w;
}

PatcherComponent::QuietPlacement::~QuietPlacement() {
    if (!hidden) return;
    // Shown again before the focus is asked for, since a component that is not showing cannot take
    // it.
    hidden->setVisible(true);
    keep.reset();
    if (focused) focused->grabKeyboardFocus();
}

void PatcherComponent::placeWaitingViews() {
    // Placing may tell of further changes: those start the next round.
    ++placementRound;
    if (waitingPlacement.empty()) return;
    // The list is copied and emptied before anything is placed, because placing can call
    // placeViewOnce, which may append to it during the loop.
    std::vector<std::pair<SelectableComponent *, bool>> waiting;
    waiting.reserve(waitingPlacement.size());
    for (SelectableComponent *v : waitingPlacement) {
        waiting.emplace_back(v, v->waitingRepaint);
        v->waitingAt = -1;
    }
    waitingPlacement.clear();
    // Lives until the function returns, so the world comes back only after the last view has been
    // placed.
    QuietPlacement quiet(*this, waiting.size());
    for (const auto &entry : waiting) {
        entry.first->updateZoomedBounds();
        if (entry.second) entry.first->repaint();
    }
}

void PatcherComponent::forgetPlacement(SelectableComponent *v) {
    v->placedRound = 0;
    if (v->waitingAt < 0) return;
    const auto at = static_cast<size_t>(v->waitingAt);
    // The last entry fills the gap. With A, B, C waiting and A forgotten, C moves to place 0 and
    // is told so, then the end is dropped.
    waitingPlacement[at] = waitingPlacement.back();
    waitingPlacement[at]->waitingAt = static_cast<long>(at);
    waitingPlacement.pop_back();
    // Has to be last: when the view was itself the final entry, the renumbering above has just
    // written its old place back.
    v->waitingAt = -1;
}

void PatcherComponent::setCanvasUpdate() {
    if (canvasUpdateQelem) qelem_set(canvasUpdateQelem);
}

void PatcherComponent::showPaletteTarget(double x, double y) {
    // The old target goes first, so there is at most one; a deleted component removes itself from
    // its layer.
    hidePaletteTarget();
    // The casts cut towards zero, so 10.7 becomes 10 and -10.7 becomes -10.
    paletteTarget = new PaletteTargetComponent(this, static_cast<int>(x), static_cast<int>(y));
    layers[kLayerEditing]->addAndMakeVisible(paletteTarget);
    paletteTarget->updateZoomedBounds();
}

void PatcherComponent::hidePaletteTarget() {
    delete paletteTarget;
    paletteTarget = nullptr;
}

void PatcherComponent::deleteBoxScaling() {
    delete boxScaling;
    boxScaling = nullptr;
}

TingeComponent *PatcherComponent::tinge(const t_rect &r, bool scroll, bool animate, bool keep) {
    return new TingeComponent(animate, r, this, scroll, keep);
}

juce::Colour PatcherComponent::getBackgroundColour() const {
    // Locked and unlocked display read different attributes; one that cannot be read gives opaque
    // white.
    return to_colour(patcher_colour(patcher, isLocked() ? "bgcolor" : "editing_bgcolor"));
}

juce::Colour PatcherComponent::getSelectionColour() { return to_colour(canvas_selectioncolor()); }

void PatcherComponent::resized() {
    viewport->setBounds(getLocalBounds());
    if (view) object_method(view, gensym("resizenotify"));
    updateCanvasBounds();
}

PatcherComponent *patchercomponent_of_view(t_object *view) {
    if (!view) return nullptr;
    static t_symbol *const patchercomponent = gensym("patchercomponent");
    // Stays null when the view does not fill it in, and the cast at the end passes null on. A
    // component of another class also gives null.
    juce::Component *c = nullptr;
    object_method(view, patchercomponent, &c);
    return dynamic_cast<PatcherComponent *>(c);
}
