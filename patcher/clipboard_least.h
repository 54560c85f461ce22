// The clipboard in its least form, over the platform's clipboard backend: "fromdictionary" puts a
// dictionary on it as JSON text, "todictionary" reads it back, and "setdata" (size, type 1, text)
// puts plain UTF-8 text on it.
#pragma once

#include <string>

namespace rux {

// Registers "clipboard" in "nobox" (once).
void clipboard_least_initclass();
// The text the clipboard holds now.
std::string clipboard_least_text();

}  // namespace rux
