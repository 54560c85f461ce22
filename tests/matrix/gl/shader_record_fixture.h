// A bare shader record for the tests of the shader layer: an instance of a test class of the
// record's size with its three programs, in a GL context with its capability record.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/pxm_test_util.h"
#include "gl_test_util.h"
#include "matrix/gl/shader/pxm_gl_shader_glsl.h"
#include "matrix/gl/shader/pxm_gl_shader_param.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace shadertest {

inline t_class *record_class() {
    static t_class *c = [] {
        t_class *k = pxm_class_new("gl4a_test_shader_record", nullptr, nullptr, sizeof(t_pxm_gl_shader), 0, 0);
        pxm_class_register(k);
        return k;
    }();
    return c;
}

class ShaderRecord : public pxmtest::Library {
protected:
    void SetUp() override {
        ASSERT_NE(pxm::gl::pxm_gl_shader_program_init(), nullptr);
        ASSERT_NE(pxm::gl::pxm_gl_shader_param_init(), nullptr);
        x_ = static_cast<t_pxm_gl_shader *>(pxm_object_alloc(record_class()));
        ASSERT_NE(x_, nullptr);
        for (auto &p : x_->programs) p = pxm::gl::pxm_gl_shader_program_new(nullptr);
        x_->programcount = 3;
        x_->paramsdirty = 1;
        x_->kind = x_->language = _pxm_sym_nothing;
        ASSERT_TRUE(context_.ok());
        context_.add_support();
        context_.make_current();
    }
    void TearDown() override {
        context_.make_current();
        if (x_->kind == gensym("glsl")) pxm::gl::pxm_gl_shader_glsl_delete(x_);
        for (auto &p : x_->programs) pxm_object_free(p);
        pxm_object_free(x_);
        pxm_gl_set_context(nullptr);
    }
    // A parameter of the program slot, appended to its array, shaped by its type and state.
    t_pxm_gl_shader_param *add_param(int slot, const char *name, const char *type, std::vector<double> values,
                                     const char *state = nullptr, const char *transform = nullptr) {
        t_pxm_gl_shader_program *p = x_->programs[slot];
        const long n = p->paramcount;
        EXPECT_EQ(pxm::gl::pxm_gl_shader_program_resizeparams(p, n + 1), 0);
        t_pxm_gl_shader_param *q = pxm::gl::pxm_gl_shader_param_new(gensym(name));
        p->params[n] = q;
        q->type = gensym(type);
        q->state = state ? gensym(state) : nullptr;
        q->transform = transform ? gensym(transform) : nullptr;
        std::vector<t_atom> atoms;
        for (double v : values) {
            t_atom a;
            atom_setfloat(&a, v);
            atoms.push_back(a);
        }
        EXPECT_EQ(pxm::gl::pxm_gl_shader_param_setdefaults(q, static_cast<long>(atoms.size()), atoms.data()), 0);
        return q;
    }
    t_pxm_gl_shader *x_ = nullptr;
    gltest::LayerContext context_{16, 16};
};

}  // namespace shadertest
