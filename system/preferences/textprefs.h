// The text preferences' process-wide reading flag.
#pragma once

namespace rux {
// True while a text preference file is being evaluated; the loader reads it.
bool textpreferences_reading();
}  // namespace rux
