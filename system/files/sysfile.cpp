// File handles: byte I/O, positioning, end of file, closing, and the memory openers.
#include "sysfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "rux_object.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "platform/plat_file.h"
#include "platform/threads/plat_signalpipe.h"

namespace {

// The holder made for a caller's pointer: the data pointer first, as in a handle.
struct PointerHolder {
    char *data;
    // The size given at opening; memory_capacity takes it as the limit to which sysfile_seteof may
    // extend the file.
    t_ptr_size size;
};

// An errno of 0 would read as success to the callers, so EIO stands in for it.
int errno_or_io() { return errno ? errno : EIO; }

// Cleared memory gives a file with no flags, no memory and position 0. Only the descriptor needs
// setting, since 0 is a valid one and sysfile_close would close it; -1 means none.
t_sysfile *sysfile_alloc() {
    auto *f = reinterpret_cast<t_sysfile *>(sysmem_newptrclear(sizeof(t_sysfile)));
    if (f) f->fd = -1;
    return f;
}

bool is_memory(const t_sysfile *f) { return f->memory != nullptr; }
// Memory is tested first, so a file that has memory never counts as a window, whatever its flags
// say.
bool is_window(const t_sysfile *f) { return !is_memory(f) && (f->flags & SYSFILE_FLAG_WINDOW); }

// A handle and a PointerHolder both begin with the data pointer, so one dereference serves both.
// It is fetched anew for each read rather than kept in the file.
char *memory_data(const t_sysfile *f) { return *static_cast<char **>(f->memory); }

// How far the memory behind a memory file reaches.
t_ptr_size memory_capacity(const t_sysfile *f) {
    if (f->flags & SYSFILE_FLAG_POINTER) return static_cast<PointerHolder *>(f->memory)->size;
    return sysmem_handlesize(static_cast<t_handle>(f->memory));
}

t_rux_err native_position(const t_sysfile *f, t_ptr_size &pos) {
    off_t p = lseek(f->fd, 0, SEEK_CUR);
    if (p < 0) return errno_or_io();
    pos = static_cast<t_ptr_size>(p);
    return 0;
}

// Large reads go in pieces, and a quit request (a signal) between two pieces ends one early
// with EINTR: reading a document of hundreds of megabytes must not keep the program from quitting.
constexpr t_ptr_size kReadPiece = t_ptr_size(8) << 20;

// `count` goes in as the bytes wanted and comes out as the bytes delivered, on errors too, so a
// caller can tell how much of the buffer is filled.
t_rux_err native_read(int fd, t_ptr_size &count, void *buffer) {
    t_ptr_size done = 0;
    char *out = static_cast<char *>(buffer);
    while (done < count) {
        // The first piece is always tried, whatever is pending. With 20 MB wanted and a first read
        // that gives the full 8 MB, a quit request then ends the call with a count of 8 MB and
        // EINTR.
        if (done && plat::signalpipe_pending()) {
            count = done;
            return EINTR;
        }
        ssize_t n = ::read(fd, out + done, std::min(count - done, kReadPiece));
        // A signal that interrupts the read itself loses nothing: the loop goes round with `done`
        // unchanged, and the test above decides whether to stop.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            count = done;
            return errno_or_io();
        }
        if (n == 0) break;  // a short read at the end is no error
        done += static_cast<t_ptr_size>(n);
    }
    count = done;
    return 0;
}

}  // namespace

namespace rux {

// Takes over the descriptor: when no file can be made it is closed here, so the caller must not
// close it again.
t_sysfile *sysfile_fromfd(int fd) {
    t_sysfile *f = sysfile_alloc();
    if (!f) {
        plat::file_close(fd);
        return nullptr;
    }
    f->fd = fd;
    return f;
}

// Limits an open native file to `length` bytes from byte `start`. The descriptor's own offset
// serves as the window's position from here on, which is why it is moved to `start`; the
// `position` field matters to memory files only.
t_rux_err sysfile_makewindow(t_sysfile *f, t_ptr_size start, t_ptr_size length) {
    if (!f || is_memory(f) || f->fd < 0) return RUX_ERR_GENERIC;
    f->flags |= SYSFILE_FLAG_WINDOW;
    f->start = start;
    f->length = length;
    f->position = 0;
    if (lseek(f->fd, static_cast<off_t>(start), SEEK_SET) < 0) return errno_or_io();
    return 0;
}

t_rux_err sysfile_readcount(t_sysfile *f, uint32_t *count, void *buffer) {
    if (!count) return RUX_ERR_GENERIC;
    // The count goes through a full-size variable because sysfile_read takes a t_ptr_size. It
    // comes back no larger than it went in, so narrowing it again loses nothing.
    t_ptr_size n = *count;
    t_rux_err err = sysfile_read(f, &n, buffer);
    *count = static_cast<uint32_t>(n);
    return err;
}

}  // namespace rux

extern "C" {

// The end shows differently by kind: a memory file or a plain file gives a count of 0 and no
// error, while a window gives SYSFILE_ERR_EOF. Callers that loop must accept both.
RUX_API t_rux_err sysfile_read(t_sysfile *f, t_ptr_size *count, void *buffer) {
    if (!f || !count) return RUX_ERR_GENERIC;
    if (*count && !buffer) {
        *count = 0;
        return RUX_ERR_GENERIC;
    }
    if (is_memory(f)) {
        t_ptr_size avail = f->length > f->position ? f->length - f->position : 0;
        t_ptr_size n = std::min(*count, avail);
        if (n) std::memcpy(buffer, memory_data(f) + f->start + f->position, n);
        f->position += n;
        *count = n;
        return 0;
    }
    if (is_window(f)) {
        t_ptr_size pos = 0;
        if (t_rux_err err = native_position(f, pos)) {
            *count = 0;
            return err;
        }
        // Both ends are offsets in the underlying file. With start 100 and length 50, a read of 40
        // bytes at offset 130 is cut to 20, and one at 150 is at the end.
        t_ptr_size end = f->start + f->length;
        if (pos >= end) {
            *count = 0;
            return SYSFILE_ERR_EOF;
        }
        *count = std::min(*count, end - pos);
    }
    return native_read(f->fd, *count, buffer);
}

// Goes on after partial writes, so success means that the whole count was written; after an error
// `count` holds the part that was.
RUX_API t_rux_err sysfile_write(t_sysfile *f, t_ptr_size *count, const void *buffer) {
    if (!f || !count) return RUX_ERR_GENERIC;
    // Memory files and windows are read-only views.
    if (is_memory(f) || is_window(f) || (*count && !buffer)) {
        *count = 0;
        return RUX_ERR_GENERIC;
    }
    t_ptr_size done = 0;
    const char *in = static_cast<const char *>(buffer);
    while (done < *count) {
        ssize_t n = ::write(f->fd, in + done, *count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *count = done;
            return errno_or_io();
        }
        done += static_cast<t_ptr_size>(n);
    }
    *count = done;
    return 0;
}

RUX_API t_rux_err sysfile_geteof(t_sysfile *f, t_ptr_size *length) {
    if (!f || !length) return RUX_ERR_GENERIC;
    if (is_memory(f) || is_window(f)) {
        *length = f->length;
        return 0;
    }
    struct stat st;
    if (fstat(f->fd, &st) != 0) {
        *length = 0;
        return errno_or_io();
    }
    *length = static_cast<t_ptr_size>(st.st_size);
    return 0;
}

RUX_API t_rux_err sysfile_seteof(t_sysfile *f, t_ptr_size length) {
    if (!f) return RUX_ERR_GENERIC;
    if (is_memory(f)) {
        // Only the visible length changes; the memory is never resized. A 100-byte pointer file
        // can be cut to 40 and set back to 100, but 101 is refused.
        if (length > memory_capacity(f)) return RUX_ERR_GENERIC;
        f->length = length;
        // Keeps the position within the new length.
        if (f->position > length) f->position = length;
        return 0;
    }
    // A window is a read-only view onto someone else's file.
    if (is_window(f)) return RUX_ERR_GENERIC;
    if (ftruncate(f->fd, static_cast<off_t>(length)) != 0) return errno_or_io();
    return 0;
}

RUX_API t_rux_err sysfile_getpos(t_sysfile *f, t_ptr_size *position) {
    if (!f || !position) return RUX_ERR_GENERIC;
    if (is_memory(f)) {
        *position = f->position;
        return 0;
    }
    t_ptr_size pos = 0;
    // A window reports its position relative to its start: offset 130 with start 100 gives 30, and
    // an offset before the start gives 0.
    if (t_rux_err err = native_position(f, pos)) return err;
    *position = is_window(f) ? (pos > f->start ? pos - f->start : 0) : pos;
    return 0;
}

// Plain files leave the range to lseek, so they may be positioned past their end; memory files and
// windows are clamped to 0 through their length.
RUX_API t_rux_err sysfile_setpos(t_sysfile *f, long mode, long offset) {
    if (!f) return RUX_ERR_GENERIC;
    if (!is_memory(f) && !is_window(f)) {
        if (mode == SYSFILE_POS_NONE) return 0;
        int whence = mode == SYSFILE_POS_END ? SEEK_END : mode == SYSFILE_POS_CURRENT ? SEEK_CUR : SEEK_SET;
        if (lseek(f->fd, static_cast<off_t>(offset), whence) < 0) return errno_or_io();
        return 0;
    }
    const long long length = static_cast<long long>(f->length);
    const long long start = static_cast<long long>(f->start);
    long long target;  // relative to start
    switch (mode) {
    case SYSFILE_POS_START:
        target = std::clamp<long long>(offset, 0, length);
        break;
    case SYSFILE_POS_END:
        // Only offsets back from the end count. With length 50, -10 gives 40, -80 gives 0 and +5
        // stays at 50.
        target = length + std::clamp<long long>(offset, -length, 0);
        break;
    case SYSFILE_POS_CURRENT: {
        long long current;
        if (is_memory(f)) {
            current = start + static_cast<long long>(f->position);
        } else {
            t_ptr_size pos = 0;
            if (t_rux_err err = native_position(f, pos)) return err;
            current = static_cast<long long>(pos);
        }
        if (current >= start + length) return 0;
        // `current` includes `start` for both kinds, so the sum is clamped in those terms and then
        // made relative. With start 100, length 50 and current 130, an offset of 40 gives 150, a
        // target of 50.
        target = std::clamp<long long>(current + offset, start, start + length) - start;
        break;
    }
    default:
        return 0;
    }
    if (is_memory(f)) {
        f->position = static_cast<t_ptr_size>(target);
        return 0;
    }
    if (lseek(f->fd, static_cast<off_t>(start + target), SEEK_SET) < 0) return errno_or_io();
    return 0;
}

// The file is freed even when closing the descriptor fails, so `f` must not be used again whatever
// is returned.
RUX_API t_rux_err sysfile_close(t_sysfile *f) {
    if (!f) return RUX_ERR_GENERIC;
    t_rux_err err = 0;
    if (is_memory(f)) {
        // Frees the holder only. The caller's own data, and a handle given to sysfile_openhandle,
        // stay with the caller.
        if (f->flags & SYSFILE_FLAG_POINTER) sysmem_freeptr(f->memory);
    } else if (f->fd >= 0) {
        err = plat::file_close(f->fd);
    }
    // Fetched before the file is freed, as the message goes out afterwards; the owner may have
    // gone first, hence the check that it is alive.
    t_object *owner = f->owner;
    sysmem_freeptr(f);
    if (owner && rux::object_isalive_valid(owner)) object_method(owner, gensym("fclose"));
    return err;
}

RUX_API t_rux_err sysfile_spoolcopy(t_sysfile *src, t_sysfile *dst, t_ptr_size count) {
    if (!src || !dst) return RUX_ERR_GENERIC;
    // A count of 0 asks for the source's whole length. Copying still begins at both files' current
    // positions, so a source already partly read ends early.
    if (count == 0)
        if (t_rux_err err = sysfile_geteof(src, &count)) return err;
    char buffer[1024];
    while (count > 0) {
        t_ptr_size n = std::min<t_ptr_size>(count, sizeof(buffer));
        t_rux_err err = sysfile_read(src, &n, buffer);
        if (err && err != SYSFILE_ERR_EOF) return err;
        if (n == 0) break;  // the source ended before `count` bytes: copy what there was
        t_ptr_size written = n;
        // A write without error took all `n` bytes, so `n` can be subtracted below: 2500 bytes go
        // as 1024, 1024 and 452.
        if ((err = sysfile_write(dst, &written, buffer))) return err;
        count -= n;
    }
    return 0;
}

RUX_API t_rux_err sysfile_readtohandle(t_sysfile *f, t_handle *handle) {
    if (!f || !handle) return RUX_ERR_GENERIC;
    *handle = nullptr;
    t_ptr_size length = 0;
    if (t_rux_err err = sysfile_geteof(f, &length)) return err;
    t_handle h = sysmem_newhandle(length);
    // An empty file may have a handle without data; only a missing block for a nonzero length is a
    // failure.
    if (!h || (length && !*h)) {
        sysmem_freehandle(h);
        return RUX_ERR_GENERIC;
    }
    // Locked while its data pointer is in use by the read, then put back to its earlier lock
    // state.
    long was = sysmem_lockhandle(h, 1);
    t_ptr_size count = length;
    t_rux_err err = sysfile_read(f, &count, *h);
    sysmem_lockhandle(h, was);
    if (err && err != SYSFILE_ERR_EOF) {
        sysmem_freehandle(h);
        return err;
    }
    // Read from a later position, the file gives fewer bytes: keep only what was read.
    if (count < length) sysmem_resizehandle(h, count);
    *handle = h;
    return 0;
}

RUX_API t_rux_err sysfile_readtoptr(t_sysfile *f, char **ptr) {
    if (!f || !ptr) return RUX_ERR_GENERIC;
    *ptr = nullptr;
    t_ptr_size length = 0;
    if (t_rux_err err = sysfile_geteof(f, &length)) return err;
    // At least one byte is asked for, so an empty file still yields a pointer rather than looking
    // like a failure.
    char *p = sysmem_newptr(length ? length : 1);
    if (!p) return RUX_ERR_GENERIC;
    t_ptr_size count = length;
    t_rux_err err = sysfile_read(f, &count, p);
    if (err && err != SYSFILE_ERR_EOF) {
        sysmem_freeptr(p);
        return err;
    }
    if (count && count < length) {
        // If shrinking fails the larger block is kept, as it already holds the data.
        char *q = sysmem_resizeptr(p, count);
        if (q) p = q;
    }
    *ptr = p;
    return 0;
}

RUX_API t_rux_err sysfile_openhandle(t_handle handle, long flags, t_sysfile **f) {
    if (!f) return RUX_ERR_GENERIC;
    *f = nullptr;
    if (!handle) return RUX_ERR_GENERIC;
    t_sysfile *file = sysfile_alloc();
    if (!file) return RUX_ERR_OUT_OF_MEMORY;
    file->flags = static_cast<uint32_t>(flags) | SYSFILE_FLAG_HANDLE;
    // Callers' flags cannot change the kind: a stray pointer flag would make memory_capacity and
    // sysfile_close treat the handle as a PointerHolder.
    file->flags &= ~(SYSFILE_FLAG_WINDOW | SYSFILE_FLAG_POINTER);
    file->memory = handle;
    file->length = sysmem_handlesize(handle);
    *f = file;
    return 0;
}

RUX_API t_rux_err sysfile_openptrsize(char *ptr, t_ptr_size size, long flags, t_sysfile **f) {
    if (!f) return RUX_ERR_GENERIC;
    *f = nullptr;
    // A null pointer is accepted with size 0, giving an empty file. It still counts as a memory
    // file, because `memory` points to the holder and not to the data.
    if (!ptr && size) return RUX_ERR_GENERIC;
    t_sysfile *file = sysfile_alloc();
    auto *holder = reinterpret_cast<PointerHolder *>(sysmem_newptr(sizeof(PointerHolder)));
    // Both allocations are tested together, so that when one fails the other is given back.
    if (!file || !holder) {
        sysmem_freeptr(file);
        sysmem_freeptr(holder);
        return RUX_ERR_OUT_OF_MEMORY;
    }
    holder->data = ptr;
    holder->size = size;
    file->flags = static_cast<uint32_t>(flags) | SYSFILE_FLAG_POINTER;
    file->flags &= ~(SYSFILE_FLAG_WINDOW | SYSFILE_FLAG_HANDLE);
    file->memory = holder;
    file->length = size;
    *f = file;
    return 0;
}

}  // extern "C"
