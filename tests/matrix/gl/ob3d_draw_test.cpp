// Drawing 3-D objects into a test destination: the preamble's GL state, the matrix stacks
// around each draw, the current 3-D object, textures, shaders, capture and matrix output.
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "matrix/gl/pxm_gl_ob3d_internal.h"
#include "matrix/gl/capture/pxm_gl_texture_capture.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/core/pxm_settings.h"
#include "ob3d_fixture.h"
#include "shader_fixture.h"
#include "pxm_attr.h"
#include "pxm_geometry.h"
#include "pxm_library.h"

namespace {

using gltest::TestDest;
using gltest::TestOb;
using gltest::centre_pixel;

// What the GL state was at the moment the object drew. The depths start at -1, which no matrix
// stack can report, so a draw callback that did not run fails the depth checks instead of matching
// by chance.
struct Seen {
    GLint modelview_depth = -1, projection_depth = -1;
    GLboolean cull = GL_FALSE, blend = GL_FALSE, fog = GL_FALSE, depth = GL_FALSE;
    GLint cull_mode = 0, blend_dst = 0, blend_src = 0, shade = 0;
    t_pxm_ob3d *current = nullptr;
};

GLint depth_of(GLenum which) {
    GLint d = 0;
    glGetIntegerv(which, &d);
    return d;
}

// Runs as, or from, the object's draw callback, so it sees the state between begin and end, before
// the end restores it. x->data must point to a Seen; a test that stores something else there has
// to replace on_draw as well.
void record_state(TestOb *x) {
    auto *s = static_cast<Seen *>(x->data);
    s->modelview_depth = depth_of(GL_MODELVIEW_STACK_DEPTH);
    s->projection_depth = depth_of(GL_PROJECTION_STACK_DEPTH);
    s->cull = glIsEnabled(GL_CULL_FACE);
    s->blend = glIsEnabled(GL_BLEND);
    s->fog = glIsEnabled(GL_FOG);
    s->depth = glIsEnabled(GL_DEPTH_TEST);
    glGetIntegerv(GL_CULL_FACE_MODE, &s->cull_mode);
    glGetIntegerv(GL_BLEND_DST, &s->blend_dst);
    glGetIntegerv(GL_BLEND_SRC, &s->blend_src);
    glGetIntegerv(GL_SHADE_MODEL, &s->shade);
    s->current = pxm_gl_current_ob3d_get();
}

// A front-facing quad over the middle of the destination.
void draw_quad(TestOb *x) {
    record_state(x);
    gltest::draw_centre_quad();
}

// Ties one object to one destination by the name "gl2_draw". The destination itself is not
// registered under a name: gltest::render finds the object in that name's client list and hands it
// the destination with "render_ptr" before sending "draw".
class Ob3dDraw : public pxmtest::Library {
protected:
    void SetUp() override {
        dest = gltest::new_dest(nullptr);
        ASSERT_TRUE(dest->context->ok());
        x = gltest::new_ob();
        x->data = &seen;
        x->on_draw = draw_quad;
        pxm_attr_setsym(x, gensym("drawto"), gensym("gl2_draw"));
        // GL queries and clears act on the current context, so the destination's context has to be
        // current before the clear and before the baseline depths are read.
        dest->context->make_current();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        depths_before = {depth_of(GL_MODELVIEW_STACK_DEPTH), depth_of(GL_PROJECTION_STACK_DEPTH)};
    }
    // The object goes first, while the destination it was handed through "render_ptr" still
    // exists.
    void TearDown() override {
        gltest::free_ob(x);
        gltest::free_dest(dest);
    }
    void draw() { gltest::render(dest, "gl2_draw"); }
    // Compares with the depths read in SetUp: a push that was not popped shows up as a depth one
    // too high, a surplus pop as one too low.
    void expect_stacks_balanced() {
        EXPECT_EQ(depth_of(GL_MODELVIEW_STACK_DEPTH), depths_before[0]);
        EXPECT_EQ(depth_of(GL_PROJECTION_STACK_DEPTH), depths_before[1]);
    }

    TestDest *dest = nullptr;
    TestOb *x = nullptr;
    Seen seen;
    std::array<GLint, 2> depths_before{};
};

TEST_F(Ob3dDraw, ColourDrawsARedQuad) {
    const float red[4] = {1, 0, 0, 1};
    pxm_attr_setfloat_array(x, gensym("color"), 4, red);
    draw();
    EXPECT_EQ(x->draws, 1);
    EXPECT_EQ(dest->setups, 1);
    EXPECT_EQ(centre_pixel(), (std::array<int, 4>{255, 0, 0, 255}));
    // Begin pushes each of the two stacks exactly once: a stack at depth 1 before the draw is at 2
    // while the object draws and back at 1 afterwards.
    EXPECT_EQ(seen.modelview_depth, depths_before[0] + 1);
    EXPECT_EQ(seen.projection_depth, depths_before[1] + 1);
    EXPECT_EQ(seen.shade, GL_FLAT);
    EXPECT_EQ(seen.depth, GL_TRUE);
    EXPECT_EQ(seen.current, x->ob3d);
    expect_stacks_balanced();
    EXPECT_EQ(pxm_gl_current_ob3d_get(), nullptr);
}

// The hidden case has to come first. Nothing clears the frame between the two draws, so a pixel
// still at the clear colour proves the quad was culled only as long as no earlier draw has painted
// it white.
TEST_F(Ob3dDraw, FrontCullingHidesAFrontFacingQuad) {
    const float white[4] = {1, 1, 1, 1};
    pxm_attr_setfloat_array(x, gensym("color"), 4, white);
    pxm_attr_setlong(x, gensym("cull_face"), 2);
    draw();
    EXPECT_EQ(seen.cull, GL_TRUE);
    EXPECT_EQ(seen.cull_mode, GL_FRONT);
    EXPECT_EQ(centre_pixel(), (std::array<int, 4>{0, 0, 0, 0}));
    // With 1 the back faces are culled. The quad's vertices run counter-clockwise, which GL takes
    // as front-facing by default, so it survives and the pixel turns white.
    pxm_attr_setlong(x, gensym("cull_face"), 1);
    draw();
    EXPECT_EQ(seen.cull_mode, GL_BACK);
    EXPECT_EQ(centre_pixel(), (std::array<int, 4>{255, 255, 255, 255}));
    expect_stacks_balanced();
}

TEST_F(Ob3dDraw, PreambleStateFromAttributes) {
    // Source factor first, then destination: the checks below expect 6 to become GL_SRC_ALPHA and
    // 10 to become GL_ONE_MINUS_DST_ALPHA.
    const t_atom_long blend[2] = {6, 10};
    pxm_attr_setlong_array(x, gensym("blend_mode"), 2, blend);
    pxm_attr_setlong(x, gensym("blend_enable"), 1);
    pxm_attr_setfloat(x, gensym("fog"), 0.5f);
    pxm_attr_setlong(x, gensym("smooth_shading"), 1);
    pxm_attr_setlong(x, gensym("depth_enable"), 0);
    draw();
    EXPECT_EQ(seen.blend, GL_TRUE);
    EXPECT_EQ(seen.blend_src, GL_SRC_ALPHA);
    EXPECT_EQ(seen.blend_dst, GL_ONE_MINUS_DST_ALPHA);
    EXPECT_EQ(seen.fog, GL_TRUE);
    EXPECT_EQ(seen.shade, GL_SMOOTH);
    EXPECT_EQ(seen.depth, GL_FALSE);
    // The second draw shows that the preamble also switches state off. If it merely enabled what
    // is wanted, fog and blending would still be on from the first draw.
    pxm_attr_setfloat(x, gensym("fog"), 0);
    pxm_attr_setlong(x, gensym("blend_enable"), 0);
    draw();
    EXPECT_EQ(seen.fog, GL_FALSE);
    EXPECT_EQ(seen.blend, GL_FALSE);
    expect_stacks_balanced();
}

TEST_F(Ob3dDraw, InheritAllSetsNoStateButStillPushes) {
    // Fog and smooth shading are set outside the object, against what its own attributes would
    // give. Seeing them unchanged during the draw, and culling still off despite cull_face 2,
    // shows that the preamble left the state alone.
    glEnable(GL_FOG);
    glShadeModel(GL_SMOOTH);
    pxm_attr_setlong(x, gensym("inherit_all"), 1);
    pxm_attr_setlong(x, gensym("cull_face"), 2);
    draw();
    EXPECT_EQ(seen.fog, GL_TRUE);
    EXPECT_EQ(seen.cull, GL_FALSE);
    EXPECT_EQ(seen.shade, GL_SMOOTH);
    EXPECT_EQ(seen.modelview_depth, depths_before[0] + 1);
    expect_stacks_balanced();
    glDisable(GL_FOG);
    // Inheriting the transform pushes nothing.
    pxm_attr_setlong(x, gensym("inherit_transform"), 1);
    draw();
    EXPECT_EQ(seen.modelview_depth, depths_before[0]);
    expect_stacks_balanced();
}

TEST_F(Ob3dDraw, EndPopsWhatBeginPushedWhenSettingsChangeMidDraw) {
    x->on_draw = [](TestOb *ob) {
        record_state(ob);
        // Flips both settings between begin and end. Suppose inherit_transform is 0 at begin, so
        // the matrices are pushed, and 1 at end: an end that read the attribute again would skip
        // the pop and leave the stacks one deeper. The end has to go by what its begin did.
        pxm_attr_setlong(ob, gensym("inherit_transform"), ob->ob3d->inherit_transform ? 0 : 1);
        pxm::settings().glattribpush.store(pxm::settings().glattribpush.load() ? 0 : 1);
    };
    const GLint attrib_before = depth_of(GL_ATTRIB_STACK_DEPTH);
    // As the callback flips both settings in each draw, four frames go through either direction of
    // the change twice.
    for (int frame = 0; frame < 4; ++frame) {
        draw();
        expect_stacks_balanced();
        EXPECT_EQ(depth_of(GL_ATTRIB_STACK_DEPTH), attrib_before) << frame;
    }
    // The setting is shared by the whole process, so it is put back to 0 for the tests that
    // follow.
    pxm::settings().glattribpush.store(0);
}

TEST_F(Ob3dDraw, WithoutContextTheBeginFailsAndRestoresTheCurrentObject) {
    dest->context->make_current();
    // Set by hand because this test does not go through gltest::render, which would otherwise
    // deliver the destination. With fail_setup at 0 the destination would not refuse either, which
    // leaves the lack of a context as the reason for the failure.
    x->ob3d->render_ptr = dest;
    dest->fail_setup = 0;
    // "drawimmediate" does not set the destination up: with no context current it fails.
    pxm_gl_set_context(nullptr);
    // Serves just as an address to recognise: the failed begin has to put this pointer back as the
    // current object, not leave x's or null there.
    t_pxm_ob3d outer{};
    pxm_gl_current_ob3d_set(&outer);
    const auto lines = pxmtest::posts_of([&] { pxm_object_method(x, gensym("drawimmediate")); });
    // An assertion, not an expectation, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("ob3d_draw_begin: no context"), std::string::npos);
    EXPECT_EQ(x->draws, 0);
    EXPECT_EQ(pxm_gl_current_ob3d_get(), &outer);
    // outer is a local variable, so the global pointer to it must be cleared before the test
    // returns.
    pxm_gl_current_ob3d_set(nullptr);
    dest->context->make_current();
    EXPECT_NE(ob3d_draw_end(x->ob3d, 0), PXM_ERR_GENERIC);
}

TEST_F(Ob3dDraw, NestedDrawOfTheSameObjectRestoresTheOuterObject) {
    // Static so that the lambda can use it without a capture. It keeps its value between runs of
    // the test in one process, hence the reset on the next line.
    static int depth;
    depth = 0;
    x->on_draw = [](TestOb *ob) {
        // The outer call sees 0 and draws the object again; the nested call sees 1 and goes no
        // deeper, which makes two draws in total.
        if (depth++ == 0) pxm_object_method(ob, gensym("drawimmediate"));
        // The outer call writes last, after the nested draw has returned. The recorded pointer is
        // therefore what the nested end restored: x's own ob3d, where a plain reset would have
        // left null.
        static_cast<Seen *>(ob->data)->current = pxm_gl_current_ob3d_get();
    };
    t_pxm_ob3d outer{};
    pxm_gl_current_ob3d_set(&outer);
    draw();
    EXPECT_EQ(x->draws, 2);
    EXPECT_EQ(seen.current, x->ob3d);
    EXPECT_EQ(pxm_gl_current_ob3d_get(), &outer);
    pxm_gl_current_ob3d_set(nullptr);
    expect_stacks_balanced();
}

// The current object is a bare pointer, so freeing the object it points to has to clear it;
// otherwise the next begin would save and later restore a dangling pointer.
TEST_F(Ob3dDraw, FreeingTheCurrentObjectClearsIt) {
    TestOb *y = gltest::new_ob();
    pxm_gl_current_ob3d_set(y->ob3d);
    gltest::free_ob(y);
    EXPECT_EQ(pxm_gl_current_ob3d_get(), nullptr);
    // The layer's start clears it too.
    t_pxm_ob3d stale{};
    pxm_gl_current_ob3d_set(&stale);
    pxm_gl_init();
    EXPECT_EQ(pxm_gl_current_ob3d_get(), nullptr);
}

// "drawraw" reaches the draw callback without setting the destination up, so setups stays 0.
// Disabling the object stops this path as well as the normal one: draws stays at 1 after both.
TEST_F(Ob3dDraw, DrawRawAndDisabledObjects) {
    pxm_object_method(x, gensym("drawraw"));
    EXPECT_EQ(x->draws, 1);
    EXPECT_EQ(dest->setups, 0);
    pxm_attr_setlong(x, gensym("enable"), 0);
    draw();
    pxm_object_method(x, gensym("drawraw"));
    EXPECT_EQ(x->draws, 1);
}

// What unit 0 has bound to the rectangle target and unit 1 to the 2-D target (a texture with no
// image of its own keeps that), the program in use and the shader's drawing object while the
// object draws.
struct Bound {
    GLint unit0 = -1, unit1 = -1;
    GLint program = -1;
    const t_pxm_gl_shader *shader = nullptr;
    std::vector<void *> drawobjects;
};

// A binding query answers for the active texture unit, so the unit is selected before each query.
// Unit 0 comes last and is left active for the rest of the draw. The drawing object is appended,
// not overwritten, so the list shows one entry per draw.
void record_bound(TestOb *x) {
    auto *b = static_cast<Bound *>(x->data);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &b->unit1);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &b->unit0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &b->program);
    if (b->shader) b->drawobjects.push_back(b->shader->drawobject);
}

const char *const kPlainShader = R"(<shader>
  <language name="glsl">
    <program name="vp" type="vertex"><![CDATA[void main() { gl_Position = ftransform(); }]]></program>
    <program name="fp" type="fragment"><![CDATA[void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }]]></program>
  </language>
</shader>)";

TEST_F(Ob3dDraw, TexturesShadersAndCaptureReceiveTheirMessages) {
    auto *tex = pxm::gl::pxm_gl_texture_new(gensym("gl2_draw"));
    auto *other = pxm::gl::pxm_gl_texture_new(gensym("gl2_other_dest"));
    auto *cap = pxm::gl::pxm_gl_texture_new(gensym("gl2_draw"));
    ASSERT_TRUE(tex && other && cap);
    pxm_attr_setsym(tex, gensym("name"), gensym("gl2_tex"));
    pxm_attr_setsym(other, gensym("name"), gensym("gl2_elsewhere"));
    pxm_attr_setsym(cap, gensym("name"), gensym("gl2_cap"));
    // A shader of this destination, named as the object names it.
    gltest::write_shader_file("gl2_draw_shader.xml", kPlainShader);
    auto *shader = static_cast<t_pxm_gl_shader *>(pxm_object_new(gensym("pxm_gl_shader"), _pxm_sym_nothing));
    ASSERT_NE(shader, nullptr);
    pxm_object_method(shader, gensym("render_ptr"), dest);
    pxm_attr_setsym(shader, gensym("name"), gensym("gl2_shader"));
    t_atom file;
    atom_setsym(&file, gensym("gl2_draw_shader.xml"));
    ASSERT_EQ(pxm::gl::pxm_gl_shader_read(shader, gensym("read"), 1, &file), 0);
    Bound bound;
    bound.shader = shader;
    x->data = &bound;
    x->on_draw = record_bound;
    // The position in the list decides the unit: "gl2_tex" belongs to unit 0 and "gl2_elsewhere"
    // to unit 1.
    t_symbol *names[2] = {gensym("gl2_tex"), gensym("gl2_elsewhere")};
    pxm_attr_setsym_array(x, gensym("texture"), 2, names);
    pxm_attr_setsym(x, gensym("capture"), gensym("gl2_cap"));
    pxm_attr_setsym(x, gensym("shader"), gensym("gl2_shader"));
    std::vector<std::string> posts = gltest::posts_of([&] { draw(); });
    // The texture of this destination is made and bound on unit 0 while the object draws.
    EXPECT_GT(tex->texture_name, 0);
    EXPECT_EQ(bound.unit0, tex->texture_name);
    EXPECT_EQ(tex->bind_counts[0], 0) << "unbound after the draw";
    // A texture of another destination is bound only while it captures.
    EXPECT_EQ(other->texture_name, -1);
    EXPECT_EQ(bound.unit1, 0);
    // The capture texture is asked to begin and end: it holds the drawing afterwards.
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    EXPECT_EQ(cap->capturing, 2);
    int32_t image_target = 0, image = cap->texture_name;
    pxm::gl::pxm_gl_texture_capture_image(cap, &image_target, &image);
    EXPECT_GT(image, 0);
    // Set by hand to make the other destination's texture count as capturing. The second draw then
    // creates it and binds it on unit 1, which the first draw had left at 0.
    other->capturing = 3;
    draw();
    EXPECT_GT(other->texture_name, 0);
    EXPECT_EQ(bound.unit1, other->texture_name);
    EXPECT_EQ(other->bind_counts[1], 0);
    other->capturing = 0;
    // The shader was bound with the object around each draw, and let go after it.
    EXPECT_NE(shader->built, 0);
    EXPECT_EQ(bound.program, shader->built);
    // Two draws have run by now, and in both the shader named x as its drawing object.
    EXPECT_EQ(bound.drawobjects, (std::vector<void *>{x, x}));
    EXPECT_EQ(shader->drawobject, nullptr);
    // depth_of just reads an integer from GL; here it gives the program in use, and 0 means none.
    EXPECT_EQ(depth_of(GL_CURRENT_PROGRAM), 0);
    expect_stacks_balanced();
    // The shader and the textures are freed here, while the destination and its GL context still
    // exist; TearDown destroys both.
    pxm_object_free(shader);
    for (auto *t : {tex, other, cap}) pxm_object_free(t);
}

TEST_F(Ob3dDraw, ChunksGoToTheDestinationOrOutAsMatrices) {
    t_pxm_glchunk *c = pxm_glchunk_new(gensym("quad_grid"), 3, 4, 6);
    ASSERT_NE(c, nullptr);
    x->ob3d->render_ptr = dest;
    // The object sends the chunk to its destination as a "pxm_glchunk" message, and the test
    // destination keeps the bare pointer, so the comparison is by identity.
    EXPECT_EQ(pxm_ob3d_draw_chunk(x->ob3d, c), PXM_ERR_NONE);
    EXPECT_EQ(*dest->chunks, (std::vector<void *>{c}));
    EXPECT_EQ(pxm_ob3d_draw_chunk(nullptr, c), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_ob3d_draw_chunk(x->ob3d, nullptr), PXM_ERR_INVALID_PTR);

    // With matrix output, "draw" neither begins nor ends and the chunk is kept for the box.
    pxm_attr_setlong(x, gensym("matrixoutput"), 1);
    x->data = c;
    x->on_draw = [](TestOb *ob) { pxm_ob3d_draw_chunk(ob->ob3d, static_cast<t_pxm_glchunk *>(ob->data)); };
    const size_t setups = static_cast<size_t>(dest->setups);
    pxm_object_method(x, gensym("draw"));
    EXPECT_EQ(static_cast<size_t>(dest->setups), setups);
    t_pxm_glchunk *kept = nullptr;
    pxm_object_method(x, gensym("get_chunk"), &kept);
    EXPECT_EQ(kept, c);

    c->flags = 1 | 8;
    // Room for two matrix names, the primitive and four flags: 2 + 1 + 4 = 7. Flags 1 and 8 add
    // two symbols here, which gives 2 + 1 + 2 = 5 atoms.
    t_atom atoms[7];
    long n = 0;
    ASSERT_TRUE(pxm::gl::chunk_message(c, atoms, &n));
    ASSERT_EQ(n, 5);
    EXPECT_NE(c->vertex_matrix_name, _pxm_sym_nothing);
    EXPECT_EQ(atom_getsym(atoms), c->vertex_matrix_name);
    EXPECT_EQ(pxm_object_findregistered(c->vertex_matrix_name), c->vertex_matrix);
    EXPECT_EQ(atom_getsym(atoms + 1), c->index_matrix_name);
    EXPECT_EQ(atom_getsym(atoms + 2), gensym("quad_grid"));
    EXPECT_EQ(atom_getsym(atoms + 3), gensym("ignore_textures"));
    EXPECT_EQ(atom_getsym(atoms + 4), gensym("ignore_edges"));
    // The registered names stay with the chunk.
    t_symbol *name = c->vertex_matrix_name;
    ASSERT_TRUE(pxm::gl::chunk_message(c, atoms, &n));
    EXPECT_EQ(atom_getsym(atoms), name);
    // The object still points to the chunk it kept, so that pointer is cleared before the chunk is
    // deleted. The matrices were registered when the message was built and are unregistered while
    // the chunk can still name them.
    x->ob3d->chunk = nullptr;
    pxm_object_unregister(c->vertex_matrix);
    pxm_object_unregister(c->index_matrix);
    pxm_glchunk_delete(c);
}

// Fills the float array at x->data: 0 to 15 projection, 16 to 31 modelview, 32 lighting on or off,
// 33 to 36 the diffuse colour. That needs at least 37 floats.
void record_matrices(TestOb *x) {
    auto *m = static_cast<float *>(x->data);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    glGetFloatv(GL_MODELVIEW_MATRIX, m + 16);
    m[32] = glIsEnabled(GL_LIGHTING) ? 1.f : 0.f;
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, m + 33);
}

TEST_F(Ob3dDraw, CameraTransformResetAndLightingSetTheirState) {
    TestOb *cam = gltest::new_ob(true);
    pxm_attr_setsym(cam, gensym("drawto"), gensym("gl2_draw"));
    float seen_m[40] = {};
    cam->data = seen_m;
    cam->on_draw = record_matrices;
    const t_atom_long dim[2] = {64, 32};
    pxm_attr_setlong_array(cam, gensym("dest_dim"), 2, dim);
    pxm_attr_setfloat(cam, gensym("lens_angle"), 90);
    pxm_attr_setfloat(cam, gensym("near_clip"), 1);
    pxm_attr_setfloat(cam, gensym("far_clip"), 3);
    const float pos[3] = {0.5f, 0, 0};
    pxm_attr_setfloat_array(cam, gensym("position"), 3, pos);
    const float red[4] = {1, 0, 0, 1};
    pxm_attr_setfloat_array(cam, gensym("color"), 4, red);
    pxm_attr_setlong(cam, gensym("lighting_enable"), 1);
    // The fixture's object is a client of the same destination; disabled, it leaves the drawing to
    // the camera.
    pxm_attr_setlong(x, gensym("enable"), 0);

    struct Case {
        long ortho, reset;
        t_pxm_mat4 projection;
    };
    t_pxm_mat4 persp, ortho_lens, ortho_plain, reset_ortho, reset_persp;
    pxm_mat4_perspective(&persp, 90, 2, 1, 3);
    // 90 * pi / 360 is 45 degrees, whose tangent is 1, so e is 2: half the height a 90 degree lens
    // covers at distance 2. With the 64 by 32 size's aspect of 2, the box spans -4 to 4 across and
    // -2 to 2 up.
    const float e = 2.0f * std::tan(90 * 3.14159265f / 360);
    pxm_mat4_ortho(&ortho_lens, -e * 2, e * 2, -e, e, 1, 3);
    pxm_mat4_ortho(&ortho_plain, -2, 2, -1, 1, 1, 3);
    pxm_mat4_ortho(&reset_ortho, -1, 1, -1, 1, -100, 100);
    pxm_mat4_perspective(&reset_persp, 45, 1, 0.001f, 100);
    // The first three cases take their projection from the camera's own lens, size and clip
    // planes. The two resets expect fixed projections that ignore those attributes.
    const Case cases[] = {{0, 0, persp}, {1, 0, ortho_lens}, {2, 0, ortho_plain}, {0, 2, reset_ortho}, {0, 4, reset_persp}};
    for (const auto &c : cases) {
        pxm_attr_setlong(cam, gensym("ortho"), c.ortho);
        pxm_attr_setlong(cam, gensym("transform_reset"), c.reset);
        draw();
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(seen_m[i], c.projection.vals[i], 1e-4) << c.ortho << " " << c.reset << " " << i;
        // The camera at (0, 0, 2) looks down -z; the position then moves along x (a reset
        // starts the modelview again from the identity).
        EXPECT_NEAR(seen_m[16 + 12], 0.5f, 1e-5);
        // GL matrices are stored by column, so elements 12 to 14 hold the translation.
        EXPECT_NEAR(seen_m[16 + 14], c.reset ? 0.0f : -2.0f, 1e-5);
    }
    EXPECT_EQ(seen_m[32], 1.f);
    EXPECT_EQ(seen_m[33], 1.f);  // automatic material: the colour
    EXPECT_EQ(seen_m[34], 0.f);
    expect_stacks_balanced();
    // Freed inside the test because its data points to the local seen_m.
    gltest::free_ob(cam);
}

TEST_F(Ob3dDraw, WorldAndScreenCoordinates) {
    dest->context->make_current();
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float world[3] = {0.5f, 0.5f, 0};
    float screen[3];
    EXPECT_EQ(pxm_gl_worldtoscreen(nullptr, world, screen), 0);
    // With identity matrices and a 64 by 64 viewport, 0.5 maps to (0.5 + 1) / 2 * 64 = 48. GL
    // counts y from the bottom, so the turned value is 64 - 48 = 16.
    EXPECT_NEAR(screen[0], 48, 1e-3);
    EXPECT_NEAR(screen[1], 16, 1e-3);  // turned: 0 at the top
    float back[3];
    EXPECT_EQ(pxm_gl_screentoworld(nullptr, screen, back), 0);
    EXPECT_NEAR(back[0], 0.5f, 1e-4);
    EXPECT_NEAR(back[1], 0.5f, 1e-4);

    // The message form does not turn y, and needs a destination.
    x->ob3d->render_ptr = nullptr;
    float out[3] = {9, 9, 9};
    EXPECT_EQ(pxm::gl::world_screen(x, world, out, true), PXM_ERR_GENERIC);
    x->ob3d->render_ptr = dest;
    EXPECT_EQ(pxm::gl::world_screen(x, world, out, true), PXM_ERR_NONE);
    EXPECT_NEAR(out[1], 48, 1e-3);
}

}  // namespace
