// Memory for allocators that carve many small blocks out of big pieces and never give them
// back: the pieces come from regions the system may back with large pages, so that a program
// holding hundreds of thousands of objects spends its time on them rather than on page faults
// and address-translation misses.
#pragma once

#include <cstddef>

namespace plat {

// A piece of `size` bytes (at most the region size, 2 MiB) aligned to `alignment` (a power of
// two up to 4,096), zero-filled on first touch; null when the system has no memory. Pieces are
// never given back.
void *largepage_piece(size_t size, size_t alignment);

// The end of the pieces carved so far, inside the newest region (pieces are carved in address
// order); null before the first.
char *largepage_carved();

// The size of a region, to which regions are aligned.
size_t largepage_region_size();

// Maps the whole pages of a fresh zero-filled block now, in one call, where the system can: a
// table that every part of start-up reads and writes at random (a hash table's buckets) then
// costs no page fault per page, nor two where a page is read before it is written.
void populate_now(void *block, size_t size);

}  // namespace plat
