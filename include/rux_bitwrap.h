/* Resampling of 32-bit images with a reconstruction filter, in two separable passes. */
#ifndef RUX_BITWRAP_H
#define RUX_BITWRAP_H

#include <stdint.h>

#include "rux_types.h"

RUX_BEGIN_DECLS

/* A reconstruction filter: its value at a distance of x source pixels. */
typedef double (*t_bitwrap_filter)(double x);

/* The seven filters, each symmetric about 0 with its support in source pixels: the cubic
 * "filter" (1), box (0.5), triangle (1), bell (1.5), B-spline (2), Mitchell (2) and windowed
 * sinc of three lobes (3). */
RUX_API double bitwrap_filter_filter(double x);
RUX_API double bitwrap_box_filter(double x);
RUX_API double bitwrap_triangle_filter(double x);
RUX_API double bitwrap_bell_filter(double x);
RUX_API double bitwrap_bspline_filter(double x);
RUX_API double bitwrap_mitchell_filter(double x);
RUX_API double bitwrap_lanczos3_filter(double x);
/* The filter to use when none is chosen: bitwrap_mitchell_filter. */
RUX_API t_bitwrap_filter bitwrap_filter_default(void);

/* An image as both sides of a resampling describe it: data is the first byte of row 0 (the top
 * row); rowbytes is negative for images stored bottom-up. */
typedef struct t_bitwrap_image {
    unsigned char *data;
    int32_t width;
    int32_t height;
    int32_t rowbytes;
    int32_t bytesperpixel;  /* must be 4 */
    int32_t bitsperchannel; /* 8 */
    int32_t reserved[2];
} t_bitwrap_image;

/* Scales the source into the destination with the filter, first along the rows into a
 * floating-point image, then along the columns, with mirrored edges. 0, or -1 (the destination
 * untouched) when the images differ in bytes per pixel or bits per channel, their pixels are not
 * 4 bytes, a side is below 1, a row is shorter than its pixels, the filter is not one of the
 * seven, or the memory for the intermediate image cannot be had. The fourth argument is not
 * read. */
RUX_API long bitwrap_interp(const t_bitwrap_image *src, const t_bitwrap_image *dst, t_bitwrap_filter filter,
                            void *unused);
/* No longer supported: posts so as a bug report and answers -1. */
RUX_API long bitwrap_wrap_gworld(void *a, void *b, void *c, void *d);

RUX_END_DECLS

#endif
