/* Matrices and the movie framework's offscreen worlds. A world's pixels are 32 bits (bytes alpha,
 * red, green, blue in memory) or, for 4:2:2 video, 16 bits; a 16-bit world is taken as 32-bit
 * words, each word (two pixels) one cell of four planes, so its width in cells is half its width.
 *
 * The matrix methods "fromgworld" (world to matrix) and "togworld" (matrix to world) take the
 * world and a t_pxm_matrix_gworld_info pointer or null:
 *
 *   t_pxm_result r = (t_pxm_result)(intptr_t)pxm_object_method(m, gensym("fromgworld"), world, &info);
 *
 * They answer PXM_ERR_INVALID_PTR for a null matrix or world and PXM_ERR_GENERIC when the world has
 * no pixel map or either side has no memory. Regions are clamped, never refused. */
#ifndef PXM_GWORLD_H
#define PXM_GWORLD_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_object.h"
#include "pxm_qt_types.h"

PXM_BEGIN_DECLS

#define PXM_GWORLD_INTERP 2     /* bilinear sampling */
#define PXM_GWORLD_USESRCRECT 4 /* use srcrect */
#define PXM_GWORLD_USEDSTRECT 8 /* use dstrect */

/* The parameters of "fromgworld" and "togworld". planemap[i] is the matrix plane that pixel byte i
 * comes from ("togworld") or goes to ("fromgworld"), taken modulo the matrix's plane count and then
 * clamped into 0..3; without a record the map is 0, 1, 2, 3 modulo the plane count. Rectangles are
 * top, left, bottom, right, inclusive; srcrect is the world's for "fromgworld" and the matrix's for
 * "togworld", dstrect the other one. The transfers clamp the rectangles they use, in place; a
 * source rectangle given bottom to top or right to left flips the image. */
typedef struct t_pxm_matrix_gworld_info {
    int32_t flags;
    int32_t planemap[4];
    int16_t srcrect[4];
    int16_t dstrect[4];
} t_pxm_matrix_gworld_info;

/* Fills every row of the world's port with the colour, stored most significant byte first. Does
 * nothing for a null world or one without pixels. */
PXM_API void pxm_gworld_clear(t_pxm_qt_gworld world, uint32_t color);
/* 1 when the world's width in cells and height equal the matrix's dim[0] and dim[1], else 0 (also
 * for a null argument). */
PXM_API long pxm_gworld_matrix_equal_dim(t_pxm_qt_gworld world, void *matrix);
/* 1 when the matrix can be a 32-bit world's memory without a copy: char cells, 4 planes, rows of at
 * most 16382 bytes, dimensions within 16-bit bounds, and a record (if given) without any of the
 * flags 2, 4, 8 and with the plane map 0, 1, 2, 3; else 0. */
PXM_API long pxm_gworld_can_coerce_matrix(t_pxm_matrix_gworld_info *info, void *matrix);
/* Describes the matrix's memory as a 32-bit pixel map (format 0x20) for the framework to draw
 * into. PXM_ERR_GENERIC for a null argument, a matrix without data or one that
 * pxm_gworld_can_coerce_matrix refuses without a record. */
PXM_API t_pxm_result pxm_coerce_matrix_pixmap(void *matrix, t_pxm_qt_pixmap *pixmap);

PXM_END_DECLS

#endif
