// The round "i" button at the left edge of a box under the pointer: a click released inside it
// asks the patcher for the box's inspector, or, while an object box's text is being edited, for
// the list of object names (the button then shows two bars).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "view/canvas/painting/zoomable_component.h"

class PatcherComponent;

class InspectorButtonComponent : public ZoomableComponent, private juce::ComponentListener {
public:
    InspectorButtonComponent(PatcherComponent *canvas, SelectableComponent *boxView);
    ~InspectorButtonComponent() override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getCanvasBounds(double *x, double *y, double *w, double *h) override;

    // Whether a click asks for the object list: an object box whose text is being edited.
    bool objectListTest() const;
    // The button's square for a box view, in canvas units.
    static juce::Rectangle<double> canvasBoundsFor(SelectableComponent *boxView);

    SelectableComponent *getBoxView() const { return boxView; }
    bool isHover() const { return hover != 0; }
    bool isPressed() const { return pressed != 0; }
    bool isObjectListMode() const { return objectListMode != 0; }

    juce::Colour colour{103, 206, 241};

private:
    void componentMovedOrResized(juce::Component &, bool, bool) override { updateZoomedBounds(); }
    // The button goes with its box view.
    void componentBeingDeleted(juce::Component &) override;

    char hover = 0;
    char pressed = 0;
    char objectListMode = 0;
    PatcherComponent *canvas;
    SelectableComponent *boxView;
    juce::DropShadowEffect shadow;
};
