// The interface file "ruxinterface.json" of the "interfaces" folder, in the least form until
// its commands and menus are built: the file's dictionary is read at start-up and kept.
#pragma once

#include "rux_types.h"

namespace rux {

// Reads the file when the folder and the file exist (once).
void interface_read();
// The kept dictionary, or null when there was no file (or it did not parse).
t_dictionary *interface_dictionary();

}  // namespace rux
