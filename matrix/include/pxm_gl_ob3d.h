/* The shared record of every 3-D drawing object, its class record and attributes, the drawing
 * cycle around the object's own "ob3d_draw", the client lists of render destinations, geometry
 * chunks, and the patcher-side functions that tie a box to its library object. */
#ifndef PXM_GL_OB3D_H
#define PXM_GL_OB3D_H

#include <stdint.h>

#include "pxm_export.h"
#include "pxm_gl_context.h"
#include "pxm_linklist.h"
#include "pxm_object.h"
#include "rux_systhread.h"

PXM_BEGIN_DECLS

/* Class flags of pxm_ob3d_setup: each leaves out (or, 0x800 and 0x1000, adds) a group of
 * attributes and the GL state the group sets while drawing. */
#define PXM_OB3D_NO_ROTATION_SCALE 0x1
#define PXM_OB3D_NO_POLY_VARS 0x2
#define PXM_OB3D_NO_BLEND 0x4
#define PXM_OB3D_NO_TEXTURE 0x8
#define PXM_OB3D_NO_MATRIXOUTPUT 0x10
#define PXM_OB3D_AUTO_ONLY 0x20
#define PXM_OB3D_NO_DEPTH 0x80
#define PXM_OB3D_NO_ANTIALIAS 0x100
#define PXM_OB3D_NO_FOG 0x200
#define PXM_OB3D_NO_LIGHTING_MATERIAL 0x400
#define PXM_OB3D_HAS_LIGHTS 0x800
#define PXM_OB3D_HAS_CAMERA 0x1000
#define PXM_OB3D_IS_RENDERER 0x2000
#define PXM_OB3D_NO_COLOR 0x4000
#define PXM_OB3D_NO_TEXTURE_MESSAGE 0x8000

#define PXM_OB3D_MAX_TEXTURES 8

/* The 3-D record of a class: where an instance keeps its record pointer, and the class flags. */
typedef struct t_pxm_class3d {
    int32_t oboffset;
    int32_t flags;
} t_pxm_class3d;

typedef struct t_pxm_glchunk t_pxm_glchunk;

typedef struct t_pxm_ob3d {
    void *pxmob;
    int32_t enable;
    int32_t dest_dim[2];
    float position[3];
    float scale[3];
    float rotate[4]; /* angle in degrees, then the axis */
    float color[4];
    float aux_color[4];
    int32_t poly_mode[2];
    int32_t cull_face;
    float point_size;
    float line_width;
    int32_t blend_mode[2];
    int32_t blend_enable;
    int32_t smooth_shading;
    int32_t lighting_enable;
    int32_t two_sided;
    int32_t tex_map;
    float tex_plane_s[4];
    float tex_plane_t[4];
    int32_t auto_material;
    float shininess;
    float mat_ambient[4];
    float mat_diffuse[4];
    float mat_specular[4];
    float mat_emission[4];
    int32_t depth_enable;
    int32_t ui_point[2];
    int32_t axes;
    int32_t ortho;
    int32_t antialias;
    float fog;
    float fog_params[7];
    float camera[3];
    float lookat[3];
    float up[3];
    float lens_angle;
    float near_clip;
    float far_clip;
    float light_global_ambient[4];
    float light_ambient[4];
    float light_diffuse[4];
    float light_specular[4];
    float light_position[4];
    int32_t viewalign;
    int32_t matrixoutput;
    int32_t automatic;
    int32_t ui;
    t_symbol *shader;
    int32_t inherit_poly;
    int32_t inherit_depth;
    int32_t inherit_fog;
    int32_t inherit_color;
    int32_t inherit_texture;
    int32_t inherit_material;
    int32_t inherit_transform;
    int32_t inherit_all;
    t_symbol *capture[PXM_OB3D_MAX_TEXTURES];
    int32_t capturecount;
    t_symbol *texture[PXM_OB3D_MAX_TEXTURES];
    int32_t texturecount;
    int32_t reserved;
    int32_t layer;
    int32_t depth_clear;
    int32_t transform_reset;
    struct t_pxm_ob3d *prev_ob3d;
    void *render_ptr;
    t_pxm_glchunk *chunk;
    struct t_pxm_ob3d *next;
    t_symbol *dest_name;
    t_symbol *name;
    t_symbol *dest_sym;
    void *outlet;
    void *box;
    int32_t dirty;
    t_pxm_class3d *class3d;
} t_pxm_ob3d;

/* What drawing code hands around: the current context and the object's record. */
typedef struct t_pxm_gl_drawinfo {
    t_pxm_gl_context *context;
    t_pxm_ob3d *ob3d;
} t_pxm_gl_drawinfo;

/* The objects drawing to one destination, in the thing of "pxm_r3nd3r_<name>". A destination
 * walks the list holding the mutex; changed is set on every join, leave and layer change. */
typedef struct t_pxm_gl_clientlist {
    t_pxm_linklist *list;
    t_systhread_mutex mutex;
    int32_t changed;
} t_pxm_gl_clientlist;

/* A piece of geometry: a primitive, a float32 vertex matrix, an optional long index matrix, flags
 * (1 ignore textures, 2 normals, 4 colours, 8 edges) and the following chunk. A chunk owns its
 * matrices and every chunk behind it. */
struct t_pxm_glchunk {
    t_symbol *primitive;
    void *vertex_matrix;
    t_symbol *vertex_matrix_name;
    void *index_matrix;
    t_symbol *index_matrix_name;
    int32_t flags;
    t_pxm_glchunk *next;
};

/* Record and class. */
PXM_API t_pxm_class3d *pxm_ob3d_setup(t_class *c, long oboffset, long flags);
PXM_API void *pxm_ob3d_new(void *x, t_symbol *dest_name);
PXM_API void pxm_ob3d_free(void *x);
PXM_API t_pxm_ob3d *pxm_ob3d_get(void *x);
PXM_API t_pxm_result pxm_ob3d_set(void *x, t_pxm_ob3d *ob3d);
PXM_API void *ob3d_pxmob_get(t_pxm_ob3d *ob3d);
PXM_API long ob3d_enable_get(t_pxm_ob3d *ob3d);
PXM_API void ob3d_dest_dim_get(t_pxm_ob3d *ob3d, long *width, long *height);
PXM_API void ob3d_dest_dim_set(t_pxm_ob3d *ob3d, long width, long height);
PXM_API long ob3d_dirty_get(t_pxm_ob3d *ob3d);
PXM_API void ob3d_dirty_set(t_pxm_ob3d *ob3d, long dirty);
PXM_API void *ob3d_render_ptr_get(t_pxm_ob3d *ob3d);
PXM_API void ob3d_render_ptr_set(t_pxm_ob3d *ob3d, void *render_ptr);
PXM_API void *ob3d_outlet_get(t_pxm_ob3d *ob3d);
PXM_API long ob3d_ui_get(t_pxm_ob3d *ob3d);
PXM_API long ob3d_auto_get(t_pxm_ob3d *ob3d);
PXM_API t_pxm_ob3d *ob3d_next_get(t_pxm_ob3d *ob3d);
/* Starts the GL layer: registers its classes and interns the symbols it compares. */
PXM_API void pxm_gl_init(void);

/* Drawing cycle. */
PXM_API t_pxm_result ob3d_draw_begin(t_pxm_ob3d *ob3d, long setup);
PXM_API t_pxm_result ob3d_draw_preamble(t_pxm_ob3d *ob3d);
PXM_API t_pxm_result ob3d_draw_end(t_pxm_ob3d *ob3d, long flag);
PXM_API t_pxm_result pxm_gl_drawinfo_setup(void *x, t_pxm_gl_drawinfo *info);
PXM_API long pxm_gl_drawinfo_active_textures(t_pxm_gl_drawinfo *info);
PXM_API void pxm_gl_texcoord1f(t_pxm_gl_drawinfo *info, float s);
PXM_API void pxm_gl_texcoord2f(t_pxm_gl_drawinfo *info, float s, float t);
PXM_API void pxm_gl_texcoord3f(t_pxm_gl_drawinfo *info, float s, float t, float r);
PXM_API void pxm_gl_texcoord1fv(t_pxm_gl_drawinfo *info, const float *v);
PXM_API void pxm_gl_texcoord2fv(t_pxm_gl_drawinfo *info, const float *v);
PXM_API void pxm_gl_texcoord3fv(t_pxm_gl_drawinfo *info, const float *v);
PXM_API t_pxm_result pxm_gl_bindtexture(t_pxm_gl_drawinfo *info, t_symbol *name, long unit);
PXM_API t_pxm_result pxm_gl_unbindtexture(t_pxm_gl_drawinfo *info, t_symbol *name, long unit);
PXM_API t_pxm_result pxm_gl_dobindtexture(t_pxm_ob3d *ob3d, t_symbol *name, long unit);
PXM_API t_pxm_result pxm_gl_dounbindtexture(t_pxm_ob3d *ob3d, t_symbol *name, long unit);
PXM_API t_pxm_result pxm_gl_begincapture(t_pxm_gl_drawinfo *info, t_symbol *name);
PXM_API t_pxm_result pxm_gl_endcapture(t_pxm_gl_drawinfo *info, t_symbol *name);
PXM_API t_pxm_ob3d *pxm_gl_current_ob3d_get(void);
PXM_API t_pxm_ob3d *pxm_gl_current_ob3d_set(t_pxm_ob3d *ob3d);
PXM_API t_pxm_result pxm_ob3d_draw_chunk(t_pxm_ob3d *ob3d, t_pxm_glchunk *chunk);
PXM_API t_pxm_result pxm_ob3d_set_context(void *x);
/* The first argument is not read. y is turned: 0 at the top of the viewport. 0, or -1 with the
 * output zeroed when the projection fails. */
PXM_API long pxm_gl_screentoworld(void *unused, const float *screen, float *world);
PXM_API long pxm_gl_worldtoscreen(void *unused, const float *world, float *screen);

/* Destinations and client lists. slot is the thing of the destination's hidden symbol. */
PXM_API t_pxm_result pxm_ob3d_dest_name_set(void *x, void *attr, long ac, t_atom *av);
PXM_API t_pxm_result pxm_ob3d_join_client_list(t_pxm_ob3d *ob3d, void **slot);
PXM_API t_pxm_result pxm_ob3d_leave_client_list(t_pxm_ob3d *ob3d, void **slot);

/* Geometry chunks. new: a vertex matrix of vertexcount cells (and an index matrix of indexcount
 * cells when that is not 0); grid_new: a width x height vertex matrix and no index matrix; both
 * null when a part cannot be made. copy: a copy of the whole chain (names left empty) through
 * the pointer, 0; PXM_ERR_OUT_OF_MEM and null when any part cannot be made. delete frees the
 * chain. */
PXM_API t_pxm_glchunk *pxm_glchunk_new(t_symbol *primitive, long planecount, long vertexcount, long indexcount);
PXM_API t_pxm_glchunk *pxm_glchunk_grid_new(t_symbol *primitive, long planecount, long width, long height);
PXM_API t_pxm_result pxm_glchunk_copy(t_pxm_glchunk **copy, t_pxm_glchunk *chunk);
PXM_API void pxm_glchunk_delete(t_pxm_glchunk *chunk);

/* Patcher side. */
PXM_API void rux_ob3d_setup(void);
PXM_API t_pxm_result rux_pxm_ob3d_attach(void *box, void *pxmob, void *outlet);
PXM_API t_pxm_result rux_pxm_ob3d_detach(void *box);
PXM_API t_pxm_result rux_pxm_ob3d_assist(void *box, void *b, long kind, long index, char *text);

PXM_END_DECLS

#endif
