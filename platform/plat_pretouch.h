// Start-up writes to a few hundred fresh pages (the small-block allocator's first chunks, the C
// library's heap) and runs code spread over the whole runtime library; on a virtual machine the
// first touch of a fresh page costs 10-15 us, most of it outside the guest, where a page
// already mapped costs nothing. The runtime library maps its own data and zeroed data in one
// call as it is loaded; a helper thread maps the rest just ahead of the main thread while
// start-up runs, and ends when start-up is over.
#pragma once

#include <cstddef>

namespace plat {

// Starts the helper (once per process). It ends by itself a second later at the latest.
void pretouch_start();

// Ends the helper and waits for it; later calls do nothing.
void pretouch_stop();

// What the helper did, for tests: pages of the allocator's pieces it touched, and calls
// that mapped the heap and the library's code.
struct PretouchCounts {
    size_t piece_pages;
    size_t heap_calls;
    size_t code_calls;
};
PretouchCounts pretouch_counts();

}  // namespace plat
