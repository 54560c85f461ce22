// The colour selector: its colour and display mode, its layout and painting, its buttons and
// sliders, and its modal run beside a component.
#include "graphics/colour/colour_selector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rux_fileformat.h"
#include "rux_locatefile.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "graphics/colour/colour_selector_parts.h"
#include "graphics/dataview/cell_runners.h"
#include "graphics/text/jfont.h"
#include "kernel/objects/displayname.h"
#include "view/ui_startup.h"
#include "view/windows/rux_lookandfeel.h"

namespace {

// Stays within 1 to 3, because setProcessDisplayMode limits it; the constructor relies on that
// when it indexes the buttons with it.
int g_displaymode = JColourSelector::fraction;

const char *const kSliderNames[4] = {"red", "green", "blue", "alpha"};

// The label of a file button: the interface word of the selector's context, else the word.
juce::String element_label(const char *word) {
    // Preset to the word, so a lookup that leaves the text alone, or sets it to null, still gives
    // a label.
    const char *text = word;
    rux::ruxelements_lookup(gensym("colorselector"), &text, gensym(word));
    return juce::String::fromUTF8(text ? text : word);
}

// The folder and name of a file a chooser gave: a full name, or a name the search path finds.
bool file_of(const juce::String &chosen, short &path, char *name) {
    if (juce::File::isAbsolutePath(chosen)) return path_frompathname(chosen.toRawUTF8(), &path, name) == 0;
    // A name too long for the buffer is cut short but still terminated.
    std::snprintf(name, MAX_PATH_CHARS, "%s", chosen.toRawUTF8());
    t_fourcc type = 0;
    return locatefile_extended(name, &path, &type, nullptr, 0) == 0;
}

}  // namespace

JColourSelector::JColourSelector(int flags, int edgeGap) : flags(flags), edgeGap(edgeGap), displayMode(g_displaymode) {
    auto *lookandfeel = rux::ui_lookandfeel();
    // All four sliders are made even when they stay hidden, because update() and
    // sliderValueChanged() use them without a test. The flags decide only which ones are added as
    // children.
    for (int i = 0; i < 4; ++i) {
        sliders[i] = std::make_unique<JColourComponentSlider>(*this, kSliderNames[i]);
        if (lookandfeel) sliders[i]->setLookAndFeel(lookandfeel);
        sliders[i]->addListener(this);
        const bool shown = (flags & showSliders) && (i < 3 || (flags & showAlphaChannel));
        if (shown) addAndMakeVisible(*sliders[i]);
    }
    const char *const labels[6] = {"0-255", "0-1", "hex", nullptr, nullptr, nullptr};
    const char *const words[3] = {"store", "load", "save"};
    for (int id = 1; id <= 6; ++id) {
        auto &b = buttons[id - 1];
        // Ids count from 1: 1 to 3 take fixed labels, while 4 to 6 take words[0] to words[2]
        // through the lookup.
        b = std::make_unique<ColourTextButton>(id <= 3 ? juce::String(labels[id - 1]) : element_label(words[id - 4]), id);
        // The three modes and store hold a state; load and save are plain push buttons.
        b->setClickingTogglesState(id <= 4);
        b->addListener(this);
        if (flags & showButtons) addAndMakeVisible(*b);
    }
    // The buttons exist whatever the flags say, so the state can be set here and in setDisplayMode
    // without a test.
    buttons[displayMode - 1]->setToggleState(true, juce::dontSendNotification);
    if (flags & showColourspace) {
        colourSpace = std::make_unique<JColourSpaceView>(*this);
        hueSelector = std::make_unique<JHueSelectorComp>(*this);
        addAndMakeVisible(*colourSpace);
        addAndMakeVisible(*hueSelector);
    }
    h = colour.getHue();
    s = colour.getSaturation();
    v = colour.getBrightness();
    // Has to come last, since it writes to the sliders and to the views made above.
    update(juce::dontSendNotification);
}

JColourSelector::~JColourSelector() {
    dismiss();
    // The look and feel is shared and not owned, so the sliders let go of it before they are
    // destroyed.
    for (auto &slider : sliders) slider->setLookAndFeel(nullptr);
}

juce::Colour JColourSelector::getSwatchColour(int) const { return juce::Colours::black; }

void JColourSelector::setSwatchColour(int, const juce::Colour &) {}

int JColourSelector::processDisplayMode() { return g_displaymode; }

void JColourSelector::setProcessDisplayMode(int mode) { g_displaymode = juce::jlimit(1, 3, mode); }

void JColourSelector::setDisplayMode(int mode) {
    displayMode = juce::jlimit(1, 3, mode);
    setProcessDisplayMode(displayMode);
    // Sets all three silently, so the mode last chosen goes off as the new one comes on.
    for (int id = 1; id <= 3; ++id) buttons[id - 1]->setToggleState(id == displayMode, juce::dontSendNotification);
    // The values do not change, only the way their numbers are written.
    for (auto &slider : sliders) slider->updateText();
}

void JColourSelector::setStoreMode(bool on) {
    storeMode = on;
    // Keeps the button in step when the mode ends from code, as after a stored swatch.
    buttons[storeButton - 1]->setToggleState(on, juce::dontSendNotification);
    if (!on) repaint();
}

JColourComponentSlider *JColourSelector::getSlider(int index) const {
    return index >= 0 && index < 4 ? sliders[index].get() : nullptr;
}

ColourTextButton *JColourSelector::getButton(int id) const { return id >= 1 && id <= 6 ? buttons[id - 1].get() : nullptr; }

SwatchComponent *JColourSelector::getSwatch(int index) const {
    // Bounded by the components that exist, not by getNumSwatches(): before the first layout every
    // index gives null.
    return index >= 0 && index < getNumSwatchComponents() ? swatchComponents[static_cast<size_t>(index)].get() : nullptr;
}

void JColourSelector::setCurrentColour(juce::Colour c, juce::NotificationType notification) {
    // Done before the comparison, so without an alpha channel a colour that differs only in alpha
    // counts as unchanged.
    if (!(flags & showAlphaChannel)) c = c.withAlpha(static_cast<juce::uint8>(255));
    // An equal colour sends no message, which stops a listener that sets the colour back from
    // looping. It also keeps the current hue, which a grey could not give back.
    if (c == colour) return;
    colour = c;
    h = c.getHue();
    s = c.getSaturation();
    v = c.getBrightness();
    update(notification);
}

void JColourSelector::setHSB(float hue, float saturation, float brightness) {
    const float alpha = (flags & showAlphaChannel) ? colour.getFloatAlpha() : 1.0f;
    // Kept as given, not read back from the 8-bit colour. At saturation 0 the colour is grey and
    // has no hue of its own, so the hue strip would otherwise jump to 0.
    h = hue;
    s = saturation;
    v = brightness;
    colour = juce::Colour(hue, saturation, brightness, alpha);
    update(juce::sendNotification);
}

void JColourSelector::setSaturationAndBrightnessAt(float x, float y, float width, float height) {
    // The usable area starts 7 pixels in from each side: in a view 214 wide, x 107 gives (107 - 7)
    // / 200 = 0.5. Positions in the margin or beyond are held to 0 or 1.
    auto fraction = [](float at, float extent) { return juce::jlimit(0.0f, 1.0f, (at - 7.0f) / (extent - 14.0f)); };
    // Brightness runs upwards while y runs down, so the top edge is 1.
    const float saturation = fraction(x, width), brightness = 1.0f - fraction(y, height);
    if (saturation != s || brightness != v) setHSB(h, saturation, brightness);
}

void JColourSelector::setHueAt(float y, float height) {
    const float hue = juce::jlimit(0.0f, 1.0f, (y - 7.0f) / (height - 14.0f));
    if (hue != h) setHSB(hue, s, v);
}

void JColourSelector::update(juce::NotificationType notification) {
    const juce::uint8 bytes[4] = {colour.getRed(), colour.getGreen(), colour.getBlue(), colour.getAlpha()};
    // Silent, because otherwise sliderValueChanged could rebuild the colour from sliders of which
    // only some are updated, and lose the exact hue.
    for (int i = 0; i < 4; ++i) sliders[i]->setValue(bytes[i], juce::dontSendNotification);
    // Both views are made together, so testing one is enough.
    if (colourSpace) {
        colourSpace->updateIfNeeded();
        hueSelector->updateIfNeeded();
    }
    if (flags & showColourAtTop) repaint(0, 0, getWidth(), topSpace);
    // The synchronous form reaches the listeners before this returns. The other is posted, so
    // several quick changes may arrive as one message.
    if (notification == juce::sendNotificationSync) sendSynchronousChangeMessage();
    else if (notification != juce::dontSendNotification) sendChangeMessage();
}

void JColourSelector::sliderValueChanged(juce::Slider *) {
    // Fractions are dropped, not rounded: 127.9 becomes 127.
    auto byte = [](double value) { return static_cast<juce::uint8>(juce::jlimit(0, 255, static_cast<int>(value))); };
    setCurrentColour(juce::Colour(byte(sliders[0]->getValue()), byte(sliders[1]->getValue()),
                                  byte(sliders[2]->getValue()),
                                  (flags & showAlphaChannel) ? byte(sliders[3]->getValue()) : juce::uint8(255)));
}

void JColourSelector::buttonClicked(juce::Button *button) {
    // The cast holds because this listener is added only to the ColourTextButtons made in the
    // constructor.
    auto *b = static_cast<ColourTextButton *>(button);
    const int id = b->getId();
    // The click has already flipped the toggle by now, so a mode button that is off here was the
    // chosen one.
    if (id <= modeHex) {
        // One mode is always chosen: pressing the chosen one leaves it chosen.
        if (b->getToggleState()) setDisplayMode(id);
        else b->setToggleState(true, juce::dontSendNotification);
    } else if (id == storeButton) {
        setStoreMode(b->getToggleState());
    } else if (id == loadButton) {
        loadSwatches();
    } else if (id == saveButton) {
        saveSwatches();
    }
}

void JColourSelector::swatchClicked(int index) {
    if (storeMode) {
        // Store mode serves one click: it ends before the colour goes into the swatch, and the
        // current colour stays as it is.
        setStoreMode(false);
        setSwatchColour(index, (flags & showAlphaChannel) ? colour : colour.withAlpha(static_cast<juce::uint8>(255)));
        if (SwatchComponent *swatch = getSwatch(index)) swatch->repaint();
    } else {
        setCurrentColour(getSwatchColour(index));
    }
}

void JColourSelector::loadSwatches() {
    const t_fourcc types[] = {FOURCC('J', 'S', 'O', 'N')};
    juce::String chosen;
    choosing = true;
    const bool picked = rux::cell_runfile(false, types, 1, chosen);
    // Reset as soon as the chooser returns; left on, a loss of focus would no longer end the modal
    // run.
    choosing = false;
    short path = 0;
    char name[MAX_PATH_CHARS];
    if (!picked || !file_of(chosen, path, name)) return;
    rux::colorswatches_read(name, path);
    // Marks the table changed, so the loaded colours are among those written at quit.
    rux::colorswatches_setdirty();
    // The current colour has not changed, but the listeners are told anyway.
    update(juce::sendNotification);
    repaint();
}

void JColourSelector::saveSwatches() {
    const t_fourcc types[] = {FOURCC('J', 'S', 'O', 'N')};
    juce::String chosen;
    choosing = true;
    const bool picked = rux::cell_runsave("untitled.ruxswatches", types, 1, chosen);
    choosing = false;
    short path = 0;
    char name[MAX_PATH_CHARS];
    // Only a full name will do here: a file about to be written may not exist yet, so it cannot be
    // found on the search path as in file_of.
    if (picked && juce::File::isAbsolutePath(chosen) &&
        path_frompotentialpathname(chosen.toRawUTF8(), &path, name) == 0)
        rux::colorswatches_write(name, path);
}

void JColourSelector::resized() {
    const int w = getWidth(), hgt = getHeight(), e = edgeGap;
    const int swatchCount = getNumSwatches();
    // Eight swatches to a row of 22 pixels: 56 swatches with a gap of 4 need 7 * 22 + 8 = 162.
    const int swatchHeight = swatchCount > 0 ? ((swatchCount + 7) / 8) * 22 + 2 * e : 0;
    const int sliderCount = (flags & showAlphaChannel) ? 4 : 3;
    // The sliders get at most 30% of the height: with alpha and a gap of 4, a height of 300 gives
    // 90 and a height of 400 gives the full 92.
    const int sliderHeight =
        (flags & showSliders) ? std::min(static_cast<int>(0.3 * hgt), ((flags & showAlphaChannel) ? 88 : 66) + e) : 0;
    const int buttonHeight = (flags & showButtons) ? e + 20 : 0;
    topSpace = (flags & showColourAtTop) ? std::min(static_cast<int>(0.2 * hgt), 2 * e + 30) : e;
    int y = topSpace;
    if (colourSpace) {
        const int hueWidth = std::min(static_cast<int>(0.15 * w), 50);
        const int spaceWidth = w - e - hueWidth - 4;
        // The colour space takes what the other parts leave, so their heights must be worked out
        // first.
        const int spaceHeight = hgt - e - topSpace - buttonHeight - sliderHeight - swatchHeight;
        colourSpace->setBounds(e, y, spaceWidth, spaceHeight);
        // The strip ends one gap short of the right side: at width 300 and gap 4 the space is 247
        // wide and the strip covers 255 to 296.
        hueSelector->setBounds(e + spaceWidth + 4, y, w - e - (e + spaceWidth + 4), spaceHeight);
        y += spaceHeight;
    }
    if (flags & showSliders) {
        // At least 4, so that a slider keeps a positive height after the 2 pixels of spacing.
        const int row = std::max(4, sliderHeight / sliderCount);
        for (int i = 0; i < sliderCount; ++i) {
            sliders[i]->setBounds(static_cast<int>(0.2 * w), y, static_cast<int>(0.72 * w), row - 2);
            y += row;
        }
    }
    if (flags & showButtons) {
        const int by = y + e;
        // The first three are placed from the left and the last three from the right. With a gap
        // of 4 the groups stay apart from a width of 293 upwards.
        const int x[6] = {2 * e, 2 * e + 50, 2 * e + 90, w - 2 * e - 150, w - 2 * e - 100, w - 2 * e - 50};
        const int width[6] = {47, 37, 37, 47, 47, 47};
        for (int i = 0; i < 6; ++i) buttons[i]->setBounds(x[i], by, width[i], 20);
        y += buttonHeight + e;
    }
    layoutSwatches(y);
}

void JColourSelector::layoutSwatches(int top) {
    const int count = getNumSwatches();
    // The swatches are made here and not in the constructor, where the virtual getNumSwatches()
    // would still be the base class's and return 0. A changed count destroys the old ones, so
    // pointers from getSwatch() do not outlive it.
    if (count != getNumSwatchComponents()) {
        swatchComponents.clear();
        for (int i = 0; i < count; ++i) {
            swatchComponents.push_back(std::make_unique<SwatchComponent>(*this, i));
            addAndMakeVisible(*swatchComponents.back());
        }
    }
    // At width 300 a cell is 284 / 8 = 35 and a swatch 31 wide; swatch 9 is in column 1 of row 1,
    // at x 45.
    const int cell = (getWidth() - 16) / 8;
    const int y0 = top + edgeGap + 2;
    for (int j = 0; j < count; ++j)
        swatchComponents[static_cast<size_t>(j)]->setBounds(8 + (j % 8) * cell + 2, y0 + (j / 8) * 22, cell - 4, 18);
}

void JColourSelector::paint(juce::Graphics &g) {
    g.fillAll(juce::Colour::greyLevel(0.9f));
    if (flags & showColourAtTop) {
        const juce::Rectangle<int> top(edgeGap, edgeGap, getWidth() - 2 * edgeGap, topSpace - 2 * edgeGap);
        // The colour is laid over both tones of the board, so the checks show through a
        // translucent colour and vanish under an opaque one.
        g.fillCheckerBoard(top.toFloat(), 10.0f, 10.0f, juce::Colours::white.overlaidWith(colour),
                           juce::Colour(0xffdddddd).overlaidWith(colour));
    }
    if (flags & showSliders) {
        g.setColour(juce::Colours::black);
        g.setFont(rux::graphics::make_font("Arial", false, false, 11));
        // Hidden sliders have no label; for the others the component's name is the text, ending 4
        // pixels before the slider.
        for (auto &slider : sliders)
            if (slider->isVisible())
                g.drawText(slider->getName() + ":", 0, slider->getY(), slider->getX() - 4, slider->getHeight(),
                           juce::Justification::centredRight, false);
    }
    g.setColour(juce::Colours::black);
    g.drawRect(getLocalBounds(), 1);
}

// The grabbed point within the selector; mouseDrag subtracts it so that this point stays under the
// pointer.
void JColourSelector::mouseDown(const juce::MouseEvent &e) { dragStart = e.getPosition(); }

void JColourSelector::mouseDrag(const juce::MouseEvent &e) {
    // Dragging the background moves the selector on the screen.
    if (isOnDesktop()) setTopLeftPosition(e.getScreenPosition() - dragStart);
}

bool JColourSelector::keyPressed(const juce::KeyPress &key) {
    // Other keys are reported as not used, so they can be handled further up.
    if (key.getKeyCode() != juce::KeyPress::returnKey) return false;
    dismiss();
    return true;
}

void JColourSelector::focusOfChildComponentChanged(FocusChangeType) {
    // Focus on a child still counts as inside. When no component of the program has the focus, as
    // after a switch to another program, the run goes on.
    if (!choosing && isCurrentlyModal() && !hasKeyboardFocus(true) && juce::Component::getCurrentlyFocusedComponent())
        dismiss();
}

void JColourSelector::inputAttemptWhenModal() { dismiss(); }

void JColourSelector::dismiss() {
    // The test lets several causes end the same run, and the destructor call this when none is
    // active.
    if (isCurrentlyModal()) exitModalState(0);
}

juce::Point<int> JColourSelector::placeNextTo(juce::Rectangle<int> r, juce::Rectangle<int> m, juce::Point<int> size) {
    const int w = size.x, hgt = size.y;
    // Stays the choice when no side has room; the limits below then push it into the work area,
    // where it may cover the component.
    juce::Point<int> p(r.getX(), r.getBottom());
    // Each side needs more room than the size, not just as much: with exactly 300 pixels below, a
    // selector 300 high tries above.
    if (m.getBottom() - r.getBottom() > hgt) p = {r.getX(), r.getBottom()};
    else if (r.getY() - m.getY() > hgt) p = {r.getX(), r.getY() - hgt};
    else if (m.getRight() - r.getRight() > w) p = {r.getRight(), r.getY()};
    else if (r.getX() - m.getX() > w) p = {r.getX() - w, r.getY()};
    if (p.x < m.getX()) p.x = m.getX();
    else if (p.x + w > m.getRight()) p.x = m.getRight() - w;
    if (p.y < m.getY()) p.y = m.getY();
    else if (p.y + hgt > m.getBottom()) p.y = m.getBottom() - hgt;
    return p;
}

void JColourSelector::runNextTo(juce::Component &component) {
    const juce::Rectangle<int> r = component.getScreenBounds();
    const juce::Displays &displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display *display = displays.getDisplayForPoint(r.getTopLeft());
    // A component whose corner is off every screen uses the primary display; with no display at
    // all nothing is shown.
    if (!display) display = displays.getPrimaryDisplay();
    if (!display) return;
    // A window of its own, not a temporary one: under a window manager the toolkit's temporary
    // windows do not get the clicks inside them.
    addToDesktop(juce::ComponentPeer::windowHasDropShadow);
    setTopLeftPosition(placeNextTo(r, display->userArea, {getWidth(), getHeight()}));
    setVisible(true);
    toFront(true);
    // The focus must be inside the selector for Return to reach keyPressed and for
    // focusOfChildComponentChanged to notice it leaving.
    grabKeyboardFocus();
    // Blocks here, still handling events, until dismiss() ends the modal state; the window is
    // taken down only after that.
    runModalLoop();
    setVisible(false);
    // Only the window goes: the selector stays with its owner, keeps its colour and can be run
    // again.
    removeFromDesktop();
}
