// The GL procedure table: the global table, its accessor and the 1048 binding stubs, all made
// from the one entry list. A stub asks the platform for its entry point, stores the answer in
// its slot of the table that is current when it runs, and calls through that slot; a name the
// platform does not resolve is reported and answers the zero of its result type, leaving the
// stub in place to try again.
#include "matrix/gl/pxm_gl_proctable_internal.h"

#include <type_traits>

#include "platform/gl/plat_gl.h"
#include "pxm_gl_context.h"
#include "rux_post.h"

static_assert(sizeof(t_pxm_glproctable) == pxm::gl::kProcSlots * sizeof(void (*)()),
              "the table is its slots and nothing else");

namespace pxm::gl {

namespace {

const char *const kNames[] = {
#define PXM_GLPROC(slot, name, result, params, args, kind) #name,
#include "pxm_glproc_entries.h"
#undef PXM_GLPROC
};
static_assert(sizeof kNames / sizeof kNames[0] == kProcSlots, "one name per slot");

template <typename R> R zero() { return R(); }

// Resolves the slot's name and stores the answer in the chosen table; false (after the
// message) when the platform has nothing for it.
bool bind(size_t slot) {
    const plat::PROC p = plat::wglGetProcAddress(kNames[slot]);
    if (!p) {
        error("pxm.gl: invalid extension called");
        return false;
    }
    proc_slots(_pxm_gl_get_proctable())[slot] = p;
    return true;
}

}  // namespace

const char *proc_name(size_t slot) { return slot < kProcSlots ? kNames[slot] : nullptr; }

}  // namespace pxm::gl

namespace {

#define PXM_GLPROC(slot, name, result, params, args, kind)                                          \
    result APIENTRY pxm_glproc_##name params {                                                      \
        if (!pxm::gl::bind(slot)) return pxm::gl::zero<result>();                                   \
        return reinterpret_cast<result(APIENTRYP) params>(pxm::gl::proc_slots(_pxm_gl_get_proctable())[slot]) \
            args;                                                                                   \
    }
#include "pxm_glproc_entries.h"
#undef PXM_GLPROC

const pxm::gl::ProcSlot kStubs[] = {
#define PXM_GLPROC(slot, name, result, params, args, kind) reinterpret_cast<pxm::gl::ProcSlot>(&pxm_glproc_##name),
#include "pxm_glproc_entries.h"
#undef PXM_GLPROC
};

}  // namespace

// Every slot holds its stub from load on: a constant initialiser, so no code has to run first.
t_pxm_glproctable pxm_gl_global_proctable = {
#define PXM_GLPROC(slot, name, result, params, args, kind) &pxm_glproc_##name,
#include "pxm_glproc_entries.h"
#undef PXM_GLPROC
};

pxm::gl::ProcSlot pxm::gl::proc_stub(size_t slot) { return slot < kProcSlots ? kStubs[slot] : nullptr; }

t_pxm_glproctable *_pxm_gl_get_proctable(void) {
    t_pxm_gl_context *c = pxm_gl_get_context();
    if (c && c->proctable) return c->proctable;
    error("trying to use glproctable while either context or proctable is invalid. using global proctable");
    return &pxm_gl_global_proctable;
}
