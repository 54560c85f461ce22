// The alert dialog on the test display: its title, its laid-out parts, a pressed button, the
// close button and the keyboard, also as the window system delivers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "rux.h"
#include "app/ouchstring.h"
#include "common/when_shown.h"
#include "common/fake_input.h"
#include "common/toolkit_environment.h"

namespace {

juce::Component *part(juce::DialogWindow *w, const char *id) {
    auto *content = w->getContentComponent();
    return content ? content->findChildWithID(id) : nullptr;
}

using WhenShown = ruxtest::WhenAlertShown;

class AlertDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The toolkit makes X errors non-fatal only inside an application object, which tests
        // have none of; without a window manager some of its property requests fail.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        if (!rux::alert_dialog_available()) GTEST_SKIP() << "no display";
        rux::alert_setanswerer(nullptr);
        rux::alert_setlastanswer(-1);
    }
};

TEST_F(AlertDialog, ShowsItsPartsAndAnswersThePressedButton) {
    juce::Rectangle<int> message;
    bool shown[3] = {};
    std::string texts[3];
    WhenShown when([&](juce::DialogWindow *w) {
        message = part(w, "message")->getBounds();
        for (int i = 0; i < 3; ++i) {
            auto *b = dynamic_cast<juce::TextButton *>(part(w, ("button" + std::to_string(i + 1)).c_str()));
            shown[i] = b && b->isVisible();
            texts[i] = b ? b->getButtonText().toStdString() : "";
        }
        dynamic_cast<juce::Button *>(part(w, "button2"))->triggerClick();
    });
    EXPECT_EQ(advise("Save before closing?"), 2);
    int bx = 0, by = 0;
    rux::alert_baseunits(&bx, &by);
    rux::AlertLayout l = rux::alert_layout(rux::AlertRecord{"m", "", {"Yes", "No", "Cancel"}}, bx, by);
    EXPECT_EQ(message, juce::Rectangle<int>(l.message.x, l.message.y, l.message.width, l.message.height));
    EXPECT_TRUE(shown[0] && shown[1] && shown[2]);
    EXPECT_EQ(texts[1], "No");
    EXPECT_EQ(rux::alert_lastanswer(), 2);
}

TEST_F(AlertDialog, TheCloseButtonGivesTheLastAnswer) {
    bool hidden = false;
    WhenShown when([&](juce::DialogWindow *w) {
        hidden = !part(w, "button2")->isVisible() && !part(w, "button3")->isVisible();
        w->closeButtonPressed();
    });
    EXPECT_EQ(rux::alert_show("Note", nullptr, "OK", nullptr, nullptr), -1);
    EXPECT_TRUE(hidden) << "an alert with one button hides the other two";
}

// Keys typed into the open dialog as the window system delivers them.
void type(juce::DialogWindow *w, const std::vector<juce::KeyPress> &keys) {
    for (const juce::KeyPress &k : keys) w->getPeer()->handleKeyPress(k);
}

// One button's picture as it would paint now.
juce::Image picture(juce::Component *c) { return c->createComponentSnapshot(c->getLocalBounds()); }

bool same(const juce::Image &a, const juce::Image &b) {
    if (a.getBounds() != b.getBounds()) return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y)) return false;
    return true;
}

// The darkest pixel of a picture's left edge, half way down (its outline), as on white.
float darkest_edge(const juce::Image &img) {
    float darkest = 1.0f;
    for (int x = 0; x < 4 && x < img.getWidth(); ++x)
        darkest = std::min(darkest,
                           juce::Colours::white.overlaidWith(img.getPixelAt(x, img.getHeight() / 2)).getBrightness());
    return darkest;
}

TEST_F(AlertDialog, TheKeyboardMovesBetweenTheButtonsAndEscapeCancels) {
    const juce::KeyPress tab(juce::KeyPress::tabKey), space(juce::KeyPress::spaceKey, {}, ' '),
        ret(juce::KeyPress::returnKey), esc(juce::KeyPress::escapeKey),
        backtab(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    struct Case {
        const char *what;
        std::vector<juce::KeyPress> keys;
        int answer;
    };
    const Case cases[] = {
        {"Escape cancels", {esc}, 3},
        {"Return presses the default", {ret}, 1},
        {"Space presses the default, which has the focus first", {space}, 1},
        {"Tab, Space presses the second", {tab, space}, 2},
        {"Tab, Tab, Space presses the third", {tab, tab, space}, 3},
        {"Return presses the default wherever the focus is", {tab, tab, ret}, 1},
        {"Shift+Tab goes back", {tab, tab, backtab, space}, 2},
        {"Escape cancels wherever the focus is", {tab, esc}, 3},
    };
    for (const Case &c : cases) {
        rux::alert_setlastanswer(-1);
        WhenShown when([&](juce::DialogWindow *w) { type(w, c.keys); });
        EXPECT_EQ(wind_advise(nullptr, "Save changes to \"%s\" before closing?", "x.ruxpat"), c.answer) << c.what;
    }
    // With no Cancel button Escape closes the dialog, as its close button does.
    rux::alert_setlastanswer(-1);
    WhenShown when([&](juce::DialogWindow *w) { type(w, {esc}); });
    EXPECT_EQ(rux::alert_show("Note", nullptr, "OK", nullptr, nullptr), -1);
}

// Escape and the close button dismiss a question that offers Cancel as Cancel, whatever an
// earlier alert was answered; the keys and the click come through the display server, as a
// user's do (the toolkit also sees them as keys held down, which its button shortcuts act on).
TEST_F(AlertDialog, ThroughTheServerEscapeAndTheCloseButtonCancelWhateverWasAnsweredBefore) {
    if (!ruxtest::FakeInput::get().usable()) GTEST_SKIP() << "no test extension";
    auto key = [](KeySym sym) {
        return [sym](juce::DialogWindow *w) {
            EXPECT_TRUE(ruxtest::fake_key(reinterpret_cast<unsigned long>(w->getWindowHandle()), sym));
        };
    };
    auto close_button = [](juce::DialogWindow *w) {
        juce::Button *b = w->getCloseButton();
        ASSERT_NE(b, nullptr);
        const juce::Point<int> p = b->getScreenBounds().getCentre();
        EXPECT_TRUE(ruxtest::fake_click(p.x, p.y));
    };
    struct Case {
        const char *what;
        std::function<void(juce::DialogWindow *)> act;
        int16_t before;
        int answer;
    };
    const Case cases[] = {
        {"Escape after Don't Save", key(XK_Escape), 2, 3},
        {"Escape after Save", key(XK_Escape), 1, 3},
        {"Escape with no answer yet", key(XK_Escape), -1, 3},
        {"the close button after Don't Save", close_button, 2, 3},
        {"Return presses Save", key(XK_Return), 2, 1},
    };
    for (const Case &c : cases) {
        rux::alert_setlastanswer(c.before);
        WhenShown when(c.act);
        EXPECT_EQ(wind_advise(nullptr, "Save changes to \"%s\" before closing?", "x.ruxpat"), c.answer) << c.what;
    }
    // An alert without Cancel closed by Escape answers the last answer, as its close button.
    rux::alert_setlastanswer(2);
    WhenShown when(key(XK_Escape));
    EXPECT_EQ(rux::alert_show("Note", nullptr, "OK", nullptr, nullptr), 2);
}

TEST_F(AlertDialog, TheFocusedButtonShowsARingAndTheDefaultItsOutline) {
    bool focusedFirst = false, ringShows = false, ringMoves = false, defaultOutlined = false;
    WhenShown when([&](juce::DialogWindow *w) {
        juce::Component *first = part(w, "button1"), *second = part(w, "button2"), *third = part(w, "button3");
        focusedFirst = first->hasKeyboardFocus(false);
        const juce::Image secondBefore = picture(second), firstBefore = picture(first);
        type(w, {juce::KeyPress(juce::KeyPress::tabKey)});
        ringShows = second->hasKeyboardFocus(false) && !same(secondBefore, picture(second));
        ringMoves = !same(firstBefore, picture(first));
        // The first, without the focus now, is drawn darker at its edge than the third.
        type(w, {juce::KeyPress(juce::KeyPress::tabKey)});
        const juce::Image a = picture(first), b = picture(third);
        defaultOutlined = darkest_edge(a) + 0.2f < darkest_edge(b);
        type(w, {juce::KeyPress(juce::KeyPress::escapeKey)});
    });
    advise("Keyboard?");
    EXPECT_TRUE(focusedFirst) << "the default button has the focus first";
    EXPECT_TRUE(ringShows) << "Tab moves the focus, and the focused button shows it";
    EXPECT_TRUE(ringMoves) << "the button that lost the focus loses its ring";
    EXPECT_TRUE(defaultOutlined);
}

}  // namespace
