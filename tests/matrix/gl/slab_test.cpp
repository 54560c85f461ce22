// The slab in a real context: its defaults and textures, the output size following the first
// input, the attributes' refusals and limits, the geometry (grids never larger than allocated),
// messages passed to inputs, and drawing into the output texture.
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/pxm_matrix_util.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/slab/pxm_gl_slab.h"
#include "ob3d_fixture.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"

namespace {

using pxmtest::Matrix;

class Slab : public pxmtest::Library {
protected:
    void SetUp() override {
        dest_ = gltest::new_dest(gensym("gl4_slab_dest"));
        ASSERT_TRUE(dest_->context->ok());
        dest_->context->make_current();
        x_ = static_cast<t_pxm_gl_slab *>(pxm_object_new(gensym("pxm_gl_slab"), gensym("gl4_slab_dest")));
        ASSERT_NE(x_, nullptr);
        glClearColor(0, 0, 0, 0);
    }
    void TearDown() override {
        dest_->context->make_current();
        pxm_object_free(x_);
        matrices_.clear();
        gltest::free_dest(dest_);
    }
    // A char matrix registered under `name`.
    void matrix(const char *name, int32_t w, int32_t h) {
        Matrix m = pxmtest::make_matrix("char", 4, {w, h});
        pxm_object_method(m.get(), _pxm_sym_register, gensym(name));
        matrices_.push_back(std::move(m));
    }
    long send(const char *msg, std::vector<t_atom> args) {
        t_method f = pxm_object_getmethod(x_, gensym(msg));
        using Gimme = void *(*)(void *, t_symbol *, long, t_atom *);
        return static_cast<long>(reinterpret_cast<intptr_t>(
            reinterpret_cast<Gimme>(f)(x_, gensym(msg), static_cast<long>(args.size()), args.data())));
    }
    static t_atom s(const char *w) {
        t_atom a;
        atom_setsym(&a, gensym(w));
        return a;
    }
    static t_atom l(long v) {
        t_atom a;
        atom_setlong(&a, v);
        return a;
    }
    std::vector<t_atom_long> longs(void *o, const char *attr, long n = 2) {
        std::vector<t_atom_long> v(static_cast<size_t>(n));
        pxm_attr_getlong_array(o, gensym(attr), n, v.data());
        return v;
    }
    void draw() {
        pxm_object_method(x_, gensym("render_ptr"), dest_);
        pxm_object_method(x_, gensym("draw"));
    }
    // The output texture's pixels as B, G, R, A bytes, first row at the bottom.
    std::vector<unsigned char> output() {
        t_pxm_gl_texture *out = x_->outtexture;
        std::vector<unsigned char> px(static_cast<size_t>(out->width) * static_cast<size_t>(out->height) * 4);
        glBindTexture(static_cast<GLenum>(out->gltarget), static_cast<GLuint>(out->texture_name));
        glGetTexImage(static_cast<GLenum>(out->gltarget), 0, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
        glBindTexture(static_cast<GLenum>(out->gltarget), 0);
        return px;
    }
    static bool all_of(const std::vector<unsigned char> &px, std::array<unsigned char, 4> bgra) {
        for (size_t i = 0; i < px.size(); i += 4)
            if (!std::equal(bgra.begin(), bgra.end(), px.begin() + static_cast<std::ptrdiff_t>(i))) return false;
        return !px.empty();
    }

    gltest::TestDest *dest_ = nullptr;
    t_pxm_gl_slab *x_ = nullptr;
    std::vector<Matrix> matrices_;
};

TEST_F(Slab, ACreatedSlabHasTwoInputsAnOutputAndAShader) {
    EXPECT_EQ(pxm_attr_getlong(x_, gensym("inputs")), 2);
    EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{256, 256}));
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("shape")), gensym("quad"));
    EXPECT_NE(x_->intextures[0], nullptr);
    EXPECT_NE(x_->intextures[1], nullptr);
    EXPECT_EQ(x_->intextures[2], nullptr);
    ASSERT_NE(x_->outtexture, nullptr);
    EXPECT_EQ(x_->outtexture->flip, 0);
    EXPECT_EQ(x_->outtexture->capture_depthbits, 0);
    EXPECT_EQ(x_->outtexture->defaultimage, gensym("black"));
    EXPECT_EQ(pxm_object_classname(x_->shader), gensym("pxm_gl_shader"));
    // "out_name" names the output, which the drawing cycle captures into; the slab draws only when
    // it is sent the drawing message.
    t_symbol *out = pxm_attr_getsym(x_->outtexture, gensym("name"));
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("out_name")), out);
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("capture")), out);
    EXPECT_EQ(pxm_attr_getlong(x_, gensym("automatic")), 0);
    EXPECT_EQ(object_attr_usercanset(x_, gensym("out_name")), 0);
    EXPECT_EQ(x_->quadcount, 1);
}

TEST_F(Slab, AMatrixOnTheFirstInputSizesTheOutput) {
    struct Case {
        double scale;
        const char *colormode;
        t_atom_long w, h;
    };
    matrix("gl4_slab_m", 320, 240);
    for (const Case &c : {Case{0.5, "argb", 160, 120}, Case{1, "uyvy", 640, 240}, Case{1, "argb", 320, 240},
                          Case{0.001, "argb", 1, 1}}) {
        SCOPED_TRACE(std::string(c.colormode) + " " + std::to_string(c.scale));
        t_atom a[2];
        atom_setfloat(a, c.scale);
        atom_setfloat(a + 1, c.scale);
        object_attr_setvalueof(x_, gensym("dimscale"), 2, a);
        pxm_attr_setsym(x_, gensym("colormode"), gensym(c.colormode));
        EXPECT_EQ(send("pxm_matrix", {s("gl4_slab_m")}), 0);
        EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{c.w, c.h}));
        EXPECT_EQ(longs(x_->outtexture, "dim"), (std::vector<t_atom_long>{c.w, c.h}));
    }
    EXPECT_EQ(x_->outtexture->type, gensym("char"));
    EXPECT_EQ(x_->matrixinput[0], 1);
    EXPECT_EQ(pxm_attr_getsym(x_, gensym("texture")), pxm_attr_getsym(x_->intextures[0], gensym("name")));
}

TEST_F(Slab, OnlyTheFirstInputOrAFirstMatrixSizesTheOutput) {
    matrix("gl4_slab_small", 40, 30);
    matrix("gl4_slab_big", 80, 60);
    auto *tex = pxm::gl::pxm_gl_texture_new(gensym("gl4_slab_dest"));
    pxm_attr_setsym(tex, gensym("name"), gensym("gl4_slab_tex"));
    t_atom_long d[2] = {500, 400};
    pxm_attr_setlong_array(tex, gensym("dim"), 2, d);
    pxm_attr_setlong(x_, gensym("activeinput"), 1);
    // A texture on input 1 never sizes the output.
    EXPECT_EQ(send("pxm_gl_texture", {s("gl4_slab_tex")}), 0);
    EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{256, 256}));
    EXPECT_EQ(x_->inputnames[1], gensym("gl4_slab_tex"));
    // A matrix on input 1 does while no matrix has arrived yet, and not afterwards.
    EXPECT_EQ(send("pxm_matrix", {s("gl4_slab_small")}), 0);
    EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{40, 30}));
    EXPECT_EQ(send("pxm_matrix", {s("gl4_slab_big")}), 0);
    EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{40, 30}));
    // On input 0 a texture sizes it; unknown names are refused.
    pxm_attr_setlong(x_, gensym("activeinput"), 0);
    EXPECT_EQ(send("pxm_gl_texture", {s("gl4_slab_tex")}), 0);
    EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{500, 400}));
    std::vector<std::string> posts = gltest::posts_of([&] {
        EXPECT_EQ(send("pxm_gl_texture", {s("gl4_slab_none")}), PXM_ERR_GENERIC);
        EXPECT_EQ(send("pxm_matrix", {s("gl4_slab_none")}), PXM_ERR_GENERIC);
    });
    EXPECT_EQ(posts, (std::vector<std::string>{"pxm.gl.slab: couldn't get texture object!",
                                               "pxm.gl.slab: couldn't get matrix object!"}));
    // An active input past the eight slots takes nothing.
    pxm_attr_setlong(x_, gensym("activeinput"), 9);
    EXPECT_EQ(send("pxm_matrix", {s("gl4_slab_big")}), 0);
    EXPECT_EQ(longs(x_, "dim"), (std::vector<t_atom_long>{500, 400}));
    pxm_object_free(tex);
}

TEST_F(Slab, RefusedWordsKeepTheValue) {
    std::vector<std::string> posts = gltest::posts_of([&] {
        pxm_attr_setsym(x_, gensym("shape"), gensym("cube"));
        pxm_attr_setsym(x_, gensym("colormode"), gensym("rgb"));
    });
    EXPECT_EQ(posts, (std::vector<std::string>{"pxm.gl.slab: invalid shape specified.",
                                               "pxm.gl.slab: invalid colormode specified."}));
    EXPECT_EQ(x_->shape, gensym("quad"));
    EXPECT_EQ(x_->colormode, gensym("argb"));
}

TEST_F(Slab, InputsAreLimitedToTheEightSlots) {
    struct Case {
        long asked, kept;
    };
    for (const Case &c : {Case{12, 8}, Case{-3, 0}, Case{3, 3}, Case{8, 8}}) {
        pxm_attr_setlong(x_, gensym("inputs"), c.asked);
        EXPECT_EQ(x_->inputs, c.kept) << c.asked;
        EXPECT_EQ(x_->texcoordsets, c.kept);
        for (int32_t i = 0; i < c.kept; ++i) EXPECT_NE(x_->intextures[i], nullptr) << i;
    }
    EXPECT_EQ(x_->ob3d->texturecount, 8);
}

// Every texture-coordinate set of a grid covers its input's texrect exactly once.
void expect_cover(const t_pxm_gl_slab *x, int32_t set, const float *g) {
    float lo_s = 1e9f, hi_s = -1e9f, lo_t = 1e9f, hi_t = -1e9f;
    double area = 0;
    for (int64_t q = 0; q < x->quadcount; ++q) {
        const float *t = x->texcoords[set] + 8 * q;
        for (int k = 0; k < 4; ++k) {
            lo_s = std::min(lo_s, t[2 * k]), hi_s = std::max(hi_s, t[2 * k]);
            lo_t = std::min(lo_t, t[2 * k + 1]), hi_t = std::max(hi_t, t[2 * k + 1]);
        }
        area += static_cast<double>(t[4] - t[0]) * static_cast<double>(t[5] - t[1]);
    }
    EXPECT_FLOAT_EQ(lo_s, g[0]);
    EXPECT_FLOAT_EQ(lo_t, g[1]);
    EXPECT_FLOAT_EQ(hi_s, g[2]);
    EXPECT_FLOAT_EQ(hi_t, g[3]);
    EXPECT_NEAR(area, static_cast<double>(g[2] - g[0]) * (g[3] - g[1]), 1e-5);
}

TEST_F(Slab, AGridOfFourByThreeHasTwelveQuadsCoveringEachTexrect) {
    float texrect[8] = {0, 0, 1, 1, 0.25f, 0.5f, 0.75f, 1};
    pxm_attr_setfloat_array(x_, gensym("texrect"), 8, texrect);
    pxm_attr_setsym(x_, gensym("shape"), gensym("grid"));
    t_atom_long sub[2] = {4, 3};
    pxm_attr_setlong_array(x_, gensym("subdiv"), 2, sub);
    EXPECT_EQ(x_->quadcount, 12);
    EXPECT_EQ(x_->vertexfloats, 12 * 5 * 4);
    expect_cover(x_, 0, texrect);
    expect_cover(x_, 1, texrect + 4);
    // Subdivisions below 1 become 1.
    t_atom_long none[2] = {0, -4};
    pxm_attr_setlong_array(x_, gensym("subdiv"), 2, none);
    EXPECT_EQ(longs(x_, "subdiv"), (std::vector<t_atom_long>{1, 1}));
    EXPECT_EQ(x_->quadcount, 1);
}

TEST_F(Slab, AGridNeverHoldsMoreQuadsThanAllocatedAndHugeOnesAreRefused) {
    pxm_attr_setsym(x_, gensym("shape"), gensym("grid"));
    // Steps whose float sums fall short of the edge made an extra row or column.
    float rect[4] = {0.1f, 0.2f, 0.7f, 0.9f};
    pxm_attr_setfloat_array(x_, gensym("rect"), 4, rect);
    for (t_atom_long n : {3, 7, 10, 49, 97}) {
        t_atom_long sub[2] = {n, n + 2};
        pxm_attr_setlong_array(x_, gensym("subdiv"), 2, sub);
        EXPECT_EQ(x_->quadcount, n * (n + 2)) << n;
        EXPECT_LE(x_->quadcount * 12, x_->vertexfloats) << n;
    }
    // (subdiv + 1) squared wraps in 32 bits and would not fit in memory: refused, nothing kept.
    t_atom_long huge[2] = {100000, 100000};
    std::vector<std::string> posts =
        gltest::posts_of([&] { pxm_attr_setlong_array(x_, gensym("subdiv"), 2, huge); });
    EXPECT_EQ(posts, (std::vector<std::string>{"pxm.gl.slab: geometry too large: subdiv 100000 100000"}));
    EXPECT_EQ(x_->quadcount, 0);
    EXPECT_EQ(x_->vertices, nullptr);
    EXPECT_EQ(pxm::gl::pxm_gl_slab_build_geometry(x_), PXM_ERR_INVALID_PTR);
    draw();  // nothing to draw, nothing read past
}

TEST_F(Slab, SendinputReachesOnlyTheSlabsOwnTextures) {
    auto *tex = pxm::gl::pxm_gl_texture_new(gensym("gl4_slab_dest"));
    pxm_attr_setsym(tex, gensym("name"), gensym("gl4_slab_named"));
    pxm_attr_setlong(x_, gensym("inputs"), 3);
    auto dim_of = [&](int i) { return longs(x_->intextures[i], "dim"); };
    EXPECT_EQ(send("sendinput", {l(2), s("dim"), l(10), l(12)}), 0);
    EXPECT_EQ(dim_of(1), (std::vector<t_atom_long>{10, 12}));
    EXPECT_EQ(dim_of(0), (std::vector<t_atom_long>{256, 256}));
    EXPECT_EQ(dim_of(2), (std::vector<t_atom_long>{256, 256}));
    // Numbers outside 1 to 8 name no input.
    for (long n : {0L, 9L, -1L}) {
        EXPECT_EQ(send("sendinput", {l(n), s("dim"), l(5), l(5)}), 0);
        for (int i = 0; i < 3; ++i) EXPECT_NE(dim_of(i), (std::vector<t_atom_long>{5, 5})) << n;
    }
    // A texture given by name is never addressed; without a number every own texture is.
    pxm_attr_setlong(x_, gensym("activeinput"), 2);
    send("pxm_gl_texture", {s("gl4_slab_named")});
    EXPECT_EQ(send("sendinput", {s("dim"), l(20), l(22)}), 0);
    EXPECT_EQ(dim_of(0), (std::vector<t_atom_long>{20, 22}));
    EXPECT_EQ(dim_of(1), (std::vector<t_atom_long>{20, 22}));
    EXPECT_EQ(dim_of(2), (std::vector<t_atom_long>{256, 256}));
    EXPECT_EQ(longs(tex, "dim"), (std::vector<t_atom_long>{256, 256}));
    pxm_object_free(tex);
}

TEST_F(Slab, AnUnshadedQuadFillsTheOutputAndTriOrEdgesDrawNothing) {
    pxm_attr_setlong(x_, gensym("inputs"), 0);
    t_atom_long d[2] = {32, 16};
    pxm_attr_setlong_array(x_, gensym("dim"), 2, d);
    draw();
    ASSERT_EQ(x_->outtexture->capturing, 2);
    EXPECT_EQ(x_->outtexture->width, 32);
    EXPECT_TRUE(all_of(output(), {255, 255, 255, 255}));
    for (const char *shape : {"tri", "edges"}) {
        pxm_attr_setsym(x_, gensym("shape"), gensym(shape));
        EXPECT_EQ(x_->quadcount, 0) << shape;
        draw();
        EXPECT_TRUE(all_of(output(), {0, 0, 0, 0})) << shape;
    }
    // A display list draws the same and is dropped when the destination closes.
    pxm_attr_setsym(x_, gensym("shape"), gensym("quad"));
    pxm_attr_setlong(x_, gensym("displaylist"), 1);
    float half[4] = {0.5f, 0.5f, 0.5f, 1};
    pxm_attr_setfloat_array(x_, gensym("color"), 4, half);
    draw();
    EXPECT_GT(x_->listid, 0);
    EXPECT_TRUE(all_of(output(), {128, 128, 128, 255}));
    pxm_object_method(x_, gensym("dest_closing"));
    EXPECT_EQ(x_->listid, -1);
    EXPECT_EQ(x_->update, 1);
}

}  // namespace
