// Zoomable components placed from canvas units, re-placed by a zoom change through nested
// trees and the animator, and selectable components joining the selection.
#include <gtest/gtest.h>

#include "common/toolkit_environment.h"
#include "rux.h"
#include "view/canvas/painting/zoomable_component.h"

namespace {

// A component with a fixed canvas rectangle.
class Placed : public ZoomableComponent {
public:
    // All four values are absolute canvas units, even for a component nested in another. The field
    // at 104, 102 in a later test sits inside a box at 100, 100, not 104 units into it.
    Placed(ZoomState *zs, double x, double y, double w, double h) : ZoomableComponent(zs), r{x, y, w, h} {}
    void getCanvasBounds(double *x, double *y, double *w, double *h) override {
        *x = r[0];
        *y = r[1];
        *w = r[2];
        *h = r[3];
    }
    double r[4];
};

// The world component a patcher component gives its zoom record.
struct World {
    // The world component is both the root and the reference of the zoom, so expected positions
    // below are pixels in the world unless a component has another parent.
    World() {
        world.setBounds(0, 0, 100000, 100000);
        zoom.root = &world;
        zoom.reference = &world;
        zoom.setZoom(1.0);
    }
    // Declared before the zoom record that is given its address, so it is destroyed after it.
    // Tests likewise declare their World first, because their components are built with a pointer
    // to its zoom.
    juce::Component world;
    ZoomState zoom;
};

TEST(Zoomable, BothCornersRoundOnTheirOwn) {
    World w;
    Placed box(&w.zoom, 10.5, 20.25, 50, 20);
    w.world.addAndMakeVisible(box);
    box.updateZoomedBounds();
    // Left edge 10.5 rounds to 11 and right edge 60.5 to 61, giving width 50; top 20.25 and bottom
    // 40.25 round to 20 and 40.
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(11, 20, 50, 20));
    EXPECT_TRUE(static_cast<bool>(box.getProperties()["ZoomableComponent"]));
    // Neighbours share their pixel edge at any zoom.
    Placed right(&w.zoom, 60.5, 20.25, 30, 20);
    w.world.addAndMakeVisible(right);
    for (double z : {1.0, 0.7, 1.33, 2.5}) {
        w.zoom.setZoom(z);
        // Both edges come from canvas x 60.5, so they round alike: at 0.7 it is 42.35, pixel 42
        // for both. Rounding widths separately could leave gaps or overlaps.
        EXPECT_EQ(box.getRight(), right.getX()) << z;
    }
}

TEST(Zoomable, OriginAndRoundingBias) {
    const struct {
        double value;
        int pixel;
    } cases[] = {{0.5, 1}, {1.5, 2}, {2.5, 3}, {-0.5, 0}, {-1.5, -1}, {0.49999, 0}, {2.4999999999, 3} /* within the bias */};
    // Halves go up, towards positive infinity, also below zero: -1.5 gives -1, not -2.
    for (const auto &k : cases) EXPECT_EQ(roundCoordinate(k.value), k.pixel) << k.value;
    World w;
    w.zoom.originX = 32768;
    w.zoom.originY = 100;
    Placed box(&w.zoom, 10, 20, 30, 40);
    w.world.addAndMakeVisible(box);
    w.zoom.setZoom(2.0);
    // The origin is added after scaling: 10 * 2 + 32768 = 32788 and 20 * 2 + 100 = 140.
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(32788, 140, 60, 80));
    double cx = 0, cy = 0;
    // The point is in the box's own pixels, so it is 32798, 160 in the world; taking off the
    // origin and dividing by 2 gives 15, 30.
    ZoomState::viewToCanvas(&w.zoom, 10, 20, &box, &cx, &cy);
    EXPECT_DOUBLE_EQ(cx, 15);
    EXPECT_DOUBLE_EQ(cy, 30);
}

// A zoom change reaches components nested in other zoomable ones, each placed in its parent.
TEST(Zoomable, AZoomChangeRePlacesNestedComponentsRelativeToTheirParents) {
    World w;
    juce::Component layer;
    // A plain component between the world and the box: it keeps its place at every zoom, and its
    // offset has to be taken off the box's position.
    layer.setBounds(5, 7, 5000, 5000);
    w.world.addAndMakeVisible(layer);
    Placed box(&w.zoom, 100, 100, 80, 20);
    Placed field(&w.zoom, 104, 102, 70, 16);  // the text field inside the box
    layer.addAndMakeVisible(box);
    box.addAndMakeVisible(field);
    w.zoom.setZoom(1.5);
    // 100 * 1.5 = 150 in the world, less the layer's 5 and 7.
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(145, 143, 120, 30)) << "in the layer's coordinates";
    // The field's corner is at 156, 153 in the world, less the box's 150, 150. Its right edge, 174
    // * 1.5 = 261, gives the width 105.
    EXPECT_EQ(field.getBounds(), juce::Rectangle<int>(6, 3, 105, 24)) << "in the box's coordinates";
    w.zoom.setZoom(0.5);
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(45, 43, 40, 10));
    EXPECT_EQ(field.getBounds(), juce::Rectangle<int>(2, 1, 35, 8));
}

TEST(Zoomable, WithAnAnimationTimeComponentsMoveThroughTheAnimator) {
    World w;
    Placed box(&w.zoom, 100, 100, 50, 20);
    w.world.addAndMakeVisible(box);
    box.updateZoomedBounds();
    // Set only after the first placement, so that the box already stands at its starting bounds
    // and only the zoom change is animated.
    w.zoom.animationTime = 200;
    w.zoom.setZoom(2.0);
    EXPECT_TRUE(w.zoom.animator.isAnimating(&box));
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(100, 100, 50, 20)) << "not there yet";
    EXPECT_EQ(w.zoom.animator.getComponentDestination(&box), juce::Rectangle<int>(200, 200, 100, 40));
    // Passing true moves the components to their destinations at once, so the test needs no
    // running message loop.
    w.zoom.animator.cancelAllAnimations(true);
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(200, 200, 100, 40));
}

// Paints through the zoom transform.
class Painter : public Placed {
public:
    using Placed::Placed;
    void paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) override {
        g.setColour(juce::Colours::red);
        // The 10 unit square covers pixels 0 to 19 at zoom 2, so 19, 19 is red while 21, 21, still
        // inside the 80 by 80 component, stays transparent.
        g.fillRect(juce::Rectangle<float>(0, 0, 10, 10).transformedBy(t));
    }
};

TEST(Zoomable, PaintsThroughTheZoomTransform) {
    World w;
    Painter p(&w.zoom, 0, 0, 40, 40);
    w.world.addAndMakeVisible(p);
    w.zoom.setZoom(2.0);
    const juce::Image image = p.createComponentSnapshot(p.getLocalBounds());
    EXPECT_EQ(image.getPixelAt(19, 19).getARGB(), 0xffff0000u);
    EXPECT_EQ(image.getPixelAt(21, 21).getAlpha(), 0);
}

// Views of a box and of a cord as the selection sees them.
class BoxView : public SelectableComponent {
public:
    using SelectableComponent::SelectableComponent;
    // The test below never places these views, so any rectangle will do.
    void getCanvasBounds(double *x, double *y, double *w, double *h) override { *x = *y = *w = *h = 10; }
    t_object *getModelObject() override { return nullptr; }
    t_symbol *getKind() override { return gensym("box"); }
    bool isSelectable() override { return !editing; }
    // Records each notification in order, which lets the test tell a refused change from an
    // accepted one.
    void selectionStateChanged(bool selected) override { told.push_back(selected); }
    bool editing = false;
    std::vector<bool> told;
};

class CordView : public SelectableComponent {
public:
    using SelectableComponent::SelectableComponent;
    void getCanvasBounds(double *x, double *y, double *w, double *h) override { *x = *y = *w = *h = 10; }
    t_object *getModelObject() override { return nullptr; }
    t_symbol *getKind() override { return gensym("patchline"); }
    bool isSelectable() override { return true; }
};

TEST(Selectable, ABoxBeingEditedRefusesSelectionACordNever) {
    World w;
    BoxView box(&w.zoom);
    CordView cord(&w.zoom);
    EXPECT_FALSE(box.isSelected());
    EXPECT_FALSE(static_cast<bool>(cord.getProperties()["selected"]));
    EXPECT_TRUE(cord.setSelectionState(true));
    EXPECT_TRUE(cord.isSelected());
    box.editing = true;
    // A refusal shows in three ways: the call returns false, the state stays as it was and the
    // view is not notified.
    EXPECT_FALSE(box.setSelectionState(true));
    EXPECT_FALSE(box.isSelected());
    EXPECT_TRUE(box.told.empty());
    box.editing = false;
    EXPECT_TRUE(box.setSelectionState(true));
    box.editing = true;
    EXPECT_TRUE(box.setSelectionState(false)) << "leaving the selection is never refused";
    // Only the two accepted changes were notified; the refused one left no entry.
    EXPECT_EQ(box.told, (std::vector<bool>{true, false}));
}

}  // namespace
