// The runtime's start-up sequence.
#include "app/main.h"

#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_systhread.h"
#include "rux_object.h"
#include "rux_globalsymbol.h"
#include "rux_itm.h"
#include "app/appinfo.h"
#include "app/objmaker.h"
#include "app/rux_control.h"
#include "kernel/charset.h"
#include "kernel/critical.h"
#include "objects/midi_classic_least.h"
#include "kernel/msgstack.h"
#include "patcher/ui_initclasses.h"
#include "rux_dialog.h"
#include "rux_sysinfo.h"
#include "rux_textprefs.h"
#include "rux_xmltree.h"
#include "rux_xpcoll.h"
#include "rux_prototypes.h"
#include "system/defaults.h"
#include "system/fileformat.h"
#include "system/preferences.h"
#include "system/path.h"
#include "system/pathcache.h"
#include "system/sched.h"
#include "system/setclock.h"
#include "system/sysmidi.h"

extern "C" {

extern short g_ruxversion;
short main_debugswitch = 0;

RUX_API void main_startup(void) {
    systhread_initmain();
    rux::critical_global();
    rux::sched_makeclocklock();
    symbol_init();
    getbytes_init();
    sysinfo_initappname();
    object_init();
    rux::msg_stack_initclasses();
    rux::objmaker_init();
    rux::rux_init();
    rux::setclock_register();
    rux::classic_objects_setup_midi();
    fileformat_init();
    path_init();
    collectives_init();
    // The two numbers differ by one bit: a standalone gets 0x4508, which is 0x0508 with 0x4000
    // set, so masking that bit out gives the same number for both kinds of program.
    g_ruxversion = rux::path_isstandalone() ? 0x4508 : 0x0508;
    rux::sched_takeover_init();
    // The function's address is left on the symbol, so code can reach it by name without linking
    // to it. This needs symbol_init to have run, and whoever reads the pointer must cast it back
    // to the function's real type.
    gensym("sched_start")->thing = reinterpret_cast<void *>(rux::systimer_start);
    rux::sysqelem_initclass();
    gensym("dialog_setkey")->thing = reinterpret_cast<void *>(dialog_setkey);
    textpreferences_read("ruxdialogpaths.txt", 0, 0);
    textpreferences_read("ruxboxcolors.txt", 0, 0);
    charset_init();
    xmltree_init();
    ui_initclasses();
    rux::preferences_readfile();
    itm_initclass();
    // A standalone carries its application in its own collective beside the program.
    t_xpcoll *own = nullptr;
    if (rux::path_isstandalone()) {
        char name[MAX_FILENAME_CHARS];
        collective_getappname(name);
        // Opened here but loaded as the last step of start-up, once the scheduler runs and the
        // prototypes and global symbols are set up. It stays null when the program is not a
        // standalone, and a null skips the load.
        own = xpcoll_open(name, path_getapppath(), FOURCC('v', 'q', '@', 'c'), 0, 0, 0);
    }
    pathcache_init();
    rux::defaults_init();
    sysmidi_init();
    rux::rux_setsleepinterval(2);
    // The time is set before the timer starts, so that the timer does not run against an unset
    // clock.
    rux::sched_setschedulertime(0);
    rux::systimer_start();
    prototypes_init();
    globalsymbol_init();
    if (own) xpcoll_load(own, 0, 0);
}

}
