// The view of one patch cord in one patcher view: the cord computes its bounds, draws itself and
// answers hit tests; the view places it, lends it a graphics context, pulses it and carries the
// numbered badge of its watchpoint. Clicks on cords are found by the patcher component with the
// hit tests here: the views themselves take no mouse events.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "view/canvas/painting/zoomable_component.h"

class PatchlineBadgeComponent;
class PatcherComponent;

class PatchlineComponent : public SelectableComponent, private juce::Timer {
public:
    // The cord in a view: the zoom of the patcher component, the view object that hears nothing
    // from here but lends the cord its graphics, and the layer that carries badges.
    PatchlineComponent(ZoomState *zoomState, t_object *view, t_object *patchline, juce::Component *badgeLayer);
    // The cord in a patcher component: its zoom, its view object and its badge layer.
    PatchlineComponent(PatcherComponent *owner, t_object *patchline);
    ~PatchlineComponent() override;

    void paintZoomed(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void paintOverChildrenZoomed(juce::Graphics &, const juce::AffineTransform &) override {}
    void getCanvasBounds(double *x, double *y, double *width, double *height) override;
    t_object *getModelObject() override { return patchline; }
    t_symbol *getKind() override;
    bool isSelectable() override { return true; }

    // Makes the watchpoint's badge (on the badge layer) and places it; removes it.
    void makeBadge();
    void removeBadge();
    PatchlineBadgeComponent *getBadge() const { return badge; }

    // A click at (x, y) in this component: a probe of trunc(zoom x 3) pixels, at least 1.
    bool hitTestPoint(int x, int y, long *segment);
    // A pixel rectangle of the parent: a hit when it holds the whole cord, else the cord decides.
    bool hitTestRect(juce::Rectangle<int> probe, long *segment);

    // Starts the pulse timer while the cord's pulsate flag is on; stops it and resets the phase
    // when it is off.
    void updatePulse();
    static constexpr int kPulsePeriodMs = 250;
    // One step of the pulse: the cord's phase runs 0 to 5 and round again.
    void advancePulse();
    // The pulse period while pulsing, else 0.
    int getPulsePeriod() const { return isTimerRunning() ? getTimerInterval() : 0; }

    t_object *getView() const { return view; }

private:
    friend class PatchlineBadgeComponent;
    void timerCallback() override;

    t_object *view;
    t_object *patchline;
    juce::Component *badgeLayer;
    PatchlineBadgeComponent *badge = nullptr;  // owned
};

class PatchlineBadgeComponent : public ZoomableComponent, private juce::ComponentListener {
public:
    explicit PatchlineBadgeComponent(PatchlineComponent *cordView);
    ~PatchlineBadgeComponent() override;

    void paintZoomed(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getCanvasBounds(double *x, double *y, double *width, double *height) override;

    // The text the badge shows: the watchpoint's number, empty for none.
    juce::String getText() const;
    // The watchpoint's state word (0 without a watchpoint).
    long getState() const;

    static constexpr int kSize = 16;

private:
    void componentMovedOrResized(juce::Component &, bool, bool) override { updateZoomedBounds(); }

    PatchlineComponent *cordView;
    juce::DropShadowEffect shadow;
};

// Makes cord views for the patcher components (installed as their cord view maker).
void patchlinecomponent_install();
// A cord notification for the cord's view in a canvas: "addwiretap" makes the badge,
// "removewiretap" deletes it, "pulsate" starts or stops the pulse. False for other events.
bool patchlinecomponent_linenotify(PatcherComponent *canvas, t_symbol *event, t_object *cord);
