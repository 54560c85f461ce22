// The overlays of the editing layer: tinge, resize handles, scale frame and palette target.
#include "canvas_overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rux_attr.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_sysmem.h"
#include "rux_jbox.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "tools/clue/jclue.h"
#include "patcher/document/jpatcher.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/document/jpatcher_boxlist.h"
#include "patcher/files/jpatcher_help.h"
#include "patcher/editing/jpatchercontroller.h"
#include "view/canvas/boxes/bubble_component.h"
#include "view/canvas/editing/canvas_edit_util.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

// ---- Tinge

const juce::Colour TingeComponent::kColour(83, 183, 255);

// The rectangle is widened by 4 units on each side, so 10, 10, 100, 20 becomes 6, 6, 108, 28,
// while scrolling aims at the rectangle as given. Without keep the tinge holds for a second and
// then fades by itself; with keep no timer runs until fade() is called.
TingeComponent::TingeComponent(bool animate, const t_rect &r, PatcherComponent *owner, bool scroll, bool keep)
    : ZoomableComponent(owner->getZoomState()), owner(owner), rect{r.x - 4, r.y - 4, r.width + 8, r.height + 8} {
    if (scroll) owner->scrollToShow(r, animate);
    setInterceptsMouseClicks(false, false);
    owner->getLayer(kLayerEditing)->addAndMakeVisible(this);
    toFront(false);
    updateZoomedBounds();
    if (!keep) startTimer(1000);
}

TingeComponent::~TingeComponent() { stopTimer(); }

void TingeComponent::paintZoomed(juce::Graphics &g, const juce::AffineTransform &) {
    g.setColour(kColour.withAlpha(static_cast<float>(opacity)));
    // The local bounds are already in zoomed pixels, so the transform goes unused and only the
    // corner radius has to be multiplied by the zoom.
    g.fillRoundedRectangle(getLocalBounds().toFloat(), static_cast<float>(9.0 * zoomState->zoom));
}

void TingeComponent::getCanvasBounds(double *x, double *y, double *w, double *h) {
    *x = rect[0];
    *y = rect[1];
    *w = rect[2];
    *h = rect[3];
}

// Setting the flag first lets the next tick go straight to dimming, without the switch from the
// long wait to the short interval.
void TingeComponent::fade() {
    fading = 1;
    startTimer(100);
}

// The first tick after the one-second wait changes the timer to 100 ms and already dims once. At
// 0.05 a tick, an opacity of 1 takes about two seconds to run out.
void TingeComponent::timerCallback() {
    if (!fading) {
        stopTimer();
        startTimer(100);
        fading = 1;
    }
    repaint();
    // Repeated subtraction of 0.05 can leave a tiny remainder instead of zero, so anything up to
    // 1e-9 counts as gone.
    if (opacity > 1e-9) {
        opacity = std::max(0.0, opacity - 0.05);
    } else {
        // The tinge ends its own life here, so no member may be touched after this line and nobody
        // may keep using a pointer to it once it fades.
        delete this;
    }
}

// ---- Resize handles

BoxSizingComponent::BoxSizingComponent(int handle, SelectableComponent *boxView, bool active)
    : ZoomableComponent(boxView->getZoomState()), boxView(boxView), handle(handle), active(active ? 1 : 0) {
    getProperties().set("BoxSizingComponent", true);
    boxView->addComponentListener(this);
    if (active) {
        // Handles are numbered clockwise from the top left corner: 0, 2, 4 and 6 are corners, 1,
        // 3, 5 and 7 the sides between them. The clamp keeps an unexpected number inside the
        // table.
        static const juce::MouseCursor::StandardCursorType cursors[] = {
            juce::MouseCursor::TopLeftCornerResizeCursor, juce::MouseCursor::UpDownResizeCursor,
            juce::MouseCursor::TopRightCornerResizeCursor, juce::MouseCursor::LeftRightResizeCursor,
            juce::MouseCursor::BottomRightCornerResizeCursor, juce::MouseCursor::UpDownResizeCursor,
            juce::MouseCursor::BottomLeftCornerResizeCursor, juce::MouseCursor::LeftRightResizeCursor};
        setMouseCursor(cursors[std::clamp(handle, 0, 7)]);
    }
}

// The box view must still be alive here, because the listener is taken off it. The canvas's
// pointer is cleared only if it names this handle, so deleting one handle never drops another that
// has replaced it.
BoxSizingComponent::~BoxSizingComponent() {
    boxView->removeComponentListener(this);
    if (PatcherComponent *c = canvas())
        if (c->sizingOverlay == this) c->sizingOverlay = nullptr;
}

// The result is null when the zoom state's root is not a patcher canvas, which is why the callers
// test it.
PatcherComponent *BoxSizingComponent::canvas() const {
    return dynamic_cast<PatcherComponent *>(zoomState->root);
}

// Places the square from the box view's current bounds, so it follows a box that moves or changes
// size. The steps are view pixels, then the reference component's coordinates, then canvas units,
// and last the offset for the handle.
void BoxSizingComponent::getCanvasBounds(double *x, double *y, double *w, double *h) {
    const double zoom = zoomState->zoom;
    // The side is 8 canvas units but at least 2 pixels on screen: at zoom 0.2 it would be 1.6
    // pixels, so it becomes 10 units. paintZoomed uses the same formula, and the two must agree or
    // the square will not fill its bounds.
    const double s = zoom * 8 < 2 ? 2 / zoom : 8;
    PatcherComponent *c = canvas();
    const bool patching = !c || !c->isPresentation();
    // The patching display puts the square in the bottom right corner whatever the handle number
    // is; the number still decides the cursor and what mouseDown passes on.
    const int hd = patching ? 4 : handle;
    // The box view's bounds less 3 pixels on every side, in canvas units.
    juce::Rectangle<int> b = boxView->getBounds().reduced(3);
    if (zoomState->reference && boxView->getParentComponent())
        b = zoomState->reference->getLocalArea(boxView->getParentComponent(), b);
    double bx = 0, by = 0, bw = b.getWidth() / zoom, bh = b.getHeight() / zoom;
    ZoomState::viewToCanvas(zoomState, b.getX(), b.getY(), zoomState->reference, &bx, &by);
    // The border stays 0 for a view that is not a box, or when the drawing parameters can't be
    // had.
    double border = 0;
    if (t_object *o = boxView->getModelObject(); o && boxView->getKind() == gensym("box")) {
        t_jboxdrawparams params{};
        if (jbox_getdrawparams(reinterpret_cast<t_jbox *>(o), c ? c->getView() : nullptr, &params) == RUX_ERR_NONE)
            border = params.border_thickness;
    }
    // The square is centred on the middle of the border line. With a border of 2 and a side of 8,
    // the right-hand offset is the width less 5, which puts the centre 1 unit inside the edge. The
    // bottom corner of the patching display differs: there the whole square sits above the border
    // with 1 unit to spare.
    const double i = border * 0.5, j = s * 0.5;
    double dx = bw - i - j, dy = 0;
    if (hd == 0 || hd == 6 || hd == 7) dx = i - j;
    if (hd == 1 || hd == 5) dx = bw * 0.5 - j;
    if (hd == 0 || hd == 1 || hd == 2)
        dy = i - j;
    else if (hd == 3 || hd == 7)
        dy = bh * 0.5 - j;
    else if (hd == 4 && patching)
        dy = bh - s - border - 1.0;
    else
        dy = bh - i - j;
    *x = bx + dx;
    *y = by + dy;
    *w = s;
    *h = s;
}

void BoxSizingComponent::paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) {
    const double zoom = zoomState->zoom;
    const float s = static_cast<float>(zoom * 8 < 2 ? 2 / zoom : 8);
    juce::Path square;
    // The path is built in canvas units, inset by half a unit so that the stroke stays within the
    // square, and the transform then brings it to pixels.
    square.addRectangle(0.5f, 0.5f, s - 1, s - 1);
    square.applyTransform(t);
    g.setColour(juce::Colours::white.withAlpha(0.35f));
    g.fillPath(square);
    g.setColour(active ? juce::Colours::black : juce::Colour(211, 211, 211));
    g.strokePath(square, juce::PathStrokeType(static_cast<float>(zoom)));
}

void BoxSizingComponent::mouseEnter(const juce::MouseEvent &) {
    if (preferences_getchar("layoutbubbles")) jclue_showelement("growbox", "jpatcher");
}

// The hint is cleared in every case, but only the handle the canvas holds as its hover overlay
// deletes itself. The canvas's pointer is reset before the delete, and nothing may follow it.
void BoxSizingComponent::mouseExit(const juce::MouseEvent &) {
    jclue_show("", -1, "");
    PatcherComponent *c = canvas();
    if (c && c->sizingOverlay == this) {
        c->sizingOverlay = nullptr;
        delete this;
    }
}

// The handle does no sizing itself. It turns the event into the box view's coordinates and lets
// the canvas run the gesture; an inactive handle sends a plain press on the box, without the sizer
// kind and number.
void BoxSizingComponent::mouseDown(const juce::MouseEvent &e) {
    if (PatcherComponent *c = canvas()) {
        if (active)
            c->boxMouseDown(boxView, e.getEventRelativeTo(boxView), kHoverSizer, handle);
        else
            c->boxMouseDown(boxView, e.getEventRelativeTo(boxView));
    }
}

void BoxSizingComponent::mouseDrag(const juce::MouseEvent &e) {
    if (PatcherComponent *c = canvas()) c->boxMouseDrag(boxView, e.getEventRelativeTo(boxView));
}

void BoxSizingComponent::mouseUp(const juce::MouseEvent &e) {
    if (PatcherComponent *c = canvas()) c->boxMouseUp(boxView, e.getEventRelativeTo(boxView));
}

// ---- Scale frame

BoxScalingComponent::BoxScalingComponent(PatcherComponent *owner)
    : ZoomableComponent(owner->getZoomState()), owner(owner) {
    owner->getSelectedBoxes().toAtoms(&boxCount, &boxes);
    if (boxCount > 0)
        rux::jpatcher_getlinesbetween(&cordCount, &cords, reinterpret_cast<rux::t_jpatcher *>(owner->getPatcher()),
                                      boxCount, boxes);
    updateSelectionBounds();
}

// The step has to end before the arrays are freed, because endScale still walks the boxes.
BoxScalingComponent::~BoxScalingComponent() {
    // A frame deleted while it drags (the selection changed) still ends its step.
    if (dragging) endScale();
    if (bubble) bubble->dismissBubble();
    if (boxes) sysmem_freeptr(boxes);
    if (cords) sysmem_freeptr(cords);
}

// If the boxes' rectangle can't be found, the last known selection stays. The constructor calls
// this before the frame has a parent, hence the test before the bounds are applied.
void BoxScalingComponent::updateSelectionBounds() {
    t_rect r = {0, 0, 0, 0};
    if (boxCount > 0 &&
        rux::jpatcher_getboxesrect(owner->getView(), reinterpret_cast<rux::t_jpatcher *>(owner->getPatcher()), boxCount,
                                   boxes, &r) == 0) {
        selection[0] = r.x;
        selection[1] = r.y;
        selection[2] = r.width;
        selection[3] = r.height;
    }
    if (getParentComponent()) updateZoomedBounds();
}

// The margin leaves room for the handles, which stick out by half their size. handleAt and
// paintZoomed shift by the same margin.
void BoxScalingComponent::getCanvasBounds(double *x, double *y, double *w, double *h) {
    *x = selection[0] - margin;
    *y = selection[1] - margin;
    *w = selection[2] + 2 * margin;
    *h = selection[3] + 2 * margin;
}

// Handle rectangles are in canvas units, measured from the selection's top left corner and not
// from the frame's. With a handle size of 8 and a selection of 100 by 50, handle 0 lies at -4, -4
// and handle 3, the right side, at 96, 21. Entry 8 is the body, used for moving.
void BoxScalingComponent::resized() {
    const double s = handleSize, c = s * 0.5, w = selection[2], h = selection[3];
    const int hw = static_cast<int>(std::lround(w * 0.5)), hh = static_cast<int>(std::lround(h * 0.5));
    const double corners[8][2] = {{-c, -c},         {hw - c, -c},    {w - c, -c},    {w - c, hh - c},
                                  {w - c, h - c},   {hw - c, h - c}, {-c, h - c},    {-c, hh - c}};
    for (int i = 0; i < 8; ++i)
        handles[i] = juce::Rectangle<int>(static_cast<int>(corners[i][0]), static_cast<int>(corners[i][1]),
                                          static_cast<int>(s), static_cast<int>(s));
    handles[8] = juce::Rectangle<int>(0, 0, static_cast<int>(w), static_cast<int>(h));
}

int BoxScalingComponent::handleAt(int x, int y) const {
    const double zoom = zoomState->zoom;
    const double cx = x / zoom - margin, cy = y / zoom - margin;
    // The order matters: the inner part of each handle overlaps the body, and trying 8 last lets
    // the handle win there.
    for (int i = 0; i < 9; ++i)
        if (handles[i].toDouble().contains(cx, cy)) return i;
    return -1;
}

// Points in the margin between the handles are refused, so clicks there go to whatever lies below.
bool BoxScalingComponent::hitTest(int x, int y) { return handleAt(x, y) >= 0; }

void BoxScalingComponent::mouseMove(const juce::MouseEvent &e) {
    static const juce::MouseCursor::StandardCursorType cursors[] = {
        juce::MouseCursor::TopLeftCornerResizeCursor,  juce::MouseCursor::UpDownResizeCursor,
        juce::MouseCursor::TopRightCornerResizeCursor, juce::MouseCursor::LeftRightResizeCursor,
        juce::MouseCursor::TopLeftCornerResizeCursor,  juce::MouseCursor::UpDownResizeCursor,
        juce::MouseCursor::TopRightCornerResizeCursor, juce::MouseCursor::LeftRightResizeCursor,
        // The toolkit decodes its dragging hand from an embedded GIF with a decoder that reads
        // outside its table; the four-way move cursor says the same and is the system's own.
        juce::MouseCursor::UpDownLeftRightResizeCursor};
    const int h = handleAt(e.x, e.y);
    setMouseCursor(h >= 0 ? cursors[h] : juce::MouseCursor::NormalCursor);
}

void BoxScalingComponent::mouseExit(const juce::MouseEvent &) { setMouseCursor(juce::MouseCursor::NormalCursor); }

void BoxScalingComponent::paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) {
    juce::Colour c = owner->getBackgroundColour().contrasting(0.75f).withAlpha(0.75f);
    const auto shift = juce::AffineTransform::translation(static_cast<float>(margin - 0.5),
                                                          static_cast<float>(margin - 0.5))
                           .followedBy(t);
    g.setColour(c);
    // The loop includes entry 8, which draws the outline of the selection itself.
    for (const auto &r : handles) {
        juce::Path p;
        p.addRectangle(r.toFloat());
        p.applyTransform(shift);
        g.strokePath(p, juce::PathStrokeType(static_cast<float>(zoomState->zoom)));
    }
}

// ---- Palette target

PaletteTargetComponent::PaletteTargetComponent(PatcherComponent *owner, int x, int y)
    : ZoomableComponent(owner->getZoomState()), x(x), y(y), owner(owner) {
    setInterceptsMouseClicks(false, false);
    startTimer(200);
}

PaletteTargetComponent::~PaletteTargetComponent() { stopTimer(); }

void PaletteTargetComponent::getCanvasBounds(double *cx, double *cy, double *w, double *h) {
    *cx = x;
    *cy = y;
    *w = 20;
    *h = 20;
}

void PaletteTargetComponent::paintZoomed(juce::Graphics &g, const juce::AffineTransform &) {
    const int w = getWidth(), h = getHeight();
    g.setColour(juce::Colours::red.withAlpha(static_cast<float>(opacity)));
    g.drawRoundedRectangle(2.0f, 2.0f, static_cast<float>(w - 4), static_cast<float>(h - 4), 6.0f, 4.0f);
    g.drawEllipse(static_cast<float>(w / 2 - 3), static_cast<float>(h / 2 - 3), 6.0f, 6.0f, 2.0f);
}

void PaletteTargetComponent::timerCallback() {
    // The step turns only past a limit and keeps its sign in between, which makes the pulse. From
    // 0.65 rising, the next value 0.75 turns it down, and it falls to 0.25 before it rises again.
    opacity += opacityStep;
    if (opacity > 0.7)
        opacityStep = -0.1;
    else if (opacity < 0.3)
        opacityStep = 0.1;
    repaint();
}

// ---- Scale frame: dragging

namespace {

// Guards the rectangles about to be written, so that no infinity or NaN from the mapping reaches a
// box.
bool finite4(const double r[4]) {
    return std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]) && std::isfinite(r[3]);
}

double prop(SelectableComponent *v, const char *name) {
    const juce::var &value = v->getProperties()[name];
    // A property that is not set reads as 0; for start_fontsize that means no size has been saved.
    return value.isVoid() ? 0.0 : static_cast<double>(value);
}

// Keeps the start rectangle's aspect ratio for the dragged handle (edges l, t, r, b).
void keep_aspect(int h, double x, double y, double w, double hh, double &l, double &t, double &r, double &b) {
    // A start rectangle without width or height has no ratio to keep, so the edges stay as
    // dragged.
    if (w == 0 || hh == 0) return;
    switch (h) {
        case 0:
            // At the corners the axis with the larger scale decides and the other follows, with
            // the opposite corner fixed. Take 100 by 50 dragged by handle 4 to 140 by 60: the
            // width grew by 1.4 and the height by 1.2, so the height becomes 70.
            if (hh * (x - l) + w * (t - y) < 0) l = r - (b - t) * w / hh; else t = b - hh * (r - l) / w;
            break;
        case 2:
            if (w * (t - y - hh) - hh * (x - r) < 0) r = l + (b - t) * w / hh; else t = b - hh * (r - l) / w;
            break;
        case 4:
            if (w * (b - y) + hh * (x - r) > 0) r = l + (b - t) * w / hh; else b = t + hh * (r - l) / w;
            break;
        case 6:
            if (w * (b - y - hh) - hh * (x - l) > 0) l = r - (b - t) * w / hh; else b = t + hh * (r - l) / w;
            break;
        case 1:
        case 5: {
            // A top or bottom handle sets the height, and the width spreads evenly about the start
            // centre: 100 by 50 pulled to a height of 70 gives e = 20, thus a width of 140.
            const double e = ((b - t) * w / hh - w) / 2;
            l = x - e;
            r = x + w + e;
            break;
        }
        case 3:
        case 7: {
            const double e = (hh * (r - l) / w - hh) / 2;
            t = y - e;
            b = y + hh + e;
            break;
        }
        default: break;
    }
}

// Maps a coordinate from the start span onto the new one; a zero start span keeps it where it
// moved with the span's start.
double map_axis(double v, double from0, double from1, double to0, double to1) {
    const double span = from1 - from0;
    if (span == 0) return v + (to0 - from0);
    // A span of 0 to 100 mapped onto 0 to 150 takes 40 to 60; both ends land on the new ends.
    return to0 + (to1 - to0) * (v - from0) / span;
}

}  // namespace

// Every later step is computed from this start rectangle and the total distance, not from the step
// before, so rounding does not build up. No undo step opens yet.
void BoxScalingComponent::mouseDown(const juce::MouseEvent &e) {
    draggedHandle = handleAt(e.x, e.y);
    std::copy(selection, selection + 4, startRect);
    cordUndoRecorded = 0;
}

void BoxScalingComponent::beginScale() {
    // One undoable step for the whole drag, with the boxes' rectangles as they were.
    rux::t_jpatchercontroller *ctl = canvasedit::controller(owner->getController());
    // A transaction that is already open is joined instead of nested; the canvas's flag tells
    // endScale that there is one to close.
    if (ctl && !owner->gesture.transactionOpen) {
        rux::jpatchercontroller_begintransaction(gensym("Scale"), ctl);
        owner->gesture.transactionOpen = 1;
    }
    // The rectangles must be saved before the first step writes new ones, or undo would have
    // nothing to go back to.
    if (ctl)
        rux::jpatchercontroller_saveboxrects(ctl, gensym(owner->isPresentation() ? "presentation_rect" : "patching_rect"),
                                             boxCount, boxes);
    for (long i = 0; i < boxCount; ++i) {
        SelectableComponent *v = owner->findBoxView(static_cast<t_object *>(atom_getobj(boxes + i)));
        t_jbox *b = canvasedit::box(v);
        if (!b) continue;
        const t_rect r = owner->isPresentation() ? b->presentation_rect : b->patching_rect;
        auto &p = v->getProperties();
        // The start values live on the box views, where moveStep and scaleStep read them back;
        // endScale removes them.
        p.set("start_x", r.x);
        p.set("start_y", r.y);
        p.set("start_width", r.width);
        p.set("start_height", r.height);
        p.set("start_fontsize", 0.0);
        p.set("sizing_box", true);
    }
    owner->canvasUpdateHold = 1;
    dragging = 1;
    if (owner->getView()) object_notify(owner->getView(), gensym("startmoveboxes"), nullptr);
}

// Undoes what beginScale set up, from mouseUp or from the destructor. Views are looked up again by
// object, so a box whose view has gone meanwhile is passed over.
void BoxScalingComponent::endScale() {
    dragging = 0;
    for (long i = 0; i < boxCount; ++i)
        if (SelectableComponent *v = owner->findBoxView(static_cast<t_object *>(atom_getobj(boxes + i))))
            for (const char *n : {"sizing_box", "start_x", "start_y", "start_width", "start_height", "start_fontsize"})
                v->getProperties().remove(n);
    if (owner->gesture.transactionOpen) {
        if (rux::t_jpatchercontroller *ctl = canvasedit::controller(owner->getController()))
            rux::jpatchercontroller_endtransaction(ctl);
        // The flag is reset even when there is no controller left to end the transaction.
        owner->gesture.transactionOpen = 0;
    }
    // The hold is lifted before the canvas update is asked for.
    owner->canvasUpdateHold = 0;
    if (owner->getView()) object_notify(owner->getView(), gensym("endmoveboxes"), nullptr);
    owner->setCanvasUpdate();
}

// Sizes stay as they were and only positions shift. The target rectangle for the cords has the
// start's spans, so map_axis simply adds dx and dy to their bend points.
void BoxScalingComponent::moveStep(double dx, double dy) {
    rux::t_jpatchercontroller *ctl = canvasedit::controller(owner->getController());
    t_symbol *attr = gensym(owner->isPresentation() ? "presentation_rect" : "patching_rect");
    for (long i = 0; i < boxCount; ++i) {
        SelectableComponent *v = owner->findBoxView(static_cast<t_object *>(atom_getobj(boxes + i)));
        if (!canvasedit::box(v)) continue;
        t_rect r = {prop(v, "start_x") + dx, prop(v, "start_y") + dy, prop(v, "start_width"), prop(v, "start_height")};
        const double f[4] = {r.x, r.y, r.width, r.height};
        if (ctl && finite4(f)) rux::jpatchercontroller_setboxrect_atoms(&r, v->getModelObject(), ctl, 0, attr);
    }
    const double to[4] = {startRect[0] + dx, startRect[1] + dy, startRect[0] + startRect[2] + dx,
                          startRect[1] + startRect[3] + dy};
    scaleCords(to);
}

void BoxScalingComponent::scaleStep(double ddx, double ddy, juce::ModifierKeys mods) {
    const double L0 = startRect[0], T0 = startRect[1], R0 = L0 + startRect[2], B0 = T0 + startRect[3];
    double L = L0, T = T0, R = R0, B = B0;
    const int h = draggedHandle;
    // A handle moves the edges it touches: a corner two, a side one. The opposite edges stay at
    // their start values.
    if (h == 0 || h == 6 || h == 7) L += ddx;
    if (h == 2 || h == 3 || h == 4) R += ddx;
    if (h == 0 || h == 1 || h == 2) T += ddy;
    if (h == 4 || h == 5 || h == 6) B += ddy;
    if (mods.isShiftDown()) keep_aspect(h, L0, T0, R0 - L0, B0 - T0, L, T, R, B);
    auto *patcher = reinterpret_cast<rux::t_jpatcher *>(owner->getPatcher());
    rux::t_jpatchercontroller *ctl = canvasedit::controller(owner->getController());
    t_symbol *attr = gensym(owner->isPresentation() ? "presentation_rect" : "patching_rect");
    rux::jpatcher_begindrag(patcher);
    for (long i = 0; i < boxCount; ++i) {
        SelectableComponent *v = owner->findBoxView(static_cast<t_object *>(atom_getobj(boxes + i)));
        t_jbox *b = canvasedit::box(v);
        if (!b) continue;
        const double sx = prop(v, "start_x"), sy = prop(v, "start_y"), sw = prop(v, "start_width"),
                     sh = prop(v, "start_height"), sf = prop(v, "start_fontsize");
        // The command key reverses the frame's mode for as long as it is held. With scale the
        // boxes change size; without it only their spacing does. Boxes marked nogrow are only ever
        // moved.
        bool scale = (scaleMode != 0) != mods.isCommandDown();
        if (b->nogrow) scale = false;
        const bool plain = !b->growy && !b->growboth;
        if (scale && plain) {
            // Done once per drag, before the box is first scaled: the font size is recorded for
            // undo and kept as the size to return to.
            if (sf == 0) {
                t_atom a;
                atom_setobj(&a, b);
                if (ctl) rux::jpatchercontroller_recordattr(gensym("fontsize"), ctl, nullptr, 1, &a);
                v->getProperties().set("start_fontsize", object_attr_getfloat(b, gensym("fontsize")));
            }
        } else if (sf > 0) {
            // Scaling was switched off in the middle of the drag, so the font size saved earlier
            // is put back.
            object_attr_setfloat(b, gensym("fontsize"), sf);
        }
        const double x = map_axis(sx, L0, R0, L, R), y = map_axis(sy, T0, B0, T, B);
        t_rect r = {x, y, sw, sh};
        if (scale) {
            // Mapping both edges gives the new width. With a selection of 0 to 100 stretched to 0
            // to 200, a box at 20 with width 30 moves to 40 and its right edge from 50 to 100, so
            // it is 60 wide. Without scale it also moves to 40 but stays 30 wide.
            r.width = map_axis(sx + sw, L0, R0, L, R) - x;
            // Boxes with growboth map their height on its own, growy boxes become square, and the
            // rest keep their start ratio: 30 by 22 widened to 60 becomes 44 high. A start width
            // of zero keeps the start height.
            if (b->growboth)
                r.height = map_axis(sy + sh, T0, B0, T, B) - y;
            else if (b->growy)
                r.height = r.width;
            else
                r.height = sw != 0 ? r.width * sh / sw : sh;
            const double f[4] = {r.x, r.y, r.width, r.height};
            if (finite4(f)) jbox_scaletorect(b, &r);
        } else {
            const double f[4] = {r.x, r.y, r.width, r.height};
            if (ctl && finite4(f)) rux::jpatchercontroller_setboxrect_atoms(&r, &b->header, ctl, 0, attr);
        }
    }
    const double to[4] = {L, T, R, B};
    scaleCords(to);
}

void BoxScalingComponent::scaleCords(const double to[4]) {
    if (cordCount <= 0 || !cords) return;
    // The copy is taken once per drag; mouseUp empties it so that the next drag reads the points
    // afresh.
    if (midpoints.empty()) {
        // The bend points as they were at the first drag: every step maps from them.
        midCounts.assign(static_cast<size_t>(cordCount), 0);
        midpoints.assign(static_cast<size_t>(cordCount), {});
        for (long i = 0; i < cordCount; ++i) {
            long ac = 0;
            t_atom *av = nullptr;
            if (object_attr_getvalueof(atom_getobj(cords + i), gensym("midpoints"), &ac, &av) == RUX_ERR_NONE && av) {
                midpoints[i].assign(av, av + ac);
                midCounts[i] = ac;
            }
            // The attribute call hands over an array that the caller must free, after its atoms
            // have been copied.
            if (av) sysmem_freeptr(av);
        }
    }
    rux::t_jpatchercontroller *ctl = canvasedit::controller(owner->getController());
    const double L0 = startRect[0], T0 = startRect[1], R0 = L0 + startRect[2], B0 = T0 + startRect[3];
    for (long i = 0; i < cordCount; ++i) {
        // Fewer than two atoms make no point, so a straight cord is left alone and causes no undo
        // record.
        if (midCounts[i] < 2) continue;
        // One record covers all the cords and must come before the first of them is changed; the
        // flag keeps later steps of the drag from recording again.
        if (!cordUndoRecorded) {
            if (ctl) rux::jpatchercontroller_recordattr(gensym("midpoints"), ctl, nullptr, cordCount, cords);
            cordUndoRecorded = 1;
        }
        std::vector<t_atom> mapped(midpoints[i].size());
        // The atoms alternate x and y. A coordinate that does not map to a finite number keeps its
        // start value.
        for (size_t k = 0; k + 1 < mapped.size(); k += 2) {
            const double x = map_axis(atom_getfloat(&midpoints[i][k]), L0, R0, to[0], to[2]);
            const double y = map_axis(atom_getfloat(&midpoints[i][k + 1]), T0, B0, to[1], to[3]);
            atom_setfloat(&mapped[k], std::isfinite(x) ? x : atom_getfloat(&midpoints[i][k]));
            atom_setfloat(&mapped[k + 1], std::isfinite(y) ? y : atom_getfloat(&midpoints[i][k + 1]));
        }
        object_attr_setvalueof(atom_getobj(cords + i), gensym("midpoints"), static_cast<long>(mapped.size()),
                               mapped.data());
    }
}

void BoxScalingComponent::mouseDrag(const juce::MouseEvent &e) {
    if (draggedHandle < 0) return;
    const double zoom = zoomState->zoom;
    // Distances are the total since the press, in canvas units: 30 pixels at zoom 2 are 15 units.
    const double ddx = e.getDistanceFromDragStartX() / zoom, ddy = e.getDistanceFromDragStartY() / zoom;
    // The step opens at the first movement, so a mere click on the frame leaves nothing to undo.
    if (!dragging) beginScale();
    if (draggedHandle == 8)
        moveStep(ddx, ddy);
    else
        scaleStep(ddx, ddy, e.mods);
    // The keys and the new selection bounds must be stored before showFeedback, which reads both.
    lastMods = e.mods;
    updateSelectionBounds();
    showFeedback();
}

void BoxScalingComponent::showFeedback() {
    const bool body = draggedHandle == 8;
    // The percentage compares the boxes' actual bounds with those at the press, so 120 from 80
    // shows 150.0%. A start side of zero shows 100.
    const double pw = startRect[2] != 0 ? selection[2] / startRect[2] * 100 : 100;
    const double ph = startRect[3] != 0 ? selection[3] / startRect[3] * 100 : 100;
    char text[128];
    if (body)
        std::snprintf(text, sizeof(text), "\xce\x94x=%.0f \xce\x94y=%.0f", selection[0] - startRect[0],
                      selection[1] - startRect[1]);
    else
        std::snprintf(text, sizeof(text), "width=%.1f%% height=%.1f%%", pw, ph);
    // This is the same test as in scaleStep, so the label matches what the drag does.
    const bool scale = (scaleMode != 0) != lastMods.isCommandDown();
    const char *what = body ? "move" : scale ? "scale" : "scale spacing";
    if (preferences_getchar("layoutbubbles")) {
        // The bubble is made at the first step that needs it and reused until mouseUp dismisses
        // it.
        if (!bubble) {
            bubble = new MyBubbleMessageComponent(owner);
            bubble->addToDesktopAsBubble(false);
        }
        feedback = std::string(what) + ": " + text;
        long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        owner->patcherToScreen(selection[0], selection[1], &x0, &y0);
        owner->patcherToScreen(selection[0] + selection[2], selection[1] + selection[3], &x1, &y1);
        bubble->setMessage(feedback);
        bubble->positionNearRect(juce::Rectangle<int>(static_cast<int>(x0), static_cast<int>(y0),
                                                      static_cast<int>(x1 - x0), static_cast<int>(y1 - y0))
                                     .expanded(10));
        bubble->showBubble();
    } else {
        feedback = text;
        jclue_show(body ? "Move Objects" : scale ? "Scale Objects" : "Scale Object Spacing", 0, text);
    }
}

void BoxScalingComponent::mouseUp(const juce::MouseEvent &) {
    if (dragging) endScale();
    cordUndoRecorded = 0;
    if (bubble) bubble->dismissBubble();
    // The pointer is dropped after the dismissal, so the destructor does not dismiss the bubble
    // twice and the next drag makes a new one.
    bubble = nullptr;
    midpoints.clear();
    midCounts.clear();
    // With no handle held, mouseDrag returns at once until the next press sets one.
    draggedHandle = -1;
}
