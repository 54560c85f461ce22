// The fixture of the capture tests: a 64 x 64 destination with a drawing object whose "capture"
// names a 64 x 48 texture, the setting "glreadback" put back afterwards, and the texture's
// read-back picture.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <array>

#include "core/pxm_matrix_util.h"
#include "matrix/core/pxm_settings.h"
#include "matrix/gl/capture/pxm_gl_texture_capture.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "ob3d_fixture.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_object.h"

namespace gltest {



inline GLint integer(GLenum which) {
    GLint v = 0;
    glGetIntegerv(which, &v);
    return v;
}

// The unit square over the whole frame, without depth test.
inline void unit_square() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
}

// Draws, in the unit square, a red rectangle over the upper half and a green one over the lower
// left quarter; the rest keeps the clear colour.
inline void draw_halves(gltest::TestOb *) {
    unit_square();
    glColor4f(1, 0, 0, 1);
    glRectf(0, 0.5f, 1, 1);
    glColor4f(0, 1, 0, 1);
    glRectf(0, 0, 0.5f, 0.5f);
}

class Capture : public pxmtest::Library {
protected:
    void SetUp() override {
        dest_ = gltest::new_dest(gensym("gl4_cap_dest"));
        ASSERT_TRUE(dest_->context->ok());
        dest_->context->make_current();
        ob_ = gltest::new_ob();
        ob_->on_draw = draw_halves;
        pxm_attr_setsym(ob_, gensym("drawto"), gensym("gl4_cap_dest"));
        tex_ = pxm::gl::pxm_gl_texture_new(gensym("gl4_cap_dest"));
        ASSERT_NE(tex_, nullptr);
        pxm_attr_setsym(tex_, gensym("name"), gensym("gl4_cap_tex"));
        t_atom_long dim[2] = {64, 48};
        pxm_attr_setlong_array(tex_, gensym("dim"), 2, dim);
        pxm_attr_setsym(ob_, gensym("capture"), gensym("gl4_cap_tex"));
        word_ = pxm::settings().glreadback.load();
        glClearColor(0, 0, 1, 1);
    }
    void TearDown() override {
        pxm::settings().glreadback.store(word_);
        dest_->context->make_current();
        gltest::free_ob(ob_);
        pxm_object_free(tex_);
        gltest::free_dest(dest_);
    }
    void draw() { gltest::render(dest_, "gl4_cap_dest"); }
    t_pxm_gl_readback *readback() { return reinterpret_cast<t_pxm_gl_readback *>(tex_->readback); }

    // The texture read back into a char ARGB matrix.
    pxmtest::Matrix read_back() {
        pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {1, 1});
        t_atom a;
        atom_setobj(&a, out.get());
        EXPECT_EQ(pxm::gl::pxm_gl_texture_tomatrix(tex_, 1, &a), 0);
        return out;
    }
    // The ARGB cell at (x, y) of a matrix, row 0 on top.
    static std::array<int, 4> cell(pxm_matrix *m, int32_t x, int32_t y) {
        return {pxmtest::get<uint8_t>(m, {x, y}, 0), pxmtest::get<uint8_t>(m, {x, y}, 1), pxmtest::get<uint8_t>(m, {x, y}, 2),
                pxmtest::get<uint8_t>(m, {x, y}, 3)};
    }
    // The drawing of draw_halves at w x h, read back upright.
    void expect_halves(int32_t w, int32_t h) {
        pxmtest::Matrix out = read_back();
        ASSERT_EQ(out->info.dim[0], w);
        ASSERT_EQ(out->info.dim[1], h);
        const std::array<int, 4> red{255, 255, 0, 0}, green{255, 0, 255, 0}, blue{255, 0, 0, 255};
        EXPECT_EQ(cell(out.get(), 0, 0), red);
        EXPECT_EQ(cell(out.get(), w - 1, h / 2 - 1), red);
        EXPECT_EQ(cell(out.get(), 0, h - 1), green);
        EXPECT_EQ(cell(out.get(), w / 2 - 1, h / 2), green);
        EXPECT_EQ(cell(out.get(), w / 2, h / 2), blue);
        EXPECT_EQ(cell(out.get(), w - 1, h - 1), blue);
    }

    gltest::TestDest *dest_ = nullptr;
    gltest::TestOb *ob_ = nullptr;
    t_pxm_gl_texture *tex_ = nullptr;
    t_symbol *word_ = nullptr;
};

}  // namespace gltest
