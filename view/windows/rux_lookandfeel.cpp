/*
 * Supplies the fonts, sizes and drawing that override the old-school look for menus, tips, tables,
 * frames and toolbar buttons. Tips follow one path: the same layout helper measures the text for
 * placement and later draws it, so the window fits its lines. The system face is read from the
 * preferences at each request, so no font is cached here. Table headers are painted in two passes,
 * the background with its separators and then each column's highlight, sort triangle and title.
 */
#include "view/windows/rux_lookandfeel.h"

#include "rux_preferences.h"
#include "graphics/text/jfont.h"
#include "platform/plat_text.h"

namespace {

// An unset or empty preference falls back to Arial, so the callers always have a face name.
juce::String system_face() {
    t_symbol *s = preferences_getsym("system_fontname");
    return s && s->name[0] ? plat::juce_text(s->name) : juce::String("Arial");
}

juce::TextLayout tip_layout(const juce::String &text, juce::Colour colour) {
    juce::AttributedString s;
    s.setJustification(juce::Justification::centredLeft);
    s.append(text, RuxLookAndFeel::tooltipFont(), colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(s, 400.0f);
    return layout;
}

}  // namespace

RuxLookAndFeel::RuxLookAndFeel() = default;
RuxLookAndFeel::~RuxLookAndFeel() = default;

juce::Font RuxLookAndFeel::tooltipFont() { return rux::graphics::make_font(system_face(), false, false, 13); }

juce::Font RuxLookAndFeel::systemFont(float height, bool bold) {
    return juce::Font(system_face(), height, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Font RuxLookAndFeel::getPopupMenuFont() { return rux::graphics::make_font(system_face(), false, true, 14); }

juce::Label *RuxLookAndFeel::createSliderTextBox(juce::Slider &slider) {
    juce::Label *label = juce::LookAndFeel_V1::createSliderTextBox(slider);
    label->setFont(rux::graphics::make_font("Arial", false, false, 14));
    return label;
}

// The colour is arbitrary, since it does not affect the measured size. The casts drop fractions: a
// layout 120.6 wide gives 128.
juce::Point<int> RuxLookAndFeel::tooltipSize(const juce::String &text) {
    const juce::TextLayout layout = tip_layout(text, juce::Colours::black);
    return {static_cast<int>(layout.getWidth() + 8.0f), static_cast<int>(layout.getHeight() + 4.0f)};
}

// The tip opens towards the middle of the area, away from the nearer edges. In an area of 1000 by
// 800 at the origin, a 100 by 20 tip for a mouse at (900, 700) goes to (788, 674), and for one at
// (100, 100) to (124, 106). The final constraint moves a tip that would still stick out.
juce::Rectangle<int> RuxLookAndFeel::getTooltipBounds(const juce::String &tipText, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea) {
    const juce::Point<int> size = tooltipSize(tipText);
    const int w = size.x;
    const int h = size.y;
    return juce::Rectangle<int>(screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin(parentArea);
}

void RuxLookAndFeel::drawTooltip(juce::Graphics &g, const juce::String &text, int width, int height) {
    g.fillAll(findColour(juce::TooltipWindow::backgroundColourId));
    const juce::TextLayout layout = tip_layout(text, findColour(juce::TooltipWindow::textColourId));
    const float x = (static_cast<float>(width) - layout.getWidth()) / 2.0f;
    const float y = (static_cast<float>(height) - layout.getHeight()) / 2.0f;
    layout.draw(g, {x, y, layout.getWidth(), layout.getHeight()});
}

void RuxLookAndFeel::drawResizableFrame(juce::Graphics &g, int w, int h, const juce::BorderSize<int> &border) {
    // A stroke is centred on its path, so the path is inset by half the thickness to keep the
    // whole line inside. With a top border of 4 and a width of 200, the path runs from 2 to 198
    // and the line covers 0 to 200. The top border sets the thickness of all four sides.
    const float t = static_cast<float>(border.getTop());
    g.setColour(juce::Colour(0xff555555));
    g.drawRoundedRectangle(t / 2.0f, t / 2.0f, static_cast<float>(w) - t, static_cast<float>(h) - t, 15.0f, t);
}

void RuxLookAndFeel::drawTableHeaderBackground(juce::Graphics &g, juce::TableHeaderComponent &header) {
    const int w = header.getWidth();
    const int h = header.getHeight();
    g.fillAll(juce::Colours::white);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffededed), 0.0f, 0.0f, juce::Colour(0xffd4d4d4), 0.0f,
                                           static_cast<float>(h), false));
    g.fillRect(0, 0, w, h);
    g.setColour(juce::Colours::black.withAlpha(0.2f));
    g.fillRect(0, h - 1, w, 1);
    // The separators stop one pixel above the bottom line: both are translucent, and an overlap
    // would show as a darker dot. The index counts visible columns only, matching
    // getNumColumns(true).
    for (int i = header.getNumColumns(true); --i >= 0;)
        g.fillRect(header.getColumnPosition(i).getRight() - 1, 0, 1, h - 1);
}

void RuxLookAndFeel::drawTableHeaderColumn(juce::Graphics &g, juce::TableHeaderComponent &, const juce::String &columnName,
                                           int, int width, int height, bool isMouseOver, bool isMouseDown,
                                           int columnFlags) {
    // Pressed is tested first, as the mouse is normally over the column then too. Both tints are
    // translucent, so the gradient shows through.
    if (isMouseDown)
        g.fillAll(juce::Colour(0x8899aadd));
    else if (isMouseOver)
        g.fillAll(juce::Colour(0x5599aadd));
    int right = width - 6;
    const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
    // The triangle takes its room from the title. For a column 100 wide and 20 high, s is 6 and x
    // is 86.5, so right drops from 94 to 86. Sorted forwards, the base lies at 12 and the tip at
    // 8, pointing up; backwards swaps the two.
    if (forwards || backwards) {
        const float h = static_cast<float>(height);
        const float s = 0.3f * h;
        const float x = static_cast<float>(width) - 6.0f - 1.25f * s;
        const float base = forwards ? 0.6f * h : 0.4f * h;
        const float tip = forwards ? 0.4f * h : 0.6f * h;
        juce::Path triangle;
        triangle.addTriangle(x, base, x + s, base, x + s / 2.0f, tip);
        g.setColour(juce::Colours::black.withAlpha(0.6f));
        g.fillPath(triangle);
        right = static_cast<int>(x);
    }
    g.setColour(juce::Colours::black);
    g.setFont(rux::graphics::make_font("Arial", false, true, 14));
    // The title starts at 4, so its width is right - 4. It stays on one line and may be squeezed
    // to 70% of its width before it is cut short.
    g.drawFittedText(columnName, 4, 0, right - 4, height, juce::Justification::centredLeft, 1, 0.7f);
}

void RuxLookAndFeel::paintToolbarButtonBackground(juce::Graphics &g, int width, int height, bool isMouseOver,
                                                  bool isMouseDown, juce::ToolbarItemComponent &) {
    if (!isMouseOver && !isMouseDown) return;
    g.setColour(juce::Colours::white);
    // The inset of 1.5 keeps the 2 pixel stroke, which reaches 1 pixel either side of its path,
    // within the button.
    g.drawRoundedRectangle(1.5f, 1.5f, static_cast<float>(width) - 3.0f, static_cast<float>(height) - 3.0f, 4.0f, 2.0f);
}
