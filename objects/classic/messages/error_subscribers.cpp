// The error subscribers. The list is locked, and each error goes to the subscribers of a copy
// taken when it is posted: a subscriber may unsubscribe itself or others, or be freed, while
// an error is being handed round, and those it no longer holds are passed over.
#include "objects/classic/messages/error_subscribers.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_classic.h"
#include "rux_error.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "rux_typedcall.h"
#include "kernel/objects/object_internal.h"
#include "kernel/messages/walk_guard.h"
#include "tools/console.h"

namespace rux {

namespace {

struct Subscription {
    t_object *object;
    uint64_t serial;  // tells this subscription from a later one of the same object
};

std::mutex g_mutex;
std::vector<Subscription> g_list;  // the newest first
uint64_t g_serial = 0;

bool still_subscribed(const Subscription &s) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Subscription &t : g_list)
        if (t.serial == s.serial) return true;
    return false;
}

}  // namespace

long error_subscribercount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<long>(g_list.size());
}

void error_notifysubscribers(t_object *poster, const char *text) {
    // A loop the stack check has cut is unwinding on this thread: a subscriber that sends (an
    // error object wired into the loop) would start it again, so its errors stay on the console.
    if (sends_unwinding_cut_chain()) return;
    std::vector<Subscription> copy;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_list.empty()) return;
        copy = g_list;
    }
    long ac = 0;
    t_atom *av = nullptr;
    atom_setparse(&ac, &av, text ? text : "");
    std::vector<t_atom> atoms;
    if (poster) {
        std::string head = std::string(object_getpostname(poster)->name) + ":";
        t_atom a;
        atom_setsym(&a, gensym(head.c_str()));
        atoms.push_back(a);
    }
    for (long i = 0; i < ac; ++i) atoms.push_back(av[i]);
    sysmem_freeptr(av);
    t_symbol *error = gensym("error");
    char saved = lockout_set(1);
    for (const Subscription &s : copy) {
        if (sends_unwinding_cut_chain()) break;
        if (!still_subscribed(s) || !object_isalive_valid(s.object)) continue;
        if (!zgetfn(s.object, error)) continue;
        t_messlist *m = typedmess_findmethod(s.object, error, 1);
        if (m) typedmess_callmethod(s.object, m, error, static_cast<long>(atoms.size()), atoms.data());
    }
    lockout_set(saved);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void error_subscribe(t_object *x) {
    if (!x) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_list.insert(g_list.begin(), Subscription{x, ++g_serial});
}

RUX_API void error_unsubscribe(t_object *x) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = std::find_if(g_list.begin(), g_list.end(), [x](const Subscription &s) { return s.object == x; });
    if (it != g_list.end()) g_list.erase(it);
}

}  // extern "C"
