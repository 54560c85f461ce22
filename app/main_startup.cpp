// The runtime's start-up sequence.
#include "app/main.h"

#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_systhread.h"
#include "rux_object.h"
#include "app/objmaker.h"
#include "kernel/charset.h"
#include "kernel/critical.h"
#include "objects/midi_classic_least.h"
#include "patcher/ui_initclasses.h"
#include "rux_sysinfo.h"
#include "system/path.h"
#include "system/sched.h"
#include "system/setclock.h"
#include "system/sysmidi.h"

extern "C" {

short main_debugswitch = 0;

RUX_API void main_startup(void) {
    systhread_initmain();
    rux::critical_global();
    rux::sched_makeclocklock();
    symbol_init();
    getbytes_init();
    sysinfo_initappname();
    object_init();
    rux::objmaker_init();
    rux::setclock_register();
    rux::classic_objects_setup_midi();
    path_init();
    rux::sched_takeover_init();
    gensym("sched_start")->thing = reinterpret_cast<void *>(rux::systimer_start);
    rux::sysqelem_initclass();
    charset_init();
    ui_initclasses();
    sysmidi_init();
    rux::sched_setschedulertime(0);
    rux::systimer_start();
}

}
