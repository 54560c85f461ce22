// The class "linklist": made on the first list or at the object system's start-up. Its methods
// are reached only through object_method.
#include <atomic>

#include "linklist.h"
#include "rux_class.h"

namespace rux {

namespace {

// Makes the "linklist" class once and hands it out through an atomic pointer. linklist_class calls
// linklist_initclass while the pointer is null; that creates the class under the mutex, publishes
// it and then adds the methods. If creation fails the pointer stays null, so a later call tries
// again.
std::atomic<t_class *> g_linklist_class{nullptr};

// Brings functions of different signatures to the one pointer type of the class calls. The cast
// changes only the type: a call must still pass what the real function takes.
template <class F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

}  // namespace

std::recursive_mutex &container_class_mutex() {
    static auto *mutex = new std::recursive_mutex;  // outlives every static destructor
    return *mutex;
}

t_class *linklist_class() {
    // The acquire pairs with the release store in linklist_initclass, so a thread that sees the
    // pointer also sees the class fields written before it.
    if (t_class *c = g_linklist_class.load(std::memory_order_acquire)) return c;
    linklist_initclass();
    return g_linklist_class.load(std::memory_order_acquire);
}

void linklist_initclass() {
    std::lock_guard<std::recursive_mutex> guard(container_class_mutex());
    // Looks again under the mutex, since another thread may have made the class after the caller's
    // check.
    if (g_linklist_class.load(std::memory_order_acquire)) return;
    t_class *c = class_new("linklist", m(linklist_new), m(linklist_free), sizeof(t_linklist), nullptr, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_DO_NOT_ZERO;
    // Adding methods makes hash tables, whose slots are lists: the class is published first.
    g_linklist_class.store(c, std::memory_order_release);
    // The message name need not follow the function's: "insert" reaches linklist_insertindex and
    // "objptrflags" reaches linklist_setitemflags.
    struct {
        t_method fun;
        const char *name;
    } const methods[] = {
        {m(linklist_chuck), "chuck"},
        {m(linklist_getsize), "getsize"},
        {m(linklist_getindex), "getindex"},
        {m(linklist_objptr2index), "objptr2index"},
        {m(linklist_append), "append"},
        {m(linklist_insertindex), "insert"},
        {m(linklist_deleteindex), "delete"},
        {m(linklist_clear), "clear"},
        {m(linklist_makearray), "makearray"},
        {m(linklist_reverse), "reverse"},
        {m(linklist_rotate), "rotate"},
        {m(linklist_shuffle), "shuffle"},
        {m(linklist_swap), "swap"},
        {m(linklist_findfirst), "findfirst"},
        {m(linklist_findall), "findall"},
        {m(linklist_methodall), "methodall"},
        {m(linklist_methodindex), "methodindex"},
        {m(linklist_sort), "sort"},
        {m(linklist_funall), "funall"},
        {m(linklist_funall_break), "funall_break"},
        {m(linklist_funindex), "funindex"},
        {m(linklist_substitute), "substitute"},
        {m(linklist_prev), "prev"},
        {m(linklist_next), "next"},
        {m(linklist_last), "last"},
        {m(linklist_readonly), "readonly"},
        {m(linklist_flags), "flags"},
        {m(linklist_getflags), "getflags"},
        {m(linklist_setitemflags), "objptrflags"},
        {m(linklist_getitemflags), "getobjptrflags"},
    };
    for (const auto &method : methods) class_addmethod(c, method.fun, method.name, A_CANT, 0);
}

}  // namespace rux
