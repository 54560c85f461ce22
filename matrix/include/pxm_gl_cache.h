/* Geometry caches: one typed array of vertex data (a run of elements, each of `components`
 * values of one GL data type) in a single block, with what GL needs to draw it as a client
 * array, in a display list or from a vertex buffer. The record is plain: callers read and set
 * its fields directly. pxm_gl_cache_new allocates the record with pxm_getbytes; free and
 * destroy release what the record points to, never the record itself, which its owner frees
 * with pxm_freebytes(cache, sizeof(t_pxm_gl_cache)).
 *
 * Component c of element e lies at byte (e * components + c) * datasize from data; stride is
 * handed to GL only. Sizes are limited to what the 32-bit fields hold: a request past that is
 * refused with PXM_ERR_INVALID_PTR. */
#ifndef PXM_GL_CACHE_H
#define PXM_GL_CACHE_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_object.h"
#include "rux_types.h"

PXM_BEGIN_DECLS

/* Values of buffer_kind. */
#define PXM_GL_CACHE_DISPLAYLIST 2
#define PXM_GL_CACHE_VERTEXBUFFER 4

typedef struct t_pxm_gl_cache {
    void *data;            /* the element block */
    int32_t size;          /* bytes allocated at data */
    int32_t owns_data;     /* 1: the cache allocated the block and frees it */
    int32_t buffer_kind;   /* GPU object kept for the cache: 2 display list, 4 vertex buffer */
    int32_t buffer_target; /* GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER; -1 none */
    int32_t buffer_bytes;  /* bytes uploaded into the vertex buffer */
    int32_t datatype;      /* GL_UNSIGNED_BYTE, GL_INT, GL_UNSIGNED_INT, GL_FLOAT or GL_DOUBLE; -1 */
    int32_t datasize;      /* bytes per component */
    int32_t primitive;     /* GL primitive mode the elements are meant for; -1 */
    int32_t prim_verts;    /* vertices per primitive of that mode */
    int32_t count;         /* resize stores count x components; the mesh keeps elements here */
    int32_t strip_count;   /* runs drawn one after the other */
    int32_t strip_length;  /* elements per run */
    int32_t capacity;      /* elements the block was sized for (the mesh: values) */
    int32_t components;    /* components per element */
    int32_t stride;        /* bytes from one element to the next; 0 packed */
    int32_t offset;        /* reserved, 0 */
    int32_t last_capacity; /* capacity before the mesh last prepared the cache */
    int32_t usage;         /* usage hint of the vertex buffer, GL_STATIC_DRAW after reset */
    int32_t valid;         /* the cache holds data to draw */
    int32_t dirty;         /* set with valid; read by no code of the library */
    int32_t filled;        /* fill mark, cleared by clear and grow */
    int32_t grow_factor;   /* elements added per appended element when append runs out of room */
    int32_t gl_id;         /* display list or vertex buffer name; -1 none */
} t_pxm_gl_cache;

/* A new cache of count elements of `components` values of the type (reset first); null when the
 * record cannot be allocated. */
PXM_API t_pxm_gl_cache *pxm_gl_cache_new(long count, long components, long datatype);
/* buffer_destroy, clear, then every field to its reset value. */
PXM_API t_pxm_result pxm_gl_cache_reset(t_pxm_gl_cache *cache);
/* Frees an owned block; data null and size, filled, capacity, owns_data 0. */
PXM_API t_pxm_result pxm_gl_cache_clear(t_pxm_gl_cache *cache);
/* A block of size + bytes (the first bytes kept when `keep`); capacity and filled 0, valid and
 * dirty 1. PXM_ERR_INVALID_PTR for a new size of 0 or past 32 bits, PXM_ERR_GENERIC when the
 * block cannot be had (the old block stays). 0 for a null cache. */
PXM_API t_pxm_result pxm_gl_cache_grow(t_pxm_gl_cache *cache, long bytes, long keep);
/* Grows by count x components values of the type (so a block already there is enlarged, not
 * replaced); capacity count, count count x components. */
PXM_API t_pxm_result pxm_gl_cache_resize(t_pxm_gl_cache *cache, long count, long components, long datatype, long keep);
/* Writes the first values of one source element into each of n elements from element
 * `capacity` (append) or `index` (replace), growing the block by grow_factor x n elements at a
 * time until they fit. No count field changes. PXM_ERR_GENERIC when the type's size is not the
 * cache's, PXM_ERR_MISMATCH_TYPE for a type that cannot be copied. */
PXM_API t_pxm_result pxm_gl_cache_append(t_pxm_gl_cache *cache, const void *source, long n, long components, long datatype);
PXM_API t_pxm_result pxm_gl_cache_replace(t_pxm_gl_cache *cache, long index, const void *source, long n, long components,
                                          long datatype);
/* 1 when every component of element a lies strictly within the tolerance of element b's, in the
 * cache's type; 0 otherwise, also for elements outside the block. */
PXM_API long pxm_gl_cache_compare(t_pxm_gl_cache *cache, long a, long b, double tolerance);
/* Float caches: drops every element that matches an earlier kept one within the tolerance,
 * keeping the others in their order, and resizes to the kept count. */
PXM_API t_pxm_result pxm_gl_cache_weld(t_pxm_gl_cache *cache, double tolerance);
/* Deletes the display list or vertex buffer named by gl_id (in the current context);
 * PXM_ERR_GENERIC for any other buffer_kind. */
PXM_API t_pxm_result pxm_gl_cache_buffer_destroy(t_pxm_gl_cache *cache);
/* buffer_destroy, then clear. destroy answers PXM_ERR_INVALID_PTR for null, free 0. */
PXM_API t_pxm_result pxm_gl_cache_destroy(t_pxm_gl_cache *cache);
PXM_API t_pxm_result pxm_gl_cache_free(t_pxm_gl_cache *cache);
/* 1 for GL_UNSIGNED_BYTE, 8 for GL_DOUBLE, 4 for any other type. */
PXM_API long pxm_gl_cache_datasize_from_datatype(long datatype);
/* char GL_UNSIGNED_BYTE, long GL_UNSIGNED_INT, float32 GL_FLOAT, float64 GL_DOUBLE, anything
 * else GL_FLOAT. */
PXM_API long pxm_gl_cache_datatype_from_symbol(t_symbol *type);

PXM_END_DECLS

#endif
