/* File handles: native files, windows onto part of a native file and files in memory, with
 * byte I/O, positioning, whole-file reads and text files with line-ending and encoding
 * conversion. Handles are opened by path (rux_path.h) or over memory (below). */
#ifndef RUX_SYSFILE_H
#define RUX_SYSFILE_H

#include "rux_types.h"
#include "rux_sysmem.h"

RUX_BEGIN_DECLS

typedef struct t_sysfile t_sysfile;

/* Positioning modes of sysfile_setpos. */
typedef enum e_sysfile_pos {
    SYSFILE_POS_NONE = 0,    /* do not move */
    SYSFILE_POS_START = 1,   /* from the start */
    SYSFILE_POS_END = 2,     /* from the end */
    SYSFILE_POS_CURRENT = 3  /* from the current position */
} e_sysfile_pos;

/* Flags of the text-file reader and writer. */
typedef enum e_sysfile_text {
    SYSFILE_TEXT_LB_NATIVE = 0x1,  /* line endings become CR LF */
    SYSFILE_TEXT_LB_CR = 0x2,      /* line endings become CR */
    SYSFILE_TEXT_LB_CRLF = 0x4,    /* line endings become CR LF */
    SYSFILE_TEXT_LB_LF = 0x8,      /* line endings become LF */
    SYSFILE_TEXT_NOCONVERT = 0x100, /* reading: keep the file's encoding */
    SYSFILE_TEXT_NULLTERM = 0x200  /* reading: add a terminating zero byte */
} e_sysfile_text;

/* Flags of the memory openers. */
enum {
    SYSFILE_MEM_CALLERS = 0x04 /* the memory stays the caller's (always so) */
};

/* The end of a window onto part of a file. */
#define SYSFILE_ERR_EOF (-39)

/* Counts are passed by address: set to the count wanted, left at the count done. Functions
 * answer 0 or an error: the platform's error number, -1, or SYSFILE_ERR_EOF. */
RUX_API t_rux_err sysfile_read(t_sysfile *f, t_ptr_size *count, void *buffer);
RUX_API t_rux_err sysfile_write(t_sysfile *f, t_ptr_size *count, const void *buffer);
RUX_API t_rux_err sysfile_geteof(t_sysfile *f, t_ptr_size *length);
RUX_API t_rux_err sysfile_seteof(t_sysfile *f, t_ptr_size length);
RUX_API t_rux_err sysfile_getpos(t_sysfile *f, t_ptr_size *position);
RUX_API t_rux_err sysfile_setpos(t_sysfile *f, long mode, long offset);
RUX_API t_rux_err sysfile_close(t_sysfile *f);
/* Copies count bytes (0: the source's whole length) from the source's position to dst. */
RUX_API t_rux_err sysfile_spoolcopy(t_sysfile *src, t_sysfile *dst, t_ptr_size count);
/* The file from its position into a new handle or block (free with sysmem_freehandle or
 * sysmem_freeptr). */
RUX_API t_rux_err sysfile_readtohandle(t_sysfile *f, t_handle *handle);
RUX_API t_rux_err sysfile_readtoptr(t_sysfile *f, char **ptr);
/* A file over memory that stays the caller's. */
RUX_API t_rux_err sysfile_openhandle(t_handle handle, long flags, t_sysfile **f);
RUX_API t_rux_err sysfile_openptrsize(char *ptr, t_ptr_size size, long flags, t_sysfile **f);
/* Text files: reads into (resizes) the handle; writes the handle's text and cuts the file
 * there. maxlength <= 0 reads the whole file. */
RUX_API t_rux_err sysfile_readtextfile(t_sysfile *f, t_handle handle, t_ptr_size maxlength, long flags);
RUX_API t_rux_err sysfile_writetextfile(t_sysfile *f, t_handle handle, long flags);

RUX_END_DECLS

#endif
