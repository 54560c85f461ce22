// The quit sequence of the runtime (the steps of it that exist in this build): the user's
// settings are written, the scheduler stops, quit tasks run and temporary files go.
#include "app/main.h"

#include "rux_quittask.h"
#include "rux_xpcoll.h"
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
    rux::preferences_writefile();
    rux::defaults_write();
    rux::dialogpaths_write();
    rux::sched_shutdown();
    quittask_runall();
    rux::path_deletetempfiles();
    xpcoll_cleartempfolder();
}
