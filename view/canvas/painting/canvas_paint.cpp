// Painting of the editing canvas: the grey around the viewport, the scroll bars in the colour
// behind the boxes, the locked and unlocked backgrounds with grid, axes and the hint of an
// empty patcher, and the rubber band and drag frame over the views.
#include "canvas_paint.h"

#include <cmath>

#include "graphics/text/jfont.h"
#include "patcher/document/jpatcher.h"
#include "platform/plat_text.h"
#include "rux_attr.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "canvas_grid.h"
#include "view/canvas/patcher_canvas_parts.h"
#include "view/canvas/patcher_component.h"

namespace {

const juce::Colour kOutsideColour(0xFFD3D3D3);
const juce::Colour kNegativeColour(0xFFFFF8DC);
const juce::Colour kAxisColour(0xFF708090);
const juce::Colour kRubberBandColour(0xFFADD8E6);
const juce::Colour kDragFrameColour(0xFF0000CD);
constexpr int kDragFrameWidth = 6;

// The holder paints the locked background itself (a window's fill shows through), except into
// an image of the canvas, which has no window behind it.
bool holder_paints_background(PatcherComponent *pc) {
    t_object *view = pc->getView();
    if (!view || pc->snapshot) return false;
    t_object *holder = nullptr;
    object_method(view, gensym("getholder"), &holder);
    return holder && object_method(holder, gensym("paintsbackground")) != nullptr;
}

// The content's pixel of patcher point (0, 0).
juce::Point<int> canvas_origin(PatcherComponent *pc) {
    return pc->getContent()->getLocalPoint(pc->getWorld(), pc->patcherToWorld(0, 0));
}

// floor division, so that tiles left of the origin count as negative.
int div_floor(int a, int b) { return b > 0 ? static_cast<int>(std::floor(static_cast<double>(a) / b)) : 0; }

// The tile's anchor for a grid through the origin: the offset of the first line, less the drift
// of the tiles that lie before the visible area.
int tile_anchor(int origin, double spacing, int view, int tileSide, double rounding) {
    // The remainder of the origin by the spacing, exact where a quotient's fraction times the
    // spacing would fall just short of a whole pixel.
    double first = std::fmod(static_cast<double>(origin), spacing);
    if (first < 0) first += spacing;
    return static_cast<int>(std::trunc(first)) - static_cast<int>(std::lround(div_floor(view, tileSide) * rounding));
}

void *view_dragactive(t_object *view, long flag) {
    PatcherComponent *pc = patchercomponent_of_view(view);
    if (!pc) return nullptr;
    const char active = flag ? 1 : 0;
    if (pc->gesture.dragActive != active) {
        pc->gesture.dragActive = active;
        pc->getContent()->repaint();
    }
    return nullptr;
}

}  // namespace

void PatcherComponent::paint(juce::Graphics &g) {
    juce::Graphics::ScopedSaveState state(g);
    if (getViewport()) g.excludeClipRegion(getViewport()->getBounds());
    g.fillAll(kOutsideColour);
}

void PatcherViewport::paint(juce::Graphics &g) {
    if (!owner) return;
    const juce::Colour colour = owner->getBackgroundColour();
    for (juce::ScrollBar *bar : {&getHorizontalScrollBar(), &getVerticalScrollBar()})
        if (bar->findColour(juce::ScrollBar::backgroundColourId) != colour)
            bar->setColour(juce::ScrollBar::backgroundColourId, colour);
    const juce::ScrollBar &h = getHorizontalScrollBar();
    const juce::ScrollBar &v = getVerticalScrollBar();
    if (h.isVisible() && v.isVisible()) {
        g.setColour(colour);
        g.fillRect(v.getX(), h.getY(), v.getWidth(), h.getHeight());
    }
}

bool PatcherContentComponent::updateGridTile(juce::Colour background) {
    const auto *patcher = reinterpret_cast<const rux::t_jpatcher *>(owner->getPatcher());
    const double gx = patcher ? patcher->gridsize[0] : 0, gy = patcher ? patcher->gridsize[1] : 0;
    const double sx = gx * owner->getZoom(), sy = gy * owner->getZoom();
    GridTileSide across, down;
    if (gx == 0 || gy == 0 || !gridtile_side(sx, &across) || !gridtile_side(sy, &down)) {
        tileSpacingX = tileSpacingY = 0;
        gridTile = juce::Image();
        return false;
    }
    const t_object *view = owner->getView();
    const char lines = view && object_attr_getlong(const_cast<t_object *>(view), gensym("grid")) ? 1 : 0;
    if (gridTile.isValid() && sx == tileSpacingX && sy == tileSpacingY && lines == tileLines && background == tileColour)
        return true;
    tileSpacingX = sx;
    tileSpacingY = sy;
    tileRoundingX = across.rounding;
    tileRoundingY = down.rounding;
    tileLines = lines;
    tileColour = background;
    gridTile = gridtile_make(sx, sy, across.pixels, down.pixels, background, lines != 0);
    return true;
}

void PatcherContentComponent::paint(juce::Graphics &g) {
    if (!owner) return;
    if (owner->isLocked()) {
        if (holder_paints_background(owner)) return;
        g.fillAll(owner->getBackgroundColour());
        return;
    }
    const int width = getWidth(), height = getHeight();
    const juce::Point<int> o = canvas_origin(owner);
    // The negative part of the patcher.
    g.setColour(kNegativeColour);
    if (o.x > 0) g.fillRect(0, 0, o.x, height);
    if (o.y > 0) g.fillRect(o.x, 0, width - o.x, o.y);
    const juce::Colour background = owner->getBackgroundColour();
    g.setColour(background);
    g.fillRect(o.x, o.y, width - o.x, height - o.y);

    if (updateGridTile(background)) {
        PatcherViewport *vp = owner->getViewport();
        const juce::Point<int> view = vp ? vp->getViewPosition() : juce::Point<int>();
        const juce::Rectangle<int> visible(view.x, view.y, vp ? vp->getViewWidth() : width,
                                           vp ? vp->getViewHeight() : height);
        const int ax = tile_anchor(o.x, tileSpacingX, view.x, gridTile.getWidth(), tileRoundingX);
        const int ay = tile_anchor(o.y, tileSpacingY, view.y, gridTile.getHeight(), tileRoundingY);
        g.setTiledImageFill(gridTile, ax, ay, 1.0f);
        g.fillRect(visible);
    }

    g.setColour(kAxisColour);
    if (o.x > 0 && o.x < width && o.y < height) g.fillRect(o.x, std::max(o.y, 0), 1, height - std::max(o.y, 0));
    if (o.y > 0 && o.y < height && o.x < width) g.fillRect(std::max(o.x, 0), o.y, width - std::max(o.x, 0), 1);

    if (owner->getPatcher() && object_attr_getlong(owner->getPatcher(), gensym("count")) == 0) {
        const char *face = jfont_get_defaultface();
        g.setFont(juce::Font(face && *face ? plat::juce_text(face) : juce::Font::getDefaultSansSerifFontName(), 30.0f,
                             juce::Font::bold));
        g.setColour(background.contrasting(0.3f));
        g.drawFittedText("Double-click to make a new object", juce::Rectangle<int>(10, 10, width - 20, height - 20),
                         juce::Justification::centred, 3, 0.7f);
    }
}

void PatcherContentComponent::paintOverChildren(juce::Graphics &g) {
    if (!owner) return;
    const PatcherComponent::Gesture &gesture = owner->gesture;
    if (gesture.rubberBand) {
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(owner->getWorld()->getPosition());
        g.setColour(juce::Colours::black);
        g.drawRect(gesture.rubberBandRect, 1);
        g.setColour(kRubberBandColour.withAlpha(0.5f));
        g.fillRect(gesture.rubberBandRect);
    }
    if (gesture.dragActive) {
        PatcherViewport *vp = owner->getViewport();
        if (!vp) return;
        g.setColour(kDragFrameColour.withAlpha(0.25f));
        g.drawRect(juce::Rectangle<int>(vp->getViewPosition().x, vp->getViewPosition().y, vp->getViewWidth(),
                                        vp->getViewHeight()),
                   kDragFrameWidth);
    }
}

void patcherview_paint_addmethods(t_class *c) {
    class_addmethod(c, reinterpret_cast<t_method>(view_dragactive), "dragactive", A_CANT, 0);
}
