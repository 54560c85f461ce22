// Arguments and answers of the library's methods that code calls with pxm_object_method: every
// argument arrives in a pointer-sized word, and a result code leaves in one.
#pragma once

#include <cstdint>

#include "pxm_object.h"

namespace pxm {

// A 32-bit argument: only the low 32 bits of its word are the caller's.
inline int32_t word32(intptr_t w) { return static_cast<int32_t>(w); }

inline void *result_word(t_pxm_result r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }

}  // namespace pxm
