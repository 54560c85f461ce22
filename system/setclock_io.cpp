/*
 * Gives each owner a heap-allocated outlet handle and logs the floats sent through it in one
 * process-wide list, which grows until it is cleared; a mutex guards the list.
 */
#include "system/setclock_io.h"

#include <mutex>
#include <new>

namespace rux {

namespace {

struct Outlet {
    t_object *owner;
};

std::mutex g_mutex;
std::vector<SetclockSent> g_sent;

}  // namespace

void *setclock_io_makeoutlet(t_object *x) { return new (std::nothrow) Outlet{x}; }

void setclock_io_freeoutlet(void *outlet) { delete static_cast<Outlet *>(outlet); }

void setclock_io_outletfloat(void *outlet, double f) {
    if (!outlet) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sent.push_back({static_cast<Outlet *>(outlet)->owner, f});
}

std::vector<SetclockSent> setclock_io_sent() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The copy is made while the lock is held, so later sends don't disturb it.
    return g_sent;
}

void setclock_io_clearsent() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sent.clear();
}

}  // namespace rux
