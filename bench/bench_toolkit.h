// The toolkit for benchmarks that draw or run its message loop. It is started at the first use
// and never shut down: a shutdown when the process ends would delete the toolkit's objects after
// the runtime and the toolkit's own statics are gone.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace benchtool {

inline void toolkit() {
    static auto *gui = new juce::ScopedJuceInitialiser_GUI;
    (void)gui;
}

}  // namespace benchtool
