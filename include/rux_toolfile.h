/* Tool files: a byte-buffered reader and writer over a file (512-byte blocks) or over memory,
 * used by the binary binbuf format and by built-in objects. */
#ifndef RUX_TOOLFILE_H
#define RUX_TOOLFILE_H

#include "rux_types.h"
#include "rux_fileformat.h"
#include "rux_sysmem.h"

RUX_BEGIN_DECLS

typedef struct t_toolfile t_toolfile;

/* With type 0 opens the existing file for reading; with any other type creates (or opens) the
 * file and cuts it to length 0 for writing. Null when it cannot be opened or created. Free
 * with freeobject: a writer writes out its buffer and closes its file. */
RUX_API t_toolfile *toolfile_new(const char *name, short path, t_fourcc type);
/* A reader over the first `size` bytes of a handle, which stays locked while the reader lives. */
RUX_API t_toolfile *toolfile_newhandle(t_handle h, long size);
/* The next byte (0 to 255), or -1 at the end or after a failed read, until toolfile_seek. */
RUX_API long toolfile_getc(t_toolfile *x);
/* Reads up to `count` bytes; answers how many were read. */
RUX_API long toolfile_fread(t_toolfile *x, void *buffer, long count);
/* 1 when a big-endian 32-bit value was read into *value, 0 at the end. */
RUX_API long toolfile_readlongs(t_toolfile *x, int32_t *value);
/* Writes one byte: 0, or -1 when writing out the full buffer failed (the byte is not kept). */
RUX_API long toolfile_putc(t_toolfile *x, long c);
/* Writes up to `count` bytes; answers how many were written. */
RUX_API long toolfile_fwrite(t_toolfile *x, const void *data, long count);
/* Moves to `position` from the start (a writer first writes out its buffer) and clears the end
 * and read-error flags. */
RUX_API void toolfile_seek(t_toolfile *x, long position);
/* Reads the rest of the file into memory, closes the file and reads from memory from then on. */
RUX_API t_rux_err toolfile_loadtomemory(t_toolfile *x);
/* Frees the memory that toolfile_loadtomemory made. */
RUX_API void toolfile_freebuffer(t_toolfile *x);
/* Sets the mode: 0 for the modes 2, 3 and 5, else 1. Mode 5 also binds the current position
 * as the thing of the symbol "##%pdm%##". */
RUX_API long toolfile_setmode(t_toolfile *x, long mode);

RUX_END_DECLS

#endif
