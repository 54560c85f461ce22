// The parts of the colour selector.
#include "graphics/colour/colour_selector_parts.h"

#include <cstdio>
#include <cstdlib>

#include "graphics/text/jfont.h"

namespace {

// Draws the selector's square, strip, markers and swatches, and turns mouse positions and typed
// text into colour values. The two views keep no colour as their own: a press or drag goes to the
// owning selector as a position together with the view's size, and updateIfNeeded() reads the
// selector's values back to place the marker. fraction() turns a pixel into a value and the marker
// formulas turn a value into a pixel, so both must use the same kInset. Within these parts only
// resized() calls updateIfNeeded(), so a change of colour needs a further call to move the
// markers.
constexpr int kInset = 7;  // the markers' half size: the views keep it free at their edges

// Maps a pixel to 0..1 over the extent less the inset at both ends, and holds pixels in the inset
// at 0 or 1. With an extent of 114, pixel 57 gives (57 - 7) / 100 = 0.5 and pixel 3 gives 0.
float fraction(float at, float extent) {
    const float f = (at - kInset) / (extent - 2 * kInset);
    return f < 0 ? 0 : (f > 1 ? 1 : f);
}

}  // namespace

JColourSpaceMarker::JColourSpaceMarker() {
    // Clicks pass through the marker, so a press on it still reaches the view beneath and starts a
    // drag.
    setInterceptsMouseClicks(false, false);
    setSize(2 * kInset, 2 * kInset);
}

void JColourSpaceMarker::paint(juce::Graphics &g) {
    // A dark ring outside a light one: one of them contrasts with the colour below, be it bright
    // or dark.
    g.setColour(juce::Colour::greyLevel(0.1f));
    g.drawEllipse(1.0f, 1.0f, getWidth() - 2.0f, getHeight() - 2.0f, 1.0f);
    g.setColour(juce::Colour::greyLevel(0.9f));
    g.drawEllipse(2.0f, 2.0f, getWidth() - 4.0f, getHeight() - 4.0f, 1.0f);
}

JColourSpaceView::JColourSpaceView(JColourSelector &owner) : owner(owner) {
    addAndMakeVisible(marker);
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

void JColourSpaceView::paint(juce::Graphics &g) {
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0) return;
    const float hue = owner.getHue();
    // The picture depends on hue and size alone, so moves of saturation or brightness draw the
    // stored one again.
    if (!picture.isValid() || picture.getWidth() != w || picture.getHeight() != h || pictureHue != hue) {
        // One colour per 2 x 2 cell, written straight into the picture.
        picture = juce::Image(juce::Image::RGB, w, h, false);
        juce::Image::BitmapData bits(picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; y += 2) {
            // Turned over because y grows downwards: the top row has brightness 1, the bottom row
            // 0.
            const float brightness = 1.0f - fraction(static_cast<float>(y), static_cast<float>(h));
            for (int x = 0; x < w; x += 2) {
                const juce::Colour c(hue, fraction(static_cast<float>(x), static_cast<float>(w)), brightness, 1.0f);
                // The bounds matter for odd sizes: with w = 5 the cell at x = 4 writes column 4
                // only.
                for (int dy = 0; dy < 2 && y + dy < h; ++dy)
                    for (int dx = 0; dx < 2 && x + dx < w; ++dx) bits.setPixelColour(x + dx, y + dy, c);
            }
        }
        pictureHue = hue;
    }
    g.drawImageAt(picture, 0, 0);
}

void JColourSpaceView::resized() { updateIfNeeded(); }

void JColourSpaceView::mouseDown(const juce::MouseEvent &e) { mouseDrag(e); }

void JColourSpaceView::mouseDrag(const juce::MouseEvent &e) {
    // A drag can go on outside the view, so the position may be negative or past the size sent
    // with it.
    owner.setSaturationAndBrightnessAt(e.position.x, e.position.y, static_cast<float>(getWidth()),
                                       static_cast<float>(getHeight()));
}

void JColourSpaceView::updateIfNeeded() {
    // Only a new hue alters the picture; saturation and brightness just move the marker, which is
    // a child component.
    if (pictureHue != owner.getHue()) repaint();
    // The inverse of fraction(): at width 214 a saturation of 0.25 gives 7 + 0.25 * 200 = 57.
    const float x = kInset + owner.getSaturation() * (getWidth() - 2 * kInset);
    const float y = kInset + (1.0f - owner.getBrightness()) * (getHeight() - 2 * kInset);
    marker.setCentrePosition(juce::roundToInt(x), juce::roundToInt(y));
}

JHueSelectorMarker::JHueSelectorMarker() {
    setInterceptsMouseClicks(false, false);
}

void JHueSelectorMarker::paint(juce::Graphics &g) {
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight()), mid = h * 0.5f;
    // The tips end at 6, one pixel short of the strip, which starts at kInset.
    const float depth = static_cast<float>(kInset) - 1.0f;
    juce::Path arrows;
    arrows.addTriangle(0.5f, 0.5f, depth, mid, 0.5f, h - 0.5f);
    arrows.addTriangle(w - 0.5f, 0.5f, w - depth, mid, w - 0.5f, h - 0.5f);
    g.setColour(juce::Colours::white.withAlpha(0.75f));
    g.fillPath(arrows);
    g.setColour(juce::Colours::black.withAlpha(0.75f));
    g.strokePath(arrows, juce::PathStrokeType(1.2f));
}

JHueSelectorComp::JHueSelectorComp(JColourSelector &owner) : owner(owner) { addAndMakeVisible(marker); }

void JHueSelectorComp::paint(juce::Graphics &g) {
    const int h = getHeight(), w = getWidth() - 2 * kInset;
    if (w <= 0) return;
    // One line per pixel row, from hue 0 at y = 7. At height 114 the last row is 106, with hue
    // 0.99.
    for (int y = kInset; y < h - kInset; ++y) {
        g.setColour(juce::Colour(fraction(static_cast<float>(y), static_cast<float>(h)), 1.0f, 1.0f, 1.0f));
        g.fillRect(kInset, y, w, 1);
    }
}

void JHueSelectorComp::resized() { updateIfNeeded(); }

void JHueSelectorComp::mouseDown(const juce::MouseEvent &e) { mouseDrag(e); }

void JHueSelectorComp::mouseDrag(const juce::MouseEvent &e) {
    owner.setHueAt(e.position.y, static_cast<float>(getHeight()));
}

void JHueSelectorComp::updateIfNeeded() {
    const float y = kInset + owner.getHue() * (getHeight() - 2 * kInset);
    // Centres a 14 pixel high marker on the hue: at height 214 a hue of 0.5 gives y = 107, so it
    // covers 100 to 114.
    marker.setBounds(0, juce::roundToInt(y) - kInset, getWidth(), 2 * kInset);
}

JColourComponentSlider::JColourComponentSlider(JColourSelector &owner, const juce::String &name)
    : juce::Slider(name), owner(owner) {
    setRange(0.0, 255.0, 1.0);
    setSliderStyle(juce::Slider::LinearBar);
}

// The byte 128 reads as "0.50", "80" or "128", depending on the display mode.
juce::String JColourComponentSlider::getTextFromValue(double value) {
    const int v = juce::roundToInt(value);
    char text[16];
    switch (owner.getDisplayMode()) {
    case JColourSelector::fraction: std::snprintf(text, sizeof text, "%.2f", v / 255.0); break;
    case JColourSelector::hexadecimal: std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(v)); break;
    default: std::snprintf(text, sizeof text, "%d", v); break;
    }
    return text;
}

// Reads text in the mode that getTextFromValue() writes, so "80" is 128 in hexadecimal and 80 in
// decimal. Text without a number parses as 0.
double JColourComponentSlider::getValueFromText(const juce::String &text) {
    const std::string t = text.trim().toStdString();
    double value = 0;
    switch (owner.getDisplayMode()) {
    case JColourSelector::fraction: value = std::strtod(t.c_str(), nullptr) * 255.0; break;
    case JColourSelector::hexadecimal:
        // Digits past FF (however many) are held at 255, not wrapped.
        value = static_cast<double>(std::strtoll(t.c_str(), nullptr, 16));
        break;
    default: value = static_cast<double>(std::strtol(t.c_str(), nullptr, 10)); break;
    }
    // The order of the tests also turns a NaN, which strtod accepts as text, into 0, since both
    // comparisons fail.
    return value > 255 ? 255 : (value > 0 ? value : 0);
}

SwatchComponent::SwatchComponent(JColourSelector &owner, int index) : owner(owner), index(index) {}

void SwatchComponent::paint(juce::Graphics &g) {
    const juce::Colour c = owner.getSwatchColour(index);
    const bool hover = isMouseOver(true);
    juce::Rectangle<int> area = getLocalBounds();
    if (hover && owner.isInStoreMode()) {
        g.setColour(juce::Colours::black);
        g.drawRect(area, 1);
        area = area.reduced(2);
    }
    // The colour is laid over both check shades: an opaque one makes them equal and hides the
    // checks, a translucent one lets them show.
    g.fillCheckerBoard(area.toFloat(), 6.0f, 6.0f, juce::Colours::white.overlaidWith(c),
                       juce::Colour(0xffdddddd).overlaidWith(c));
    if (hover) {
        g.setColour(c.contrasting());
        // Indices start at 0, the numbers shown at 1.
        g.setFont(rux::graphics::make_font("Arial", false, true, 10));
        g.drawSingleLineText(juce::String(index + 1), 3, 9);
    }
}

// paint() looks at the mouse state, so entering and leaving must both trigger it.
void SwatchComponent::mouseEnter(const juce::MouseEvent &) { repaint(); }
void SwatchComponent::mouseExit(const juce::MouseEvent &) { repaint(); }
void SwatchComponent::mouseDown(const juce::MouseEvent &) { owner.swatchClicked(index); }

ColourTextButton::ColourTextButton(const juce::String &text, int id) : juce::TextButton(text), id(id) {}
