// The classes "hashtab" and "hashtab_entry": made on first use or at the object system's
// start-up. Their methods are reached only through object_method.
#include <atomic>

#include "hashtab.h"
#include "linklist.h"
#include "rux_class.h"

namespace rux {

// Makes the table class and the entry class on first request, or when an init function is called
// directly. The accessors try an atomic pointer first and call the init function only while it is
// null; the init function takes container_class_mutex and looks again, so threads that race end up
// with one class. Each class is published before its methods are added, because adding them can
// itself ask for these classes.
void *hashtab_entry_forward(t_hashtab_entry *x, t_symbol *s, ...);
void *hashtab_entry_objfun(t_hashtab_entry *x, t_method fn, void *arg);

namespace {

std::atomic<t_class *> g_hashtab_class{nullptr};
std::atomic<t_class *> g_entry_class{nullptr};

// The cast drops the signature, so a method must be called with the argument types it was defined
// with.
template <class F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

// Answers true: identifies a hash table.
void *hashtab_identify(t_hashtab *) { return reinterpret_cast<void *>(1); }

}  // namespace

t_class *hashtab_class() {
    // The acquire load pairs with the release store in the init function, so a caller that gets
    // the pointer also sees the flags set before it was published.
    if (t_class *c = g_hashtab_class.load(std::memory_order_acquire)) return c;
    hashtab_initclass();
    return g_hashtab_class.load(std::memory_order_acquire);
}

t_class *hashtab_entry_class() {
    if (t_class *c = g_entry_class.load(std::memory_order_acquire)) return c;
    hashtab_entry_initclass();
    // Still null when class_new failed; the next call then tries again.
    return g_entry_class.load(std::memory_order_acquire);
}

void hashtab_initclass() {
    std::lock_guard<std::recursive_mutex> guard(container_class_mutex());
    if (g_hashtab_class.load(std::memory_order_acquire)) return;
    t_class *c = class_new("hashtab", m(hashtab_new), m(hashtab_free), sizeof(t_hashtab), nullptr, A_CANT, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_DO_NOT_ZERO;
    // Adding methods stores them in hash tables: the class is published first.
    g_hashtab_class.store(c, std::memory_order_release);
    struct {
        t_method fun;
        const char *name;
    } const methods[] = {
        {m(hashtab_identify), "class_hashtab"},
        {m(hashtab_store), "store"},
        {m(hashtab_lookup), "lookup"},
        {m(hashtab_delete), "delete"},
        {m(hashtab_clear), "clear"},
        {m(hashtab_chuckkey), "chuckkey"},
        {m(hashtab_chuck), "chuck"},
        {m(hashtab_getsize), "getsize"},
        {m(hashtab_print), "print"},
        {m(hashtab_findfirst), "findfirst"},
        {m(hashtab_methodall), "methodall"},
        {m(hashtab_funall), "funall"},
        {m(hashtab_funall_sorted), "funall_sorted"},
        {m(hashtab_objfunall), "objfunall"},
        {m(hashtab_getkeys), "getkeys"},
        {m(hashtab_readonly), "readonly"},
        {m(hashtab_flags), "flags"},
        {m(hashtab_getflags), "getflags"},
        {m(hashtab_storeflags), "storeflags"},
        {m(hashtab_lookupflags), "lookupflags"},
        {m(hashtab_lookupentry), "lookupentry"},
        {m(hashtab_keyflags), "keyflags"},
        {m(hashtab_getkeyflags), "getkeyflags"},
    };
    for (const auto &method : methods) class_addmethod(c, method.fun, method.name, A_CANT, 0);
}

void hashtab_entry_initclass() {
    std::lock_guard<std::recursive_mutex> guard(container_class_mutex());
    if (g_entry_class.load(std::memory_order_acquire)) return;
    t_class *c = class_new("hashtab_entry", m(hashtab_entry_create), m(hashtab_entry_free), sizeof(t_hashtab_entry),
                           nullptr, A_CANT, 0);
    if (!c) return;
    // hashtab_entry_create sets key, value, flags and owner itself, so new entries do not depend
    // on cleared memory.
    c->flags |= CLASS_FLAG_DO_NOT_ZERO;
    // hashtab_entry_create asks for this class; with the pointer still null, the recursive mutex
    // would let this thread back in to make a second one.
    g_entry_class.store(c, std::memory_order_release);
    class_addmethod(c, m(hashtab_entry_forward), "forward", A_CANT, 0);
    class_addmethod(c, m(hashtab_entry_objfun), "objfun", A_CANT, 0);
}

}  // namespace rux
