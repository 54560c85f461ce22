// The program's alert dialog on the test display, driven from inside its modal loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <juce_gui_basics/juce_gui_basics.h>

namespace ruxtest {

// The open alert dialog, or null.
inline juce::DialogWindow *open_alert() {
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto *w = dynamic_cast<juce::DialogWindow *>(juce::TopLevelWindow::getTopLevelWindow(i)))
            if (w->getName() == "Rux" && w->isShowing()) return w;
    return nullptr;
}

// Runs `act` on the dialog once it shows (from inside its modal loop). A dialog that `act` left
// open is ended with -7 after half a minute, so that a test fails instead of waiting for ever.
class WhenAlertShown : public juce::Timer {
public:
    explicit WhenAlertShown(std::function<void(juce::DialogWindow *)> act) : act_(std::move(act)) { startTimer(20); }
    ~WhenAlertShown() override { stopTimer(); }
    void timerCallback() override {
        juce::DialogWindow *w = open_alert();
        if (acted_) {
            if (!w || ++ticks_ > 1500) {
                stopTimer();
                if (w) w->exitModalState(-7);
            }
        } else if (w) {
            acted_ = true;
            ticks_ = 0;
            act_(w);
        } else if (++ticks_ > 1500) {
            stopTimer();
            ADD_FAILURE() << "the alert never showed";
        }
    }

private:
    std::function<void(juce::DialogWindow *)> act_;
    int ticks_ = 0;
    bool acted_ = false;
};

}  // namespace ruxtest
