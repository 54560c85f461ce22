// The MIDI layer's text settings files: binbuf text of messages, kept in the preferences
// folder, written whole and read back by evaluating them.
#pragma once

#include <string>

#include "rux_binbuf.h"

namespace rux {

// The preferences folder ($XDG_CONFIG_HOME, else ~/.config, then "Orvane", then
// "Rux 5 Preferences Files"), made when missing: its full name, or "" when it cannot be had.
std::string midiprefs_folder();
// Reads the file of that name from the preferences folder and evaluates its messages, each sent
// to the thing of its first symbol: 0, or -1 when the folder or the file cannot be read.
long midiprefs_read(const char *name);
// Writes the binbuf's text under that name into the preferences folder, through a temporary
// file renamed into place, and frees the binbuf: 0, or -1 when nothing could be written.
long midiprefs_write(t_binbuf *b, const char *name);
// The binbuf's atoms as text: one space between atoms, ";" and CR LF after each message.
std::string midiprefs_text(t_binbuf *b);

}  // namespace rux
