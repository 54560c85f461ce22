// Registration of the user-interface classes, in the order in which one depends on another.
// This build has no user-interface classes yet; what exists is the graphics layer's shared
// checkerboard.
#include "patcher/ui_initclasses.h"

#include "graphics/jgraphics_internal.h"
#include "kernel/displayname.h"
#include "rux_path.h"

void ui_initclasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    rux::graphics::shared_patterns_init();
    // The display names of interface elements, from the "interfaces" folder when there is one.
    short interfaces = 0;
    if (path_sysnameinpath("interfaces", &interfaces) == 0) {
        rux::ruxelements_maketables();
        rux::ruxelements_read(interfaces);
    }
}
