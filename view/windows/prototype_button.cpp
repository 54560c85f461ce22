// The numbered badge the holder's click screen puts over a hovered box.
#include "graphics/text/jfont.h"
#include "tools/clue/jclue.h"
#include "view/canvas/boxes/box_component.h"
#include "view/windows/jpatcherholder.h"

namespace {
juce::Font badge_font() { return rux::graphics::make_font("Arial", false, true, 14); }
}  // namespace

// The text is measured once here, because the count never changes; getCanvasBounds and painting
// rely on these sizes. Listening to the box lets the badge drop its pointer if the box goes first.
PrototypeButtonComponent::PrototypeButtonComponent(BoxComponent *boxView, PatcherClickScreen *screen, long count)
    : ZoomableComponent(boxView->getZoomState()), boxView(boxView), screen(screen), count(count) {
    const juce::Font font = badge_font();
    textWidth = font.getStringWidth(juce::String::formatted("%ld", count));
    fontHeight = static_cast<int32_t>(font.getHeight());
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow);
    boxView->addComponentListener(this);
}

PrototypeButtonComponent::~PrototypeButtonComponent() {
    // The component keeps only a bare pointer to the effect, so it is cleared before the shadow
    // member is destroyed.
    setComponentEffect(nullptr);
    if (boxView) boxView->removeComponentListener(this);
}

void PrototypeButtonComponent::componentBeingDeleted(juce::Component &) {
    boxView = nullptr;
    setVisible(false);
}

// Centres the badge on the middle of the box's top edge. With a box at (100, 50) 60 wide,
// textWidth 16 and fontHeight 16, the badge is 30 by 22 at (115, 39). Once the box is gone, its
// rectangle counts as zero.
void PrototypeButtonComponent::getCanvasBounds(double *x, double *y, double *width, double *height) {
    double bx = 0, by = 0, bw = 0, bh = 0;
    if (boxView) boxView->getCanvasBounds(&bx, &by, &bw, &bh);
    *width = textWidth + 14;
    *height = fontHeight + 6;
    *x = bx + bw / 2 - *width / 2;
    *y = by - *height / 2;
}

void PrototypeButtonComponent::paintZoomed(juce::Graphics &g, const juce::AffineTransform &) {
    juce::Rectangle<float> r = getLocalBounds().toFloat();
    // A pressed badge is drawn one pixel down and right; its bounds stay put, so the hit test on
    // release is unaffected.
    if (pressed) r = r.translated(1, 1);
    const juce::Colour c = hover ? colour().brighter(0.4f) : colour();
    g.setColour(c);
    g.fillRoundedRectangle(r, 4.0f);
    g.setColour(juce::Colours::white);
    g.setFont(badge_font());
    g.drawText(juce::String::formatted("%ld", count), r, juce::Justification::centred, false);
}

void PrototypeButtonComponent::mouseEnter(const juce::MouseEvent &) {
    hover = true;
    repaint();
    jclue_showelement("protobutton", "objectpalette");
}

void PrototypeButtonComponent::mouseExit(const juce::MouseEvent &) {
    hover = false;
    repaint();
    jclue_show("", -1, "");
}

void PrototypeButtonComponent::mouseDown(const juce::MouseEvent &) {
    pressed = true;
    repaint();
}

// A release outside the badge cancels the click. The pressed state is cleared first, so it is
// reset on that path too.
void PrototypeButtonComponent::mouseUp(const juce::MouseEvent &e) {
    pressed = false;
    repaint();
    if (!boxView || !getLocalBounds().contains(e.getPosition())) return;
    // The screen deletes this badge: nothing of it is touched afterwards.
    screen->badgeClicked(boxView);
}
