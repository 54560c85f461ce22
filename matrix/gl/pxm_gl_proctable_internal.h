// The global GL procedure table, which every new context copies, and the names of its slots.
#pragma once

#include <cstddef>

#include "pxm_gl_proctable.h"

namespace pxm::gl {

constexpr size_t kProcSlots = 1048;
using ProcSlot = void (*)();

// The table's slots as an array (the record is 1048 pointers and nothing else).
inline ProcSlot *proc_slots(t_pxm_glproctable *t) { return reinterpret_cast<ProcSlot *>(t); }
// The entry-point name of a slot.
const char *proc_name(size_t slot);
// The binding stub of a slot.
ProcSlot proc_stub(size_t slot);

}  // namespace pxm::gl

extern t_pxm_glproctable pxm_gl_global_proctable;
