// The symbols of the shader layer, interned once.
#include <cstdio>

#include "matrix/gl/shader/pxm_gl_shader_internal.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Builds the table of symbols that the shader code compares by pointer instead of by text. Fixed
// names are interned one by one, and the numbered families for textures and lights are formatted
// into a buffer and stored by index. The accessor at the end runs this on its first call and hands
// out the same constant table from then on, so the indices used here are a contract with the code
// that reads the arrays.
ShaderSyms make_syms() {
    ShaderSyms s{};
    s.glsl = gensym("glsl");
    s.cg = gensym("cg");
    s.arb = gensym("arb");
    s.nv = gensym("nv");
    // The trailing underscore, as in float_ below, is there because the bare word is a C++
    // keyword.
    s.asm_ = gensym("asm");
    s.vertex = gensym("vertex");
    s.vp = gensym("vp");
    s.geometry = gensym("geometry");
    s.gp = gensym("gp");
    s.fragment = gensym("fragment");
    s.fp = gensym("fp");
    s.pixel = gensym("pixel");
    s.ps = gensym("ps");
    // The resets use this and "<unknown>" as placeholders, so that those fields hold a real symbol
    // instead of null.
    s.none = gensym("<none>");
    s.unknown = gensym("<unknown>");
    s.main = gensym("main");
    s.float_ = gensym("float");
    s.local = gensym("local");
    s.environment = gensym("environment");
    s.attribute = gensym("attribute");
    s.IDENTITY = gensym("IDENTITY");
    s.TRANSPOSE = gensym("TRANSPOSE");
    s.INVERSE = gensym("INVERSE");
    s.INVERSE_TRANSPOSE = gensym("INVERSE_TRANSPOSE");
    s.MODELVIEW_MATRIX = gensym("MODELVIEW_MATRIX");
    s.PROJECTION_MATRIX = gensym("PROJECTION_MATRIX");
    s.MODELVIEW_PROJECTION_MATRIX = gensym("MODELVIEW_PROJECTION_MATRIX");
    s.NORMAL_MATRIX = gensym("NORMAL_MATRIX");
    s.TEXTURE_MATRIX = gensym("TEXTURE_MATRIX");
    s.POSITION = gensym("POSITION");
    s.NORMAL = gensym("NORMAL");
    s.TANGENT = gensym("TANGENT");
    s.BITANGENT = gensym("BITANGENT");
    s.VERTEX_ATTR = gensym("VERTEX_ATTR");
    s.EDGEFLAG = gensym("EDGEFLAG");
    s.BLENDWEIGHT = gensym("BLENDWEIGHT");
    s.COLOR0 = gensym("COLOR0");
    s.COLOR1 = gensym("COLOR1");
    s.FOGCOORD = gensym("FOGCOORD");
    s.TEXCOORD = gensym("TEXCOORD");
    s.AMBIENT = gensym("AMBIENT");
    s.DIFFUSE = gensym("DIFFUSE");
    s.SPECULAR = gensym("SPECULAR");
    s.EMISSION = gensym("EMISSION");
    s.TEXDIM = gensym("TEXDIM");
    s.CAMERA_POSITION = gensym("CAMERA_POSITION");
    s.CAMERA_DIRECTION = gensym("CAMERA_DIRECTION");
    char buf[64];
    // The array index equals the number in the name, so TEXTUREn_MATRIX[3] is "TEXTURE3_MATRIX";
    // the shape function takes the texture unit from that index.
    for (int i = 0; i < 8; ++i) {
        std::snprintf(buf, sizeof buf, "TEXTURE%d_MATRIX", i);
        s.TEXTUREn_MATRIX[i] = gensym(buf);
        std::snprintf(buf, sizeof buf, "TEXCOORD%d", i);
        s.TEXCOORDn[i] = gensym(buf);
        std::snprintf(buf, sizeof buf, "TEXUNIT%d", i);
        s.TEXUNITn[i] = gensym(buf);
        std::snprintf(buf, sizeof buf, "TEXDIM%d", i);
        s.TEXDIMn[i] = gensym(buf);
    }
    // The order fixes the first index of LIGHT: LIGHT[2][5] is "LIGHT5_AMBIENT". Reordering the
    // list would change what each row means.
    static const char *const props[7] = {"POSITION", "DIRECTION", "AMBIENT", "DIFFUSE",
                                         "SPECULAR", "CUTOFF",    "EXPONENT"};
    for (int p = 0; p < 7; ++p) {
        for (int n = 0; n < 8; ++n) {
            std::snprintf(buf, sizeof buf, "LIGHT%d_%s", n, props[p]);
            s.LIGHT[p][n] = gensym(buf);
        }
        // Slot 8 holds the form without a number, so LIGHT[3][8] is "LIGHT_DIFFUSE" and a row has
        // nine entries.
        std::snprintf(buf, sizeof buf, "LIGHT_%s", props[p]);
        s.LIGHT[p][8] = gensym(buf);
    }
    s.pxm_gl_mesh = gensym("pxm_gl_mesh");
    s.pxm_gl_texture = gensym("pxm_gl_texture");
    s.get_cache = gensym("get_cache");
    s.rebuild = gensym("rebuild");
    s.texture = gensym("texture");
    s.width = gensym("width");
    s.height = gensym("height");
    s.depth = gensym("depth");
    s.camera = gensym("camera");
    s.lookat = gensym("lookat");
    s.source = gensym("source");
    s.assembly = gensym("assembly");
    s.params = gensym("params");
    return s;
}

}  // namespace

// The function-local static is built once, on the first call, even if threads race for it, and the
// reference stays valid until the program ends.
const ShaderSyms &shader_syms() {
    static const ShaderSyms syms = make_syms();
    return syms;
}

}  // namespace pxm::gl
