// The C library's heap grows in steps at its top; the pages of a step are written soon after,
// one fault each. Following the top maps each new step in one call instead.
#pragma once

namespace plat {

// Maps the pages the heap has grown by since the last call (from any thread); false when it has
// not grown. The first call only notes where the heap ends. Costs no system call when the heap
// has not moved.
bool heap_follow();

}  // namespace plat
