// The control object's messages whose work other modules do: the scheduler settings, the search
// and help paths, file formats and kinds, the file-lookup switches, the console mirror and the
// diagnostics. Each handler checks its arguments and hands them on; settings read back with a
// "get" message answer the thing of the symbol given, as "int" or "float".
#include <cstddef>

#include "rux_atom.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_utils.h"
#include "app/main.h"
#include "app/rux_control.h"
#include "app/sched_control.h"
#include "kernel/object_internal.h"
#include "kernel/sysmem.h"
#include "system/fileformat.h"
#include "system/locatefile.h"
#include "system/path.h"
#include "system/post.h"
#include "system/xpcoll.h"

namespace {

template <typename F>
t_method m(F f) {
    // The cast hides the handler's signature from the compiler, so each one must fit the argument
    // types it is registered with below.
    return reinterpret_cast<t_method>(f);
}

// Sends one atom to the thing of `receiver` through its method for the atom's selector ("int"
// or "float"); nothing when the symbol names no object or the object has no such method.
void reply(t_symbol *receiver, const t_atom &value) {
    // The thing is checked as a live object before the cast, since a symbol may be bound to
    // nothing.
    if (!receiver || !rux::object_valid(receiver->thing)) return;
    auto *x = static_cast<t_object *>(receiver->thing);
    // The atom's type picks the selector: a float atom goes out as "float", any other as "int".
    t_symbol *s = gensym(value.a_type == A_FLOAT ? "float" : "int");
    t_messlist *method = rux::class_findmethod(rux::object_class_of(x), s);
    if (!method) return;
    // The call takes a pointer to a changeable atom, so it gets a local copy and the caller's
    // value stays as it was.
    t_atom a = value;
    typedmess_callmethod(x, method, s, 1, &a);
}

// Wraps the value in a long atom, which makes reply choose "int".
void reply_long(t_symbol *receiver, t_atom_long v) {
    t_atom a;
    atom_setlong(&a, v);
    reply(receiver, a);
}

// Wraps the value in a float atom, so even a whole number such as 2.0 arrives as a "float"
// message.
void reply_float(t_symbol *receiver, double v) {
    t_atom a;
    atom_setfloat(&a, v);
    reply(receiver, a);
}

// ---- scheduler ----
void *rux_set(t_object *, double time) {
    // The time arrives as a double because "set" is registered with A_FLOAT.
    rux::schedctl_set(time);
    return nullptr;
}
// Registered as A_GIMME, so "resume" is accepted with arguments of any number and type, all
// ignored.
void *rux_resume(t_object *, t_symbol *, long, t_atom *) {
    rux::schedctl_resume();
    return nullptr;
}
void *rux_takedump(t_object *) {
    rux::schedctl_takedump();
    return nullptr;
}
void *rux_interval(t_object *, double ms) {
    rux::schedctl_interval(ms);
    return nullptr;
}
// The answer is not returned but sent to the object bound to `receiver`; the other "get" handlers
// of the scheduler work the same way.
void *rux_sendinterval(t_object *, t_symbol *receiver) {
    reply_float(receiver, rux::schedctl_getinterval());
    return nullptr;
}
void *rux_setslop(t_object *, double ms) {
    rux::schedctl_setslop(ms);
    return nullptr;
}
void *rux_getslop(t_object *, t_symbol *receiver) {
    reply_float(receiver, rux::schedctl_getslop());
    return nullptr;
}
void *rux_setpollthrottle(t_object *, long n) {
    rux::schedctl_setpollthrottle(n);
    return nullptr;
}
// The throttles are whole numbers and are answered as "int", unlike the intervals, slop and
// refresh rate, which go out as "float".
void *rux_getpollthrottle(t_object *, t_symbol *receiver) {
    reply_long(receiver, rux::schedctl_getpollthrottle());
    return nullptr;
}
void *rux_setqueuethrottle(t_object *, long n) {
    rux::schedctl_setqueuethrottle(n);
    return nullptr;
}
void *rux_getqueuethrottle(t_object *, t_symbol *receiver) {
    reply_long(receiver, rux::schedctl_getqueuethrottle());
    return nullptr;
}
void *rux_refreshrate(t_object *, double hz) {
    rux::schedctl_refreshrate(hz);
    return nullptr;
}
void *rux_getrefreshrate(t_object *, t_symbol *receiver) {
    reply_float(receiver, rux::schedctl_getrefreshrate());
    return nullptr;
}

// ---- paths ----
void *rux_setsearchpath(t_object *, t_symbol *, long argc, t_atom *argv) {
    // A null argv turns the count into 0, so the path code is not told of atoms that do not exist.
    // The last argument is the only difference from the nonrecursive message.
    rux::path_msg_setsearchpath(argv ? argc : 0, argv, true);
    return nullptr;
}
void *rux_setsearchpath_nonrecursive(t_object *, t_symbol *, long argc, t_atom *argv) {
    rux::path_msg_setsearchpath(argv ? argc : 0, argv, false);
    return nullptr;
}
void *rux_sethelppath(t_object *, t_symbol *folder) {
    rux::path_msg_sethelppath(folder);
    return nullptr;
}
void *rux_sendapppath(t_object *, t_symbol *receiver) {
    // The receiver is handed on and not answered through reply, so answering is left to the path
    // module.
    rux::path_msg_sendapppath(receiver);
    return nullptr;
}
// The second argument is accepted because the registered type list has an optional long, but it
// plays no part in the test.
void *rux_pathtest(t_object *, t_symbol *name, long) {
    rux::path_msg_pathtest(name);
    return nullptr;
}
void *rux_paths(t_object *) {
    rux::path_postall();
    return nullptr;
}

// ---- file formats and kinds ----
void *rux_fileformat(t_object *, t_symbol *, long argc, t_atom *argv) {
    // The count is forced to 0 when there are no atoms, as for the search path messages.
    rux::fileformat_msg_fileformat(argv ? argc : 0, argv);
    return nullptr;
}
void *rux_formats(t_object *) {
    rux::fileformat_msg_formats();
    return nullptr;
}
void *rux_definekind(t_object *, t_symbol *, long argc, t_atom *argv) {
    rux::filekind_msg_definekind(argv ? argc : 0, argv);
    return nullptr;
}
void *rux_dumpkinds(t_object *) {
    rux::filekind_msg_dumpkinds();
    return nullptr;
}

// ---- file-lookup switches ----
void *rux_searchformissingfiles(t_object *, long on) {
    rux::locatefile_setsearchformissingfiles(on);
    return nullptr;
}
void *rux_useslowbutcompletesearching(t_object *, long on) {
    rux::locatefile_setuseslowbutcompletesearching(on);
    return nullptr;
}
void *rux_usesearchpath(t_object *, long on) {
    // As with the option of the same name, only non-zero acts; "usesearchpath 0" changes nothing.
    if (on) rux::path_setusesearchpath(1);
    return nullptr;
}
void *rux_dumpxpcolls(t_object *, long on) {
    rux::xpcoll_setdump(on);
    return nullptr;
}
void *rux_cantclosetoplevelpatchers(t_object *, long on) {
    rux::xpcoll_setcantclosetoplevelpatchers(on);
    return nullptr;
}

// ---- console and diagnostics ----
void *rux_setmirrortoconsole(t_object *, long on) {
    // Any non-zero number is reduced to true here.
    rux::post_setmirrortoconsole(on != 0);
    return nullptr;
}
// The argument is optional (A_DEFLONG), so a bare "debug" arrives as 0 and turns debugging off.
void *rux_debug(t_object *, long on) {
    main_debugswitch = static_cast<short>(on);
    post("%s", on ? "turning on debugging" : "turning off debugging");
    return nullptr;
}
void *rux_size(t_object *) {
    post("%ld symbols in memory", symbol_stats());
    return nullptr;
}
// The counters of the two small-block pools: bytes given out and taken back.
void *rux_counter(t_object *) {
    // The second argument false only reads the counters; rux_reset passes true for the same two
    // pools.
    rux::PoolStats first = rux::getbytes_poolstats(0, false);
    rux::PoolStats second = rux::getbytes_poolstats(1, false);
    post("s_util_heap_max_mem: gb %ld, fb %ld", first.given, first.taken_back);
    post("s_util_heap_max_16mem: gb %ld, fb %ld", second.given, second.taken_back);
    return nullptr;
}
// Called for the resetting alone: the counters that getbytes_poolstats returns are dropped, and
// nothing is posted.
void *rux_reset(t_object *) {
    rux::getbytes_poolstats(0, true);
    rux::getbytes_poolstats(1, true);
    return nullptr;
}
// The depth, a number, travels in the pointer-sized return value; the caller has to cast it back
// and must not dereference it.
void *rux_within_freeobject(t_object *) { return reinterpret_cast<void *>(freeobject_depth()); }

}  // namespace

namespace rux {

// Each type list must mirror its handler: A_FLOAT arrives as double, A_LONG as long, A_SYM as a
// symbol, and A_GIMME as selector, count and atoms. A mismatch compiles, because m() casts it
// away. It has to run before the class is registered.
void rux_control_addmessages(t_class *c) {
    class_addmethod(c, m(rux_set), "set", A_FLOAT, 0);
    class_addmethod(c, m(rux_resume), "resume", A_GIMME, 0);
    class_addmethod(c, m(rux_takedump), "takedump", 0);
    class_addmethod(c, m(rux_interval), "interval", A_FLOAT, 0);
    class_addmethod(c, m(rux_sendinterval), "sendinterval", A_SYM, 0);
    class_addmethod(c, m(rux_setslop), "setslop", A_FLOAT, 0);
    class_addmethod(c, m(rux_getslop), "getslop", A_SYM, 0);
    class_addmethod(c, m(rux_setpollthrottle), "setpollthrottle", A_LONG, 0);
    class_addmethod(c, m(rux_getpollthrottle), "getpollthrottle", A_SYM, 0);
    class_addmethod(c, m(rux_setqueuethrottle), "setqueuethrottle", A_LONG, 0);
    class_addmethod(c, m(rux_getqueuethrottle), "getqueuethrottle", A_SYM, 0);
    class_addmethod(c, m(rux_refreshrate), "refreshrate", A_FLOAT, 0);
    class_addmethod(c, m(rux_getrefreshrate), "getrefreshrate", A_SYM, 0);

    // The two search path messages take a free list of atoms, so checking the contents is left to
    // the path module.
    class_addmethod(c, m(rux_setsearchpath), "setsearchpath", A_GIMME, 0);
    class_addmethod(c, m(rux_setsearchpath_nonrecursive), "setsearchpath_nonrecursive", A_GIMME, 0);
    // A_DEFSYM makes the folder optional, so "sethelppath" may be sent without an argument.
    class_addmethod(c, m(rux_sethelppath), "sethelppath", A_DEFSYM, 0);
    class_addmethod(c, m(rux_sendapppath), "sendapppath", A_SYM, 0);
    class_addmethod(c, m(rux_pathtest), "pathtest", A_DEFSYM, A_DEFLONG, 0);
    class_addmethod(c, m(rux_paths), "paths", 0);

    class_addmethod(c, m(rux_fileformat), "fileformat", A_GIMME, 0);
    class_addmethod(c, m(rux_formats), "formats", 0);
    class_addmethod(c, m(rux_definekind), "definekind", A_GIMME, 0);
    class_addmethod(c, m(rux_dumpkinds), "dumpkinds", 0);

    class_addmethod(c, m(rux_searchformissingfiles), "searchformissingfiles", A_LONG, 0);
    class_addmethod(c, m(rux_useslowbutcompletesearching), "useslowbutcompletesearching", A_LONG, 0);
    class_addmethod(c, m(rux_usesearchpath), "usesearchpath", A_LONG, 0);
    class_addmethod(c, m(rux_dumpxpcolls), "dumpxpcolls", A_LONG, 0);
    class_addmethod(c, m(rux_cantclosetoplevelpatchers), "cantclosetoplevelpatchers", A_LONG, 0);

    class_addmethod(c, m(rux_setmirrortoconsole), "setmirrortoconsole", A_LONG, 0);
    class_addmethod(c, m(rux_debug), "debug", A_DEFLONG, 0);
    class_addmethod(c, m(rux_size), "size", 0);
    class_addmethod(c, m(rux_counter), "counter", 0);
    class_addmethod(c, m(rux_reset), "reset", 0);
    // This handler is entered directly, without a wrapper here, so its own signature has to match
    // A_LONG.
    class_addmethod(c, m(utils_setcontext), "setcontext", A_LONG, 0);
    // A_CANT keeps this from being sent as a typed message; code calls the method and uses its
    // return value.
    class_addmethod(c, m(rux_within_freeobject), "within_freeobject", A_CANT, 0);
}

}  // namespace rux
