// The reconstruction filters of image resampling and their sampled tables, which name a filter
// and give its support, and the resampling of a 32-bit image with one of them.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
typedef double (*t_bitwrap_filter)(double x);
double bitwrap_filter_filter(double x);
double bitwrap_box_filter(double x);
double bitwrap_triangle_filter(double x);
double bitwrap_bell_filter(double x);
double bitwrap_bspline_filter(double x);
double bitwrap_mitchell_filter(double x);
double bitwrap_lanczos3_filter(double x);

// An image as both sides of a resampling describe it: data is the first byte of row 0 (the top
// row); rowbytes is negative for images stored bottom-up.
typedef struct t_bitwrap_image {
    unsigned char *data;
    int32_t width;
    int32_t height;
    int32_t rowbytes;
    int32_t bytesperpixel;   // must be 4
    int32_t bitsperchannel;  // 8
    int32_t reserved[2];
} t_bitwrap_image;

// Scales the source into the destination with the filter, in two separable passes (rows, then
// columns), with mirrored edges. 0, or -1 when the images differ in bytes per pixel or bits per
// channel, their pixels are not 4 bytes, a side is below 1, or the filter has no table. The
// fourth argument is not read.
long bitwrap_interp(const t_bitwrap_image *src, const t_bitwrap_image *dst, t_bitwrap_filter filter, void *unused);
}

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
