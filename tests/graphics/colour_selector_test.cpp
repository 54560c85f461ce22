// The colour selector: slider numbers in the three display modes, the mode buttons, the alpha
// flag, storing into swatches, the swatches file and its damaged forms, its layout, the colour
// space and hue strip, and where it opens beside a component.
#include <cmath>
#include <string>
#include <vector>

#include "rux_dictionary.h"
#include "rux_json.h"
#include "graphics/colour/colour_selector.h"
#include "graphics/colour/colour_selector_parts.h"
#include "graphics/dataview/cell_runners.h"
#include "graphics/graphics_test_util.h"
#include "system/preferences/preferences.h"

namespace {

using gtest_graphics::file_ref;
using gtest_graphics::FileRef;
using gtest_graphics::TempFolder;

// Builds colour selectors without opening them as windows, changes them through setters, typed
// slider text and button clicks, and checks the colours, layout, painting and files that result.
// The display mode and the swatch table belong to the process, not to one selector, so the fixture
// puts them back around each test. File choosers are replaced by functions that answer at once.
juce::Colour rgb(int r, int g, int b) {
    return juce::Colour(static_cast<juce::uint8>(r), static_cast<juce::uint8>(g), static_cast<juce::uint8>(b));
}

// Keeps tests independent of each other: each starts with a reset swatch table, and the display
// mode it found is restored afterwards.
class ColourSelector : public ::testing::Test {
protected:
    void SetUp() override {
        rux::colorswatches_reset();
        mode = JColourSelector::processDisplayMode();
    }
    void TearDown() override {
        JColourSelector::setProcessDisplayMode(mode);
        rux::colorswatches_reset();
        // The runners installed by a test may capture its local variables by reference, so they
        // must not outlive it.
        rux::cell_setfilerunner(nullptr);
        rux::cell_setsaverunner(nullptr);
    }
    // triggerClick only posts a message, so the loop runs for 5 ms to let the button's handler
    // finish before the test looks at the outcome.
    static void click(juce::Button *b) { b->triggerClick(), juce::MessageManager::getInstance()->runDispatchLoopUntil(5); }
    // The mode found by SetUp, which overwrites this starting value.
    int mode = 2;
};

TEST_F(ColourSelector, SliderNumbersFollowTheDisplayMode) {
    ColourSelectorWithSwatches selector;
    // Both channels are chosen to read differently in each mode: 128 / 255 shows as 0.50, and 171
    // / 255 as 0.67 or, in hexadecimal, AB.
    selector.setCurrentColour(rgb(128, 0, 171), juce::dontSendNotification);
    JColourComponentSlider *red = selector.getSlider(0), *blue = selector.getSlider(2);
    struct Case {
        int mode;
        const char *red, *blue;
    } cases[] = {{JColourSelector::fraction, "0.50", "0.67"},
                 {JColourSelector::hexadecimal, "80", "AB"},
                 {JColourSelector::decimal, "128", "171"}};
    for (const Case &c : cases) {
        selector.setDisplayMode(c.mode);
        EXPECT_EQ(red->getTextFromValue(red->getValue()), c.red) << c.mode;
        EXPECT_EQ(blue->getTextFromValue(blue->getValue()), c.blue) << c.mode;
    }
    // Typed text becomes a slider value from 0 to 255 in each mode. A fraction is multiplied by
    // 255 without rounding, so 0.5 gives 127.5. Results out of range are held to the ends:
    // hexadecimal 1FF is 511 and gives 255, and so does a number too long for 64 bits. Text that
    // is no number gives 0.
    struct Typed {
        int mode;
        const char *text;
        double value;
    } typed[] = {{JColourSelector::fraction, "2", 255},        {JColourSelector::fraction, "0.5", 127.5},
                 {JColourSelector::fraction, "-1", 0},         {JColourSelector::hexadecimal, "ab", 171},
                 {JColourSelector::hexadecimal, "1FF", 255},   {JColourSelector::hexadecimal, "FFFFFFFFFFFFFFFFFFFFFF", 255},
                 {JColourSelector::hexadecimal, "-3", 0},      {JColourSelector::decimal, "300", 255},
                 {JColourSelector::decimal, "junk", 0}};
    for (const Typed &t : typed) {
        selector.setDisplayMode(t.mode);
        EXPECT_EQ(red->getValueFromText(t.text), t.value) << t.mode << " " << t.text;
    }
    // Typing 2 in "0-1" makes the red byte 255.
    selector.setDisplayMode(JColourSelector::fraction);
    // The synchronous notification carries the slider's value into the selector's colour before
    // the next line reads it; blue must keep its 171.
    red->setValue(red->getValueFromText("2"), juce::sendNotificationSync);
    EXPECT_EQ(selector.getCurrentColour().getRed(), 255);
    EXPECT_EQ(selector.getCurrentColour().getBlue(), 171);
}

TEST_F(ColourSelector, OneModeButtonIsAlwaysOnAndTheModeIsShared) {
    // Set before the selector is built, because a new selector takes its mode from the process.
    JColourSelector::setProcessDisplayMode(JColourSelector::fraction);
    ColourSelectorWithSwatches selector;
    auto on = [&](int id) { return selector.getButton(id)->getToggleState(); };
    EXPECT_TRUE(on(JColourSelector::modeFraction));
    click(selector.getButton(JColourSelector::modeHex));
    EXPECT_EQ(selector.getDisplayMode(), JColourSelector::hexadecimal);
    EXPECT_TRUE(on(JColourSelector::modeHex));
    EXPECT_FALSE(on(JColourSelector::modeFraction));
    EXPECT_FALSE(on(JColourSelector::modeDecimal));
    // A second click on a button that is already on must not switch it off, or no mode would be
    // shown as chosen.
    click(selector.getButton(JColourSelector::modeHex));
    EXPECT_TRUE(on(JColourSelector::modeHex)) << "pressing the chosen mode keeps it";
    // Built while the first selector still exists, so the mode must come from the shared setting
    // and not from anything saved on closing.
    ColourSelectorWithSwatches next;
    EXPECT_EQ(next.getDisplayMode(), JColourSelector::hexadecimal) << "the last mode chosen anywhere";
    EXPECT_EQ(next.getButton(JColourSelector::storeButton)->getButtonText(), "store");
}

TEST_F(ColourSelector, WithoutTheAlphaFlagColoursAreOpaque) {
    // These flags leave out the alpha channel, so the half transparent colour set below must come
    // back with alpha 255 and the fourth slider must stay hidden.
    JColourSelector plain(JColourSelector::showSliders | JColourSelector::showColourspace);
    plain.setCurrentColour(juce::Colour::fromFloatRGBA(1, 0, 0, 0.5f));
    EXPECT_EQ(plain.getCurrentColour().getAlpha(), 255);
    EXPECT_FALSE(plain.getSlider(3)->isVisible());
    ColourSelectorWithSwatches withalpha;
    withalpha.setCurrentColour(juce::Colour::fromFloatRGBA(1, 0, 0, 0.5f));
    // Half of 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(withalpha.getCurrentColour().getAlpha(), 128);
    EXPECT_TRUE(withalpha.getSlider(3)->isVisible());
}

TEST_F(ColourSelector, ChangesReachTheListeners) {
    ColourSelectorWithSwatches selector;
    struct Heard : juce::ChangeListener {
        int count = 0;
        void changeListenerCallback(juce::ChangeBroadcaster *) override { ++count; }
    } heard;
    selector.addChangeListener(&heard);
    // A synchronous notification calls the listener before the setter returns, so the count can be
    // checked without running the message loop. The silent change to blue must add nothing to it.
    selector.setCurrentColour(juce::Colours::red, juce::sendNotificationSync);
    selector.setCurrentColour(juce::Colours::blue, juce::dontSendNotification);
    EXPECT_EQ(heard.count, 1);
    // The listener is destroyed before the selector, being declared after it, so it has to be
    // taken off first or the selector would keep a dangling pointer.
    selector.removeChangeListener(&heard);
}

TEST_F(ColourSelector, ColourSpaceAndHueStripSetTheColour) {
    ColourSelectorWithSwatches selector;
    JColourSpaceView *space = selector.getColourSpace();
    ASSERT_NE(space, nullptr);
    const float w = static_cast<float>(space->getWidth()), h = static_cast<float>(space->getHeight());
    // The strip and the colour space both have a margin of 7 pixels inside their edges, so
    // position 7 is the start of the range, hue 0, which is red.
    selector.setHueAt(7, static_cast<float>(selector.getHueSelector()->getHeight()));
    selector.setSaturationAndBrightnessAt(w - 7, 7, w, h);  // top right: full saturation and brightness
    EXPECT_EQ(selector.getCurrentColour().getARGB(), 0xffff0000u);
    // A point outside the view is held to its bottom left corner, where saturation and brightness
    // are both 0.
    selector.setSaturationAndBrightnessAt(-50, h + 50, w, h);  // held to the corner
    EXPECT_EQ(selector.getSaturation(), 0);
    EXPECT_EQ(selector.getBrightness(), 0);
    // Moves off black before the hue is tried: with brightness 0 every hue gives the same colour,
    // and the comparison of green with red below would fail.
    selector.setSaturationAndBrightnessAt(w / 2, h / 2, w, h);
    const float hue = selector.getHue();
    const float strip = static_cast<float>(selector.getHueSelector()->getHeight());
    // A third of the way along the part between the margins: with a strip 134 high, 7 + 120 / 3 =
    // 47, which is pure green's hue.
    selector.setHueAt(7 + (strip - 14) / 3, strip);
    EXPECT_NEAR(selector.getHue(), 1.0 / 3, 1e-6);
    EXPECT_NE(selector.getHue(), hue);
    EXPECT_GT(selector.getCurrentColour().getGreen(), selector.getCurrentColour().getRed());
    // The markers sit on the chosen values.
    EXPECT_EQ(space->getMarker().getBounds().getCentre(), juce::Point<int>(juce::roundToInt(w / 2), juce::roundToInt(h / 2)));
}

// Pins the positions at the selector's default size of 300 x 420, so a change to any margin or row
// height shows up here.
TEST_F(ColourSelector, LayoutOfTheSwatchSelector) {
    ColourSelectorWithSwatches selector;
    EXPECT_EQ(selector.getName(), "Colour");
    EXPECT_EQ(selector.getWidth(), 300);
    EXPECT_EQ(selector.getHeight(), 420);
    ASSERT_EQ(selector.getNumSwatchComponents(), 56);
    // 420 high: swatches 7 rows (162), sliders min(126, 92), buttons 24, the edge 4 at the top.
    EXPECT_EQ(selector.getColourSpace()->getBounds(), juce::Rectangle<int>(4, 4, 247, 134));
    // The strip starts 4 pixels after the colour space, which ends at 4 + 247 = 251, and itself
    // ends at 296, 4 short of the right edge.
    EXPECT_EQ(selector.getHueSelector()->getBounds(), juce::Rectangle<int>(255, 4, 41, 134));
    EXPECT_EQ(selector.getSlider(0)->getBounds(), juce::Rectangle<int>(60, 138, 216, 21));
    // Sliders are 21 high and 23 apart, which puts the fourth at 207.
    EXPECT_EQ(selector.getSlider(3)->getY(), 138 + 3 * 23);
    EXPECT_EQ(selector.getButton(JColourSelector::modeDecimal)->getBounds(), juce::Rectangle<int>(8, 234, 47, 20));
    EXPECT_EQ(selector.getButton(JColourSelector::saveButton)->getBounds(), juce::Rectangle<int>(242, 234, 47, 20));
    EXPECT_EQ(selector.getSwatch(0)->getBounds(), juce::Rectangle<int>(10, 264, 31, 18));
    // Eight swatches make a row, so number 9 is the second in the second row: 10 + 35 = 45 across
    // and 264 + 22 = 286 down.
    EXPECT_EQ(selector.getSwatch(9)->getBounds(), juce::Rectangle<int>(45, 286, 31, 18));
    // The last of the 56 is in the seventh row and ends at 414, 6 pixels above the bottom.
    EXPECT_EQ(selector.getSwatch(55)->getBottom(), 264 + 6 * 22 + 18);
}

TEST_F(ColourSelector, PaintsItsParts) {
    ColourSelectorWithSwatches selector;
    selector.setCurrentColour(juce::Colour(0xff3080c0), juce::dontSendNotification);
    juce::Image image(juce::Image::ARGB, 300, 420, true);
    {
        // The drawing context ends with this block, so that all drawing has reached the image
        // before it is compared.
        juce::Graphics g(image);
        selector.paintEntireComponent(g, false);
    }
    EXPECT_TRUE(gtest_graphics::matches_reference(image, "colour_selector.png", 10));
}

TEST_F(ColourSelector, StoringIntoASwatchAndTakingOneBack) {
    ColourSelectorWithSwatches selector;
    selector.setCurrentColour(rgb(10, 20, 30), juce::dontSendNotification);
    // Setting the current colour alone does not touch the swatch table, so nothing needs writing
    // yet.
    EXPECT_FALSE(rux::colorswatches_isdirty());
    click(selector.getButton(JColourSelector::storeButton));
    EXPECT_TRUE(selector.isInStoreMode());
    // In store mode a click on a swatch writes the current colour into it and ends the mode.
    // Storing is for one click only, and the store button goes off with it.
    selector.swatchClicked(2);
    EXPECT_FALSE(selector.isInStoreMode());
    EXPECT_FALSE(selector.getButton(JColourSelector::storeButton)->getToggleState());
    EXPECT_EQ(selector.getSwatchColour(2), rgb(10, 20, 30));
    EXPECT_TRUE(rux::colorswatches_isdirty());
    // With store mode over, the same call works the other way and copies the swatch into the
    // current colour; swatch 8 still holds its default.
    selector.swatchClicked(8);
    EXPECT_EQ(selector.getCurrentColour(), rgb(207, 95, 95)) << "a click takes the swatch";
}

// Writes a swatches file of the given entries (JSON texts) and reads it into the table.
long read_entries(const TempFolder &folder, const std::vector<std::string> &entries) {
    std::string text = "{\"swatches\":[";
    // The comma goes before each entry but the first, and an empty list gives an empty array.
    for (size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
    text += "]}";
    // Replaces any earlier file of this name, so one test can call this several times with the
    // same folder.
    juce::File(folder.file("s.ruxswatches")).replaceWithText(text);
    FileRef ref = file_ref(folder.file("s.ruxswatches"));
    return rux::colorswatches_read(ref.name, ref.path);
}

TEST_F(ColourSelector, SwatchFilesFillAtMostFiftySixInOrder) {
    TempFolder folder;
    // Red and green both carry the entry's own number, so a swatch tells which entry filled it.
    auto entry = [](double v) {
        return "{\"color\":[" + std::to_string(v) + "," + std::to_string(v) + ",0.25,1]}";
    };
    std::vector<std::string> sixty;
    for (int i = 0; i < 60; ++i) sixty.push_back(entry(i / 100.0));
    EXPECT_EQ(read_entries(folder, sixty), 0);
    // Entry 55 fills the last swatch; the four entries after it are dropped without making the
    // read fail.
    EXPECT_NEAR(rux::colorswatches_get(55).red, 0.55, 1e-6);
    rux::colorswatches_reset();
    // Taken after the reset and before the short file is read, so it is the default that the ten
    // entries must leave alone.
    const t_jrgba eleventh = rux::colorswatches_get(10);
    EXPECT_EQ(read_entries(folder, std::vector<std::string>(sixty.begin(), sixty.begin() + 10)), 0);
    EXPECT_NEAR(rux::colorswatches_get(9).red, 0.09, 1e-6);
    EXPECT_EQ(rux::colorswatches_get(10).red, eleventh.red) << "past the file's ten, unchanged";
}

TEST_F(ColourSelector, DamagedSwatchFilesChangeOnlyWhatTheyHoldRightly) {
    TempFolder folder;
    const t_jrgba before[4] = {rux::colorswatches_get(0), rux::colorswatches_get(1), rux::colorswatches_get(2),
                               rux::colorswatches_get(3)};
    // The read succeeds although four of the five entries are unusable: a bare array, a colour
    // with a word in it, one with three numbers, and a string. A bad entry still takes up its
    // place, so the good one lands in swatch 3.
    EXPECT_EQ(read_entries(folder, {"[1,0,0,1]", R"({"color":[1,"red",0,1]})", R"({"color":[1,0,0]})",
                                    R"({"color":[2,-1,1e999,0.5,7]})", R"("text")"}),
              0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rux::colorswatches_get(i).red, before[i].red) << i;
        EXPECT_EQ(rux::colorswatches_get(i).green, before[i].green) << i;
    }
    // Out of range numbers are held between 0 and 1: 2 becomes 1, -1 becomes 0 and the huge 1e999
    // becomes 1. The fifth number is ignored.
    const t_jrgba held = rux::colorswatches_get(3);
    EXPECT_EQ(held.red, 1);
    EXPECT_EQ(held.green, 0);
    EXPECT_EQ(held.blue, 1);
    EXPECT_EQ(held.alpha, 0.5);
    // No swatches at all, an empty list, a file that is not there or no dictionary.
    juce::File(folder.file("none.json")).replaceWithText("{\"colors\":[]}");
    juce::File(folder.file("empty.json")).replaceWithText("{\"swatches\":[]}");
    juce::File(folder.file("list.json")).replaceWithText("[1,2,3]");
    FileRef ref = file_ref(folder.file("none.json"));
    for (const char *name : {"none.json", "empty.json", "list.json", "missing.json"})
        EXPECT_EQ(rux::colorswatches_read(name, ref.path), -1) << name;
}

TEST_F(ColourSelector, StoredSwatchesAreWrittenAtQuitAndReadAtTheNextStart) {
    ColourSelectorWithSwatches selector;
    selector.setCurrentColour(rgb(1, 2, 3), juce::dontSendNotification);
    selector.setStoreMode(true);
    selector.swatchClicked(2);
    // Writes because the click on the swatch above marked the table as changed.
    rux::colorswatches_writeifdirty();
    short path = 0;
    ASSERT_EQ(rux::preferences_getpath("", false, &path), 0);
    t_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("swatches.ruxswatches", path, &d), 0);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("swatches"), &ac, &av), 0);
    // The whole table is written, not just the swatch that changed, so a swatch's index in the
    // file is its index in the selector.
    ASSERT_EQ(ac, 56);
    long n = 0;
    t_atom *rgba = nullptr;
    ASSERT_EQ(dictionary_getatoms(static_cast<t_dictionary *>(atom_getobj(&av[2])), gensym("color"), &n, &rgba), 0);
    ASSERT_EQ(n, 4);
    // Colours are stored as fractions, so a red byte of 1 is written as 1 / 255.
    EXPECT_NEAR(atom_getfloat(&rgba[0]), 1 / 255.0, 1e-6);
    EXPECT_NEAR(atom_getfloat(&rgba[2]), 3 / 255.0, 1e-6);
    object_free(d);
    // The next start reads it the first time a swatch selector asks.
    rux::colorswatches_reset();
    ColourSelectorWithSwatches again;
    EXPECT_EQ(again.getSwatchColour(2), rgb(1, 2, 3));
    char full[MAX_PATH_CHARS];
    path_topathname(path, "swatches.ruxswatches", full);
    // The file lies in the preferences folder, where later tests would read these colours in place
    // of the defaults.
    juce::File(full).deleteFile();
}

TEST_F(ColourSelector, LoadAndSaveGoThroughTheChoosers) {
    TempFolder folder;
    // Stands in for the save dialog: it fills in the chosen path, and returning true means the
    // user accepted.
    rux::cell_setsaverunner([&](const juce::String &proposed, const t_fourcc *, long, juce::String &chosen) {
        EXPECT_EQ(proposed, "untitled.ruxswatches");
        chosen = folder.file("mine.ruxswatches");
        return true;
    });
    ColourSelectorWithSwatches selector;
    selector.setSwatchColour(5, rgb(9, 9, 9));
    click(selector.getButton(JColourSelector::saveButton));
    ASSERT_TRUE(juce::File(folder.file("mine.ruxswatches")).existsAsFile());
    // Clears the colour from the table, so that finding it again after the load proves it came
    // from the file.
    rux::colorswatches_reset();
    rux::cell_setfilerunner([&](bool, const t_fourcc *, long, juce::String &chosen) {
        chosen = folder.file("mine.ruxswatches");
        return true;
    });
    click(selector.getButton(JColourSelector::loadButton));
    EXPECT_EQ(selector.getSwatchColour(5), rgb(9, 9, 9));
    // A loaded set counts as changed, so it too will be written at quit.
    EXPECT_TRUE(rux::colorswatches_isdirty());
    // A cancelled chooser changes nothing.
    rux::colorswatches_reset();
    // Returning false is how a chooser reports that the user cancelled.
    rux::cell_setfilerunner([](bool, const t_fourcc *, long, juce::String &) { return false; });
    click(selector.getButton(JColourSelector::loadButton));
    EXPECT_FALSE(rux::colorswatches_isdirty());
}

TEST_F(ColourSelector, OpensBelowElseAboveElseBesideInsideTheWorkArea) {
    const juce::Rectangle<int> screen(0, 0, 1280, 1000);
    // The selector's size. At 420 high on a screen of 1000, it fits below a component that ends at
    // 580 or higher up, and above one that starts at 420 or lower.
    const juce::Point<int> size(300, 420);
    struct Case {
        juce::Rectangle<int> component;
        // The expected top left corner. For the second case, below would end at 920 + 420 = 1340,
        // past the screen, so it goes above at 900 - 420 = 480. For the fourth, the right side
        // would end at 1450, so it goes left at 1100 - 300 = 800.
        juce::Point<int> at;
    } cases[] = {
        {{100, 100, 50, 20}, {100, 120}},   // room below
        {{100, 900, 50, 20}, {100, 480}},   // at the bottom: above
        {{100, 300, 50, 600}, {150, 300}},  // tall, room on neither side but the right
        {{1100, 300, 50, 600}, {800, 300}}, // and on the left only
        {{1200, 100, 50, 20}, {980, 120}},  // below, held inside on the right
        {{-80, 100, 50, 20}, {0, 120}},     // and on the left
        {{0, 0, 1280, 1000}, {0, 580}},     // fits nowhere: below, held inside
    };
    for (const Case &c : cases)
        EXPECT_EQ(JColourSelector::placeNextTo(c.component, screen, size), c.at) << c.component.toString();
}

}  // namespace
