// The sampled tables of the resampling filters, which name a filter and give its support.
#pragma once

#include <cstddef>

#include "rux_bitwrap.h"

namespace rux {

// Makes the seven tables available (start-up; again after bitwrap_free); each is sampled when
// it is first asked for.
void bitwrap_init();
// Frees them (quit).
void bitwrap_free();
// The table of a filter and its support; null (and support 0) for an unknown filter or before
// the tables exist.
const double *bitwrap_table(t_bitwrap_filter f, double *support, size_t *entries);

}  // namespace rux
