// The three listeners every patcher canvas starts with: assistance for the inlet or outlet under
// the pointer, feedback while boxes are moved or resized, and the probe of a signal cord under
// the pointer. Each deletes itself when its canvas goes. Their texts go into bubbles beside what
// they describe, or into the clue window when the bubbles of their kind are switched off.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "rux_atom.h"
#include "rux_types.h"
#include "view/canvas/boxes/bubble_component.h"
#include "view/canvas/patcher_component.h"

class PatchlineComponent;

// Explains one inlet or outlet: made when the pointer reaches it, deleted when it leaves. It lies
// over the canvas and takes no clicks; it draws the target circle itself when its bubble is an
// opaque box, which leaves the circle to it.
class AssistanceComponent : public juce::Component {
public:
    explicit AssistanceComponent(PatcherComponent *owner);
    ~AssistanceComponent() override;

    void paint(juce::Graphics &g) override;

    // Reads the hover of the canvas and the box's assistance text for it, and shows it.
    void update();
    // The bubble shown, or null.
    MyBubbleMessageComponent *getBubble() const { return bubble; }

    const std::string &getText() const { return text; }
    bool isColdInlet() const { return cold; }
    // The target square around the inlet or outlet, in screen pixels.
    juce::Rectangle<int> getTarget() const { return target; }

    PatcherComponent *owner;
    int fadeIn = 200;
    int fadeOut = 250;

private:
    MyBubbleMessageComponent *bubble = nullptr;  // owned until dismissed
    std::string text;
    bool cold = false;
    bool clueShown = false;
    juce::Rectangle<int> target;
    float circleThickness = 0;
};

class AssistancePatcherComponentListener : public PatcherComponentListener {
public:
    ~AssistancePatcherComponentListener() override;
    void patcherComponentDeleted(PatcherComponent *) override { delete this; }
    void outletHoverBegan(PatcherComponent *pc) override { show(pc); }
    void outletHoverEnded(PatcherComponent *) override { clear(); }
    void inletHoverBegan(PatcherComponent *pc) override { show(pc); }
    void inletHoverEnded(PatcherComponent *) override { clear(); }
    void cordDragBegan(PatcherComponent *) override { clear(); }
    void cordDragEnded(PatcherComponent *) override { clear(); }

    AssistanceComponent *getCurrent() const { return current; }

private:
    void show(PatcherComponent *pc);
    void clear();

    AssistanceComponent *current = nullptr;  // owned
};

class SizingPatcherComponentListener : public PatcherComponentListener {
public:
    explicit SizingPatcherComponentListener(PatcherComponent *owner) : owner(owner) {}
    ~SizingPatcherComponentListener() override;
    void patcherComponentDeleted(PatcherComponent *) override { delete this; }
    void boxMoveBegan(PatcherComponent *) override { beginLayoutFeedback(); }
    void boxesMoved(PatcherComponent *) override { showMoveFeedback(); }
    void boxMoveEnded(PatcherComponent *) override { endLayoutFeedback(); }
    void boxResizeBegan(PatcherComponent *) override { beginLayoutFeedback(); }
    void boxesResized(PatcherComponent *) override { showSizeFeedback(); }
    void boxResizeEnded(PatcherComponent *) override { endLayoutFeedback(); }

    // The last feedback text and its title.
    const std::string &getText() const { return text; }
    const std::string &getTitle() const { return title; }
    bool isActive() const { return active; }
    MyBubbleMessageComponent *getBubble() const { return bubble; }

private:
    void beginLayoutFeedback();
    void endLayoutFeedback();
    void showMoveFeedback();
    void showSizeFeedback();
    void showText(const char *titleText, const std::string &message);

    void dismiss();

    PatcherComponent *owner;
    MyBubbleMessageComponent *bubble = nullptr;  // owned until dismissed
    std::string text;
    std::string title;
    bool active = false;
};

// Edge flags of snapSelectionToGrid.
enum { kSnapLeft = 1, kSnapTop = 2, kSnapRight = 4, kSnapBottom = 8, kSnapMove = 16 };
// Snaps the reference box's corners to the patcher's grid and moves (or, by the edge flags,
// resizes) every box of the atoms by the same amount. Unless forced it snaps only when the
// view's "gridsnap" and the held Ctrl key disagree.
void snapSelectionToGrid(PatcherComponent *pc, long count, t_atom *boxes, t_object *reference, long edges, bool force);
// The edge flags of a resize handle (0 top-left .. 7 left).
long snapEdgesOfHandle(int handle);

// The probe's bubble: the value text above a level meter of 12 segments of 3 dB.
class SignalBubbleMessageComponent : public MyBubbleMessageComponent {
public:
    explicit SignalBubbleMessageComponent(PatcherComponent *owner) : MyBubbleMessageComponent(owner) {}
    void paintOverlay(juce::Graphics &g) override;
    // How many of n segments a level lights: NaN none, infinity all.
    static int litSegments(double level, int n);

    double level = 0;
    int segments = 12;
};

class SignalProbePatcherComponentListener : public PatcherComponentListener, private juce::Timer {
public:
    explicit SignalProbePatcherComponentListener(PatcherComponent *owner) : owner(owner) {}
    ~SignalProbePatcherComponentListener() override;
    void patcherComponentDeleted(PatcherComponent *) override { delete this; }
    void cordHoverBegan(PatcherComponent *) override { startProbe(); }
    void cordHoverEnded(PatcherComponent *) override { endProbe(); }
    void cordViewRemoved(PatcherComponent *, SelectableComponent *cordView) override;

    // The cord view being probed, or null; the text and level of its last value.
    PatchlineComponent *getProbed() const { return probed; }
    const std::string &getText() const { return text; }
    double getLevel() const { return level; }
    SignalBubbleMessageComponent *getBubble() const { return bubble; }
    // Reads the cord's value as text (at most 16 atoms asked) and its level; false when the
    // cord gives nothing.
    static bool readProbe(t_object *cord, std::string *text, double *level);
    // One tick of the probe, as the timer runs it.
    void step() { timerCallback(); }

    static constexpr int kIntervalMs = 100;

private:
    void startProbe();
    void endProbe();
    void updateProbe();
    void timerCallback() override { updateProbe(); }

    PatcherComponent *owner;
    SignalBubbleMessageComponent *bubble = nullptr;  // owned until dismissed
    PatchlineComponent *probed = nullptr;
    std::string text;
    double level = 0;
};
