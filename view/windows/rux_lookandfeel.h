// The runtime's look-and-feel: the old-school look with its own popup-menu and tooltip fonts,
// tooltips laid out to balanced lines, table headers with sort triangles, a rounded resizable
// frame and toolbar buttons outlined under the mouse.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RuxLookAndFeel : public juce::LookAndFeel_V1 {
public:
    RuxLookAndFeel();
    ~RuxLookAndFeel() override;

    juce::Font getPopupMenuFont() override;
    juce::Label *createSliderTextBox(juce::Slider &slider) override;
    juce::Rectangle<int> getTooltipBounds(const juce::String &tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics &g, const juce::String &text, int width, int height) override;
    void drawResizableFrame(juce::Graphics &g, int w, int h, const juce::BorderSize<int> &border) override;
    void drawTableHeaderBackground(juce::Graphics &g, juce::TableHeaderComponent &header) override;
    void drawTableHeaderColumn(juce::Graphics &g, juce::TableHeaderComponent &header, const juce::String &columnName,
                               int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                               int columnFlags) override;
    void paintToolbarButtonBackground(juce::Graphics &g, int width, int height, bool isMouseOver, bool isMouseDown,
                                      juce::ToolbarItemComponent &item) override;

    // The size of a tip: its text laid out in the tip font within 400 pixels, balanced, plus 8
    // across and 4 down.
    static juce::Point<int> tooltipSize(const juce::String &text);
    // The tip font: the system font at 13 points.
    static juce::Font tooltipFont();
    // The system font (preference "system_fontname") of that height.
    static juce::Font systemFont(float height, bool bold);
};
