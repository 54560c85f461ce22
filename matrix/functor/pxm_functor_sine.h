// The sine transfer's shared table, as tests see it.
#pragma once

#include <cstdint>

namespace pxm {

// The table (null when it could not be allocated) and how many times it was filled.
const int32_t *sine_table(int *fills);

}  // namespace pxm
