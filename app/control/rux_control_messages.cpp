// The control object's messages whose work other modules do: the search and help paths, file
// formats and kinds, the file-lookup switches, the console mirror and the diagnostics. Each
// handler checks its arguments and hands them on.
#include <cstddef>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_utils.h"
#include "app/startup/main.h"
#include "rux_control.h"
#include "rux_control_methods.h"
#include "kernel/objects/object_internal.h"
#include "kernel/memory/sysmem.h"
#include "system/files/fileformat.h"
#include "system/paths/locatefile.h"
#include "system/paths/path.h"
#include "system/info/post.h"
#include "system/paths/xpcoll.h"

namespace rux {
namespace ctl {

// ---- paths ----
void *setsearchpath(t_object *, t_symbol *, long argc, t_atom *argv) {
    // A null vector forces the count to 0, so the path module never gets a count without atoms
    // behind it. The last argument is the sole difference from the nonrecursive message below.
    path_msg_setsearchpath(argv ? argc : 0, argv, true);
    return nullptr;
}
void *setsearchpath_nonrecursive(t_object *, t_symbol *, long argc, t_atom *argv) {
    path_msg_setsearchpath(argv ? argc : 0, argv, false);
    return nullptr;
}
void *sethelppath(t_object *, t_symbol *folder) {
    path_msg_sethelppath(folder);
    return nullptr;
}
void *sendapppath(t_object *, t_symbol *receiver) {
    path_msg_sendapppath(receiver);
    return nullptr;
}
void *pathtest(t_object *, t_symbol *name, long) {
    path_msg_pathtest(name);
    return nullptr;
}
void *paths(t_object *) {
    path_postall();
    return nullptr;
}

// ---- file formats and kinds ----
void *fileformat(t_object *, t_symbol *, long argc, t_atom *argv) {
    // The same guard as for the search path: the count is trusted only when there are atoms.
    fileformat_msg_fileformat(argv ? argc : 0, argv);
    return nullptr;
}
void *formats(t_object *) {
    fileformat_msg_formats();
    return nullptr;
}
void *definekind(t_object *, t_symbol *, long argc, t_atom *argv) {
    filekind_msg_definekind(argv ? argc : 0, argv);
    return nullptr;
}
void *dumpkinds(t_object *) {
    filekind_msg_dumpkinds();
    return nullptr;
}

// ---- file-lookup switches ----
void *searchformissingfiles(t_object *, long on) {
    locatefile_setsearchformissingfiles(on);
    return nullptr;
}
void *useslowbutcompletesearching(t_object *, long on) {
    locatefile_setuseslowbutcompletesearching(on);
    return nullptr;
}
void *usesearchpath(t_object *, long on) {
    // Works in one direction: zero is ignored, and any other number is passed on as 1.
    if (on) path_setusesearchpath(1);
    return nullptr;
}
void *dumpxpcolls(t_object *, long on) {
    xpcoll_setdump(on);
    return nullptr;
}
void *cantclosetoplevelpatchers(t_object *, long on) {
    xpcoll_setcantclosetoplevelpatchers(on);
    return nullptr;
}

// ---- console and diagnostics ----
void *setmirrortoconsole(t_object *, long on) {
    // Reduced to true or false here, so 5 has the same effect as 1.
    post_setmirrortoconsole(on != 0);
    return nullptr;
}
void *debug(t_object *, long on) {
    // The number is stored as a short and not reduced to 0 or 1, while the posted text tells only
    // zero from non-zero.
    main_debugswitch = static_cast<short>(on);
    post("%s", on ? "turning on debugging" : "turning off debugging");
    return nullptr;
}
void *size(t_object *) {
    // The figure is whatever symbol_stats returns at this moment; nothing is kept between calls.
    post("%ld symbols in memory", symbol_stats());
    return nullptr;
}
// The counters of the two small-block pools: bytes given out and taken back.
void *counter(t_object *) {
    // Passing false reads a pool without clearing it, where reset passes true. The difference of
    // the two figures is what is still out: 1000 bytes given and 400 taken back leave 600.
    PoolStats first = getbytes_poolstats(0, false);
    PoolStats second = getbytes_poolstats(1, false);
    post("s_util_heap_max_mem: gb %ld, fb %ld", first.given, first.taken_back);
    post("s_util_heap_max_16mem: gb %ld, fb %ld", second.given, second.taken_back);
    return nullptr;
}
void *reset(t_object *) {
    // The returned figures are dropped. Both pools are cleared together, so the two lines counter
    // posts afterwards cover the same span.
    getbytes_poolstats(0, true);
    getbytes_poolstats(1, true);
    return nullptr;
}
// The depth travels as an integer inside the pointer, so a depth of 0 reaches the caller as null
// and must not be taken for a failure.
void *within_freeobject(t_object *) { return reinterpret_cast<void *>(freeobject_depth()); }

}  // namespace ctl
}  // namespace rux
