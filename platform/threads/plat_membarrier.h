// A process-wide memory barrier issued by one thread on behalf of all others: after it
// returns, every other thread of the process has passed a full barrier. It lets hot paths on
// many threads get by with compiler-only barriers while a rare writer pays for ordering.
#pragma once

namespace plat {

// Registers the process for the expedited barrier; answers whether membarrier_all() works.
bool membarrier_init();
// Issues the barrier; answers false when the platform cannot (callers must then use fences on
// both sides).
bool membarrier_all();

}  // namespace plat
