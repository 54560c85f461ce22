// The quit sequence of the runtime: the user's settings (the colour swatches among them) are
// written, the scheduler stops, temporary files go before the quit tasks run, and the
// resampler's tables are freed last.
#include "app/main.h"

#include "rux_object.h"
#include "rux_quittask.h"
#include "rux_symbol.h"
#include "rux_xpcoll.h"
#include "app/loader.h"
#include "graphics/bitwrap.h"
#include "graphics/colour/colour_selector.h"
#include "patcher/jpatcher.h"
#include "system/defaults.h"
#include "system/dialog.h"
#include "system/path.h"
#include "system/preferences.h"
#include "system/sched.h"

namespace {
bool g_done = false;
}

RUX_API void main_quitcleanup(void) {
    if (g_done) return;
    g_done = true;
    // Without windows nobody was asked whether to save: what stays unsaved is said.
    rux::jpatcher_postunsaved();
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
