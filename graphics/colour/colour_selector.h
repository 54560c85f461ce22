// The program's modal colour picker: a saturation-and-brightness square with a hue strip,
// red, green, blue and alpha sliders whose numbers read as 0-255, 0-1 or hexadecimal, buttons
// for those modes and for the swatch file, and swatches to store colours in. Every change of the
// colour is announced to the selector's change listeners.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "rux_jrgba.h"

class JColourSpaceView;
class JHueSelectorComp;
class JColourComponentSlider;
class ColourTextButton;
class SwatchComponent;

class JColourSelector : public juce::Component,
                        public juce::ChangeBroadcaster,
                        private juce::Slider::Listener,
                        private juce::Button::Listener {
public:
    // What the selector shows.
    enum Flags {
        showAlphaChannel = 1,
        showColourAtTop = 2,
        showSliders = 4,
        showColourspace = 8,
        showButtons = 16,
    };
    // The numbers of the sliders: 1 "0-255", 2 "0-1", 3 "hex".
    enum DisplayMode { decimal = 1, fraction = 2, hexadecimal = 3 };
    // The buttons by their ids.
    enum ButtonId { modeDecimal = 1, modeFraction = 2, modeHex = 3, storeButton = 4, loadButton = 5, saveButton = 6 };

    explicit JColourSelector(int flags = 29, int edgeGap = 4);
    ~JColourSelector() override;

    juce::Colour getCurrentColour() const { return colour; }
    // The colour (opaque when the alpha slider is not shown), its hue, saturation and brightness
    // recomputed; the views follow and, unless told not to, the listeners hear of it.
    void setCurrentColour(juce::Colour c, juce::NotificationType notification = juce::sendNotification);
    float getHue() const { return h; }
    float getSaturation() const { return s; }
    float getBrightness() const { return v; }
    int getFlags() const { return flags; }

    // The swatches: none in the selector itself.
    virtual int getNumSwatches() const { return 0; }
    virtual juce::Colour getSwatchColour(int index) const;
    virtual void setSwatchColour(int index, const juce::Colour &c);

    int getDisplayMode() const { return displayMode; }
    void setDisplayMode(int mode);
    // The mode new selectors start in: the last one chosen in any selector.
    static int processDisplayMode();
    static void setProcessDisplayMode(int mode);

    bool isInStoreMode() const { return storeMode; }
    void setStoreMode(bool on);

    // The parts, for the views and the tests.
    JColourComponentSlider *getSlider(int index) const;  // 0 red, 1 green, 2 blue, 3 alpha
    ColourTextButton *getButton(int id) const;
    SwatchComponent *getSwatch(int index) const;
    int getNumSwatchComponents() const { return static_cast<int>(swatchComponents.size()); }
    JColourSpaceView *getColourSpace() const { return colourSpace.get(); }
    JHueSelectorComp *getHueSelector() const { return hueSelector.get(); }

    // The colour space at (x, y) of its view, and the hue strip at y: the colour changes when
    // the saturation, brightness or hue do.
    void setSaturationAndBrightnessAt(float x, float y, float width, float height);
    void setHueAt(float y, float height);
    // A click on swatch k: stores the colour in store mode, else takes the swatch's colour.
    void swatchClicked(int index);

    // Where the selector of this size goes beside the screen rectangle of a component, inside
    // the work area: below, else above, else to the right, else to the left, kept inside.
    static juce::Point<int> placeNextTo(juce::Rectangle<int> component, juce::Rectangle<int> workArea,
                                        juce::Point<int> size);
    // Puts the selector on the desktop beside the component and runs it modally; Return, a
    // click outside or the focus leaving it ends the run.
    void runNextTo(juce::Component &component);
    // Ends a modal run.
    void dismiss();

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void inputAttemptWhenModal() override;

private:
    void sliderValueChanged(juce::Slider *slider) override;
    void buttonClicked(juce::Button *button) override;
    // The colour from hue, saturation and brightness (kept as they are) and the current alpha.
    void setHSB(float hue, float saturation, float brightness);
    void update(juce::NotificationType notification);
    void layoutSwatches(int top);
    void loadSwatches();
    void saveSwatches();

    juce::Colour colour{juce::Colours::white};
    float h = 0, s = 0, v = 1;
    std::unique_ptr<JColourComponentSlider> sliders[4];
    std::unique_ptr<ColourTextButton> buttons[6];
    std::unique_ptr<JColourSpaceView> colourSpace;
    std::unique_ptr<JHueSelectorComp> hueSelector;
    std::vector<std::unique_ptr<SwatchComponent>> swatchComponents;
    int flags;
    int topSpace = 0;
    int edgeGap;
    int displayMode;
    bool storeMode = false;
    juce::Point<int> dragStart;
    // A file chooser of the selector's own is open: the focus it takes does not end the run.
    bool choosing = false;

    JUCE_DECLARE_NON_COPYABLE(JColourSelector)
};

// The selector over the program's 56 swatches, which persist in a swatches file.
class ColourSelectorWithSwatches : public JColourSelector {
public:
    ColourSelectorWithSwatches();

    int getNumSwatches() const override;
    juce::Colour getSwatchColour(int index) const override;
    void setSwatchColour(int index, const juce::Colour &colour) override;
};

namespace rux {

constexpr int kSwatchCount = 56;
// A swatch (0..55) of the process-wide table; opaque black outside it.
t_jrgba colorswatches_get(int index);
// Stores a swatch and marks the table changed.
void colorswatches_set(int index, const t_jrgba &c);
// Reads the table from "swatches.ruxswatches" in the preferences folder, else "swatches.ruxpref"
// there, the first time it is asked for; later calls do nothing.
void colorswatches_load();
// Whether the table changed since the program started; marking it.
bool colorswatches_isdirty();
void colorswatches_setdirty();
// Writes the table as a swatches file: a dictionary whose "swatches" array holds one dictionary
// per swatch with its "color" (red, green, blue, alpha). The write's result.
long colorswatches_write(const char *filename, short path);
// Reads a swatches file into the table: at most 56 entries, in order; an entry that is no
// dictionary or whose "color" has fewer than four numbers leaves its swatch as it is, and
// components outside 0..1 (or not a number) are held within it. 0, or -1 when the file or its
// "swatches" are missing or empty.
long colorswatches_read(const char *filename, short path);
// At quit: a changed table is written to "swatches.ruxswatches" in the preferences folder.
void colorswatches_writeifdirty();
// Puts the default colours back, unchanged and not yet loaded (tests).
void colorswatches_reset();

}  // namespace rux
