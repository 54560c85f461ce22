// Tool files: bytes read and written through a 512-byte buffer over a file handle, or read from
// memory.
#include "toolfile.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "rux_class.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "system/files/fileread.h"

namespace rux {

namespace {

// This must not exceed the size of the buffer array in t_toolfile, because fill() reads this many
// bytes straight into it and toolfile_make() uses it as the writer's limit.
constexpr int32_t kBlock = 512;

t_class *g_class = nullptr;
std::once_flag g_class_once;
thread_local int g_lasterror = 0;

void toolfile_free(t_toolfile *x) {
    if (x->file) {
        // The buffered bytes must be written before the handle is closed. The result is dropped
        // here, so a caller that needs to know of a failed write goes through toolfile_detach()
        // first.
        if (x->writing) toolfile_flush(x);
        sysfile_close(x->file);
        x->file = nullptr;
    }
    // A reader over a caller's handle gives the handle its lock flag back; memory made by
    // toolfile_loadtomemory stays until toolfile_freebuffer.
    if (x->memory && !x->ownsmemory) sysmem_lockhandle(x->memory, x->memlock);
}

t_toolfile *toolfile_make() {
    std::call_once(g_class_once, [] {
        g_class = class_new("toolfile", nullptr, reinterpret_cast<t_method>(toolfile_free),
                            static_cast<long>(sizeof(t_toolfile)), nullptr, 0);
    });
    if (!g_class) return nullptr;
    auto *x = static_cast<t_toolfile *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->file = nullptr;
    x->eof = x->writing = x->path = 0;
    x->cursor = x->valid = 0;
    x->bufend = kBlock;
    x->error = x->readerror = 0;
    x->memory = nullptr;
    x->memlock = 0;
    x->mode = 0;
    x->memmode = x->ownsmemory = 0;
    x->memsize = x->memcursor = 0;
    return x;
}

// Guards the public calls against null and against objects of another class. Until the first tool
// file has been made there is no class, so nothing passes.
bool valid(const t_toolfile *x) { return x && g_class && object_valid(x) && object_class_of(x) == g_class; }

// Reads the next block; false at the end or after a failed read.
bool fill(t_toolfile *x) {
    // The count goes in as the number of bytes wanted and comes back as the number read.
    t_ptr_size count = kBlock;
    t_rux_err err = sysfile_read(x->file, &count, x->buffer);
    x->cursor = 0;
    x->valid = 0;
    // Reaching the end is no failure, as the last block may still carry bytes. In a file of 1000
    // bytes the second block holds 488, which are served first; eof is set when a later read
    // brings nothing.
    if (err != 0 && err != SYSFILE_ERR_EOF) {
        x->readerror = 1;
        return false;
    }
    if (count == 0) {
        x->eof = 1;
        return false;
    }
    x->valid = static_cast<int32_t>(count);
    return true;
}

}  // namespace

int toolfile_lasterror() { return g_lasterror; }

// Takes the file over only on success. On null the handle is still the caller's to close, as
// toolfile_new() does.
t_toolfile *toolfile_fromsysfile(t_sysfile *f, bool writing) {
    if (!f) return nullptr;
    t_toolfile *x = toolfile_make();
    if (!x) return nullptr;
    x->file = f;
    x->writing = writing ? 1 : 0;
    return x;
}

// For a writer the cursor is the number of bytes waiting, so an empty buffer, or a reader, costs
// no write and answers 0.
int toolfile_flush(t_toolfile *x) {
    if (!x->writing || !x->file || x->cursor == 0) return 0;
    t_ptr_size count = static_cast<t_ptr_size>(x->cursor);
    errno = 0;
    t_rux_err err = sysfile_write(x->file, &count, x->buffer);
    if (err != 0 || count != static_cast<t_ptr_size>(x->cursor)) {
        // A positive result is taken as the error number, then errno, which was cleared above so
        // that an older value is not reported. A short write that sets neither gives EIO.
        int code = err > 0 ? static_cast<int>(err) : (errno ? errno : EIO);
        x->error = static_cast<int16_t>(code);
        return code;
    }
    x->cursor = 0;
    return 0;
}

int toolfile_detach(t_toolfile *x) {
    if (!valid(x) || !x->file) return EBADF;
    int err = toolfile_flush(x);
    // With the file gone from the record, toolfile_free() neither flushes nor closes it. An error
    // kept from an earlier flush is still answered when this last one succeeds.
    x->file = nullptr;
    return err ? err : x->error;
}

size_t toolfile_tell(t_toolfile *x) {
    if (x->memmode) return x->memcursor;
    t_ptr_size pos = 0;
    if (!x->file || sysfile_getpos(x->file, &pos) != 0) return 0;
    // Waiting bytes have not moved the file's position yet: after 512 bytes written out and 20
    // waiting, the answer is 532.
    if (x->writing) return pos + static_cast<size_t>(x->cursor);
    // The file's position is ahead of the reader by the unread part of the buffer. With one block
    // of 512 read and 10 bytes taken, it is 512 - (512 - 10) = 10.
    return pos - static_cast<size_t>(x->valid - x->cursor);
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_toolfile *toolfile_new(const char *name, short path, t_fourcc type) {
    g_lasterror = 0;
    if (!name || !*name) {
        g_lasterror = -1;
        return nullptr;
    }
    t_sysfile *f = nullptr;
    errno = 0;
    int err = 0;
    // A type of 0 opens an existing file for reading; any other type creates the file and makes a
    // writer.
    if (type == 0) f = file_openforreading(name, path, kDocumentFile, &err);
    else err = path_createsysfile(name, path, type, &f) ? (errno ? errno : -1) : 0;
    if (err || !f) {
        g_lasterror = err ? err : -1;
        return nullptr;
    }
    // Cutting the file to nothing keeps the tail of longer, older contents from surviving behind
    // shorter new ones.
    if (type != 0 && sysfile_seteof(f, 0) != 0) {
        g_lasterror = errno ? errno : -1;
        sysfile_close(f);
        return nullptr;
    }
    t_toolfile *x = toolfile_fromsysfile(f, type != 0);
    if (!x) {
        sysfile_close(f);
        g_lasterror = ENOMEM;
        return nullptr;
    }
    x->path = path;
    return x;
}

RUX_API t_toolfile *toolfile_newhandle(t_handle h, long size) {
    if (!h || size < 0) return nullptr;
    t_toolfile *x = toolfile_make();
    if (!x) return nullptr;
    t_ptr_size have = sysmem_handlesize(h);
    x->memory = h;
    // The smaller of the two sizes wins: a handle of 100 bytes with a size of 300 can be read for
    // 100. The handle stays the caller's and must outlive the reader, which restores its lock flag
    // when freed.
    x->memsize = static_cast<size_t>(size) < have ? static_cast<size_t>(size) : have;
    x->memmode = 1;
    x->memlock = static_cast<int16_t>(sysmem_lockhandle(h, 1));
    return x;
}

RUX_API long toolfile_getc(t_toolfile *x) {
    if (!valid(x) || x->writing || x->eof || x->readerror) return -1;
    if (x->memmode) {
        if (!x->memory || !*x->memory || x->memcursor >= x->memsize) return -1;
        // Going through unsigned char keeps a byte of 0xFF at 255, apart from the -1 that means no
        // byte.
        return static_cast<unsigned char>((*x->memory)[x->memcursor++]);
    }
    if (!x->file) return -1;
    // Cursor and valid both start at 0, so the first call reads the first block.
    if (x->cursor >= x->valid && !fill(x)) return -1;
    return x->buffer[x->cursor++];
}

RUX_API long toolfile_fread(t_toolfile *x, void *buffer, long count) {
    if (!buffer) return 0;
    auto *out = static_cast<unsigned char *>(buffer);
    long n = 0;
    for (; n < count; ++n) {
        long c = toolfile_getc(x);
        if (c < 0) break;
        out[n] = static_cast<unsigned char>(c);
    }
    return n;
}

// Reads the high byte first whatever the machine's own order: 00 00 01 02 gives 258. With fewer
// than four bytes left it answers 0, the value is untouched and the bytes read stay consumed. A
// null value skips the number.
RUX_API long toolfile_readlongs(t_toolfile *x, int32_t *value) {
    unsigned char b[4];
    if (toolfile_fread(x, b, 4) != 4) return 0;
    if (value)
        *value = static_cast<int32_t>((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]);
    return 1;
}

RUX_API long toolfile_putc(t_toolfile *x, long c) {
    if (!valid(x) || !x->writing || !x->file) return -1;
    // A full buffer is written when the next byte arrives, so byte 513 sends out the first 512. A
    // write error therefore shows up later than the bytes it concerns.
    if (x->cursor >= x->bufend && toolfile_flush(x) != 0) return -1;
    x->buffer[x->cursor++] = static_cast<unsigned char>(c);
    return 0;
}

// Answers how many bytes were accepted into the buffer; the last of them reach the file at a later
// flush.
RUX_API long toolfile_fwrite(t_toolfile *x, const void *data, long count) {
    if (!data) return 0;
    const auto *in = static_cast<const unsigned char *>(data);
    long n = 0;
    for (; n < count; ++n)
        if (toolfile_putc(x, in[n]) != 0) break;
    return n;
}

RUX_API void toolfile_seek(t_toolfile *x, long position) {
    if (!valid(x)) return;
    if (position < 0) position = 0;
    // The waiting bytes belong at the old position and must go out before the file moves.
    if (x->writing) toolfile_flush(x);
    if (x->memmode) {
        // Memory positions stop at the end: with 100 bytes, a seek to 250 lands on 100, where the
        // next read answers -1.
        x->memcursor = static_cast<size_t>(position) < x->memsize ? static_cast<size_t>(position) : x->memsize;
    } else if (x->file) {
        sysfile_setpos(x->file, SYSFILE_POS_START, position);
        x->cursor = 0;
        x->valid = 0;
    }
    x->eof = 0;
    x->readerror = 0;
}

RUX_API t_rux_err toolfile_loadtomemory(t_toolfile *x) {
    if (!valid(x) || x->memmode || x->writing || !x->file) return RUX_ERR_GENERIC;
    // The bytes already in the buffer come first, then the rest of the file.
    size_t buffered = static_cast<size_t>(x->valid - x->cursor);
    t_handle rest = nullptr;
    if (sysfile_readtohandle(x->file, &rest) != 0 || !rest) return RUX_ERR_OUT_OF_MEMORY;
    size_t restsize = sysmem_handlesize(rest);
    if (buffered) {
        if (sysmem_ptrbeforehand(x->buffer + x->cursor, rest, static_cast<t_ptr_size>(buffered)) != 0) {
            sysmem_freehandle(rest);
            return RUX_ERR_OUT_OF_MEMORY;
        }
    }
    sysfile_close(x->file);
    x->file = nullptr;
    x->memory = rest;
    x->ownsmemory = 1;
    x->memsize = restsize + buffered;
    x->memcursor = 0;
    x->memmode = 1;
    x->cursor = x->valid = 0;
    x->eof = 0;
    return RUX_ERR_NONE;
}

// A handle passed to toolfile_newhandle() is left alone. The tool file stays in memory mode with
// nothing to read, so toolfile_getc() answers -1 from then on.
RUX_API void toolfile_freebuffer(t_toolfile *x) {
    if (!valid(x) || !x->memory || !x->ownsmemory) return;
    sysmem_freehandle(x->memory);
    x->memory = nullptr;
    x->memsize = x->memcursor = 0;
}

RUX_API long toolfile_setmode(t_toolfile *x, long mode) {
    if (!valid(x) || (mode != 2 && mode != 3 && mode != 5)) return 1;
    x->mode = static_cast<int32_t>(mode);
    if (mode == 5) {
        long position = static_cast<long>(toolfile_tell(x));
        // Seeking to the current position writes out a writer's buffer or drops a reader's
        // read-ahead, which brings the file's own position level with the logical one.
        toolfile_seek(x, position);
        // The symbol's thing field carries the position as a plain number, not as a pointer to
        // follow.
        gensym("##%pdm%##")->thing = reinterpret_cast<void *>(static_cast<intptr_t>(position));
    }
    return 0;
}

}  // extern "C"
