// The clipboard in its least form: "fromdictionary" keeps a dictionary as JSON text in a store of
// the process in place of the system clipboard, and "todictionary" reads it back.
#pragma once

#include <string>

namespace rux {

// Registers "clipboard" in "nobox" (once).
void clipboard_least_initclass();
// The text the clipboard holds now.
std::string clipboard_least_text();

}  // namespace rux
