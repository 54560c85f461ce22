// The quit sequence of the runtime: the user's settings (the colour swatches among them) are
// written, the scheduler stops, temporary files go before the quit tasks run, and the
// resampler's tables are freed last.
#include "main.h"

#include "rux_object.h"
#include "rux_quittask.h"
#include "rux_symbol.h"
#include "rux_xpcoll.h"
#include "app/loading/loader.h"
#include "graphics/pictures/bitwrap.h"
#include "graphics/colour/colour_selector.h"
#include "patcher/document/jpatcher.h"
#include "tools/jed/jed.h"
#include "system/preferences/defaults.h"
#include "system/dialogs/dialog.h"
#include "system/paths/path.h"
#include "system/preferences/preferences.h"
#include "system/scheduling/sched.h"

namespace {
bool g_done = false;
}

RUX_API void main_quitcleanup(void) {
    if (g_done) return;
    g_done = true;
    // Without windows nobody was asked whether to save: what stays unsaved is said.
    rux::jpatcher_postunsaved();
    rux::jed_postunsaved();
    if (t_object *control = rux::rux_control())
        object_method_typed(control, gensym("killjargon"), 0, nullptr, nullptr);
    rux::preferences_writefile();
    rux::defaults_write();
    rux::colorswatches_writeifdirty();
    rux::dialogpaths_write();
    rux::sched_shutdown();
    rux::path_deletetempfiles();
    quittask_runall();
    externals_freeall();
    xpcoll_cleartempfolder();
    rux::bitwrap_free();
}
