// The buffer object classes for plug-ins: "pxm_gl_vbo", one vertex buffer object bound as one of
// the fixed-function vertex arrays, and "pxm_gl_pbo", one pixel buffer object filled from matrices,
// the frame buffer or a texture and copied back into matrices. Every buffer entry point goes
// through the current context's procedure table.
#pragma once

#include <cstdint>

#include "pxm_gl_ob3d.h"
#include "rux_types.h"

struct t_pxm_gl_vbo {
    t_object ob;
    void *data;        // the client data while uploading, then null
    int32_t kind;      // 1 colour index, 2 vertex, 3 texture coordinate, 4 normal, 5 colour, 6 edge flag, 7 and 8 no array
    int32_t datatype;  // GL type of the array
    int32_t target;    // GL_ELEMENT_ARRAY_BUFFER for kind 1, else GL_ARRAY_BUFFER
    int32_t usage;
    int32_t components;
    int32_t stride;
    int64_t size;  // bytes uploaded
    int32_t id;    // GL buffer name, -1 none
};

struct t_pxm_gl_pbo {
    t_object ob;
    t_pxm_ob3d *ob3d;
    int32_t name;  // GL buffer name, -1 none
    int64_t size;  // bytes of the allocated buffer
    int32_t planecount;
    int32_t offset[2];  // x, y of the window read and written
    int32_t dim[2];     // width, height in pixels
    void *mapped;
    t_symbol *type;  // char, long or float32 (any other word counts as char)
    int32_t datatype;
    t_symbol *target;
    int32_t gltarget;
    t_symbol *usage;
    int32_t glusage;
    int32_t destroy;     // delete the buffer before the next bind
    int32_t reallocate;  // make it again before the next bind
};

namespace pxm::gl {

// Register the classes once (after the texture class); answer them.
t_class *pxm_gl_vbo_init();
t_class *pxm_gl_pbo_init();

// The GL usage hint of a usage word ("stream_draw" ... "dynamic_copy"); GL_STREAM_DRAW for others.
int32_t pxm_gl_pbo_usage_from_symbol(t_symbol *s);

}  // namespace pxm::gl
