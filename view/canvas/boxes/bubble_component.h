// Speech-bubble windows of a patcher canvas: a rounded body with an arrow pointing at an inlet,
// an outlet, a cord or a group of boxes, optionally with a target circle around the point. They
// are temporary desktop windows that ignore the mouse, so they may reach past the patcher window;
// without a display they are made and placed but never put on the desktop. Their body stays
// inside the work area of the monitor that holds the point.
//
// A desktop that cannot show what a window leaves transparent (no compositing window manager)
// would show all of it black: there a bubble is an opaque box as large as its body only, in the
// clue window's colours, that shows and goes without fading; its target circle is its owner's to
// draw.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <string>

class PatcherComponent;

class MyBubbleComponent : public juce::Component {
public:
    explicit MyBubbleComponent(PatcherComponent *owner);
    ~MyBubbleComponent() override;

    void paint(juce::Graphics &g) override;
    // The size of the content, without margins.
    virtual void getContentSize(int &width, int &height) = 0;
    virtual void paintContent(juce::Graphics &g, int width, int height) = 0;

    // Arrow sides.
    enum Side { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3 };
    // Builds the outline from a body and an arrow tip (screen pixels) and sets the window bounds.
    void placeBubble(juce::Rectangle<int> body, juce::Point<int> tip, int side);
    // Beside a screen rectangle, on the side with the most room; no target circle.
    void positionNearRect(juce::Rectangle<int> target);
    // 75 pixels to one side of a screen point, above or below its target rectangle.
    void positionNearPoint(juce::Point<int> p, juce::Rectangle<int> target);
    // A circle around the arrow tip: blue for a cold inlet, red otherwise, each at alpha 0.3.
    void setTargetCircle(double radius, double thickness, bool coldInlet);
    // Puts the bubble on the desktop as a temporary window that ignores clicks (when there is a
    // display); true when it went there.
    bool addToDesktopAsBubble(bool alwaysOnTop);

    // The work area of the monitor holding a screen point; tests may fix it (nullopt restores the
    // displays' own).
    static juce::Rectangle<int> workAreaAt(juce::Point<int> p);
    static void setWorkAreaForTests(std::optional<juce::Rectangle<int>> area);
    // Whether bubbles can go on the desktop (there is a display).
    static bool desktopAvailable();
    // Whether the desktop shows a window's transparent parts as transparent (always true without
    // a display: nothing is shown); tests may fix it (nullopt restores the desktop's answer).
    static bool translucentDesktop();
    static void setTranslucentForTests(std::optional<bool> on);
    // The bubble is an opaque box (see above), fixed when it is made.
    bool isOpaqueBox() const { return opaqueBox; }

    int getSide() const { return side; }
    juce::Rectangle<int> getBody() const { return body; }
    juce::Point<int> getTip() const { return tip; }
    bool hasTargetCircle() const { return hasCircle != 0; }
    juce::Colour getCircleColour() const { return circleColour; }
    juce::Colour getFillColour() const { return fillColour; }
    // The body and tip in screen pixels as last placed.
    juce::Rectangle<int> getScreenBody() const { return screenBody; }

    juce::Colour fillColour;
    juce::Colour outlineColour;
    juce::Path bubblePath;
    juce::Rectangle<int> body;
    double cornerSize = 3.0;
    double horizontalMargin = 16.0;
    double verticalMargin = 16.0;
    char hasCircle = 0;
    double circleRadius = 0;
    double circleThickness = 0;
    double extraHeight = 0;
    double minimumWidth = 0;
    juce::Path circlePath;
    juce::Colour circleColour;
    PatcherComponent *owner;
    char paintsBody = 1;

protected:
    // Width and height of the bubble body: content plus margins, at least the minimum width.
    void bodySize(int &width, int &height);

private:
    int side = kTop;
    juce::Point<int> tip;
    juce::Rectangle<int> screenBody;
    bool opaqueBox = false;
};

// A bubble carrying a text, fading in and out. After dismissBubble the caller forgets it: the
// bubble deletes itself when its fade ends (at once without a fade).
class MyBubbleMessageComponent : public MyBubbleComponent, private juce::Timer {
public:
    explicit MyBubbleMessageComponent(PatcherComponent *owner);
    ~MyBubbleMessageComponent() override;

    void paint(juce::Graphics &g) override;
    void getContentSize(int &width, int &height) override;
    void paintContent(juce::Graphics &g, int width, int height) override;
    // Drawn over the content, in the body's coordinates.
    virtual void paintOverlay(juce::Graphics &) {}

    // The text in the bubble's font, at most 250 pixels wide, lines balanced.
    void setMessage(const std::string &text);
    void showBubble();
    void dismissBubble();

    const std::string &getMessage() const { return message; }
    double getOpacity() const { return opacity; }
    bool isFadingOut() const { return fadingOut != 0; }
    bool hasSnapshot() const { return snapshot != nullptr; }
    // One step of the fade as the timer runs it.
    void step() { timerCallback(); }
    // The monotonic clock of the fades, in milliseconds; tests may replace it (null restores it).
    static int64_t now();
    static void setClockForTests(int64_t (*clock)());
    // How many bubbles of this kind exist (tests count leaks with it).
    static int liveCount();

    juce::Colour textColour;
    juce::Font font;
    juce::TextLayout layout;
    int fadeInTime = 0;
    int fadeOutTime = 0;
    double opacity = 0;
    double targetOpacity = 0;
    int timerInterval = 33;
    int64_t endTick = 0;
    char fadingOut = 0;
    std::unique_ptr<juce::Image> snapshot;

private:
    void timerCallback() override;
    std::string message;
};
