// The three listeners every patcher canvas starts with: assistance for the inlet or outlet under
// the pointer, feedback while boxes are moved or resized, and the probe of a signal cord under
// the pointer. Each deletes itself when its canvas goes.
//
// The bubble windows they will show are not made yet: the texts go to the clue window, which is
// where they go when bubbles are switched off.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "rux_types.h"
#include "view/canvas/patcher_component.h"

class PatchlineComponent;

// Explains one inlet or outlet: made when the pointer reaches it, deleted when it leaves. It lies
// over the canvas, draws nothing and takes no clicks.
class AssistanceComponent : public juce::Component {
public:
    explicit AssistanceComponent(PatcherComponent *owner);
    ~AssistanceComponent() override;

    // Reads the hover of the canvas and the box's assistance text for it.
    void update();

    const std::string &getText() const { return text; }
    bool isColdInlet() const { return cold; }
    // The target square around the inlet or outlet, in screen pixels.
    juce::Rectangle<int> getTarget() const { return target; }

    PatcherComponent *owner;
    int fadeIn = 200;
    int fadeOut = 250;

private:
    std::string text;
    bool cold = false;
    bool shown = false;
    juce::Rectangle<int> target;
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

private:
    void beginLayoutFeedback();
    void endLayoutFeedback();
    void showMoveFeedback();
    void showSizeFeedback();
    void showText(const char *titleText, const std::string &message);

    PatcherComponent *owner;
    std::string text;
    std::string title;
    bool active = false;
};

class SignalProbePatcherComponentListener : public PatcherComponentListener, private juce::Timer {
public:
    explicit SignalProbePatcherComponentListener(PatcherComponent *owner) : owner(owner) {}
    ~SignalProbePatcherComponentListener() override;
    void patcherComponentDeleted(PatcherComponent *) override { delete this; }
    void cordHoverBegan(PatcherComponent *) override { startProbe(); }
    void cordHoverEnded(PatcherComponent *) override { endProbe(); }
    void cordViewRemoved(PatcherComponent *, SelectableComponent *cordView) override;

    // The cord view being probed, or null; the text of its last value.
    PatchlineComponent *getProbed() const { return probed; }
    const std::string &getText() const { return text; }
    // One tick of the probe, as the timer runs it.
    void step() { timerCallback(); }

    static constexpr int kIntervalMs = 100;

private:
    void startProbe();
    void endProbe();
    void updateProbe();
    void readValue();
    void timerCallback() override { updateProbe(); }

    PatcherComponent *owner;
    PatchlineComponent *probed = nullptr;
    std::string text;
};
