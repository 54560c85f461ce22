// Cord views and their watchpoint badges.
#include "patchline_component.h"

#include <vector>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_patcherview.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "kernel/messages/msgstack.h"
#include "patcher/cords/jpatchline.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"
#include "view/canvas/patcherview/patcherview_canvas.h"

namespace {

struct Point2 {
    double x = 0, y = 0;
};

// Returns false and leaves p as it was when the attribute gives fewer than two numbers; the
// callers here then keep the (0, 0) that Point2 starts with.
bool attr_point(t_object *o, const char *name, Point2 *p) {
    double xy[2] = {0, 0};
    if (object_attr_getdouble_array(o, gensym(name), 2, xy) < 2) return false;
    p->x = xy[0];
    p->y = xy[1];
    return true;
}

// The midpoints as whole pairs: a trailing odd value is no point.
std::vector<Point2> midpoints(t_object *cord) {
    std::vector<Point2> out;
    long n = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(cord, gensym("midpoints"), &n, &av) == RUX_ERR_NONE && av) {
        for (long i = 0; i + 1 < n; i += 2) out.push_back({atom_getfloat(av + i), atom_getfloat(av + i + 1)});
    }
    if (av) sysmem_freeptr(av);
    return out;
}

// A segment is long enough for a badge when it runs at least d right or d down.
bool long_enough(const Point2 &a, const Point2 &b, double d) { return b.x - a.x >= d || b.y - a.y >= d; }

// The cord record behind a view, when the model object is a patch cord of the patcher model.
rux::t_jpatchline *as_cord(t_object *o) {
    return o && object_classname(o) == gensym("jpatchline") ? reinterpret_cast<rux::t_jpatchline *>(o) : nullptr;
}

const juce::Colour kMonitor(88, 161, 234), kBreak(82, 70, 221), kDisabled(204, 219, 204);

}  // namespace

PatchlineComponent::PatchlineComponent(ZoomState *zs, t_object *v, t_object *cord, juce::Component *layer)
    : SelectableComponent(zs), view(v), patchline(cord), badgeLayer(layer) {
    getProperties().set("PatchlineComponent", true);
    setInterceptsMouseClicks(false, false);
    if (patchline && object_attr_getobj(patchline, gensym("wiretap"))) makeBadge();
}

PatchlineComponent::PatchlineComponent(PatcherComponent *owner, t_object *cord)
    : PatchlineComponent(owner->getZoomState(), owner->getView(), cord, owner->getLayer(kLayerBadges)) {}

PatchlineComponent::~PatchlineComponent() {
    setComponentEffect(nullptr);
    // The badge unregisters from this view and clears the view's pointer as it dies, so it has to
    // go while the view is still whole.
    removeBadge();
    repaint();
    stopTimer();
}

t_symbol *PatchlineComponent::getKind() { return gensym("patchline"); }

void PatchlineComponent::getCanvasBounds(double *x, double *y, double *width, double *height) {
    t_rect r = {0, 0, 0, 0};
    if (patchline) object_method(patchline, gensym("getbounds"), &r);
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
}

void PatchlineComponent::paintZoomed(juce::Graphics &g, const juce::AffineTransform &transform) {
    if (!patchline) return;
    double x, y, w, h;
    getCanvasBounds(&x, &y, &w, &h);
    // Moves the drawing origin from this component's corner to the canvas origin, because the cord
    // draws in canvas coordinates. With the origin at 500 and the component at 620 the shift is
    // -120.
    g.setOrigin(zoomState->originX - getX(), zoomState->originY - getY());
    t_jgraphics *context = jgraphics_create_for_graphics(g, transform, w, h);
    if (!context) return;
    patcherview_set_jgraphics(view, context);
    object_method(patchline, gensym("paint"), view, isSelected() ? 1L : 0L);
    // The view holds the context only during the paint call; clearing it before the free keeps the
    // view from pointing at a destroyed context.
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_free(context);
}

void PatchlineComponent::makeBadge() {
    if (badge) return;
    badge = new PatchlineBadgeComponent(this);
    if (badgeLayer) badgeLayer->addAndMakeVisible(badge);
    badge->updateZoomedBounds();
}

void PatchlineComponent::removeBadge() {
    delete badge;
    badge = nullptr;
}

bool PatchlineComponent::hitTestPoint(int x, int y, long *segment) {
    int s = static_cast<int>(zoomState->zoom * 3.0);
    // At zoom 0.25 the product 0.75 truncates to 0, and an empty probe would hit nothing. x and y
    // are local, so getX and getY shift the probe into the parent's pixels.
    if (s < 1) s = 1;
    return hitTestRect({getX() + x - s / 2, getY() + y - s / 2, s, s}, segment);
}

// segment is written only when the cord itself answers the hit test. A probe clear of the bounds,
// or one that holds them whole, returns earlier and leaves it alone, so a caller that reads it
// must preset it.
bool PatchlineComponent::hitTestRect(juce::Rectangle<int> probe, long *segment) {
    if (!probe.intersects(getBounds())) return false;
    if (probe.contains(getBounds())) return true;
    if (!patchline) return false;
    // The probe's corners in canvas units.
    auto toCanvas = [&](juce::Point<int> p) {
        juce::Component *parent = getParentComponent();
        if (parent && zoomState->reference) p = zoomState->reference->getLocalPoint(parent, p);
        float px = static_cast<float>(p.x - zoomState->originX), py = static_cast<float>(p.y - zoomState->originY);
        zoomState->inverse.transformPoint(px, py);
        return juce::Point<float>(px, py);
    };
    // Both corners are converted and the size is taken from their difference, so it is in canvas
    // units too. With zoom 2 and the origin at 100, pixels 140 to 146 of the reference become 20
    // to 23, a width of 3.
    const juce::Point<float> a = toCanvas(probe.getTopLeft()), b = toCanvas(probe.getBottomRight());
    t_atom av[4];
    atom_setfloat(av, a.x);
    atom_setfloat(av + 1, a.y);
    atom_setfloat(av + 2, b.x - a.x);
    atom_setfloat(av + 3, b.y - a.y);
    t_atom rv;
    // -1 stands for no hit; presetting it makes a call that succeeds without filling rv count as a
    // miss.
    atom_setlong(&rv, -1);
    if (object_method_typed(patchline, gensym("hittest"), 4, av, &rv) != RUX_ERR_NONE) return false;
    const long answer = atom_getlong(&rv);
    if (segment) *segment = answer;
    return answer != -1;
}

void PatchlineComponent::updatePulse() {
    rux::t_jpatchline *cord = as_cord(patchline);
    if (cord && cord->pulsate) {
        startTimer(kPulsePeriodMs);
    } else {
        stopTimer();
        if (cord) cord->pulsephase = 0;
    }
}

void PatchlineComponent::timerCallback() { advancePulse(); }

void PatchlineComponent::advancePulse() {
    rux::t_jpatchline *cord = as_cord(patchline);
    if (!cord) return;
    // A full round is six phases, so it takes 1.5 seconds at 250 ms a step.
    cord->pulsephase = static_cast<signed char>(cord->pulsephase >= 5 ? 0 : cord->pulsephase + 1);
    repaint();
}

PatchlineBadgeComponent::PatchlineBadgeComponent(PatchlineComponent *cv)
    : ZoomableComponent(cv->getZoomState()), cordView(cv) {
    juce::DropShadow ds(juce::Colours::black.withAlpha(0.6f), 2, {0, 0});
    shadow.setShadowProperties(ds);
    setComponentEffect(&shadow);
    setInterceptsMouseClicks(false, false);
    // The badge sits on its own layer and does not move with the cord's view; listening lets
    // componentMovedOrResized place it anew.
    cordView->addComponentListener(this);
}

PatchlineBadgeComponent::~PatchlineBadgeComponent() {
    // The shadow is a member and is destroyed after this body, so the component lets go of it
    // first.
    setComponentEffect(nullptr);
    cordView->removeComponentListener(this);
    // Covers a badge deleted by something other than removeBadge: the view must not keep the old
    // pointer.
    if (cordView->badge == this) cordView->badge = nullptr;
}

// Centres the badge on the first segment long enough to carry it, tried from the start point on.
// If none is, the first segment takes it; a cord without midpoints uses the middle of its bounds.
// The area is 18 units square for a disc of 16 and is placed by the disc's centre, so the 2 spare
// units lie to the right and below.
void PatchlineBadgeComponent::getCanvasBounds(double *x, double *y, double *width, double *height) {
    const double d = kSize + 2;
    t_object *cord = cordView->patchline;
    const std::vector<Point2> mids = cord ? midpoints(cord) : std::vector<Point2>();
    Point2 centre;
    if (mids.empty()) {
        double cx, cy, cw, ch;
        cordView->getCanvasBounds(&cx, &cy, &cw, &ch);
        centre = {cx + cw / 2, cy + ch / 2};
    } else {
        Point2 start, end;
        attr_point(cord, "startpoint", &start);
        attr_point(cord, "endpoint", &end);
        Point2 a = start, b = mids[0];
        if (!long_enough(a, b, d)) {
            // The last midpoint pairs with the end point. Take start (0, 0), midpoints (10, 0) and
            // (10, 60), end (80, 60): the first segment runs only 10 right, the next runs 60 down
            // and passes 18, so the centre is (10, 30) and the badge's corner (2, 22).
            for (size_t i = 0; i < mids.size(); ++i) {
                const Point2 &from = mids[i];
                const Point2 &to = i + 1 < mids.size() ? mids[i + 1] : end;
                if (long_enough(from, to, d)) {
                    a = from;
                    b = to;
                    break;
                }
            }
        }
        centre = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    }
    *x = centre.x - kSize / 2.0;
    *y = centre.y - kSize / 2.0;
    *width = d;
    *height = d;
}

juce::String PatchlineBadgeComponent::getText() const {
    t_object *tap = cordView->patchline ? object_attr_getobj(cordView->patchline, gensym("wiretap")) : nullptr;
    // Watchpoints are numbered from 1; 0 (no number was free) shows none.
    const long id = tap ? static_cast<long>(object_attr_getlong(tap, gensym("id"))) : 0;
    return id < 1 ? juce::String() : juce::String(id);
}

long PatchlineBadgeComponent::getState() const {
    t_object *tap = cordView->patchline ? object_attr_getobj(cordView->patchline, gensym("wiretap")) : nullptr;
    return tap ? static_cast<long>(object_attr_getlong(tap, gensym("flags"))) : 0;
}

void PatchlineBadgeComponent::paintZoomed(juce::Graphics &g, const juce::AffineTransform &transform) {
    t_object *cord = cordView->patchline;
    if (cord && object_attr_getlong(cord, gensym("hidden")) &&
        object_attr_getlong(cordView->getView(), gensym("locked")))
        return;
    g.addTransform(transform);
    const float size = kSize;
    const long state = getState();
    // The break colour is paler while msgstack_enabled is off. The flag is read at paint time, so
    // a change shows at the next repaint.
    const juce::Colour breakColour = kBreak.withAlpha(rux::msgstack_enabled.load() ? 1.0f : 0.68f);
    // Both bits are tested first, since the single-bit branch below would also match a state of 3.
    // The inner disc is 9.6 units across and starts at 3.2, which leaves a ring of the monitor
    // colour 3.2 wide around it.
    if ((state & 3) == 3) {
        g.setColour(kMonitor);
        g.fillEllipse(0, 0, size, size);
        g.setColour(breakColour);
        g.fillEllipse(0.2f * size, 0.2f * size, 0.6f * size, 0.6f * size);
    } else if (state & 1) {
        g.setColour(kMonitor);
        g.fillEllipse(0, 0, size, size);
    } else if (state & 2) {
        g.setColour(breakColour);
        g.fillEllipse(0, 0, size, size);
    } else {
        g.setColour(kDisabled);
        g.fillEllipse(0, 0, size, size);
    }
    const juce::String text = getText();
    if (text.isEmpty()) return;
    g.setColour(state != 0 ? juce::Colours::white : juce::Colour(0xff555555));
    g.setFont(juce::Font(rux::graphics::toolkit_face("Arial"), text.length() <= 1 ? 14.0f : 12.0f, juce::Font::plain));
    g.drawFittedText(text, 0, 0, kSize, kSize, juce::Justification::centred, 1);
}

namespace {
SelectableComponent *make_cord_view(PatcherComponent *canvas, t_object *cord) {
    return canvas && cord ? new PatchlineComponent(canvas, cord) : nullptr;
}
}  // namespace

void patchlinecomponent_install() { patchercomponent_set_cordview_maker(make_cord_view); }

// False is also the answer when the canvas is null or has no view of the cord, even for the three
// known events.
bool patchlinecomponent_linenotify(PatcherComponent *canvas, t_symbol *event, t_object *cord) {
    auto *view = canvas ? canvas->cordViewFor<PatchlineComponent>(cord) : nullptr;
    if (!view) return false;
    if (event == gensym("addwiretap")) {
        view->makeBadge();
    } else if (event == gensym("removewiretap")) {
        view->removeBadge();
    } else if (event == gensym("pulsate")) {
        view->updatePulse();
    } else {
        return false;
    }
    return true;
}
