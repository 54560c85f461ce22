// The file handle record and the makers that the path functions and the collective reader use.
#pragma once

#include <cstdint>

#include "rux_sysfile.h"

// A handle is memory-backed when `memory` is set, a window when SYSFILE_FLAG_WINDOW is set,
// otherwise a native file.
struct t_sysfile {
    int fd;               // the platform's descriptor; -1 for memory files
    uint32_t flags;       // SYSFILE_FLAG_*
    t_ptr_size start;     // a window's offset in the native file, or the data's offset in memory
    t_ptr_size length;    // a window's or the memory's length
    t_ptr_size position;  // a memory file's position, relative to start
    void *memory;         // a holder whose first word is the data pointer, or null
    t_object *owner;      // told "fclose" when the handle is closed, or null
};

enum : uint32_t {
    SYSFILE_FLAG_WINDOW = 0x1,
    SYSFILE_FLAG_HANDLE = 0x20,   // memory is the caller's t_handle
    SYSFILE_FLAG_POINTER = 0x40   // memory is a holder made here for the caller's pointer
};

namespace rux {

// A native handle over an open descriptor, which the handle then owns; null when out of memory
// (the descriptor is then closed).
t_sysfile *sysfile_fromfd(int fd);

// Turns a native handle into a read-only window onto [start, start + length) of its file and
// moves the file position to its start.
t_rux_err sysfile_makewindow(t_sysfile *f, t_ptr_size start, t_ptr_size length);

// The reader's twin with a 32-bit count, for the asynchronous file worker.
t_rux_err sysfile_readcount(t_sysfile *f, uint32_t *count, void *buffer);

}  // namespace rux
