// The texture class: defaults and attribute setters, bind counts per unit and the texture matrix
// a bind sets.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "gl_test_util.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "pxm_attr.h"
#include "pxm_gl_support.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace {

using pxm::gl::pxm_gl_texture_bind;
using pxm::gl::pxm_gl_texture_unbind;

class Texture : public pxmtest::Library {
protected:
    void SetUp() override {
        // The class has to be registered before an instance can be made from it.
        ASSERT_NE(pxm::gl::pxm_gl_texture_init(), nullptr);
        x_ = pxm::gl::pxm_gl_texture_new(gensym("gl3_texture_dest"));
        ASSERT_NE(x_, nullptr);
    }
    // Runs before the fixture's members are destroyed, so context_ still exists while the texture
    // is freed.
    void TearDown() override { pxm_object_free(x_); }
    // Tests call this before using a setter, so that a flag found at 1 afterwards was raised by
    // that setter.
    void clear_flags() { x_->rebuild = x_->recache = 0; }
    // A context with its capability record, current; the texture is made at its first bind.
    void with_context() {
        ASSERT_TRUE(context_.ok());
        context_.add_support();
        context_.make_current();
    }
    // Each texture unit has a matrix stack of its own, so the unit must be made active before its
    // depth is read. Unit 0 is made active again afterwards, which is what the tests expect to
    // find.
    static int texture_stack_depth(int unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint depth = 0;
        glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depth);
        glActiveTexture(GL_TEXTURE0);
        return depth;
    }
    // Bind and unbind take their unit as a message argument, so the number is wrapped in a single
    // atom.
    static long on_unit(long (*f)(t_pxm_gl_texture *, long, t_atom *), t_pxm_gl_texture *x, long unit) {
        t_atom a;
        atom_setlong(&a, unit);
        return f(x, 1, &a);
    }
    // Reads through the attribute rather than the field, so a getter is tested too. A count of
    // zero or less gives an empty vector, which then fails the comparison instead of reading out
    // of range.
    std::vector<t_atom_long> longs(const char *attr) {
        t_atom_long v[8] = {};
        const long n = pxm_attr_getlong_array(x_, gensym(attr), 8, v);
        return std::vector<t_atom_long>(v, v + (n > 0 ? n : 0));
    }
    std::vector<std::string> words(t_symbol *const *f, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(f[i]->name);
        return out;
    }

    gltest::LayerContext context_;
    t_pxm_gl_texture *x_ = nullptr;
};

TEST_F(Texture, NewTextureHasItsDefaultsAndNoGlTexture) {
    EXPECT_EQ(longs("dim"), (std::vector<t_atom_long>{256, 256, 0}));
    // A texture name of -1 means that no GL texture has been made. GL names are unsigned and 0 is
    // reserved, so -1 cannot be mistaken for a real one.
    EXPECT_EQ(x_->texture_name, -1);
    // The first bind makes the GL texture because there is no name yet.
    EXPECT_EQ(x_->needs_create, 0);
    EXPECT_EQ(x_->cache, nullptr);
    ASSERT_NE(x_->subtex_cache, nullptr);
    EXPECT_EQ(longs("gltarget"), (std::vector<t_atom_long>{GL_TEXTURE_2D}));
    EXPECT_EQ(longs("cubemap_face"), (std::vector<t_atom_long>{0x8515}));
    EXPECT_EQ(longs("layer"), (std::vector<t_atom_long>{-999999}));
    EXPECT_EQ(longs("automatic"), (std::vector<t_atom_long>{0}));
    EXPECT_EQ(longs("srcdimend"), (std::vector<t_atom_long>{320, 240, 1}));
    EXPECT_EQ(words(x_->wrap, 3), (std::vector<std::string>{"clampedge", "clampedge", "clampedge"}));
    EXPECT_EQ(words(x_->operand, 6), (std::vector<std::string>{"color", "alpha", "color", "alpha", "color", "alpha"}));
    EXPECT_STREQ(x_->mode->name, "static");
    EXPECT_STREQ(x_->defaultimage->name, "checker");
    // Every texture gets a name of its own.
    t_pxm_gl_texture *other = pxm::gl::pxm_gl_texture_new(nullptr);
    ASSERT_NE(other, nullptr);
    // Symbols are unique for each string, so comparing the pointers compares the names.
    EXPECT_NE(pxm_attr_getsym(x_, gensym("name")), pxm_attr_getsym(other, gensym("name")));
    // TearDown frees only x_, so this second texture has to be freed here.
    pxm_object_free(other);
}

TEST_F(Texture, SettingDimMarksARebuildOnlyWhenItChanges) {
    clear_flags();
    // The same three values as the defaults, so the setter runs but finds nothing to change.
    const t_atom_long same[3] = {256, 256, 0};
    pxm_attr_setlong_array(x_, gensym("dim"), 3, same);
    EXPECT_EQ(x_->rebuild, 0);
    EXPECT_EQ(x_->recache, 0);
    pxm_attr_setlong(x_, gensym("dim"), 300);
    // One value replaces only the first dimension. The other two keep what they had.
    EXPECT_EQ(longs("dim"), (std::vector<t_atom_long>{300, 256, 0}));
    EXPECT_EQ(x_->rebuild, 1);
    EXPECT_EQ(x_->recache, 1);
}

TEST_F(Texture, SettersStoreWhatTheTextureUses) {
    struct Case {
        const char *attr;
        double value;
        int32_t t_pxm_gl_texture::*field;
        int32_t stored;
    };
    // The switches are limited to 0 and 1: 5 becomes 1, and -1 becomes 0, where a plain truth test
    // would give 1. Anisotropy drops its fraction, so 12.7 is stored as 12.
    for (const Case &c : {Case{"flip", 5, &t_pxm_gl_texture::flip, 1},
                          Case{"rectangle", -1, &t_pxm_gl_texture::rectangle, 0},
                          Case{"anisotropy", 12.7, &t_pxm_gl_texture::anisotropy, 12},
                          Case{"adapt", 0, &t_pxm_gl_texture::adapt, 0}}) {
        pxm_attr_setfloat(x_, gensym(c.attr), static_cast<float>(c.value));
        EXPECT_EQ(x_->*c.field, c.stored) << c.attr;
    }
    // The priority is a float field but holds whole numbers, cut and not rounded: 0.7 becomes 0
    // and 2.9 becomes 2.
    pxm_attr_setfloat(x_, gensym("priority"), 0.7f);
    EXPECT_EQ(x_->priority, 0.0f);
    pxm_attr_setfloat(x_, gensym("priority"), 2.9f);
    EXPECT_EQ(x_->priority, 2.0f);

    // 3 is not a scale GL accepts, so the stored pair stays at 1, 1. The values 2 and 4 below are
    // accepted.
    const t_atom_long odd[1] = {3};
    pxm_attr_setlong_array(x_, gensym("weight"), 1, odd);
    EXPECT_EQ(longs("weight"), (std::vector<t_atom_long>{1, 1}));
    const t_atom_long scales[2] = {2, 4};
    pxm_attr_setlong_array(x_, gensym("weight"), 2, scales);
    EXPECT_EQ(longs("weight"), (std::vector<t_atom_long>{2, 4}));

    const float border[2] = {1, 0.25f};
    pxm_attr_setfloat_array(x_, gensym("bordercolor"), 2, border);
    // Two values were given, so blue and alpha keep their defaults of 0.5 and 1.
    EXPECT_EQ(std::vector<float>(x_->bordercolor, x_->bordercolor + 4), (std::vector<float>{1, 0.25f, 0.5f, 1}));

    // Empty words are passed over.
    pxm_attr_setsym(x_, gensym("type"), gensym(""));
    EXPECT_STREQ(x_->type->name, "auto");
    pxm_attr_setsym(x_, gensym("type"), gensym("float32"));
    EXPECT_STREQ(x_->type->name, "float32");
}

TEST_F(Texture, WrapTakesOneWordForAllAxesAndStopsAtAnUnknownOne) {
    clear_flags();
    t_symbol *one[1] = {gensym("repeat")};
    pxm_attr_setsym_array(x_, gensym("wrap"), 1, one);
    EXPECT_EQ(words(x_->wrap, 3), (std::vector<std::string>{"repeat", "repeat", "repeat"}));
    EXPECT_EQ(x_->rebuild, 1);
    t_symbol *two[2] = {gensym("clamp"), gensym("clamp")};
    pxm_attr_setsym_array(x_, gensym("wrap"), 2, two);
    // Only a single word spreads to all axes. Two words set S and T, and R keeps "repeat" from the
    // step before.
    EXPECT_EQ(words(x_->wrap, 3), (std::vector<std::string>{"clamp", "clamp", "repeat"}));
    t_symbol *bad[3] = {gensym("repeat"), gensym("sideways"), gensym("repeat")};
    const auto posts = gltest::posts_of([&] { pxm_attr_setsym_array(x_, gensym("wrap"), 3, bad); });
    // S was stored before the bad word was reached and is not rolled back, so a refused list can
    // still change part of the wrap. T keeps its earlier "clamp".
    EXPECT_EQ(words(x_->wrap, 3), (std::vector<std::string>{"repeat", "clamp", "repeat"}));
    EXPECT_EQ(posts, (std::vector<std::string>{"pxm.gl.texture: invalid wrap mode 'sideways'"}));
}

TEST_F(Texture, ValidatedWordsRefuseUnknownOnesAndKeepTheStoredValue) {
    for (const char *attr : {"correction", "filter", "mipmap"}) {
        t_symbol *before = pxm_attr_getsym(x_, gensym(attr));
        // Cleared on each pass, so the rebuild check below shows that a refused word asks for no
        // work.
        clear_flags();
        std::vector<std::string> posts = gltest::posts_of([&] {
            EXPECT_EQ(pxm_attr_setsym(x_, gensym(attr), gensym("foo")), PXM_ERR_GENERIC) << attr;
        });
        EXPECT_EQ(pxm_attr_getsym(x_, gensym(attr)), before) << attr;
        EXPECT_EQ(x_->rebuild, 0) << attr;
        // Must be an ASSERT, because the next line reads posts[0].
        ASSERT_EQ(posts.size(), 1u) << attr;
        EXPECT_NE(posts[0].find("'foo'"), std::string::npos) << posts[0];
    }
    EXPECT_EQ(gltest::posts_of([&] { pxm_attr_setsym(x_, gensym("correction"), gensym("foo")); }),
              (std::vector<std::string>{"pxm.gl.texture: invalid correction mode 'foo'"}));
    pxm_attr_setsym(x_, gensym("filter"), gensym("nearest"));
    EXPECT_STREQ(x_->filter->name, "nearest");
    EXPECT_EQ(x_->rebuild, 1);
}

TEST_F(Texture, WhatTheGlTextureIsCannotBeSetByUsers) {
    // These describe the GL texture itself, so the class keeps them to itself. The second list
    // shows that the lock is set for single attributes and not for the whole class.
    for (const char *attr : {"width", "height", "depth", "gltarget", "glinternal", "glid", "capturing"})
        EXPECT_EQ(object_attr_usercanset(x_, gensym(attr)), 0) << attr;
    for (const char *attr : {"dim", "wrap", "priority", "defaultimage"})
        EXPECT_NE(object_attr_usercanset(x_, gensym(attr)), 0) << attr;
}

TEST_F(Texture, AnUnbindPastTheBindsDoesNothing) {
    with_context();
    // The depth is measured first and compared relatively, so the test does not depend on how deep
    // the stack starts.
    const int base = texture_stack_depth(1);
    ASSERT_EQ(on_unit(pxm_gl_texture_bind, x_, 1), 0);
    ASSERT_EQ(on_unit(pxm_gl_texture_bind, x_, 1), 0);
    EXPECT_EQ(x_->bind_counts[1], 2);
    EXPECT_GT(x_->glid, 0);
    EXPECT_EQ(x_->glid, x_->texture_name);
    // Each bind pushes one texture matrix, so two binds on the unit add two levels, and each needs
    // its own unbind to pop it.
    EXPECT_EQ(texture_stack_depth(1), base + 2);
    EXPECT_EQ(on_unit(pxm_gl_texture_unbind, x_, 1), 0);
    EXPECT_EQ(on_unit(pxm_gl_texture_unbind, x_, 1), 0);
    EXPECT_EQ(texture_stack_depth(1), base);
    // One unbind too many. Popping here would underflow the matrix stack and raise a GL error,
    // which the check below would catch, and the count must not drop below 0.
    EXPECT_EQ(on_unit(pxm_gl_texture_unbind, x_, 1), 0);
    EXPECT_EQ(x_->bind_counts[1], 0);
    EXPECT_EQ(texture_stack_depth(1), base);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The active unit is left as it was.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
}

TEST_F(Texture, UnitsOutsideTheCountedRangeBindWithNoUnit) {
    with_context();
    // -1 and 32 lie just outside the counted units 0 to 31. Such a bind is counted in slot 0, the
    // same slot a bind without an argument uses, so the unbind must pick that slot too.
    for (long unit : {-1L, 32L, 1000L}) {
        ASSERT_EQ(on_unit(pxm_gl_texture_bind, x_, unit), 0) << unit;
        EXPECT_EQ(x_->bind_counts[0], 1) << unit;
        EXPECT_EQ(on_unit(pxm_gl_texture_unbind, x_, unit), 0) << unit;
        EXPECT_EQ(x_->bind_counts[0], 0) << unit;
    }
    EXPECT_EQ(pxm_gl_texture_bind(x_, 0, nullptr), 0);
    EXPECT_EQ(x_->bind_counts[0], 1);
    EXPECT_EQ(pxm_gl_texture_unbind(x_, 0, nullptr), 0);
    EXPECT_EQ(x_->bind_counts[0], 0);
}

TEST_F(Texture, UnbindingANeverCreatedTextureDoesNothing) {
    // The context is made current without a capability record and nothing is bound, so the texture
    // has no GL name when the unbind arrives.
    ASSERT_TRUE(context_.ok());
    context_.make_current();
    EXPECT_EQ(on_unit(pxm_gl_texture_unbind, x_, 0), 0);
    for (int8_t count : x_->bind_counts) EXPECT_EQ(count, 0);
}

TEST_F(Texture, BindSetsTheTextureMatrixForItsTarget) {
    struct Case {
        GLenum target;
        int32_t rectangle, autoscale, flip;
        float scale_x, scale_y, translate_y;
    };
    with_context();
    const t_atom_long size[2] = {640, 480};
    // A rectangle texture is addressed in texels, so 0..1 is scaled to 640 by 480. Flip turns y
    // over with a scale of -480 and an offset of 480: 0 goes to 480 and 1 goes to 0. The 2-D
    // target does the same with -1 and 1. With autoscale off, flip is expected to negate both axes
    // with no offset.
    for (const Case &c : {Case{GL_TEXTURE_RECTANGLE, 1, 1, 1, 640, -480, 480},
                          Case{GL_TEXTURE_RECTANGLE, 1, 1, 0, 640, 480, 0},
                          Case{GL_TEXTURE_2D, 0, 1, 1, 1, -1, 1},
                          Case{GL_TEXTURE_2D, 0, 1, 0, 1, 1, 0},
                          Case{GL_TEXTURE_2D, 0, 0, 1, -1, -1, 0}}) {
        pxm_attr_setlong_array(x_, gensym("dim"), 2, size);
        pxm_attr_setlong(x_, gensym("rectangle"), c.rectangle);
        pxm_attr_setlong(x_, gensym("autoscale"), c.autoscale);
        pxm_attr_setlong(x_, gensym("flip"), c.flip);
        // The attributes only store the request. The bind is what picks the target and loads the
        // matrix, so both are checked after it.
        ASSERT_EQ(pxm_gl_texture_bind(x_, 0, nullptr), 0);
        EXPECT_EQ(x_->gltarget, static_cast<int32_t>(c.target));
        float m[16];
        glGetFloatv(GL_TEXTURE_MATRIX, m);
        // The matrix is stored by column: m[0] and m[5] are the x and y scales, and m[13] is the y
        // offset.
        EXPECT_EQ(m[0], c.scale_x) << c.target << " " << c.flip;
        EXPECT_EQ(m[5], c.scale_y) << c.target << " " << c.flip;
        EXPECT_EQ(m[13], c.translate_y) << c.target << " " << c.flip;
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        // Each pass must end with an unbind, so that the next bind starts from a popped matrix and
        // with the old target disabled.
        EXPECT_EQ(pxm_gl_texture_unbind(x_, 0, nullptr), 0);
        EXPECT_FALSE(glIsEnabled(c.target));
    }
}

}  // namespace

namespace {

TEST_F(Texture, DestinationChangesMakeTheGlTextureAgainAtTheNextBind) {
    pxm_object_method(x_, gensym("dest_changed"));
    EXPECT_EQ(x_->needs_create, 0);  // nothing made yet
    with_context();
    ASSERT_EQ(pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm_gl_texture_unbind(x_, 0, nullptr);
    // Saved now because destroying the texture resets the field to -1, and GL is still asked about
    // this name afterwards.
    const auto name = static_cast<GLuint>(x_->texture_name);
    pxm_object_method(x_, gensym("dest_changed"));
    EXPECT_EQ(x_->needs_create, 1);
    // The texture also takes over the capability record of the context it is used in.
    EXPECT_EQ(x_->support, context_.record.support);
    // Cleared by hand so that the next check shows dest_closing raising the flag itself.
    x_->needs_create = 0;
    // Without a destination to make its context current the name cannot be deleted safely: it is
    // kept, and made again at the next bind.
    pxm_object_method(x_, gensym("dest_closing"));
    EXPECT_EQ(x_->needs_create, 1);
    EXPECT_EQ(x_->texture_name, static_cast<int32_t>(name));
    // The name must still be live here, or finding it gone after the destroy would prove nothing.
    ASSERT_TRUE(glIsTexture(name));
    // Called directly while the context is current, so the GL name can really be deleted.
    pxm::gl::pxm_gl_texture_destroy_gl(x_);
    EXPECT_EQ(x_->texture_name, -1);
    EXPECT_FALSE(glIsTexture(name));
}

}  // namespace
