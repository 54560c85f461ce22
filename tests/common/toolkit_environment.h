// Starts the toolkit for a whole test program and shuts it down at its end, as the program
// itself does. Include it from one source file of the program.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

namespace ruxtest {

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override { gui_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui_;
};

[[maybe_unused]] inline ::testing::Environment *const g_toolkit_environment =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace ruxtest
