// The slab "pxm_gl_slab": a 3-D object that runs its shader over up to eight input textures by
// drawing a screen-filling quad (or a grid of quads) captured into its output texture. Its files
// share this record and these operations; nothing here is exported.
#ifndef PXM_GL_SLAB_H
#define PXM_GL_SLAB_H

#include <cstdint>

#include "matrix/gl/pxm_gl_texture_internal.h"
#include "pxm_gl_ob3d.h"
#include "rux_atom.h"
#include "rux_class.h"

constexpr int kPxmSlabInputs = 8;

struct t_pxm_gl_slab {
    t_object ob;
    t_pxm_ob3d *ob3d;
    t_symbol *shape;
    t_symbol *type;
    int32_t adapt;
    int32_t dim[2];
    int32_t subdiv[2];
    float depth;
    float rect[4];
    int32_t edges[4];
    int32_t wrap[4];
    float texrect[4 * kPxmSlabInputs];
    int32_t displaylist;
    int32_t listid;  // -1 none
    int32_t update;
    int64_t quadcount;
    float *vertices;  // x, y, z per vertex, 4 vertices a quad
    int64_t vertexfloats, vertexbytes;
    float **texcoords;  // per set: s, t per vertex
    int64_t texcoordfloats, texcoordbytes;
    int32_t texcoordsets;
    int32_t activeinput;
    int32_t inputs;
    int32_t firstmatrix;
    t_symbol *colormode;
    int32_t matrixinput[kPxmSlabInputs];
    t_pxm_gl_texture *intextures[kPxmSlabInputs];
    t_symbol *inputnames[kPxmSlabInputs];
    t_pxm_gl_texture *outtexture;
    t_object *shader;
    double dimscale[2];
};

namespace pxm::gl {

// Registers "pxm_gl_slab" once; answers the class.
t_class *pxm_gl_slab_init();
t_pxm_gl_slab *pxm_gl_slab_new(t_symbol *drawto);
void pxm_gl_slab_free(t_pxm_gl_slab *x);

// Inputs: the shared "texture" and "capture" lists follow the inputs in use; own textures are
// made for inputs that have none.
void pxm_gl_slab_update(t_pxm_gl_slab *x);
// "pxm_matrix" name / "pxm_gl_texture" name into the active input; 'EROR' for an unknown name.
long pxm_gl_slab_matrix_input(t_pxm_gl_slab *x, t_symbol *s, long ac, t_atom *av);
long pxm_gl_slab_texture_input(t_pxm_gl_slab *x, t_symbol *s, long ac, t_atom *av);
// "sendinput" [n] message arguments: to input n (1 to 8) or, without a number, to every input,
// each only when it holds the slab's own texture; any other number reaches no input.
long pxm_gl_slab_sendinput(t_pxm_gl_slab *x, t_symbol *s, long ac, t_atom *av);
// A texture of the slab's destination named with a unique symbol, showing black until fed.
t_pxm_gl_texture *pxm_gl_slab_new_texture(t_pxm_gl_slab *x);

// A message to an object: its attribute when it has one of that name, else its method.
void pxm_gl_slab_send(void *o, t_symbol *msg, long ac, t_atom *av);

// Geometry: freed and built again from shape, rect, texrect, depth and subdiv; 'INVP' (and no
// geometry) when it cannot be allocated or would be too large to draw in one call.
long pxm_gl_slab_build_geometry(t_pxm_gl_slab *x);
void pxm_gl_slab_free_geometry(t_pxm_gl_slab *x);
// Draws the geometry (or the compiled list) in the current context.
void pxm_gl_slab_draw_geometry(t_pxm_gl_slab *x);
// The array drawing of the geometry; compiled into the display list too.
void pxm_gl_slab_draw_arrays(t_pxm_gl_slab *x);
// The slab's "ob3d_draw".
long pxm_gl_slab_draw(t_pxm_gl_slab *x);

// Adds the attributes to the class.
void pxm_gl_slab_add_attributes(t_class *c);

}  // namespace pxm::gl

#endif
