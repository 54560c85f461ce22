// Overlays of the canvas's editing layer: the tinge that points objects out and fades, the
// resize handles of a selected box, the scale tool's frame and the palette drop target.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_jgraphics.h"
#include "rux_types.h"
#include "zoomable_component.h"

class PatcherComponent;

// A translucent blue rounded rectangle over a canvas rectangle grown by 4 units on every side.
// Unless kept, it starts fading after a second; a fade lowers the opacity from 0.5 by 0.05 every
// 100 ms and deletes the component at 0.
class TingeComponent : public ZoomableComponent, private juce::Timer {
public:
    TingeComponent(bool animate, const t_rect &r, PatcherComponent *owner, bool scroll, bool keep);
    ~TingeComponent() override;

    void paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getCanvasBounds(double *x, double *y, double *w, double *h) override;
    // Starts the fade at once.
    void fade();

    double getOpacity() const { return opacity; }
    bool isFading() const { return fading != 0; }
    // One step of the timer (the fade), as the timer runs it, and the timer's interval (0 when
    // it does not run).
    void step() { timerCallback(); }
    int interval() const { return isTimerRunning() ? getTimerInterval() : 0; }

    static const juce::Colour kColour;

private:
    void timerCallback() override;

    PatcherComponent *owner;
    double rect[4];
    double opacity = 0.5;
    char fading = 0;
};

// One of the eight resize handles of a selected box (0 top-left, 1 top, 2 top-right, 3 right,
// 4 bottom-right, 5 bottom, 6 bottom-left, 7 left); a passive one only marks the box.
class BoxSizingComponent : public ZoomableComponent, private juce::ComponentListener {
public:
    BoxSizingComponent(int handle, SelectableComponent *boxView, bool active);
    ~BoxSizingComponent() override;

    void paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getCanvasBounds(double *x, double *y, double *w, double *h) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

    SelectableComponent *getBoxView() const { return boxView; }
    int getHandle() const { return handle; }
    bool isActive() const { return active != 0; }

private:
    void componentMovedOrResized(juce::Component &, bool, bool) override { updateZoomedBounds(); }
    // A handle goes with its box view.
    void componentBeingDeleted(juce::Component &) override { delete this; }
    PatcherComponent *canvas() const;

    SelectableComponent *boxView;
    int handle;
    char active;
};

class MyBubbleMessageComponent;

// The scale tool: a frame with nine handles around the selection it was made with. Dragging an
// edge or corner scales the boxes (their fonts too) and the bend points of the cords between
// them, or in spacing mode (or with Ctrl) only spreads their positions; dragging the body moves
// them. Each drag is one undoable "Scale" step.
class BoxScalingComponent : public ZoomableComponent {
public:
    explicit BoxScalingComponent(PatcherComponent *owner);
    ~BoxScalingComponent() override;

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    // The feedback text shown last.
    const std::string &getFeedback() const { return feedback; }

    void paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getCanvasBounds(double *x, double *y, double *w, double *h) override;
    bool hitTest(int x, int y) override;
    void resized() override;
    // The cursor follows the handle under the mouse.
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    // Recomputes the selection rectangle from the boxes and re-places the frame.
    void updateSelectionBounds();
    // The handle (0..8) under a pixel point, -1 for none.
    int handleAt(int x, int y) const;

    PatcherComponent *owner;
    char scaleMode = 1;
    long boxCount = 0;
    t_atom *boxes = nullptr;
    double selection[4] = {0, 0, 0, 0};
    double margin = 6.0;
    double handleSize = 8.0;
    long cordCount = 0;
    t_atom *cords = nullptr;
    std::vector<long> midCounts;                // per cord, at the first drag
    std::vector<std::vector<t_atom>> midpoints;  // per cord, at the first drag
    double startRect[4] = {0, 0, 0, 0};
    int draggedHandle = -1;
    char dragging = 0;
    char cordUndoRecorded = 0;
    juce::Rectangle<int> handles[9];
    MyBubbleMessageComponent *bubble = nullptr;  // owned until dismissed

private:
    void beginScale();
    void endScale();
    void scaleStep(double ddx, double ddy, juce::ModifierKeys mods);
    void moveStep(double dx, double dy);
    void scaleCords(const double to[4]);
    void showFeedback();
    std::string feedback;
    juce::ModifierKeys lastMods;
};

// A pulsing red target square (20 units) where an item dragged from the palette will land.
class PaletteTargetComponent : public ZoomableComponent, private juce::Timer {
public:
    PaletteTargetComponent(PatcherComponent *owner, int x, int y);
    ~PaletteTargetComponent() override;

    void paintZoomed(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getCanvasBounds(double *x, double *y, double *w, double *h) override;
    double getOpacity() const { return opacity; }
    void step() { timerCallback(); }

private:
    void timerCallback() override;

    int x, y;
    double opacity = 0.2;
    double opacityStep = 0.1;
    PatcherComponent *owner;
};

// Refreshes the resize handles of a box view: eight handles in the editing layer while it is
// selected in a presentation view, none otherwise. Other views are ignored.
void refreshSizingHandles(PatcherComponent *canvas, SelectableComponent *view);
