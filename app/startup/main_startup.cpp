// The runtime's start-up sequence. The order matters: later steps use the symbols, classes,
// paths and preferences that earlier steps made, and the start-up folders load only once every
// built-in class exists.
#include "main.h"

#include <cstdio>

#include "rux_attr.h"
#include "rux_dialog.h"
#include "rux_globalsymbol.h"
#include "rux_itm.h"
#include "rux_main.h"
#include "rux_object.h"
#include "rux_prototypes.h"
#include "rux_symbol.h"
#include "rux_sysinfo.h"
#include "rux_sysmem.h"
#include "rux_systhread.h"
#include "rux_textprefs.h"
#include "rux_xmltree.h"
#include "rux_xpcoll.h"
#include "app/appinfo.h"
#include "app/fonttable.h"
#include "app/menus/jmenu.h"
#include "app/loading/loader.h"
#include "app/objmaker.h"
#include "app/loading/onecopy.h"
#include "app/control/rux_control.h"
#include "graphics/pictures/bitwrap.h"
#include "graphics/text/jfont.h"
#include "kernel/text/charset.h"
#include "kernel/objects/critical.h"
#include "kernel/messages/msgstack.h"
#include "kernel/xmltree/xmltree.h"
#include "objects/initclasses_least.h"
#include "rux_proxy.h"
#include "objects/classic/numbers/operators.h"
#include "platform/display/plat_x11_windows.h"
#include "patcher/interface/ui_initclasses.h"
#include "system/preferences/defaults.h"
#include "system/files/fileformat.h"
#include "system/paths/path.h"
#include "system/paths/pathcache.h"
#include "system/preferences/preferences.h"
#include "system/scheduling/sched.h"
#include "system/scheduling/setclock.h"
#include "system/midi/sysmidi.h"

namespace {

// Values that outside plug-ins reach through reserved symbols.
char g_appname[256];
long g_suspend = 0;

// The library search path stays as it is: the libraries beside the program are opened by
// their full names.
void main_setdllsearchpath() {}

// A standalone's own collective, named after the program, in the program's folder.
t_xpcoll *standalone_opencollective() {
    char name[MAX_FILENAME_CHARS];
    collective_getappname(name);
    short app = path_getapppath();
    t_fileinfo info{};
    if (path_fileinfo(name, app, &info) != 0) return nullptr;
    return xpcoll_open(name, app, FOURCC('v', 'q', '@', 'c'), 0, 0, 0);
}

// The default path list holds the program's folder alone.
void reset_default_path() {
    short app = path_getapppath();
    if (app >= 0) return;
    rux::pathlist_cleardefault();
    if (t_pathlistnode *node = rux::pathlist_newnode(app, app, 0, 0)) rux::pathlist_append(rux::pathlist_default(), node);
}

}  // namespace

extern "C" {

extern short g_ruxversion;
short main_debugswitch = 0;

RUX_API void main_startup(void) {
    // Before the toolkit looks its window-system atoms up (it does so once, on first use).
    plat::x11_prepare_toolkit_atoms();
    rux::graphics::fonts_prewarm();
    main_setdllsearchpath();
    systhread_initmain();
    rux::critical_global();
    rux::sched_makeclocklock();
    symbol_init();
    sysinfo_initappname();
    getbytes_init();
    object_init();
    rux::objmaker_init();
    rux::loader_initmakers();
    rux::rux_init();
    rux::msg_stack_initclasses();
    operator_initclasses();
    snprintf(g_appname, sizeof(g_appname), "%s", main_get_appname());
    gensym("__#appname#__")->thing = g_appname;
    fileformat_init();
    path_init();
    g_ruxversion = rux::path_isstandalone() ? 0x4508 : 0x0508;
    collectives_init();
    rux::fonttable_init();
    rux::fontmap_init();
    gensym("__proxy_getinlet__")->thing = reinterpret_cast<void *>(proxy_getinlet);
    gensym("##suspend##")->thing = &g_suspend;
    gensym("##_initialenable_##")->thing = reinterpret_cast<void *>(1);
    rux::sched_takeover_init();
    gensym("sched_start")->thing = reinterpret_cast<void *>(rux::systimer_start);
    rux::sysqelem_initclass();
    gensym("dialog_setkey")->thing = reinterpret_cast<void *>(dialog_setkey);
    textpreferences_read("ruxdialogpaths.txt", 0, 0);
    textpreferences_read("ruxboxcolors.txt", 0, 0);
    charset_init();
    rux::xmltree_defer();
    ui_initclasses();
    rux::preferences_readfile();
    onecopy_initclass();
    key_initclass();
    keyup_initclass();
    itm_initclass();
    startup_loadfolder("extensions");
    startup_loadfolder("init");
    pathcache_init();
    rux::defaults_init();
    main_setwindowanimation();
    sysmidi_init();
    rux::sched_setschedulertime(0);
    rux::systimer_start();
    gensym("idlepriority");
    gensym("g_rux_snaptogrid")->thing = rux::rux_snaptogrid_state();
    rux::jmenu_startup();
    prototypes_init();
    rux::bitwrap_init();
    menubar_initclass();
    globalsymbol_init();
    t_xpcoll *own = rux::path_isstandalone() ? standalone_opencollective() : nullptr;
    reset_default_path();
    if (own) xpcoll_load(own, 0, 0);
    rux::rux_setsleepinterval(2);
    // The program lets its first document's fonts look their faces up when first used; other
    // callers find every face read when start-up returns.
    if (!rux::graphics::fonts_deferrable()) rux::graphics::fonts_wait();
    if (t_object *control = rux::rux_control())
        if (object_attr_getlong(control, gensym("cluewindow_startup")))
            object_method_typed(control, gensym("showclue"), 0, nullptr, nullptr);
}

}
