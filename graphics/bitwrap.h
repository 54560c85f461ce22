// The reconstruction filters of image resampling and their sampled tables, which name a filter
// and give its support.
#pragma once

#include <cstddef>

extern "C" {
typedef double (*t_bitwrap_filter)(double x);
double bitwrap_filter_filter(double x);
double bitwrap_box_filter(double x);
double bitwrap_triangle_filter(double x);
double bitwrap_bell_filter(double x);
double bitwrap_bspline_filter(double x);
double bitwrap_mitchell_filter(double x);
double bitwrap_lanczos3_filter(double x);
}

namespace rux {

// Builds the seven tables (start-up; again after bitwrap_free).
void bitwrap_init();
// Frees them (quit).
void bitwrap_free();
// The table of a filter and its support; null (and support 0) for an unknown filter or before
// the tables exist.
const double *bitwrap_table(t_bitwrap_filter f, double *support, size_t *entries);

}  // namespace rux
