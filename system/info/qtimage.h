// The movie framework's image importer, the fallback for picture files that the toolkit's
// decoders do not read. This build has no movie framework: every import fails.
#pragma once

#include "rux_fileformat.h"
#include "rux_types.h"

// Import options: a flag word, the pixel format asked for and two buffers the importer may
// allocate (freed with sysmem_freeptr by the caller).
struct t_qti_extra {
    long flags;
    t_fourcc pixelformat;
    void *buffer1;
    void *buffer2;
};

// An imported picture: its rectangle and its locked pixel memory.
struct t_qtimage_picture {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
    unsigned char *pixels;
    long rowbytes;
};

extern "C" {

// A new cleared options record (sysmem_newptrclear), null when memory is exhausted.
t_qti_extra *qti_extra_new(void);

// Imports a picture file: 0 and the picture on success, -1 otherwise.
long qtimage_open(const char *name, short path, t_qtimage_picture **picture, t_qti_extra *extra);

// Releases a picture that qtimage_open made.
void qtimage_dispose(t_qtimage_picture *picture);

}
