/* Matrix files (".pxf"): one matrix in a big-endian container of chunks, whatever the host.
 *
 *   offset  0  "FORM", the file's length (these 8 bytes included), "PXM!"
 *          12  "FVER", 12, the format version 0x3C93DC80
 *          24  "MTRX", the chunk's length, the offset of the cells in the chunk (24 + 4 x dimcount),
 *              the cell type ("CHAR", "LONG", "FL32", "FL64"), plane count, dimension count,
 *              the dimensions, then the cells: dimension 0 fastest, each cell its planes in
 *              order, no row padding, every value big-endian.
 *
 * The functions neither open nor close the file. Writing: pxm_bin_write_header(f, 0),
 * pxm_bin_write_matrix(f, m), then take the position, cut the file there (sysfile_seteof) and
 * write the header again with the position as the file's length. Reading: pxm_bin_read_header,
 * then pxm_bin_read_matrix, which gives the matrix the file's type, plane count and dimensions.
 *
 * Each answers 0, PXM_ERR_INVALID_PTR for a missing file or matrix, PXM_ERR_GENERIC for content
 * it cannot take, or the error of the file call that failed. A matrix is anything that answers
 * "class_pxm_matrix"; it stays locked only during the call. */
#ifndef PXM_BIN_H
#define PXM_BIN_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_object.h"
#include "rux_sysfile.h"

PXM_BEGIN_DECLS

#define PXM_BIN_VERSION 0x3C93DC80u

/* The 24 bytes of the container and the version chunk, at the start of the file. */
PXM_API t_pxm_result pxm_bin_write_header(t_sysfile *f, uint32_t filesize);
/* The matrix chunk at the current position. A matrix without dimensions is written as one
 * dimension of one cell. */
PXM_API t_pxm_result pxm_bin_write_matrix(t_sysfile *f, void *matrix);
/* The first 24 bytes: the file's length and the format version (both 0 first, and 0 after a
 * file shorter than 24 bytes). The container is taken when it says "FORM" or "PXM!", the
 * version chunk when it says "FVER" or 12. */
PXM_API t_pxm_result pxm_bin_read_header(t_sysfile *f, uint32_t *version, uint32_t *filesize);
/* The tag and length of the chunk at the current position (both 0 when the file ends first);
 * the position stays where it was. */
PXM_API t_pxm_result pxm_bin_read_chunk_info(t_sysfile *f, uint32_t *tag, uint32_t *size);
/* The matrix chunk at the current position into the matrix. Everything the chunk says is
 * checked before the matrix changes: 1 to 32 planes and dimensions, dimensions from 1 to
 * 2^31 - 1, the cells at the chunk's offset (after its dimensions) within the file and within
 * the largest matrix (1 GiB). Only a failing read of the cells leaves the matrix resized and
 * partly filled. */
PXM_API t_pxm_result pxm_bin_read_matrix(t_sysfile *f, void *matrix);

/* The value whose bytes are those of the argument in reverse order. */
PXM_API float swapf32(float value);
PXM_API double swapf64(double value);

PXM_END_DECLS

#endif
