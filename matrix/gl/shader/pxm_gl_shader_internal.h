// The records of the shader layer: the shader object, its three programs and their parameters,
// and the symbols the shader code compares by identity. Shared by the program, parameter, state
// and back-end sources and by the shader object itself; nothing here is exported.
#ifndef PXM_GL_SHADER_INTERNAL_H
#define PXM_GL_SHADER_INTERNAL_H

#include <cstdint>

#include "pxm_gl_ob3d.h"
#include "pxm_object.h"
#include "rux_sysmem.h"
#include "rux_types.h"

struct t_pxm_gl_shader_param;

// Element kinds of a parameter's values.
enum : int32_t { PXM_GL_SHADER_PARAM_INT = 0, PXM_GL_SHADER_PARAM_BOOL = 1, PXM_GL_SHADER_PARAM_FLOAT = 2 };

// One value a program takes from outside: a uniform, a vertex attribute, an assembly local or
// environment parameter. The values live three times: as atoms (what was given), and shaped as
// floats (float kind) or ints (integer and boolean kinds). Counts always equal the arrays'
// lengths; an absent array has count 0.
struct t_pxm_gl_shader_param {
    t_object ob;
    t_symbol *name;       // "<none>" after reset
    t_symbol *program;    // program it is given to, or null
    t_symbol *state;      // GL state supplying the value, or null
    t_symbol *target;     // "environment", "local", "attribute", a bind's text, or "<unknown>"
    t_symbol *transform;  // "IDENTITY", "TRANSPOSE", "INVERSE", "INVERSE_TRANSPOSE" or null
    t_symbol *type;       // type name, "float" after reset
    int32_t unit;         // texture unit of a texture-matrix state
    int32_t elemsize;     // values per array element: columns x rows
    int32_t count;        // array length
    int32_t kind;         // PXM_GL_SHADER_PARAM_INT, _BOOL or _FLOAT
    int32_t rows;
    int32_t columns;
    t_atom *defaults;
    int32_t defaultcount;
    t_atom *values;  // count x elemsize atoms: longs for integer and boolean kinds, floats otherwise
    int32_t valuecount;
    float *floats;
    int32_t floatcount;
    int32_t *ints;
    int32_t intcount;
    int32_t dirty;     // 1 until a back-end has submitted the value
    void *cghandle;    // parameter handle of the Cg back-end; null none
    int32_t index;     // GLSL location, assembly register or env/local index; -1 unknown
};

// One program of a shader (vertex, geometry or fragment): identity, text, GL objects,
// parameters and geometry settings.
struct t_pxm_gl_shader_program {
    t_object ob;
    t_symbol *key;    // "<description path>:<program name>" when read from a description; else null
    t_symbol *name;   // "<none>" after reset
    t_symbol *file;   // file of the text, "<none>" after reset
    int32_t isobject; // 1 when file names a compiled Cg program
    t_symbol *entry;  // Cg entry, "main" after reset
    t_handle source;  // NUL-terminated text
    int32_t sourcelength;  // without the NUL; -1 while there is none
    char *compiled;        // compiled text, NUL-terminated, or null
    int32_t compiledsize;  // its size including the NUL
    int32_t instcount;
    t_pxm_gl_shader_param **params;
    int32_t paramcount;
    int32_t bindcount;    // parameters counted for this program while a description is read
    t_symbol *language;   // "<unknown>" after reset
    t_symbol *profile;
    int32_t *profileid;   // the chosen Cg profile number, or null
    void *cgprogram;
    char **cgargs;        // null-terminated option list, or null
    t_symbol *type;       // "vertex", "fragment" or "geometry" once loaded; "<unknown>" after reset
    int32_t gltarget;     // GL target of an assembly program
    int32_t stateflags;   // union of the state flags of the program's state parameters
    uint32_t moddate;     // modification date of the text's origin
    int32_t vertices_out;   // geometry settings: kept by reset
    t_symbol *input_type;
    t_symbol *output_type;
    int32_t globject;       // GLSL shader object or assembly program name; -1 none
};

// Program slots of a shader.
enum : int32_t { PXM_GL_SHADER_VERTEX = 0, PXM_GL_SHADER_GEOMETRY = 1, PXM_GL_SHADER_FRAGMENT = 2 };

constexpr int PXM_GL_SHADER_MAX_USERPARAMS = 256;
constexpr int PXM_GL_SHADER_MAX_TEXTURES = 8;
constexpr int PXM_GL_SHADER_MAX_SETTINGS = 8;

// The shader object's instance record.
struct t_pxm_gl_shader {
    t_object ob;
    t_pxm_ob3d *ob3d;
    t_object *drawobject;  // the drawing object named by the last "bind"; null after "unbind"
    int32_t unused0;
    t_symbol *shadername;  // attribute "shader"
    t_symbol *file;        // attribute "file", then the full path of the description read
    t_object *xmldoc;
    t_pxm_gl_shader_program *programs[3];  // vertex, geometry, fragment
    int32_t programcount;                  // 3
    t_pxm_gl_shader_param *userparams[PXM_GL_SHADER_MAX_USERPARAMS];
    int32_t userparamcount;
    t_symbol *prefer;
    t_symbol *language;    // "arb", "nv", "glsl", "cg"; empty at creation, null after dispose
    int32_t paramsdirty;   // 1 when every parameter must be submitted (and looked up) again
    int32_t reload;        // 1 when the description must be read again before use
    int32_t unused1;
    void *cgcontext;
    t_symbol *kind;        // "asm", "glsl", "cg"; empty at creation, null after dispose
    int32_t stateflags;
    int32_t verbose;
    t_object *textures[PXM_GL_SHADER_MAX_TEXTURES];
    int32_t textureowned[PXM_GL_SHADER_MAX_TEXTURES];
    int32_t texturecount;
    uint32_t moddate;
    t_symbol *compiler;
    int32_t unused2;
    int32_t built;         // GLSL: the linked program object; 0 none
    t_pxm_gl_shader_param *programsettings[PXM_GL_SHADER_MAX_SETTINGS];
    int32_t programsettingcount;
    uint64_t attribarrays;  // GLSL: the vertex attribute arrays a bind enabled for a mesh, by index
};

namespace pxm::gl {

// The symbols the shader code compares by identity, interned on first use.
struct ShaderSyms {
    // Kinds, languages and program types.
    t_symbol *glsl, *cg, *arb, *nv, *asm_, *vertex, *vp, *geometry, *gp, *fragment, *fp, *pixel, *ps;
    // Reset values and targets.
    t_symbol *none, *unknown, *main, *float_, *local, *environment, *attribute;
    // Transforms.
    t_symbol *IDENTITY, *TRANSPOSE, *INVERSE, *INVERSE_TRANSPOSE;
    // Matrix states.
    t_symbol *MODELVIEW_MATRIX, *PROJECTION_MATRIX, *MODELVIEW_PROJECTION_MATRIX, *NORMAL_MATRIX,
        *TEXTURE_MATRIX, *TEXTUREn_MATRIX[8];
    // Vertex data.
    t_symbol *POSITION, *NORMAL, *TANGENT, *BITANGENT, *VERTEX_ATTR, *EDGEFLAG, *BLENDWEIGHT, *COLOR0,
        *COLOR1, *FOGCOORD, *TEXCOORD, *TEXCOORDn[8];
    // Material, textures, camera.
    t_symbol *AMBIENT, *DIFFUSE, *SPECULAR, *EMISSION, *TEXUNITn[8], *TEXDIM, *TEXDIMn[8],
        *CAMERA_POSITION, *CAMERA_DIRECTION;
    // Lights: [property][light] with light 8 the unnumbered name (light 0).
    // Properties: POSITION, DIRECTION, AMBIENT, DIFFUSE, SPECULAR, CUTOFF, EXPONENT.
    t_symbol *LIGHT[7][9];
    // Other words.
    t_symbol *pxm_gl_mesh, *pxm_gl_texture, *get_cache, *rebuild, *texture, *width, *height, *depth,
        *camera, *lookat, *source, *assembly, *params;
};
const ShaderSyms &shader_syms();

// Whether a symbol names something: neither null nor the empty symbol.
inline bool shader_has_name(const t_symbol *s) { return s && s->name && s->name[0]; }

// Provided by the shader object; the back-ends call them.
//   Releases the loaded implementation: GL objects, programs reset, owned textures freed.
t_pxm_result pxm_gl_shader_dispose(t_pxm_gl_shader *x);
//   Posts a text line by line as console errors.
void pxm_gl_shader_post_text(const char *text);
//   The "params" dump of one program.
void pxm_gl_shader_dump_params(t_pxm_gl_shader *x, t_pxm_gl_shader_program *p);
//   The "source" (or, with `assembly`, the "assembly") dump of one program's text: the text
//   between START and END lines, or the error that the program has none (a null or empty text).
void pxm_gl_shader_dump_text(t_pxm_gl_shader *x, const t_pxm_gl_shader_program *p, bool assembly, const char *text);

}  // namespace pxm::gl

#endif
