// The parts of the colour selector: the saturation-and-brightness square and the hue strip with
// their markers, the component sliders, the swatches and the text buttons.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/colour/colour_selector.h"

// The marker of the colour space: two rings round the current saturation and brightness.
class JColourSpaceMarker : public juce::Component {
public:
    JColourSpaceMarker();
    void paint(juce::Graphics &g) override;
};

// Saturation across, brightness down, in the current hue. Its picture is made once per hue and
// size, in 2 x 2 pixel cells.
class JColourSpaceView : public juce::Component {
public:
    explicit JColourSpaceView(JColourSelector &owner);
    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    // Repaints when the hue changed and moves the marker.
    void updateIfNeeded();
    JColourSpaceMarker &getMarker() { return marker; }

private:
    JColourSelector &owner;
    JColourSpaceMarker marker;
    juce::Image picture;
    float pictureHue = -1;
};

// The marker of the hue strip: a triangle pointing in from each side.
class JHueSelectorMarker : public juce::Component {
public:
    JHueSelectorMarker();
    void paint(juce::Graphics &g) override;
};

// The hues from top to bottom at full saturation and brightness.
class JHueSelectorComp : public juce::Component {
public:
    explicit JHueSelectorComp(JColourSelector &owner);
    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void updateIfNeeded();
    JHueSelectorMarker &getMarker() { return marker; }

private:
    JColourSelector &owner;
    JHueSelectorMarker marker;
};

// One component of the colour as a byte, its number shown in the selector's display mode.
class JColourComponentSlider : public juce::Slider {
public:
    JColourComponentSlider(JColourSelector &owner, const juce::String &name);
    juce::String getTextFromValue(double value) override;
    double getValueFromText(const juce::String &text) override;

private:
    JColourSelector &owner;
};

// Swatch k: its colour over a checkerboard; under the mouse its number, and in store mode an
// outline. A click stores the current colour or takes the swatch's.
class SwatchComponent : public juce::Component {
public:
    SwatchComponent(JColourSelector &owner, int index);
    void paint(juce::Graphics &g) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;

private:
    JColourSelector &owner;
    int index;
};

// A text button of the selector, known by its id.
class ColourTextButton : public juce::TextButton {
public:
    ColourTextButton(const juce::String &text, int id);
    int getId() const { return id; }

private:
    int id;
};
