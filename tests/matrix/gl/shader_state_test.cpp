// Parameters bound to GL and scene state: the flags of the state names and the three passes
// that refresh them from GL, the drawing object's textures and its camera.
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <vector>

#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/shader/pxm_gl_shader_state.h"
#include "ob3d_fixture.h"
#include "pxm_attr.h"
#include "pxm_gl_support.h"
#include "shader_record_fixture.h"

namespace {

using namespace pxm::gl;

using Mat = std::array<float, 16>;

// Column-major product a x b, as GL multiplies.
Mat mult(const Mat &a, const Mat &b) {
    // Starts at zero because the loops add into it. Entry c * 4 + row holds column c of that row;
    // for kProj x kShearMV, column 1 in row 0 is 2 * 2 = 4.
    Mat r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) r[c * 4 + row] += a[k * 4 + row] * b[c * 4 + k];
    return r;
}

std::vector<float> floats(const t_pxm_gl_shader_param *p) { return std::vector<float>(p->floats, p->floats + p->floatcount); }

// Leaves GL in modelview mode whatever stack was loaded, so later matrix calls in a test act on
// the modelview. For GL_TEXTURE the stack is that of the active texture unit.
void load(GLenum mode, const Mat &m) {
    glMatrixMode(mode);
    glLoadMatrixf(m.data());
    glMatrixMode(GL_MODELVIEW);
}

// A modelview with a shear in its upper 3 x 3 block (column 1 has 2 in row 0) and a translation.
const Mat kShearMV = {1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
// Not equal to its own transpose, so a swapped layout or a swapped product order would change the
// expected numbers.
const Mat kProj = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -1, -1, 1, 0, -2, 0};

class ShaderState : public shadertest::ShaderRecord {};

TEST_F(ShaderState, FlagsOfStateNames) {
    struct Case {
        const char *state;
        long flag;
        t_pxm_result result;
    };
    // Each known state has its own bit, so the flags of several states can be joined with OR. For
    // TEXCOORD0 to TEXCOORD7 the bit is 0x8000 shifted left by the number: 6 gives 0x200000. An
    // empty name is accepted with no bit, while NORMAL_MATRIX has no flag and is a type mismatch.
    const Case cases[] = {{"MODELVIEW_MATRIX", 0x1, 0},  {"PROJECTION_MATRIX", 0x2, 0}, {"TEXTURE_MATRIX", 0x8, 0},
                          {"POSITION", 0x20, 0},         {"COLOR1", 0x800, 0},         {"FOGCOORD", 0x4000, 0},
                          {"TEXCOORD0", 0x8000, 0},      {"TEXCOORD1", 0x10000, 0},    {"TEXCOORD6", 0x200000, 0},
                          {"TEXCOORD7", 0x400000, 0},    {"", 0, 0},                   {"NORMAL_MATRIX", 0, PXM_ERR_MISMATCH_TYPE},
                          {"NOT_A_STATE", 0, PXM_ERR_MISMATCH_TYPE}};
    for (const Case &c : cases) {
        long flag = -1;
        EXPECT_EQ(pxm_gl_shader_state_flag(gensym(c.state), &flag), c.result) << c.state;
        EXPECT_EQ(flag, c.flag) << c.state;
    }
    long a = 0, b = 0;
    pxm_gl_shader_state_flag(gensym("MODELVIEW_MATRIX"), &a);
    pxm_gl_shader_state_flag(gensym("TEXCOORD1"), &b);
    EXPECT_EQ(a | b, 0x10001);
    EXPECT_EQ(pxm_gl_shader_state_flag(nullptr, &a), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_gl_shader_state_flag(gensym("POSITION"), nullptr), PXM_ERR_INVALID_PTR);
}

TEST_F(ShaderState, MatricesComeFromGl) {
    load(GL_PROJECTION, kProj);
    load(GL_MODELVIEW, kShearMV);
    t_pxm_gl_shader_param *mv = add_param(0, "mv", "float", {}, "MODELVIEW_MATRIX");
    t_pxm_gl_shader_param *pr = add_param(0, "pr", "float", {}, "PROJECTION_MATRIX");
    t_pxm_gl_shader_param *mvp = add_param(2, "mvp", "mat4", {}, "MODELVIEW_PROJECTION_MATRIX");
    t_pxm_gl_shader_param *nm = add_param(2, "nm", "mat3", {}, "NORMAL_MATRIX");
    t_pxm_gl_shader_param *nm_local = add_param(2, "nml", "float", {}, "NORMAL_MATRIX");
    // add_param has already shaped the value as 9 floats, so the new target needs another
    // setvalueof; with no atoms it reshapes to 4 columns x 3 rows = 12 floats.
    nm_local->target = gensym("local");
    ASSERT_EQ(pxm_gl_shader_param_setvalueof(nm_local, nullptr, 0, nullptr), 0);
    ASSERT_EQ(nm_local->floatcount, 12);

    ASSERT_EQ(pxm_gl_shader_update_matrix_states(x_), 0);
    EXPECT_EQ(floats(mv), std::vector<float>(kShearMV.begin(), kShearMV.end()));
    EXPECT_EQ(floats(pr), std::vector<float>(kProj.begin(), kProj.end()));
    const Mat expected = mult(kProj, kShearMV);
    EXPECT_EQ(floats(mvp), std::vector<float>(expected.begin(), expected.end()));
    // The inverse of the shear: -2 where the shear had 2 (column 1, row 0), column-major.
    EXPECT_EQ(floats(nm), (std::vector<float>{1, 0, 0, -2, 1, 0, 0, 0, 1}));
    // The same nine numbers, with a zero after each three to make up the 4 floats per column of a
    // local target. The translation 5, 6, 7 plays no part.
    EXPECT_EQ(floats(nm_local), (std::vector<float>{1, 0, 0, 0, -2, 1, 0, 0, 0, 0, 1, 0}));
}

TEST_F(ShaderState, TextureMatricesComeFromTheirUnits) {
    const Mat scale2 = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    glActiveTexture(GL_TEXTURE1);
    load(GL_TEXTURE, scale2);
    // With unit 2 active, the pass has to switch units to read unit 1 and must then put unit 2
    // back, which is checked below.
    glActiveTexture(GL_TEXTURE2);
    t_pxm_gl_shader_param *t1 = add_param(0, "t1", "mat4", {}, "TEXTURE1_MATRIX");
    t_pxm_gl_shader_param *t3 = add_param(0, "t3", "mat4", {5}, "TEXTURE3_MATRIX");
    // A unit past the ones the capability record counts keeps its value.
    const int32_t units = context_.record.support->textureunits;
    // With 2 units counted, unit 1 is still read and unit 3 is out of range, so t3 keeps the 5
    // that filled its 16 floats. The real count is put back right after the pass.
    context_.record.support->textureunits = 2;
    ASSERT_EQ(pxm_gl_shader_update_matrix_states(x_), 0);
    context_.record.support->textureunits = units;
    EXPECT_EQ(floats(t1), std::vector<float>(scale2.begin(), scale2.end()));
    EXPECT_EQ(floats(t3), std::vector<float>(16, 5.f));
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE2);
    // Texture matrices belong to their unit, so unit 1 is made active to reset its matrix before
    // going back to unit 0.
    glActiveTexture(GL_TEXTURE1);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(ShaderState, MatrixPassNeedsTheLibrarysContextCurrent) {
    add_param(0, "mv", "float", {}, "MODELVIEW_MATRIX");
    pxm_gl_set_context(nullptr);
    EXPECT_EQ(pxm_gl_shader_update_matrix_states(x_), PXM_ERR_GENERIC);
}

// Transforms apply to a single 4 x 4 value only: a 9-float normal matrix or a 4-float colour
// keeps what its state gave it.
TEST_F(ShaderState, TransformsApplyToSixteenFloatValuesOnly) {
    load(GL_MODELVIEW, kShearMV);
    t_pxm_gl_shader_param *inv = add_param(0, "inv", "float", {}, "MODELVIEW_MATRIX", "INVERSE");
    t_pxm_gl_shader_param *tr = add_param(0, "tr", "float", {}, "MODELVIEW_MATRIX", "TRANSPOSE");
    t_pxm_gl_shader_param *nm = add_param(0, "nm", "mat3", {}, "NORMAL_MATRIX", "INVERSE_TRANSPOSE");
    t_pxm_gl_shader_param *colour = add_param(0, "c", "vec4", {1, 2, 3, 4}, "COLOR0", "TRANSPOSE");
    ASSERT_EQ(pxm_gl_shader_update_matrix_states(x_), 0);
    // The last column is the inverted translation: the inverse block times (5, 6, 7) gives 5 - 2 *
    // 6 = -7, 6 and 7, and the sign flips to 7, -6, -7.
    EXPECT_EQ(floats(inv), (std::vector<float>{1, 0, 0, 0, -2, 1, 0, 0, 0, 0, 1, 0, 7, -6, -7, 1}));
    EXPECT_EQ(floats(tr), (std::vector<float>{1, 2, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}));
    EXPECT_EQ(floats(nm), (std::vector<float>{1, 0, 0, -2, 1, 0, 0, 0, 1}));
    EXPECT_EQ(floats(colour), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(pxm_gl_shader_param_transform(nullptr), PXM_ERR_INVALID_PTR);
}

TEST_F(ShaderState, TexdimReadsTheDrawingObjectsTextures) {
    ASSERT_NE(pxm_gl_texture_init(), nullptr);
    t_pxm_gl_texture *a = pxm_gl_texture_new(gensym("gl4a_state_dest"));
    t_pxm_gl_texture *b = pxm_gl_texture_new(gensym("gl4a_state_dest"));
    ASSERT_TRUE(a && b);
    // The drawing object refers to its textures by these names, in the order of its texture
    // attribute: a first, then b.
    pxm_attr_setsym(a, gensym("name"), gensym("gl4a_texdim_a"));
    pxm_attr_setsym(b, gensym("name"), gensym("gl4a_texdim_b"));
    a->width = 320, a->height = 240, a->depth = 1;
    b->width = 64, b->height = 48, b->depth = 1;
    gltest::TestOb *ob = gltest::new_ob();
    t_symbol *names[2] = {gensym("gl4a_texdim_a"), gensym("gl4a_texdim_b")};
    pxm_attr_setsym_array(ob, gensym("texture"), 2, names);
    x_->drawobject = &ob->ob;

    t_pxm_gl_shader_param *d0 = add_param(0, "d0", "vec2", {}, "TEXDIM");
    t_pxm_gl_shader_param *d1 = add_param(0, "d1", "vec4", {}, "TEXDIM1");
    t_pxm_gl_shader_param *d2 = add_param(2, "d2", "vec3", {9, 9, 9}, "TEXDIM2");
    // The last lookup fails, which is the pass's answer; that parameter keeps its own value.
    EXPECT_EQ(pxm_gl_shader_update_texdim_states(x_), PXM_ERR_GENERIC);
    // The failure does not undo the parameters that could be filled. TEXDIM is the first texture
    // and TEXDIM1 the second; a vec2 takes width and height, and a vec4 gets width, height, depth
    // and a 1.
    EXPECT_EQ(floats(d0), (std::vector<float>{320, 240}));
    EXPECT_EQ(floats(d1), (std::vector<float>{64, 48, 1, 1}));
    EXPECT_EQ(floats(d2), (std::vector<float>{9, 9, 9}));
    long w = 0, h = 0, d = 0;
    // This index counts from 1, unlike the number in the state name: 2 is the second texture here,
    // the one TEXDIM1 reads. With two textures, 3 is past the end.
    EXPECT_EQ(pxm_gl_shader_texdim(x_, 2, &w, &h, &d), 0);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(pxm_gl_shader_texdim(x_, 3, &w, &h, &d), PXM_ERR_GENERIC);

    // The record drops its pointer before the object is freed, so TearDown never meets a dangling
    // one.
    x_->drawobject = nullptr;
    gltest::free_ob(ob);
    pxm_object_free(a);
    pxm_object_free(b);
}

TEST_F(ShaderState, LightsMaterialsAndCamera) {
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 45.f);
    const float pos3[4] = {1, 2, 3, 1};
    // GL transforms a light position by the modelview matrix current at the time of the call, so
    // identity is loaded to keep 1, 2, 3 unchanged.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT3, GL_POSITION, pos3);
    const float diffuse[4] = {0.25f, 0.5f, 0.75f, 1.f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    t_pxm_gl_shader_param *cutoff = add_param(0, "cut", "vec4", {9, 9, 9, 9}, "LIGHT_CUTOFF");
    t_pxm_gl_shader_param *light = add_param(0, "pos", "vec3", {}, "LIGHT3_POSITION");
    t_pxm_gl_shader_param *mat = add_param(2, "dif", "vec4", {}, "DIFFUSE");
    t_pxm_gl_shader_param *cam = add_param(2, "cam", "vec3", {7, 7, 7}, "CAMERA_POSITION");

    // Without a drawing object the camera keeps its value.
    ASSERT_EQ(pxm_gl_shader_update_light_states(x_), 0);
    // A state with one number sets the first float and zeros the rest, which is why the 9s are
    // gone. The vec3 light position takes the first three of GL's four numbers.
    EXPECT_EQ(floats(cutoff), (std::vector<float>{45, 0, 0, 0}));
    EXPECT_EQ(floats(light), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(floats(mat), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f}));
    EXPECT_EQ(floats(cam), (std::vector<float>{7, 7, 7}));

    gltest::TestOb *ob = gltest::new_ob(true);
    const float eye[3] = {0.5f, 1.5f, 4.f};
    pxm_attr_setfloat_array(ob, gensym("camera"), 3, eye);
    // With the object attached, the same pass replaces the 7s by the object's camera position.
    x_->drawobject = &ob->ob;
    ASSERT_EQ(pxm_gl_shader_update_light_states(x_), 0);
    EXPECT_EQ(floats(cam), (std::vector<float>{0.5f, 1.5f, 4.f}));
    x_->drawobject = nullptr;
    gltest::free_ob(ob);
    EXPECT_EQ(pxm_gl_shader_light_state(nullptr, x_), PXM_ERR_INVALID_PTR);
}

}  // namespace
