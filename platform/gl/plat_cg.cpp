// The runtime in use: the default back end (no profile) unless a double was set.
#include "plat_cg.h"

#include <atomic>

namespace plat::cg {

namespace {

CgRuntime &backend() {
    static CgRuntime none;
    return none;
}

std::atomic<CgRuntime *> g_current{nullptr};

}  // namespace

CgRuntime &cg_runtime() {
    CgRuntime *r = g_current.load(std::memory_order_acquire);
    return r ? *r : backend();
}

CgRuntime *cg_runtime_set(CgRuntime *r) {
    CgRuntime *old = g_current.exchange(r, std::memory_order_acq_rel);
    return old ? old : &backend();
}

}  // namespace plat::cg
