// Registration of the user-interface classes, in the order in which one depends on another:
// the patcher before its windows, the element names before the boxes that read them.
#include "patcher/ui_initclasses.h"

#include "graphics/dataview/jdataview.h"
#include "graphics/jgraphics_internal.h"
#include "kernel/displayname.h"
#include "patcher/bogus.h"
#include "patcher/bpatcher.h"
#include "patcher/clipboard.h"
#include "patcher/inoutbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchercontroller.h"
#include "patcher/jpatchline.h"
#include "patcher/newobj.h"
#include "patcher/textfield.h"
#include "rux_path.h"
#include "tools/clue/jclue.h"
#include "tools/console/jruxwindow.h"
#include "view/jwind_least.h"
#include "view/canvas/patcherview.h"

void ui_initclasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    rux::graphics::shared_patterns_init();
    rux::jpatcher_initclass();
    rux::jwind_initclass();
    // The display names of interface elements, from the "interfaces" folder when there is one.
    short interfaces = 0;
    if (path_sysnameinpath("interfaces", &interfaces) == 0) {
        rux::ruxelements_maketables();
        rux::ruxelements_read(interfaces);
    }
    rux::textfield_initclass();
    rux::jpatchercontroller_initclass();
    rux::jpatchline_initclass();
    rux::jnewobj_initclass();
    rux::inoutbox_initclasses();
    rux::bpatcher_holder_initclass();
    rux::bpatcher_initclass();
    rux::clipboard_initclass();
    // The console: its rows, its list box and the console object.
    jruxwindow_initclass();
    rux::bogus_initclasses();
    jclue_initclass();
    // Data views: "indexmap", "jcolumn" and "jdataview".
    rux::jdataview_initclass();
    rux::patcherview_initclass();
}
