// The runtime's start-up sequence.
#include "app/main.h"

#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_systhread.h"
#include "rux_object.h"
#include "app/objmaker.h"
#include "kernel/critical.h"
#include "patcher/ui_initclasses.h"

extern "C" {

short main_debugswitch = 0;

RUX_API void main_startup(void) {
    systhread_initmain();
    rux::critical_global();
    symbol_init();
    getbytes_init();
    object_init();
    rux::objmaker_init();
    ui_initclasses();
}

}
