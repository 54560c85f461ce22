// The tool-file record and the internals that the binary binbuf format and the file object use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rux_object.h"
#include "rux_sysfile.h"
#include "rux_toolfile.h"

struct t_toolfile {
    t_object ob;
    t_sysfile *file;   // null in memory mode
    int16_t eof;       // the end was reached
    int16_t writing;   // made for writing
    int16_t path;
    int32_t cursor;    // next byte of the buffer
    int32_t valid;     // reading: end of the valid bytes
    int32_t bufend;    // writing: end of the buffer
    unsigned char buffer[512];
    int16_t error;     // writing: the platform's error of the last failed write
    int16_t readerror; // a read failed
    t_handle memory;   // memory mode: the bytes read from
    int16_t memlock;   // the handle's lock flag before a reader over it was made
    int32_t mode;
    int16_t memmode;   // reading from `memory`
    int16_t ownsmemory;  // `memory` was made by toolfile_loadtomemory
    size_t memsize;    // memory mode: bytes of `memory` that may be read
    size_t memcursor;  // memory mode: next byte
};

namespace rux {

// The error of the last toolfile_new that failed (the platform's error number, or -1).
int toolfile_lasterror();

// A writer over a file opened elsewhere, which the tool file then owns.
t_toolfile *toolfile_fromsysfile(t_sysfile *f, bool writing);
// Writes out a writer's buffer: 0, or the platform's error.
int toolfile_flush(t_toolfile *x);
// Writes out the buffer and lets go of the file, which stays open and is the caller's to
// close. 0, or the error of the first failed write.
int toolfile_detach(t_toolfile *x);
// The logical position of reading or writing.
size_t toolfile_tell(t_toolfile *x);

}  // namespace rux
