/* The OpenGL sketch family: the classes "sketch", "sketch_image", "sketch_stroke_line" and
 * "sketch_stroke_basic2d" live in the "nobox" namespace; plug-ins make them with object_new and
 * drive them with object_method and object_method_typed.
 *
 * A sketch's "getoffscreen" and "getnative", and a sketch image's "getnative", answer a pointer
 * to the record below. The record describes the picture as it is when answered (a sketch first
 * finishes its drawing into it); it belongs to the object and stays valid until the next
 * message to the object. A sketch with full-scene antialiasing answers its picture at double
 * resolution. Query methods (argument code 14) answer through their result atom an object atom
 * holding a t_atomarray, which the caller frees with object_free, unless stated otherwise. */
#ifndef RUX_SKETCH_H
#define RUX_SKETCH_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* 32-bit pixels whose bytes are blue, green, red and alpha; the rows are stored bottom-up: the
 * first row in memory is the bottom row of the picture. */
typedef struct t_sketch_native {
    int32_t width;
    int32_t height;
    int32_t bytesperrow; /* from one row in memory to the next */
    void *bits;          /* the first row in memory; null when there is no picture */
} t_sketch_native;

RUX_END_DECLS

#endif
