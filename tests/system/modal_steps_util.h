// Drives a modal loop from inside: the steps run one after another, one per timer tick, while a
// dialog or popup holds the main thread.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace ruxtest {

class ModalSteps : public juce::Timer {
public:
    explicit ModalSteps(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) { startTimer(300); }
    ~ModalSteps() override { stopTimer(); }
    void timerCallback() override {
        if (next_ < steps_.size()) steps_[next_++]();
        if (next_ == steps_.size()) stopTimer();
    }

private:
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
};

}  // namespace ruxtest
