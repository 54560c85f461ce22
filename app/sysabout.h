// The About window: a locked patcher of fixed size, centred on the desktop, with the version
// text of the program and its picture, owned by the one "sysabout" object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rux_object.h"
#include "rux_jgraphics.h"
#include "rux_types.h"

namespace rux {

// The program's file version: four 16-bit numbers (major, minor, bug fix, build).
struct FileVersion {
    uint16_t major, minor, bugfix, build;
};
// The version the program was built with (from the build's constants).
FileVersion sysabout_fileversion();

// Opens the About window: the one "sysabout" object (made on first use), whose patcher is built
// again when it was closed, is shown and owns its view. Answers the object.
t_object *sysabout_open();
// The About patcher, or null when none is open (tests).
t_object *sysabout_patcher();

// "Version %d.%d.%d (%d)" of the version, or empty text for none.
void sysabout_versionstring(const FileVersion *version, char *buffer, size_t size);
// The window's top-left corner for its 570 x 486 pixels centred on the desktop rectangle.
t_pt sysabout_position(const t_rect &desktop);

}  // namespace rux
