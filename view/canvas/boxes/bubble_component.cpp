// Bubble windows: placement beside a point or a rectangle, the outline with its arrow, the target
// circle, the text and the fades.
#include "bubble_component.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>

#include "rux_preferences.h"
#include "rux_symbol.h"
#include "platform/plat_text.h"
#include "tools/clue/jclue.h"
#include "view/canvas/editing/canvas_preferences.h"
#include "view/canvas/patcher_component.h"

namespace {

juce::Colour colour_of(const t_jrgba &c) {
    return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                       static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

// Function-local static, so it exists from first use. While it is empty, workAreaAt asks the
// displays; once set, it wins over them for each point.
std::optional<juce::Rectangle<int>> &work_area_override() {
    static std::optional<juce::Rectangle<int>> area;
    return area;
}

std::optional<bool> &translucent_override() {
    static std::optional<bool> on;
    return on;
}

// Alpha is forced to 1 because the box these colours fill is declared opaque: a see-through
// background would break the promise made by setOpaque.
juce::Colour clue_colour(bool text) {
    t_jrgba background{}, foreground{};
    rux::jclue_getcolours(&background, &foreground);
    return colour_of(text ? foreground : background).withAlpha(1.0f);
}

// A steady clock keeps a fade's end tick meaningful when the system time is changed while the fade
// runs.
int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Returns a reference to the stored function pointer, so the same call serves to read the clock
// and to replace it. It starts as steady_ms.
int64_t (*&fade_clock())() {
    static int64_t (*clock)() = steady_ms;
    return clock;
}

// The bubbles alive, so that those still fading when the toolkit shuts down go with it.
// Never destroyed: the toolkit may shut down from another static's destructor, after a set
// of this file would already be gone.
std::set<MyBubbleMessageComponent *> &live_message_bubbles() {
    static auto *live = new std::set<MyBubbleMessageComponent *>;
    return *live;
}

struct BubbleReaper : juce::DeletedAtShutdown {
    // Each delete runs the bubble's destructor, which takes it out of the set. The loop therefore
    // fetches begin() afresh each time and ends once the set is empty.
    ~BubbleReaper() override {
        while (!live_message_bubbles().empty()) delete *live_message_bubbles().begin();
        // Clearing the pointer lets a message bubble made later create a new reaper instead of
        // relying on a deleted one.
        instance() = nullptr;
    }
    static BubbleReaper *&instance() {
        static BubbleReaper *r = nullptr;
        return r;
    }
};

// A rounded body with an arrow 6 wide at the middle of one side (0 top, 1 left, 2 bottom,
// 3 right) reaching the tip wherever it lies. (The toolkit's own bubble outline draws an arrow
// only to a tip facing the side's span, which a bubble 75 pixels beside its point is not.)
void add_speech_bubble(juce::Path &p, juce::Rectangle<float> b, juce::Point<float> tip, float corner, int side) {
    const float x0 = b.getX(), y0 = b.getY(), x1 = b.getRight(), y1 = b.getBottom();
    // The corner is held to half the shorter side so that opposite curves can't overlap: a body 4
    // high with corner 3 gets c = 2.
    const float c = std::min({corner, b.getWidth() * 0.5f, b.getHeight() * 0.5f});
    const float mx = b.getCentreX(), my = b.getCentreY(), h = 3.0f;
    // The outline runs clockwise from the top left, and the arrow is spliced into its side in the
    // direction of travel. That is why the bottom goes from mx + h to mx - h and the left from my
    // + h to my - h; the reverse order would make the outline cross itself.
    p.startNewSubPath(x0 + c, y0);
    if (side == MyBubbleComponent::kTop) {
        p.lineTo(mx - h, y0);
        p.lineTo(tip);
        p.lineTo(mx + h, y0);
    }
    p.lineTo(x1 - c, y0);
    p.quadraticTo(x1, y0, x1, y0 + c);
    if (side == MyBubbleComponent::kRight) {
        p.lineTo(x1, my - h);
        p.lineTo(tip);
        p.lineTo(x1, my + h);
    }
    p.lineTo(x1, y1 - c);
    p.quadraticTo(x1, y1, x1 - c, y1);
    if (side == MyBubbleComponent::kBottom) {
        p.lineTo(mx + h, y1);
        p.lineTo(tip);
        p.lineTo(mx - h, y1);
    }
    p.lineTo(x0 + c, y1);
    p.quadraticTo(x0, y1, x0, y1 - c);
    if (side == MyBubbleComponent::kLeft) {
        p.lineTo(x0, my + h);
        p.lineTo(tip);
        p.lineTo(x0, my - h);
    }
    p.lineTo(x0, y0 + c);
    p.quadraticTo(x0, y0, x0 + c, y0);
    p.closeSubPath();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// MyBubbleComponent

MyBubbleComponent::MyBubbleComponent(PatcherComponent *owner)
    : fillColour(colour_of(canvas_assistance_bgcolor())),
      outlineColour(juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::TooltipWindow::textColourId).withAlpha(0.4f)),
      owner(owner), opaqueBox(!translucentDesktop()) {
    setInterceptsMouseClicks(false, false);
    // The choice between the two looks is made once, here: placeBubble, paint and the fades all
    // follow opaqueBox, so a later change of the desktop's answer doesn't affect a bubble that
    // already exists.
    if (opaqueBox) {
        fillColour = clue_colour(false);
        outlineColour = clue_colour(true).withMultipliedAlpha(0.5f);
    }
    setOpaque(opaqueBox);
}

MyBubbleComponent::~MyBubbleComponent() = default;

// The environment is checked first, then whether a message manager exists, without creating one.
// Only then are the toolkit's displays asked, so the question can be put in a run without a
// display.
bool MyBubbleComponent::desktopAvailable() {
    // The toolkit falls back to a default display when none is named; a bubble goes only to the
    // display the program was given.
    const char *named = std::getenv("DISPLAY");
    if (!named || !*named) return false;
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void MyBubbleComponent::setWorkAreaForTests(std::optional<juce::Rectangle<int>> area) { work_area_override() = area; }

bool MyBubbleComponent::translucentDesktop() {
    if (translucent_override()) return *translucent_override();
    return !desktopAvailable() || juce::Desktop::canUseSemiTransparentWindows();
}

void MyBubbleComponent::setTranslucentForTests(std::optional<bool> on) { translucent_override() = on; }

// Falls through three sources: the fixed area, the display for the point, then a 1280 by 1024
// rectangle, so callers get a usable area even without a display.
juce::Rectangle<int> MyBubbleComponent::workAreaAt(juce::Point<int> p) {
    if (work_area_override()) return *work_area_override();
    if (desktopAvailable())
        if (const auto *d = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(p)) return d->userArea;
    return {0, 0, 1280, 1024};
}

bool MyBubbleComponent::addToDesktopAsBubble(bool alwaysOnTop) {
    if (!desktopAvailable()) return false;
    // Set before the window is made, so that the window is created with this state.
    if (alwaysOnTop) setAlwaysOnTop(true);
    addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks);
    return true;
}

// Call this before positionNearPoint: the circle's path and the window's size are worked out from
// these values in placeBubble. positionNearRect drops the circle again.
void MyBubbleComponent::setTargetCircle(double radius, double thickness, bool coldInlet) {
    hasCircle = 1;
    circleRadius = radius;
    circleThickness = thickness;
    circleColour = (coldInlet ? juce::Colours::blue : juce::Colours::red).withAlpha(0.3f);
}

// Content of 100 by 15 with the default margins gives 116 by 31. A minimumWidth of 150 would raise
// the width to 150; zero means no minimum.
void MyBubbleComponent::bodySize(int &width, int &height) {
    int cw = 0, ch = 0;
    getContentSize(cw, ch);
    width = static_cast<int>(cw + horizontalMargin);
    height = static_cast<int>(ch + verticalMargin);
    if (minimumWidth != 0 && width < minimumWidth) width = static_cast<int>(minimumWidth);
}

void MyBubbleComponent::positionNearRect(juce::Rectangle<int> r) {
    // Cleared before placing, or the window would still be enlarged to hold the circle.
    hasCircle = 0;
    int width = 0, height = 0;
    bodySize(width, height);
    height = static_cast<int>(height + extraHeight);
    const juce::Rectangle<int> area = workAreaAt(r.getCentre());
    const int left = r.getX() - area.getX(), right = area.getRight() - r.getRight();
    const int above = r.getY() - area.getY(), below = area.getBottom() - r.getBottom();
    juce::Point<int> t;
    juce::Rectangle<int> b(0, 0, width, height);
    int s = kTop;
    // Left must beat the other three outright; an equal right is preferred to it, and an equal
    // below is preferred to above. In a 1280 by 1024 area, a target at (900, 500) of 100 by 50 has
    // 900 free on the left, 280 right, 500 above and 474 below. The tip becomes (900, 525), and a
    // body 116 wide starts at 900 - 116 - 6 = 778.
    if (left > right && left > above && left > below) {
        t = {r.getX(), r.getY() + (r.getHeight() >> 1)};
        b.setX(t.x - width - 6);
        // The side names where the arrow leaves the body, so a body left of its target has it on
        // the right.
        s = kRight;
    } else if (right > above && right > below) {
        t = {r.getRight(), r.getY() + (r.getHeight() >> 1)};
        b.setX(t.x + 6);
        s = kLeft;
    } else if (above > below) {
        t = {r.getX() + (r.getWidth() >> 1), r.getY()};
        b.setY(r.getY() - height - 6);
        s = kBottom;
    } else {
        t = {r.getX() + (r.getWidth() >> 1), r.getBottom()};
        b.setY(t.y + 6);
        s = kTop;
    }
    if (s == kRight || s == kLeft)
        b.setY(t.y - static_cast<int>(height * 0.5));
    else
        b.setX(t.x - static_cast<int>(width * 0.5));
    placeBubble(b, t, s);
}

void MyBubbleComponent::positionNearPoint(juce::Point<int> p, juce::Rectangle<int> r) {
    int width = 0, height = 0;
    bodySize(width, height);
    const juce::Rectangle<int> area = workAreaAt(p);
    juce::Rectangle<int> b(0, 0, width, height);
    // The body goes above when the point is in the target's upper half and there is room, or when
    // there is none below the point. With a target at y 100, 40 high, a point at y 105 and a body
    // 31 high, 105 < 120 and the body lands at 100 - 31 - 10 = 59.
    if ((p.y < r.getY() + r.getHeight() / 2 && r.getY() - height - 10 > area.getY()) ||
        p.y + height + 10 > area.getBottom())
        b.setY(r.getY() - height - 10);
    else
        b.setY(r.getBottom() + 10);
    int s = kLeft;
    // The same rule sideways, with a gap of 75. A body 116 wide can go left only if the point is
    // more than 191 from the area's left edge, and it is forced left when it would pass the right
    // edge.
    if ((p.x < r.getX() + r.getWidth() / 2 && p.x > area.getX() + width + 75) || p.x + width + 75 > area.getRight()) {
        b.setX(p.x - width - 75);
        s = kRight;
    } else {
        b.setX(p.x + 75);
    }
    placeBubble(b, p, s);
}

void MyBubbleComponent::placeBubble(juce::Rectangle<int> b, juce::Point<int> t, int s) {
    // The body stays on the monitor of its point, cut by no edge of it (a point on no monitor
    // leaves it beside the point).
    const juce::Rectangle<int> area = workAreaAt(t);
    // Only the body is moved, and it is shrunk if larger than the area. The tip stays put, so the
    // arrow still reaches the point.
    if (area.contains(t)) b = b.constrainedWithin(area);
    side = s;
    tip = t;
    screenBody = b;
    body = b;
    bubblePath.clear();
    if (opaqueBox) {
        // Only the body: the window covers nothing it does not paint.
        const juce::Rectangle<int> window = b.withHeight(b.getHeight() + static_cast<int>(extraHeight));
        // The window starts at the body's corner, so the body sits at the window's origin. The
        // screen position is kept in screenBody.
        body = b.withPosition(0, 0);
        circlePath.clear();
        setBounds(window);
        repaint();
        return;
    }
    if (hasCircle) {
        circlePath.clear();
        const auto r = static_cast<float>(circleRadius);
        circlePath.addEllipse(t.x - r, t.y - r, 2 * r, 2 * r);
    }
    const juce::Rectangle<float> bodyArea(static_cast<float>(b.getX()), static_cast<float>(b.getY()),
                                          static_cast<float>(b.getWidth()),
                                          static_cast<float>(b.getHeight() + extraHeight));
    const juce::Point<float> tipPoint = t.toFloat();
    add_speech_bubble(bubblePath, bodyArea, tipPoint, static_cast<float>(cornerSize), s);
    juce::Rectangle<float> bounds = bubblePath.getBounds();
    if (hasCircle) bounds = bounds.getUnion(circlePath.getBounds());
    // The outline is stroked 1.33 wide: keep at least a pixel round it.
    const double zoom = owner ? owner->getZoom() : 1.0;
    // With a circle 3 thick at zoom 2 the margin is 6 pixels; without a circle it is 1.
    const auto grow = static_cast<float>(std::max(1.0, zoom * (hasCircle ? circleThickness : 0.0)));
    const juce::Rectangle<int> window = bounds.expanded(grow).getSmallestIntegerContainer();
    // Everything so far is in screen pixels, while painting is relative to the window. With the
    // window at (100, 200), a body at (106, 210) becomes (6, 10). Paths and body must shift
    // together, or the text would leave its outline.
    const auto shift = juce::AffineTransform::translation(static_cast<float>(-window.getX()),
                                                          static_cast<float>(-window.getY()));
    bubblePath.applyTransform(shift);
    circlePath.applyTransform(shift);
    body = body.translated(-window.getX(), -window.getY());
    setBounds(window);
    repaint();
}

void MyBubbleComponent::paint(juce::Graphics &g) {
    if (opaqueBox) {
        // Covers the whole window, including any extraHeight below the body, as an opaque
        // component must.
        g.fillAll(fillColour);
        g.setColour(outlineColour);
        g.drawRect(getLocalBounds());
        juce::Graphics::ScopedSaveState saved(g);
        g.setOrigin(body.getPosition());
        g.reduceClipRegion(0, 0, body.getWidth(), body.getHeight());
        paintContent(g, body.getWidth(), body.getHeight());
        return;
    }
    if (paintsBody) {
        g.setColour(fillColour);
        g.fillPath(bubblePath);
        g.setColour(outlineColour);
        g.strokePath(bubblePath, juce::PathStrokeType(1.33f));
    }
    // Drawn even when paintsBody is 0, which leaves a bubble that is only a target circle. With a
    // body, the circle lies over the fill and under the content.
    if (hasCircle) {
        g.setColour(circleColour);
        g.strokePath(circlePath, juce::PathStrokeType(static_cast<float>(circleThickness)));
    }
    if (paintsBody) {
        juce::Graphics::ScopedSaveState saved(g);
        g.setOrigin(body.getPosition());
        g.reduceClipRegion(0, 0, body.getWidth(), body.getHeight());
        paintContent(g, body.getWidth(), body.getHeight());
    }
}

// ---------------------------------------------------------------------------------------------
// MyBubbleMessageComponent

MyBubbleMessageComponent::MyBubbleMessageComponent(PatcherComponent *owner)
    : MyBubbleComponent(owner),
      textColour(isOpaqueBox() ? clue_colour(true) : colour_of(canvas_assistance_textcolor())) {
    // A missing or empty font name falls back to the toolkit's sans serif.
    t_symbol *face = preferences_getsym("system_fontname");
    font = juce::Font(face && *face->name ? plat::juce_text(face->name) : juce::Font::getDefaultSansSerifFontName(),
                      13.0f, juce::Font::bold);
    live_message_bubbles().insert(this);
    if (!BubbleReaper::instance()) BubbleReaper::instance() = new BubbleReaper();
}

MyBubbleMessageComponent::~MyBubbleMessageComponent() {
    stopTimer();
    live_message_bubbles().erase(this);
}

int MyBubbleMessageComponent::liveCount() { return static_cast<int>(live_message_bubbles().size()); }

int64_t MyBubbleMessageComponent::now() { return fade_clock()(); }

void MyBubbleMessageComponent::setClockForTests(int64_t (*clock)()) { fade_clock() = clock ? clock : steady_ms; }

// Only the layout is rebuilt here. Position the bubble afterwards, because its size is read from
// the layout at that time.
void MyBubbleMessageComponent::setMessage(const std::string &text) {
    message = text;
    juce::AttributedString s;
    s.setJustification(juce::Justification::centredLeft);
    s.setWordWrap(juce::AttributedString::byWord);
    s.append(plat::juce_text(text.c_str()), font, textColour);
    layout.createLayoutWithBalancedLineLengths(s, 250.0f);
    repaint();
}

void MyBubbleMessageComponent::getContentSize(int &width, int &height) {
    // Rounded up so that a fractional width isn't cut: 99.2 becomes 100.
    width = static_cast<int>(std::ceil(layout.getWidth()));
    height = static_cast<int>(std::ceil(layout.getHeight()));
}

void MyBubbleMessageComponent::paintContent(juce::Graphics &g, int width, int height) {
    // The layout carries the text colour; it is centred in the body.
    const float w = layout.getWidth(), h = layout.getHeight();
    layout.draw(g, {(width - w) * 0.5f, (height - h) * 0.5f, w, h});
}

void MyBubbleMessageComponent::paint(juce::Graphics &g) {
    // During a fade the stored picture is drawn at the current opacity, so outline, circle and
    // text fade as one. At exactly 1, or without a picture, the bubble is painted live.
    if (opacity != 1.0 && snapshot) {
        g.setOpacity(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
        g.drawImage(*snapshot, getLocalBounds().toFloat());
        return;
    }
    MyBubbleComponent::paint(g);
    if (paintsBody) {
        juce::Graphics::ScopedSaveState saved(g);
        g.setOrigin(body.getPosition());
        paintOverlay(g);
    }
}

void MyBubbleMessageComponent::showBubble() {
    // Dropped first, since paint would otherwise draw the old picture into the new one.
    snapshot.reset();
    if (isOpaqueBox() && !paintsBody) {
        // Nothing of it to show: its owner draws the circle.
        setVisible(false);
        return;
    }
    if (fadeInTime < 1 || isOpaqueBox()) {
        // Shown at once and opaque.
        opacity = targetOpacity = 1.0;
        stopTimer();
        setVisible(true);
        repaint();
        return;
    }
    if (getWidth() > 0 && getHeight() > 0)
        snapshot = std::make_unique<juce::Image>(createComponentSnapshot(getLocalBounds(), true));
    // Opacity isn't reset, so a bubble shown again while fading out rises from where it is.
    // Clearing fadingOut keeps the timer from deleting it at the end.
    targetOpacity = 1.0;
    fadingOut = 0;
    endTick = now() + fadeInTime;
    startTimer(timerInterval);
    setVisible(true);
}

void MyBubbleMessageComponent::dismissBubble() {
    // The bubble may be gone when this returns, so it must have been made with new and the caller
    // must not touch it again.
    if (fadeOutTime <= 0 || isOpaqueBox()) {
        delete this;
        return;
    }
    if (!snapshot && getWidth() > 0 && getHeight() > 0) {
        // The fade draws the bubble as it is now.
        const double was = opacity;
        opacity = 1.0;
        snapshot = std::make_unique<juce::Image>(createComponentSnapshot(getLocalBounds(), true));
        opacity = was;
    }
    targetOpacity = 0;
    fadingOut = 1;
    endTick = now() + fadeOutTime;
    startTimer(timerInterval);
}

void MyBubbleMessageComponent::timerCallback() {
    const int64_t t = now();
    // Less than one interval left (or a clock that jumped) ends the fade at its target, so the
    // step never divides by a zero or negative number of steps.
    const double steps = static_cast<double>(endTick - t) / timerInterval;
    if (t < endTick && steps >= 1.0) {
        // Dividing what remains by the steps left, counted from the clock, gives an even fade that
        // catches up after a late tick. For 330 ms at 33 ms a step, the first tick has 297 ms
        // left, so 9 steps and opacity 1/9; the next has 8 steps and reaches 2/9.
        opacity = std::clamp(opacity + (targetOpacity - opacity) / steps, 0.0, 1.0);
        repaint();
        return;
    }
    opacity = targetOpacity;
    stopTimer();
    if (fadingOut) {
        // Nothing may use a member after this, hence the immediate return.
        delete this;
        return;
    }
    repaint();
}
