// A box view: its life, its place on the canvas and its mouse events.
#include <cmath>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_mess.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "graphics/input/jkeyboard.h"
#include "graphics/input/jview_services.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxlisteners.h"
#include "tools/clue/jclue.h"
#include "box_component.h"
#include "view/canvas/painting/kept_image_cache.h"
#include "box_owner.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview_canvas.h"
#include "textfield_component.h"
#include "view/ui_startup.h"
#include "view/windows/tracking_tooltip_window.h"

namespace {

t_symbol *sym(const char *s) { return gensym(s); }

// Screen position of the last step of a "mousedragdelta" drag, one for all boxes. mouseDown sets
// it, mouseDrag moves it on, and it is set again when the cursor is put elsewhere, so that the
// jump is not counted as movement.
juce::Point<double> g_lastDrag;

// Mouse messages take the point as two doubles, then the modifiers, then two more doubles.
using MouseMethod = void *(*)(t_object *, t_object *, double, double, long, double, double);
using DeltaMethod = void *(*)(t_object *, t_object *, double, double, long);

bool boxFlag(t_jbox *box, const char *name) { return object_attr_getchar(&box->header, gensym(name)) != 0; }

juce::Point<float> screenOf(const juce::MouseEvent &e) {
    return e.eventComponent ? e.eventComponent->localPointToGlobal(e.position) : e.position;
}

bool helpInLockedPatchers() { return preferences_getchar("helpinlockedpatchers") != 0; }

// Does nothing without a display, so the mouse handlers also run where there is no screen.
void setSystemMouse(juce::Point<float> p) {
    if (rux::graphics::have_display()) juce::Desktop::setMousePosition(p.roundToInt());
}

}  // namespace

namespace rux {
juce::Point<double> boxview_lastdragposition() { return g_lastDrag; }
}  // namespace rux

// Tracking hints and the patcher's box listeners hear the mouse over the view and its children.
class BoxComponent::MouseListener : public juce::MouseListener {
public:
    explicit MouseListener(BoxComponent &v) : view(v) {}
    // Unregisters itself from the view, so it has to be destroyed while the view is still whole;
    // the BoxComponent destructor resets it explicitly for that reason.
    ~MouseListener() override { view.removeMouseListener(this); }

    void mouseEnter(const juce::MouseEvent &) override {
        // A tip left from before is hidden first. Entering only turns tracking on; the tip itself
        // is shown by the moves and drags that follow.
        if (TrackingTooltipWindow *tip = tracking()) {
            if (tip->isVisible()) tip->hideTip();
            tip->setTracking(true);
        }
        tellListeners("boxmouseenter");
    }
    void mouseMove(const juce::MouseEvent &) override {
        // Fetched apart from tracking(), which gives null for a box that does not track its hint.
        // Such a box in a locked view uses this pointer to hide a tip that is still tracking.
        TrackingTooltipWindow *tip = rux::ui_tooltipwindow();
        if (TrackingTooltipWindow *t = tracking()) {
            t->setTracking(true);
            t->showAtOnce(view);
        } else if (tip && tip->isTracking() && view.isViewLocked() && !boxFlag(view.box, "hinttrack")) {
            tip->hideTip();
        }
        tellListeners("boxmousemove");
    }
    void mouseDrag(const juce::MouseEvent &) override {
        if (TrackingTooltipWindow *tip = tracking()) tip->showAtOnce(view);
    }
    void mouseExit(const juce::MouseEvent &) override {
        if (TrackingTooltipWindow *tip = tracking()) {
            if (tip->isVisible()) tip->hideTip();
            tip->setTracking(false);
        }
        tellListeners("boxmouseleave");
    }

private:
    // The tooltip window while the view is locked and the box tracks its hint.
    TrackingTooltipWindow *tracking() const {
        if (!view.isViewLocked() || !boxFlag(view.box, "hinttrack")) return nullptr;
        return rux::ui_tooltipwindow();
    }
    void tellListeners(const char *what) {
        if (auto *patcher = reinterpret_cast<rux::t_jpatcher *>(view.box->patcher))
            rux::jpatcher_tellboxlisteners(patcher, sym(what), &view.box->header);
    }
    BoxComponent &view;
};

class BoxComponent::MovementWatcher : public juce::ComponentMovementWatcher {
public:
    explicit MovementWatcher(BoxComponent &v) : juce::ComponentMovementWatcher(&v), view(v) {}
    void componentMovedOrResized(bool, bool) override {
        object_method(&view.box->header, sym("boxscreenrectchanged"), view.getView());
    }
    // A new peer means another window, so the box's place on the screen may differ although its
    // bounds do not.
    void componentPeerChanged() override { componentMovedOrResized(true, false); }
    void componentVisibilityChanged() override {}

private:
    BoxComponent &view;
};

// The listener is added for nested children too, so it also hears the mouse over a text field or
// contained component added later. The movement watcher is made only for a box that has a
// "boxscreenrectchanged" method. lockedShown is set before lockChanged, giving
// boxcomponent_modechanged a state to compare with.
BoxComponent::BoxComponent(PatcherComponent *o, t_jbox *b)
    : SelectableComponent(boxowner::zoomState(o)), owner(o), box(b) {
    if (boxFlag(box, "opaque")) setOpaque(true);
    if (boxFlag(box, "useimagebuffer")) keptimage_setbuffered(*this, true);
    mouseListener = std::make_unique<MouseListener>(*this);
    addMouseListener(mouseListener.get(), true);
    getProperties().set("selected", false);
    getProperties().set("BoxComponent", true);
    if (box->textfield) {
        textfieldComponent = std::make_unique<TextfieldComponent>(this, box->textfield);
        textfieldComponent->setEditWhenUnlocked(object_attr_getchar(box->textfield, sym("editwhenunlocked")) != 0);
        addAndMakeVisible(textfieldComponent.get());
        textfieldComponent->updateZoomedBounds();
    }
    if (zgetfn(&box->header, sym("boxscreenrectchanged"))) movementWatcher = std::make_unique<MovementWatcher>(*this);
    lockedShown = isViewLocked();
    lockChanged(lockedShown);
}

BoxComponent::~BoxComponent() {
    // The patcher component ends the editing, committing the text, before the view leaves its
    // table; what is still edited here is dropped, since a commit now could reach this view.
    if (textfieldComponent && boxowner::editBox(owner) == this) boxowner::setEditBox(owner, nullptr);
    // A commit made while the canvas went may have replaced the box: a freed box is not asked.
    const bool boxAlive = rux_object_isalive(&box->header) != 0;
    if (boxAlive) invalidateLayers();
    // The watcher and the listener both refer to this view, so they go before its children are
    // taken apart, and the removal of those children is not reported to the box.
    movementWatcher.reset();
    mouseListener.reset();
    t_object *view = getView();
    // The box hears "freepatcherview" while the text field and contained component still exist;
    // they are destroyed after it returns.
    if (boxAlive)
        if (auto fn = reinterpret_cast<void *(*)(t_object *, t_object *)>(zgetfn(&box->header, sym("freepatcherview"))))
            fn(&box->header, view);
    textfieldComponent.reset();
    containedComponent.reset();
    drawing.reset();
}

t_object *BoxComponent::getView() const { return boxowner::view(owner); }

// Without a view the answer is false, so a detached box view counts as unlocked.
bool BoxComponent::isViewLocked() const {
    t_object *v = getView();
    return v && object_attr_getchar(v, sym("locked"));
}

bool BoxComponent::isViewInPresentation() const {
    t_object *v = getView();
    return v && object_attr_getchar(v, sym("presentation"));
}

bool BoxComponent::objectInteracts() const {
    t_object *v = getView();
    return v && (object_attr_getchar(v, sym("locked")) || object_attr_getchar(v, sym("unlockedinteraction")));
}

t_rect BoxComponent::getBoxRect() const {
    // A box outside the presentation is hidden in a presentation view: only a box in it is
    // placed and addressed by its presentation rectangle.
    return box->presentation && isViewInPresentation() ? box->presentation_rect : box->patching_rect;
}

void BoxComponent::getCanvasBounds(double *x, double *y, double *w, double *h) {
    // The component is larger than the box by the frame margin on every side: with a margin m, a
    // box at x 10 and 50 wide gives x 10 - m and width 50 + 2m. sendMouseMessage subtracts the box
    // rectangle and not these bounds.
    const t_rect r = getBoxRect();
    *x = r.x - kFrameMargin;
    *y = r.y - kFrameMargin;
    *w = r.width + 2 * kFrameMargin;
    *h = r.height + 2 * kFrameMargin;
}

t_symbol *BoxComponent::getKind() { return sym("box"); }

bool BoxComponent::isSelectable() { return !isEditing(); }

// ---------------------------------------------------------------------------------------------
// Mouse

void BoxComponent::sendMouseMessage(const juce::MouseEvent &e, t_symbol *selector, double a, double b) {
    // A box without a method for the selector is skipped. Otherwise the point goes from this view
    // to the reference component, loses the origin, passes through the inverse zoom to canvas
    // units and is made relative to the box. Point (230, 120) with origin (30, 20) at zoom 2
    // becomes canvas (100, 50); for a box at (80, 40) the object gets (20, 10).
    auto fn = reinterpret_cast<MouseMethod>(zgetfn(&box->header, selector));
    if (!fn) return;
    const juce::MouseEvent here = e.getEventRelativeTo(this);
    double cx = 0, cy = 0;
    ZoomState *zs = getZoomState();
    juce::Point<float> p = here.position;
    if (zs->reference) p = zs->reference->getLocalPoint(this, p);
    const double px = p.x - zs->originX, py = p.y - zs->originY;
    const juce::AffineTransform &t = zs->inverse;
    cx = double{t.mat00} * px + double{t.mat01} * py + double{t.mat02};
    cy = double{t.mat10} * px + double{t.mat11} * py + double{t.mat12};
    const t_rect r = getBoxRect();
    fn(&box->header, getView(), cx - r.x, cy - r.y, jkeyboard_convertmodifiers(e.mods.getRawFlags()), a, b);
}

void BoxComponent::mouseEnter(const juce::MouseEvent &e) {
    if (!boxowner::gate(owner, this, boxowner::BoxMouse::enter, e)) return;
    // The view may be gone once showClue returns, so the message is sent only if the pointer still
    // holds.
    juce::Component::SafePointer<BoxComponent> alive(this);
    showClue();
    if (alive) sendMouseMessage(e, sym("mouseenter"));
}

void BoxComponent::mouseMove(const juce::MouseEvent &e) {
    if (boxowner::gate(owner, this, boxowner::BoxMouse::move, e)) sendMouseMessage(e, sym("mousemove"));
}

void BoxComponent::mouseExit(const juce::MouseEvent &e) {
    if (!boxowner::gate(owner, this, boxowner::BoxMouse::exit, e)) return;
    clueShown = false;
    jclue_show("", -1, "");
    sendMouseMessage(e, sym("mouseleave"));
}

void BoxComponent::mouseDown(const juce::MouseEvent &e) {
    // Cleared before any early return, so that mouseUp does not send a "mouseup" for a press the
    // object never heard.
    mouseDownSent = false;
    juce::Component::SafePointer<BoxComponent> alive(this);
    if (!boxowner::gate(owner, this, boxowner::BoxMouse::down, e) || !alive) return;
    const bool locked = isViewLocked();
    if (locked) {
        if (helpInLockedPatchers() && e.mods.isAltDown()) {
            openHelp();
            return;
        }
    } else if (textfieldComponent) {
        // The text field gets the press directly, and the object still gets its "mousedown" below.
        // A contained component differs: when one of its parts takes the press, the object is not
        // told.
        textfieldComponent->mouseDown(e.getEventRelativeTo(textfieldComponent.get()));
        if (!alive) return;
    } else if (containedComponent && (containedAllowsClicks || containedAllowsChildClicks) &&
               !(e.mods.isCtrlDown() && e.mods.isShiftDown())) {
        // In an unlocked view the contained component normally ignores clicks, and getComponentAt
        // would pass it over. Its clicks are let through first so that the part under the mouse
        // can be found; mouseUp turns them off again after that part has had its release.
        giveContainedItsClicks(true);
        juce::Component *target = getComponentAt(e.getEventRelativeTo(this).getPosition());
        if (target && target != this) {
            // From here the gesture belongs to this component: mouseDrag and mouseUp forward to it
            // until the button goes up.
            mouseTarget = target;
            target->mouseDown(e.getEventRelativeTo(target));
            if (!alive) return;
            savedCursor = getMouseCursor();
            if (mouseTarget) setMouseCursor(mouseTarget->getMouseCursor());
            return;
        }
    }
    sendMouseMessage(e, sym("mousedown"));
    if (!alive) return;
    mouseDownSent = true;
    // Such a box hears distances, not positions, so the cursor is hidden. Two points are kept:
    // g_lastDrag follows the drag, while mouseDownScreen stays at the press and is where mouseUp
    // puts the cursor back.
    if (boxFlag(box, "mousedragdelta")) {
        savedCursor = getMouseCursor();
        setMouseCursor(juce::MouseCursor::NoCursor);
        const juce::Point<float> s = screenOf(e);
        g_lastDrag = {s.x, s.y};
        mouseDownScreen = s.roundToInt();
    }
}

void BoxComponent::mouseDrag(const juce::MouseEvent &e) {
    // A captured drag goes straight to the target, without asking the gate or telling the box
    // object.
    if (mouseTarget) {
        mouseTarget->mouseDrag(e.getEventRelativeTo(mouseTarget));
        if (mouseTarget) setMouseCursor(mouseTarget->getMouseCursor());
        return;
    }
    juce::Component::SafePointer<BoxComponent> alive(this);
    if (!boxowner::gate(owner, this, boxowner::BoxMouse::drag, e) || !alive) return;
    if (!boxFlag(box, "mousedragdelta")) {
        sendMouseMessage(e, sym("mousedrag"));
        return;
    }
    const juce::Point<float> s = screenOf(e);
    // Only whole pixels are sent: from 100 to 101.6 the object hears 1, and the next step is
    // measured from 101.6. A step shorter than a pixel in both directions sends nothing.
    const double dx = std::trunc(s.x - g_lastDrag.x), dy = std::trunc(s.y - g_lastDrag.y);
    g_lastDrag = {s.x, s.y};
    if (dx != 0 || dy != 0) {
        if (auto fn = reinterpret_cast<DeltaMethod>(zgetfn(&box->header, sym("mousedragdelta"))))
            fn(&box->header, getView(), dx, dy, jkeyboard_convertmodifiers(e.mods.getRawFlags()));
        if (!alive) return;
    }
    // An endless relative drag never lets the cursor reach a screen edge.
    if (!rux::graphics::have_display()) return;
    // The display is the one where the button went down, and leaving its user area less 10 pixels
    // a side recentres the cursor. With an area of 1920 by 1080 at the origin, reaching x 1912
    // puts the cursor at (960, 540).
    const juce::Displays::Display *d = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(mouseDownScreen);
    if (!d) return;
    const juce::Rectangle<int> area = d->userArea.reduced(10);
    if (!area.contains(s.roundToInt())) {
        const juce::Point<float> centre(static_cast<float>(area.getX() + area.getWidth() / 2),
                                        static_cast<float>(area.getY() + area.getHeight() / 2));
        setSystemMouse(centre);
        // Without this the next drag event would report the jump to the centre as movement by the
        // user.
        g_lastDrag = {centre.x, centre.y};
    }
}

void BoxComponent::mouseUp(const juce::MouseEvent &e) {
    juce::Component::SafePointer<BoxComponent> alive(this);
    if (mouseTarget) {
        juce::Component *target = mouseTarget;
        // Cleared before the call, so the capture is over even if the handler leads to another
        // mouse event or to this view's end.
        mouseTarget = nullptr;
        target->mouseUp(e.getEventRelativeTo(target));
        if (!alive) return;
        if (containedComponent && !isViewLocked()) giveContainedItsClicks(false);
        setMouseCursor(savedCursor);
        // The gate still has to hear the release so that the patcher component can finish its own
        // work; its answer does not matter, as the object had no "mousedown".
        boxowner::gate(owner, this, boxowner::BoxMouse::up, e);
        return;
    }
    const bool heard = boxowner::gate(owner, this, boxowner::BoxMouse::up, e);
    if (!alive) return;
    // A "mouseup" needs both the gate's consent now and a "mousedown" sent earlier, which keeps
    // the two paired for the object.
    if (heard && mouseDownSent) {
        if (boxFlag(box, "mousedragdelta")) {
            setSystemMouse(mouseDownScreen.toFloat());
            setMouseCursor(savedCursor);
            // The object hears the button go up where it went down.
            const juce::MouseEvent atDown = e.withNewPosition(e.mouseDownPosition);
            sendMouseMessage(atDown, sym("mouseup"));
        } else {
            sendMouseMessage(e, sym("mouseup"));
        }
    }
    if (alive) mouseDownSent = false;
}

void BoxComponent::mouseDoubleClick(const juce::MouseEvent &e) {
    // In an unlocked view a double click reaches the object only with the control key down.
    if (isViewLocked() || e.mods.isCtrlDown()) sendMouseMessage(e, sym("mousedoubleclick"));
}

// A locked view gives the wheel to a box object that takes it; any other wheel goes on to the
// canvas, which scrolls.
void BoxComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) {
    if (isViewLocked() && zgetfn(&box->header, sym("mousewheel"))) {
        sendMouseMessage(e, sym("mousewheel"), wheel.deltaX, wheel.deltaY);
        return;
    }
    juce::Component::mouseWheelMove(e, wheel);
}

bool BoxComponent::hitTest(int x, int y) {
    // While a tooltip search runs, the component's own test is skipped, so the result rests on the
    // box alone.
    if (!rux::tooltip_searching() && !juce::Component::hitTest(x, y)) return false;
    double cx = 0, cy = 0;
    ZoomState::viewToCanvas(getZoomState(), x, y, this, &cx, &cy);
    // Starts as nothing, and the box's own hit test may change it. Only an inlet, an outlet or the
    // box body counts as a hit; with any other answer the mouse goes to whatever lies beneath.
    long kind = JBOX_HITTEST_NOTHING, index = 0;
    jbox_hittest_io(box, getView(), &kind, &index, cx, cy);
    return kind == JBOX_HITTEST_INLET || kind == JBOX_HITTEST_OUTLET || kind == JBOX_HITTEST_BOX;
}

juce::MouseCursor BoxComponent::getMouseCursor() {
    if (!objectInteracts()) return juce::MouseCursor::NormalCursor;
    return juce::Component::getMouseCursor();
}

// ---------------------------------------------------------------------------------------------
// Layout

void BoxComponent::resized() {
    // Decided again at each resize, since a zoom change alters the size: up to and including zoom
    // 4 the flag decides, above it the view is not buffered.
    keptimage_setbuffered(*this, boxFlag(box, "useimagebuffer") && getZoomState()->zoom <= 4.0);
    // Layers drawn for the former size are marked for redrawing before the children are laid out.
    invalidateLayers();
    layoutContainedComponent();
    if (textfieldComponent) textfieldComponent->updateZoomedBounds();
}

void BoxComponent::moved() {
    keptimage_moved(*this);
    layoutContainedComponent();
}

void BoxComponent::layoutContainedComponent() {
    if (!containedComponent) return;
    // The margin is cut to whole pixels: if zoom times the margin is 7.5, m is 7 and a view 200
    // wide leaves 186 for the component.
    const int m = static_cast<int>(getZoomState()->zoom * kFrameMargin);
    containedComponent->setBounds(m, m, getWidth() - 2 * m, getHeight() - 2 * m);
}

void BoxComponent::repaintInterior(double extraInset) {
    const double zoom = getZoomState()->zoom;
    // The two parts are cut separately: 7.5 and 1.5 give 7 + 1 = 8, not 9, so the margin part
    // matches the one in layoutContainedComponent.
    const int b = static_cast<int>(zoom * kFrameMargin) + static_cast<int>(zoom * extraInset);
    repaint(b, b, getWidth() - 2 * b, getHeight() - 2 * b);
}

void BoxComponent::giveContainedItsClicks(bool allow) {
    if (!containedComponent) return;
    // Allowing means giving back the settings the component came with, not turning everything on:
    // one that refused clicks itself goes on refusing them.
    if (allow)
        containedComponent->setInterceptsMouseClicks(containedAllowsClicks, containedAllowsChildClicks);
    else
        containedComponent->setInterceptsMouseClicks(false, false);
}

void BoxComponent::setContainedComponent(juce::Component *component) {
    // Takes ownership and deletes the component held before; null just removes it.
    containedComponent.reset(component);
    if (component) {
        bool self = true, children = true;
        // Its own click settings are read before an unlocked view switches them off, as
        // giveContainedItsClicks(true) restores them from here.
        component->getInterceptsMouseClicks(self, children);
        containedAllowsClicks = self;
        containedAllowsChildClicks = children;
        addAndMakeVisible(component);
        if (!isViewLocked()) giveContainedItsClicks(false);
    }
    resized();
    // The view's bounds may not have changed, so the watcher is called by hand to let the box
    // place its new content.
    if (movementWatcher) movementWatcher->componentMovedOrResized(true, true);
}

// ---------------------------------------------------------------------------------------------
// Views of the boxes of a canvas

namespace {

SelectableComponent *makeBoxView(PatcherComponent *canvas, t_object *box) {
    return new BoxComponent(canvas, reinterpret_cast<t_jbox *>(box));
}

// The result comes through the out pointer, which is set to null when the view has no canvas or no
// box is given; the return value is always null.
void *view_boxcomponent(t_object *view, t_object *box, juce::Component **out) {
    if (!out) return nullptr;
    PatcherComponent *canvas = patchercomponent_of_view(view);
    *out = canvas && box ? canvas->boxViewFor<BoxComponent>(box) : nullptr;
    return nullptr;
}

}  // namespace

void boxcomponent_install(t_class *viewClass) {
    // The patcher component makes its box views through this function. It is set even when no view
    // class is given.
    patchercomponent_set_boxview_maker(makeBoxView);
    if (viewClass) class_addmethod(viewClass, reinterpret_cast<t_method>(view_boxcomponent), "boxcomponent", A_CANT, 0);
}

bool boxcomponent_setcontained(PatcherComponent *canvas, t_object *box, juce::Component *component) {
    BoxComponent *v = canvas && box ? canvas->boxViewFor<BoxComponent>(box) : nullptr;
    // On false the component has not been taken and still belongs to the caller; on true the view
    // owns it.
    if (!v) return false;
    v->setContainedComponent(component);
    return true;
}

void boxcomponent_modechanged(PatcherComponent *canvas) {
    if (!canvas) return;
    const bool locked = canvas->isLocked();
    // A view may go while another hears the change (an edit ends and is committed).
    std::vector<juce::Component::SafePointer<BoxComponent>> views;
    for (SelectableComponent *v : canvas->getBoxViews())
        if (auto *b = dynamic_cast<BoxComponent *>(v)) views.emplace_back(b);
    for (auto &v : views) {
        // Only a view whose last shown state differs hears lockChanged, so repeated calls do no
        // harm. The pointer is tested again afterwards because that call may have removed the
        // view; presentationChanged goes to each one left, whether or not the lock changed.
        if (v && v->lockedShown != locked) {
            v->lockedShown = locked;
            v->lockChanged(locked);
        }
        if (v) v->presentationChanged();
    }
}
