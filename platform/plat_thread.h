// Thread identity and stack bounds of the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// The kernel's 32-bit id of the calling thread (never 0).
uint32_t thread_currentid();

// Bounds of the calling thread's stack: [low, high). The stack grows down from high.
// Answers false when the platform cannot tell.
bool thread_stackbounds(const char **low, const char **high);

// An address inside the caller's current stack frame.
inline const char *thread_stackpointer() {
    return static_cast<const char *>(__builtin_frame_address(0));
}

// Free stack bytes left below the caller's frame, or SIZE_MAX when the bounds are unknown.
size_t thread_stackleft();

}  // namespace plat
