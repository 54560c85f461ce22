// Components that know their place in canvas units: they are placed from their canvas rectangle
// through the zoom record of the patcher component that made them, and paint through its zoom
// transform. Selectable ones (box and cord views) take part in the selection.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

#include "rux_types.h"

// The zoom of one patcher component, shared by pointer with every zoomable component it makes.
struct ZoomState {
    juce::Component *root = nullptr;       // top of the tree a zoom change walks
    juce::Component *reference = nullptr;  // the component canvas positions are given in
    double zoom = 1.0;
    juce::AffineTransform transform;       // canvas to view: a scale by the zoom
    juce::AffineTransform inverse;         // view to canvas
    int32_t originX = 0;                   // where canvas (0, 0) lies in the reference component
    int32_t originY = 0;
    juce::ComponentAnimator animator;
    int32_t animationTime = 0;             // milliseconds; 0 places components at once

    // Stores a new zoom factor and re-places every zoomable component under the root.
    void setZoom(double z);
    // Re-places the zoomable components of a tree.
    void propagate(juce::Component *component);
    // A point in a component's coordinates in canvas units.
    static void viewToCanvas(const ZoomState *zoomState, int x, int y, juce::Component *component, double *canvasX,
                             double *canvasY);
};

// The rounding of every conversion from canvas units to pixels.
int roundCoordinate(double value);

class ZoomableComponent : public juce::Component {
public:
    explicit ZoomableComponent(ZoomState *zoomState);

    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;
    virtual void paintZoomed(juce::Graphics &, const juce::AffineTransform &) {}
    virtual void paintOverChildrenZoomed(juce::Graphics &, const juce::AffineTransform &) {}
    // The component's rectangle in canvas units.
    virtual void getCanvasBounds(double *x, double *y, double *width, double *height) = 0;

    // Places the component from its canvas rectangle.
    void updateZoomedBounds();
    // The zoom it is placed and painted with.
    ZoomState *getZoomState() const { return zoomState; }

protected:
    // The canvas rectangle was just read to place the component.
    virtual void canvasBoundsRead() {}
    ZoomState *zoomState;  // the owner's; never freed here
};

// Box and cord views: what the selection needs to treat both alike.
class SelectableComponent : public ZoomableComponent {
public:
    explicit SelectableComponent(ZoomState *zoomState);

    virtual t_object *getModelObject() = 0;
    virtual t_symbol *getKind() = 0;
    virtual bool isSelectable() = 0;
    virtual void selectionStateChanged(bool) {}
    // The canvas is taking the view out of its tables and will delete it: a box view ends its
    // text editing here, while the view can still be reached.
    virtual void leavingCanvas() {}

    // Joins or leaves the selection: refused (false) when joining a component that is not
    // selectable; otherwise marks the "selected" property, tells the component and repaints it.
    bool setSelectionState(bool selected);
    bool isSelected() const;

    // The canvas's placement of the view within a tick (see PatcherComponent::placeViewOnce):
    // the round in which it was last placed at once, and its place among the views waiting for
    // the end of the tick (-1: not waiting), with whether it repaints then.
    unsigned long placedRound = 0;
    long waitingAt = -1;
    bool waitingRepaint = false;

protected:
    // A box view places itself from its box's rectangle as it is now: the patcher's index of its
    // boxes (places and extent) follows that rectangle too, however it was changed.
    void canvasBoundsRead() override;
};
