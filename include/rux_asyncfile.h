/* Asynchronous files: reads and writes that must not block the caller are queued to one worker
 * thread, which performs them in the order queued and then calls the request's completion
 * function on its own thread (hand results to the main thread yourself, for example with
 * defer_low). Closing and the end-of-file requests are queued too, and their callers wait. */
#ifndef RUX_ASYNCFILE_H
#define RUX_ASYNCFILE_H

#include "rux_types.h"
#include "rux_fileformat.h"
#include "rux_sysfile.h"

RUX_BEGIN_DECLS

/* An open asynchronous file. `file` is null once closed (or when the open failed). */
typedef struct t_asyncfile {
    t_sysfile *file;
    intptr_t userdata;  /* given at creation */
    int32_t permission; /* given at creation */
} t_asyncfile;

typedef struct t_asyncfile_params t_asyncfile_params;
typedef void (*t_asyncfile_callback)(t_asyncfile_params *params);

/* Request kinds. */
enum {
    ASYNCFILE_READ = 1,
    ASYNCFILE_WRITE = 2,
    ASYNCFILE_CLOSE = 3,
    ASYNCFILE_GETEOF = 4,
    ASYNCFILE_SETEOF = 5,
    ASYNCFILE_QUIT = 116 /* the worker's own */
};

/* Request flags. */
enum {
    ASYNCFILE_FLAG_WAIT = 0x1 /* the caller waits until the request is done */
};

/* A request. Make it with asyncfile_params_new (or zero it) and fill the file, count, buffer,
 * position and completion function. */
struct t_asyncfile_params {
    t_asyncfile *file;
    int32_t kind;
    int32_t flags;
    uint32_t count;       /* bytes to transfer; afterwards the bytes transferred */
    uint32_t transferred; /* a copy of count after the request */
    void *buffer;
    int32_t position;     /* file position of reads and writes; the end-of-file value of GETEOF and SETEOF */
    int32_t unused1;      /* free for the caller */
    t_asyncfile_callback callback; /* called on the worker thread when the request is done, or null */
    intptr_t unused2;     /* free for the caller */
    int32_t result;       /* 0, the file layer's error, or -1 without an open file or for an unknown kind */
};

/* Starts the worker (once); asyncfile_create does it on first use. */
RUX_API void asyncfile_init(void);
/* Opens (permission 1) or creates (permissions 2 and 3, with the file type) a file and stores a
 * new record through `file`, also when the open fails; answers the open's result. */
RUX_API short asyncfile_create(const char *name, short path, long permission, t_fourcc type, t_asyncfile **file,
                               intptr_t userdata);
/* Closes the file (a queued request the caller waits for) and frees the record; 0. */
RUX_API t_rux_err asyncfile_close(t_asyncfile *file);
/* Queue a read or a write: 0, or -1 when refused (no request, 4,096 requests waiting, or after
 * quit). */
RUX_API t_rux_err asyncfile_read(t_asyncfile_params *params);
RUX_API t_rux_err asyncfile_write(t_asyncfile_params *params);
/* The file's length (queued and waited for; lengths beyond 32 bits read as INT32_MAX). */
RUX_API t_rux_err asyncfile_geteof(t_asyncfile *file, int32_t *eof);
RUX_API t_rux_err asyncfile_seteof(t_asyncfile *file, int32_t eof);
/* A new zeroed request (free it with sysmem_freeptr), and zeroing one. */
RUX_API t_asyncfile_params *asyncfile_params_new(void);
RUX_API void asyncfile_params_default(t_asyncfile_params *params);
/* The function itself, ready to be stored as a completion function. */
RUX_API t_asyncfile_callback asyncfile_callback_new(t_asyncfile_callback fn);
/* Kept for plug-ins built against older versions; does nothing. */
RUX_API void asyncfile_callback_free(void);

RUX_END_DECLS

#endif
