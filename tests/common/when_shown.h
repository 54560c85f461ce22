// Dialogs on the test display, driven from inside their modal loops: a step runs once the dialog
// shows, as a user's would. While they run, the display is followed as the program follows it,
// so that no event a step sent waits unread in the display library's queue.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "view/toolkit/queued_events.h"

namespace ruxtest {

// Runs `act` on the window that `find` finds, once it shows (from inside its modal loop). A
// window that `act` left open is ended with -7 after half a minute, so that a test fails instead
// of waiting for ever.
template <typename W>
class WhenShown : public juce::Timer {
public:
    WhenShown(std::function<W *()> find, std::function<void(W *)> act) : find_(std::move(find)), act_(std::move(act)) {
        startTimer(20);
    }
    ~WhenShown() override { stopTimer(); }
    void timerCallback() override {
        if (!ticked_) rux::toolkit::queuedevents_start();
        ticked_ = true;
        W *w = find_();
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
            ADD_FAILURE() << "the dialog never showed";
        }
    }

private:
    std::function<W *()> find_;
    std::function<void(W *)> act_;
    int ticks_ = 0;
    bool acted_ = false;
    bool ticked_ = false;
};

// Steps that each wait for their condition (tested at every tick of the message loop, from inside
// whatever modal loop runs), then act. When a minute has passed before the steps have all run
// and the modal components they were for have ended, those still open are ended with -7, so
// that a test fails instead of waiting for ever; done() tells whether every step ran.
class WhenEach : public juce::Timer {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit WhenEach(std::vector<Step> steps) : steps_(std::move(steps)) { startTimer(20); }
    ~WhenEach() override { stopTimer(); }
    bool done() const { return next_ == steps_.size(); }
    void timerCallback() override {
        if (!ticked_) rux::toolkit::queuedevents_start();
        ticked_ = true;
        if (next_ < steps_.size() && steps_[next_].ready()) steps_[next_++].act();
        auto &modal = *juce::ModalComponentManager::getInstance();
        if (done() && modal.getNumModalComponents() == 0) {
            stopTimer();
        } else if (++ticks_ > 3000) {
            stopTimer();
            if (done())
                ADD_FAILURE() << "a modal loop did not end";
            else
                ADD_FAILURE() << "step " << next_ << " never became ready";
            std::vector<juce::Component::SafePointer<juce::Component>> open;
            for (int i = 0; i < modal.getNumModalComponents(); ++i) open.emplace_back(modal.getModalComponent(i));
            for (auto &c : open)
                if (c) c->exitModalState(-7);
        }
    }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    int ticks_ = 0;
    bool ticked_ = false;
};

// The program's open alert dialog, or null.
inline juce::DialogWindow *open_alert() {
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto *w = dynamic_cast<juce::DialogWindow *>(juce::TopLevelWindow::getTopLevelWindow(i)))
            if (w->getName() == "Rux" && w->isShowing()) return w;
    return nullptr;
}

struct WhenAlertShown : WhenShown<juce::DialogWindow> {
    explicit WhenAlertShown(std::function<void(juce::DialogWindow *)> act)
        : WhenShown<juce::DialogWindow>(open_alert, std::move(act)) {}
};

// The modal component of that kind that shows, or null.
template <typename W>
W *shown_modal() {
    auto *w = dynamic_cast<W *>(juce::Component::getCurrentlyModalComponent());
    return w && w->isShowing() ? w : nullptr;
}

}  // namespace ruxtest
