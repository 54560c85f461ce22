// The alert dialog on the test display: its title, its laid-out parts, a pressed button and
// the close button.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <X11/Xlib.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "rux.h"
#include "app/ouchstring.h"
#include "common/toolkit_environment.h"

namespace {

// The open alert dialog, or null.
juce::DialogWindow *open_alert() {
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto *w = dynamic_cast<juce::DialogWindow *>(juce::TopLevelWindow::getTopLevelWindow(i)))
            if (w->getName() == "Rux" && w->isShowing()) return w;
    return nullptr;
}

juce::Component *part(juce::DialogWindow *w, const char *id) {
    auto *content = w->getContentComponent();
    return content ? content->findChildWithID(id) : nullptr;
}

// Runs `act` on the dialog once it shows (from inside its modal loop).
class WhenShown : public juce::Timer {
public:
    explicit WhenShown(std::function<void(juce::DialogWindow *)> act) : act_(std::move(act)) { startTimer(20); }
    ~WhenShown() override { stopTimer(); }
    void timerCallback() override {
        if (auto *w = open_alert()) {
            stopTimer();
            act_(w);
        } else if (++ticks_ > 250) {
            stopTimer();
            ADD_FAILURE() << "the alert never showed";
        }
    }

private:
    std::function<void(juce::DialogWindow *)> act_;
    int ticks_ = 0;
};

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

}  // namespace
