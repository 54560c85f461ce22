// Text handed to the toolkit. The toolkit's strings trust bytes given as UTF-8 to be well formed:
// a stray or cut sequence makes them write past the block they sized for it. Box texts, symbols,
// file and font names reach here from documents and plug-ins, so every conversion goes through
// these calls, which hand well-formed text over as it is and put U+FFFD in place of each byte
// that does not begin a well-formed sequence.
#pragma once

#include <cstddef>

#include <juce_core/juce_core.h>

namespace plat {

// Up to the first zero byte; null gives the empty string.
juce::String juce_text(const char *utf8);
// Exactly size bytes.
juce::String juce_text(const char *utf8, size_t size);

}  // namespace plat
