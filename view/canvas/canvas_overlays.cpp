// The overlays of the editing layer: tinge, resize handles, scale frame and palette target.
#include "view/canvas/canvas_overlays.h"

#include <algorithm>
#include <cmath>

#include "rux_attr.h"
#include "rux_sysmem.h"
#include "rux_jbox.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "tools/clue/jclue.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

// ---- Tinge

const juce::Colour TingeComponent::kColour(83, 183, 255);

// The tint reaches 4 canvas units past the given rectangle on every side: x 100, y 50, 60 by 20
// becomes x 96, y 46, 68 by 28. Scrolling uses the rectangle as given. With keep set no timer
// starts, and the tint stays until fade() is called or it is deleted.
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
    // The painting is in view pixels, so the corner radius is scaled by hand: 9 at zoom 1, 18 at
    // zoom 2.
    g.fillRoundedRectangle(getLocalBounds().toFloat(), static_cast<float>(9.0 * zoomState->zoom));
}

void TingeComponent::getCanvasBounds(double *x, double *y, double *w, double *h) {
    *x = rect[0];
    *y = rect[1];
    *w = rect[2];
    *h = rect[3];
}

void TingeComponent::fade() {
    // Setting the flag before the timer starts makes the first tick skip the switch from waiting
    // to fading.
    fading = 1;
    startTimer(100);
}

// The first tick ends the one-second wait and changes to ticks of 100 ms. Each tick takes 0.05 off
// the opacity, so a drop of 0.2 takes four ticks, or 0.4 seconds.
void TingeComponent::timerCallback() {
    if (!fading) {
        stopTimer();
        startTimer(100);
        fading = 1;
    }
    repaint();
    // Repeated subtraction of 0.05 may leave a tiny remainder instead of zero; the threshold
    // treats it as fully faded.
    if (opacity > 1e-9) {
        opacity = std::max(0.0, opacity - 0.05);
    } else {
        // The component ends its own life, so it must have been made with new, and nothing may
        // touch a member after this.
        delete this;
    }
}

// ---- Resize handles

BoxSizingComponent::BoxSizingComponent(int handle, SelectableComponent *boxView, bool active)
    : ZoomableComponent(boxView->getZoomState()), boxView(boxView), handle(handle), active(active ? 1 : 0) {
    getProperties().set("BoxSizingComponent", true);
    // The destructor unregisters from the same view, so the box view has to outlive its handle.
    boxView->addComponentListener(this);
    if (active) {
        // Handles are numbered clockwise from the top left: 0, 2, 4 and 6 are corners, 1 and 5 the
        // middles of top and bottom, 3 and 7 those of right and left. getCanvasBounds() relies on
        // the same order.
        static const juce::MouseCursor::StandardCursorType cursors[] = {
            juce::MouseCursor::TopLeftCornerResizeCursor, juce::MouseCursor::UpDownResizeCursor,
            juce::MouseCursor::TopRightCornerResizeCursor, juce::MouseCursor::LeftRightResizeCursor,
            juce::MouseCursor::BottomRightCornerResizeCursor, juce::MouseCursor::UpDownResizeCursor,
            juce::MouseCursor::BottomLeftCornerResizeCursor, juce::MouseCursor::LeftRightResizeCursor};
        // The clamp keeps a handle number outside 0 to 7 from reading past the table.
        setMouseCursor(cursors[std::clamp(handle, 0, 7)]);
    }
}

BoxSizingComponent::~BoxSizingComponent() {
    boxView->removeComponentListener(this);
    // The canvas may already point to another overlay, so its pointer is cleared just when it
    // means this one.
    if (PatcherComponent *c = canvas())
        if (c->sizingOverlay == this) c->sizingOverlay = nullptr;
}

PatcherComponent *BoxSizingComponent::canvas() const {
    // Gives null when the root of the zoom state is not a patcher canvas, which is why callers
    // test the result.
    return dynamic_cast<PatcherComponent *>(zoomState->root);
}

void BoxSizingComponent::getCanvasBounds(double *x, double *y, double *w, double *h) {
    const double zoom = zoomState->zoom;
    // The handle is 8 canvas units wide but at least 2 pixels on screen. At zoom 0.125, 8 units
    // would be 1 pixel, so the side becomes 2 / 0.125 = 16 units. paintZoomed() repeats this
    // formula and must stay in step with it.
    const double s = zoom * 8 < 2 ? 2 / zoom : 8;
    PatcherComponent *c = canvas();
    const bool patching = !c || !c->isPresentation();
    // In patching the handle sits at the bottom right whatever its number; the other positions are
    // used in presentation.
    const int hd = patching ? 4 : handle;
    // The box view's bounds less 3 pixels on every side, in canvas units.
    juce::Rectangle<int> b = boxView->getBounds().reduced(3);
    // The view's bounds are relative to its parent, while viewToCanvas() below is given the
    // reference component, so they are brought into its coordinates first.
    if (zoomState->reference && boxView->getParentComponent())
        b = zoomState->reference->getLocalArea(boxView->getParentComponent(), b);
    double bx = 0, by = 0, bw = b.getWidth() / zoom, bh = b.getHeight() / zoom;
    ZoomState::viewToCanvas(zoomState, b.getX(), b.getY(), zoomState->reference, &bx, &by);
    double border = 0;
    if (t_object *o = boxView->getModelObject(); o && boxView->getKind() == gensym("box")) {
        t_jboxdrawparams params{};
        if (jbox_getdrawparams(reinterpret_cast<t_jbox *>(o), c ? c->getView() : nullptr, &params) == RUX_ERR_NONE)
            border = params.border_thickness;
    }
    // Half the border and half the handle centre the square on the border line. With width 100,
    // border 2 and side 8, the right-hand x is 100 - 1 - 4 = 95, so the square spans 95 to 103
    // around 99. The starting dx serves handles 2, 3 and 4.
    const double i = border * 0.5, j = s * 0.5;
    double dx = bw - i - j, dy = 0;
    if (hd == 0 || hd == 6 || hd == 7) dx = i - j;
    if (hd == 1 || hd == 5) dx = bw * 0.5 - j;
    // In patching the bottom-right handle lies inside the box instead of on its border: with
    // height 22, side 8 and border 1, dy is 12 and the square ends at 20.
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
    // The inset of half a unit leaves room for the outline, which is one canvas unit thick once
    // scaled, inside the component's bounds.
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

void BoxSizingComponent::mouseExit(const juce::MouseEvent &) {
    jclue_show("", -1, "");
    PatcherComponent *c = canvas();
    // The canvas's pointer is cleared before the component deletes itself. A handle that is not
    // the canvas's sizing overlay lives on after the pointer leaves.
    if (c && c->sizingOverlay == this) {
        c->sizingOverlay = nullptr;
        delete this;
    }
}

// Events are restated in the box view's coordinates, so the canvas treats them as if they had hit
// the box. An active handle adds kHoverSizer and its number; an inactive one acts as a plain click
// on the box. Drag and release need no such split.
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
    // Takes a copy of the selection as it is now; later changes to it do not reach this frame. The
    // atom array belongs to the frame and is freed in the destructor.
    owner->getSelectedBoxes().toAtoms(&boxCount, &boxes);
    updateSelectionBounds();
}

BoxScalingComponent::~BoxScalingComponent() {
    if (boxes) sysmem_freeptr(boxes);
}

// Forms the union of the boxes' rectangles, skipping those whose view is not found. Boxes at 10,
// 10 sized 50 by 20 and at 40, 50 sized 30 by 30 give 10, 10 sized 60 by 70. With no view found
// all four values are 0.
void BoxScalingComponent::updateSelectionBounds() {
    double l = 0, t = 0, r = 0, b = 0;
    bool any = false;
    for (long i = 0; i < boxCount; ++i) {
        SelectableComponent *v = owner->findBoxView(static_cast<t_object *>(atom_getobj(boxes + i)));
        if (!v) continue;
        double x = 0, y = 0, w = 0, h = 0;
        v->getCanvasBounds(&x, &y, &w, &h);
        // The first box sets the edges outright; starting from 0 would stretch the frame to the
        // canvas origin.
        l = any ? std::min(l, x) : x;
        t = any ? std::min(t, y) : y;
        r = any ? std::max(r, x + w) : x + w;
        b = any ? std::max(b, y + h) : y + h;
        any = true;
    }
    selection[0] = l;
    selection[1] = t;
    selection[2] = r - l;
    selection[3] = b - t;
    // In the constructor there is no parent yet, so the component is placed by a later call.
    if (getParentComponent()) updateZoomedBounds();
}

void BoxScalingComponent::getCanvasBounds(double *x, double *y, double *w, double *h) {
    *x = selection[0] - margin;
    *y = selection[1] - margin;
    *w = selection[2] + 2 * margin;
    *h = selection[3] + 2 * margin;
}

// Lays out the handles in canvas units relative to the top-left corner of the selection, not of
// the component. With handleSize 8 and a selection of 100 by 60, the top middle handle starts at
// 46, -4 and the right middle one at 96, 26.
void BoxScalingComponent::resized() {
    const double s = handleSize, c = s * 0.5, w = selection[2], h = selection[3];
    const int hw = static_cast<int>(std::lround(w * 0.5)), hh = static_cast<int>(std::lround(h * 0.5));
    const double corners[8][2] = {{-c, -c},         {hw - c, -c},    {w - c, -c},    {w - c, hh - c},
                                  {w - c, h - c},   {hw - c, h - c}, {-c, h - c},    {-c, hh - c}};
    for (int i = 0; i < 8; ++i)
        handles[i] = juce::Rectangle<int>(static_cast<int>(corners[i][0]), static_cast<int>(corners[i][1]),
                                          static_cast<int>(s), static_cast<int>(s));
    // The ninth area is the whole selection, so that the inside of the frame can be hit as well as
    // its handles.
    handles[8] = juce::Rectangle<int>(0, 0, static_cast<int>(w), static_cast<int>(h));
}

int BoxScalingComponent::handleAt(int x, int y) const {
    const double zoom = zoomState->zoom;
    // Undoes the zoom and then the margin to reach the coordinates of resized(). At zoom 2 with a
    // margin of 10, x 40 becomes 20 and then 10.
    const double cx = x / zoom - margin, cy = y / zoom - margin;
    // The handles are tested before the whole area, which overlaps them, so a handle wins where
    // both contain the point.
    for (int i = 0; i < 9; ++i)
        if (handles[i].toDouble().contains(cx, cy)) return i;
    return -1;
}

// Points in the margin that touch no handle fall through to whatever lies beneath.
bool BoxScalingComponent::hitTest(int x, int y) { return handleAt(x, y) >= 0; }

void BoxScalingComponent::mouseMove(const juce::MouseEvent &e) {
    // Indexed by the result of handleAt(), so the order must match the handles. Opposite corners
    // and sides share a cursor.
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
    // The handles are stored from the selection's corner, so painting adds the margin that
    // handleAt() takes away.
    const auto shift = juce::AffineTransform::translation(static_cast<float>(margin - 0.5),
                                                          static_cast<float>(margin - 0.5))
                           .followedBy(t);
    g.setColour(c);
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
    // Drawn in view pixels without the transform, so the line widths do not change with the zoom.
    // The inset of 2 is half the 4-pixel stroke and keeps the outline within the bounds.
    g.drawRoundedRectangle(2.0f, 2.0f, static_cast<float>(w - 4), static_cast<float>(h - 4), 6.0f, 4.0f);
    g.drawEllipse(static_cast<float>(w / 2 - 3), static_cast<float>(h / 2 - 3), 6.0f, 6.0f, 2.0f);
}

// Makes the opacity swing between about 0.3 and 0.7. The step turns round after a limit is passed,
// so 0.65 rises to 0.75 and then falls by 0.1 per tick; between the limits the direction is kept.
// The pulsing goes on until the component is deleted.
void PaletteTargetComponent::timerCallback() {
    opacity += opacityStep;
    if (opacity > 0.7)
        opacityStep = -0.1;
    else if (opacity < 0.3)
        opacityStep = 0.1;
    repaint();
}
