// The classic object interface: thin calls over inlets, outlets and the object system, with the
// defaults and limits that code written against the older interface relies on.
#include <atomic>
#include <cstdio>

#include "rux_classic.h"
#include "rux_inlet.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_outlet.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_sched.h"
#include "rux_symbol.h"
#include "rux_systhread.h"
#include "app/objmaker.h"
#include "object_internal.h"
#include "kernel/messages/outlet.h"

namespace {

// Events are counted apart for the main thread and for the rest. evnum_incr and evnum_get both
// pick the counter by the calling thread, so a number read on one side says nothing about events
// on the other.
std::atomic<long> g_evnum_main{0};
std::atomic<long> g_evnum_other{0};
char g_lockout = 0;

// A missing text stays a null symbol instead of reaching gensym as a null string.
t_symbol *sym_or_null(const char *text) { return text ? gensym(text) : nullptr; }

// Builds the inlet's selector from the prefix and number: prefix "in" with n = 3 gives "in3", sent
// to the owner itself. Numbers outside 1 to 9 are reported and answered with null, so the selector
// has a single digit and fits the eight-byte buffer.
t_inlet *numbered_inlet(void *owner, short n, const char *prefix, const char *type) {
    if (n < 1 || n > 9) {
        error("%c external object error:", 0xA5);
        error("inlet %ld out of range", static_cast<long>(n));
        return nullptr;
    }
    char sel[8];
    std::snprintf(sel, sizeof(sel), "%s%d", prefix, n);
    return rux::inlet_alloc(gensym(sel), owner, owner, gensym(type));
}

}  // namespace

extern "C" {

// The version word: 0x0508, with 0x4000 set when the program runs as a standalone application.
short g_ruxversion = 0x0508;

// An empty handle is first put through an oldclass_begin and oldclass_finish pair with nothing
// between them; if it is still empty after that, there is no class to allocate from and the answer
// is null.
RUX_API void *newobject(t_classhandle *handle) {
    if (!handle) return nullptr;
    if (!*handle) {
        oldclass_begin(nullptr, nullptr, 0, nullptr);
        oldclass_finish(handle);
        if (!*handle) return nullptr;
    }
    t_class *c = reinterpret_cast<t_messlist_header *>(*handle)->cls;
    // Set again on each call, so the class follows the block the handle points to now.
    c->messlist = *handle;
    return object_alloc(c);
}

// Makes an object by name: the name's constructor is found in the object maker and called with the
// name and the atoms. A name without a constructor gives null.
RUX_API void *newinstance(t_symbol *s, short ac, t_atom *av) {
    t_object *maker = rux::objmaker();
    if (!maker || !s) return nullptr;
    t_messlist *m = rux::objmaker_constructor(s);
    if (!m) return nullptr;
    return typedmess_callmethod(maker, m, s, ac, av);
}

RUX_API t_inlet *inlet_new(void *owner, const char *selector) {
    t_symbol *s = sym_or_null(selector);
    return rux::inlet_alloc(s, owner, owner, s);
}

// The type comes before the selector here, while inlet_alloc takes the selector first and the type
// last. The receiver may differ from the owner, unlike in the other inlet makers.
RUX_API t_inlet *inlet4(void *owner, void *receiver, const char *type, const char *selector) {
    return rux::inlet_alloc(sym_or_null(selector), owner, receiver, sym_or_null(type));
}

RUX_API t_inlet *intin(void *owner, short n) { return numbered_inlet(owner, n, "in", "int"); }

RUX_API t_inlet *floatin(void *owner, short n) { return numbered_inlet(owner, n, "ft", "float"); }

RUX_API t_outlet *outlet_new(void *owner, const char *type) { return outlet_alloc(owner, sym_or_null(type)); }
RUX_API t_outlet *bangout(void *owner) { return outlet_alloc(owner, gensym("bang")); }
RUX_API t_outlet *intout(void *owner) { return outlet_alloc(owner, gensym("int")); }
RUX_API t_outlet *floatout(void *owner) { return outlet_alloc(owner, gensym("float")); }
RUX_API t_outlet *listout(void *owner) { return outlet_alloc(owner, gensym("list")); }

// The first atom picks the message. A lone 5 goes out as an int, 1 2 3 as a list of three, and foo
// 1 2 as message foo with two arguments. An empty array, or a first atom of another type, sends
// nothing and answers null.
RUX_API void *outlet_atoms(t_outlet *x, short ac, t_atom *av) {
    if (ac <= 0 || !av) return nullptr;
    if (ac == 1) {
        switch (av[0].a_type) {
        case A_LONG: return outlet_int(x, av[0].a_w.w_long);
        case A_FLOAT: return outlet_float(x, av[0].a_w.w_float);
        case A_SYM: return outlet_anything(x, av[0].a_w.w_sym, 0, nullptr);
        default: return nullptr;
        }
    }
    switch (av[0].a_type) {
    case A_LONG:
    case A_FLOAT: return outlet_list(x, gensym("list"), ac, av);
    case A_SYM: return outlet_anything(x, av[0].a_w.w_sym, static_cast<short>(ac - 1), av + 1);
    default: return nullptr;
    }
}

// A negative delay counts as zero.
RUX_API void clock_xdelay(t_clock *c, long delay) { clock_fdelay(c, delay < 0 ? 0.0 : static_cast<double>(delay)); }

RUX_API void clock_xset(t_clock *c, long time) { clock_fset(c, static_cast<double>(time)); }

RUX_API void clock_xunset(t_clock *c) { clock_unset(c); }

RUX_API long gettime(void) { return rux_clock_gettime(); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattribute-alias"
// An alias needs its target defined in this same source file, so gettime must stay here.
RUX_API long getschedtime(void) __attribute__((alias("gettime")));
#pragma GCC diagnostic pop

// No part of the system writes the external time or its format.
RUX_API long getexttime(void) { return 0; }

RUX_API short clock_getextfmt(void) { return 0; }

RUX_API void evnum_incr(void) {
    (systhread_ismainthread() ? g_evnum_main : g_evnum_other).fetch_add(1);
    gensym("")->thing = nullptr;
}

RUX_API long evnum_get(void) { return (systhread_ismainthread() ? g_evnum_main : g_evnum_other).load(); }

RUX_API short ruxversion(void) { return g_ruxversion; }

// Answers the first path of the default list, or 0 when no list is bound or path_getnext yields
// none.
RUX_API short defvolume(void) {
    auto **list = static_cast<t_pathlistnode **>(gensym("__pathlist_default__")->thing);
    short path = 0;
    if (!list || path_getnext(list, &path) != 0) return 0;
    return path;
}

// Hands back the old flag so that a caller can restore it afterwards.
RUX_API char lockout_set(char flag) {
    char previous = g_lockout;
    g_lockout = flag;
    return previous;
}

}  // extern "C"
