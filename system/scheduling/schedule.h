// Scheduled calls.
#pragma once

namespace rux {

// Frees a scheduled call (its atoms and its clock) when `arg` is one; false otherwise.
bool schedulecall_free_ifcall(void *arg);

}  // namespace rux
