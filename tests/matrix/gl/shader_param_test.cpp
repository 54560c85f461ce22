// Shader parameters: the shapes their types, states and targets give, and how "setvalueof"
// fills the value atoms and the shaped arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pxm_test_util.h"
#include "matrix/gl/shader/pxm_gl_shader_param.h"
#include "matrix/gl/shader/pxm_gl_shader_param_alloc.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace {

using namespace pxm::gl;

// Whole numbers become long atoms and the rest float atoms, so {3, 1.5} gives a long 3 and a float
// 1.5. A value counts as whole when casting it to long changes nothing, so it must also fit in a
// long.
std::vector<t_atom> nums(std::initializer_list<double> v) {
    std::vector<t_atom> out;
    for (double d : v) {
        t_atom a;
        if (d == static_cast<long>(d))
            atom_setlong(&a, static_cast<t_atom_long>(d));
        else
            atom_setfloat(&a, d);
        out.push_back(a);
    }
    return out;
}

class ShaderParam : public pxmtest::Library {
protected:
    void SetUp() override {
        ASSERT_NE(pxm_gl_shader_param_init(), nullptr);
        p_ = pxm_gl_shader_param_new(gensym("p"));
        ASSERT_NE(p_, nullptr);
    }
    // Allocation failure is a setting outside the fixture, so it is cleared here to keep an armed
    // failure from reaching the next test, even when an ASSERT left the body early.
    void TearDown() override {
        param_alloc_fail(0, 0);
        pxm_object_free(p_);
    }
    // Writes the type, state and target straight into the record, then lets setvalueof shape the
    // value from them. A null state clears the earlier one, but a null target leaves the target as
    // it was, so a target given once stays for later calls in the same test.
    t_pxm_result set(const char *type, std::vector<t_atom> v, const char *state = nullptr,
                     const char *target = nullptr) {
        p_->type = gensym(type);
        p_->state = state ? gensym(state) : nullptr;
        if (target) p_->target = gensym(target);
        return pxm_gl_shader_param_setvalueof(p_, nullptr, static_cast<long>(v.size()), v.data());
    }
    std::vector<float> floats() const { return std::vector<float>(p_->floats, p_->floats + p_->floatcount); }
    std::vector<int> ints() const { return std::vector<int>(p_->ints, p_->ints + p_->intcount); }
    t_pxm_gl_shader_param *p_ = nullptr;
};

TEST_F(ShaderParam, NewParameterHasItsResetValues) {
    EXPECT_STREQ(p_->name->name, "p");
    EXPECT_STREQ(p_->type->name, "float");
    EXPECT_STREQ(p_->target->name, "<unknown>");
    EXPECT_EQ(p_->state, nullptr);
    EXPECT_EQ(p_->transform, nullptr);
    EXPECT_EQ(p_->count, 1);
    EXPECT_EQ(p_->kind, PXM_GL_SHADER_PARAM_FLOAT);
    EXPECT_EQ(p_->dirty, 1);
    EXPECT_EQ(p_->index, -1);
    EXPECT_EQ(p_->values, nullptr);
    EXPECT_EQ(p_->valuecount, 0);
}

TEST_F(ShaderParam, ShapesOfTypesStatesAndTargets) {
    struct Case {
        const char *type, *state, *target;
        int columns, rows, kind, unit;
    };
    // In a name such as float2x3 the first digit is the columns and the second the rows. Booleans
    // differ when one side is 1: bool1x3 gives 3 columns and 1 row, where int1x3 keeps 1 column
    // and 3 rows. TEXCOORD6 is taken as a state and turns ivec3 into floats, while TEXCOORD7
    // leaves the integers of the type in place.
    const Case cases[] = {
        {"float", nullptr, nullptr, 1, 1, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"vec3", nullptr, nullptr, 3, 1, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"mat3", nullptr, nullptr, 3, 3, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"ivec2", nullptr, nullptr, 2, 1, PXM_GL_SHADER_PARAM_INT, 0},
        {"bvec4", nullptr, nullptr, 4, 1, PXM_GL_SHADER_PARAM_BOOL, 0},
        {"half3", nullptr, nullptr, 3, 1, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"fixed2", nullptr, nullptr, 2, 1, PXM_GL_SHADER_PARAM_INT, 0},
        {"float2x3", nullptr, nullptr, 2, 3, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"int1x3", nullptr, nullptr, 1, 3, PXM_GL_SHADER_PARAM_INT, 0},
        {"bool1x3", nullptr, nullptr, 3, 1, PXM_GL_SHADER_PARAM_BOOL, 0},
        {"bool3x1", nullptr, nullptr, 3, 1, PXM_GL_SHADER_PARAM_BOOL, 0},
        {"bool2x2", nullptr, nullptr, 2, 2, PXM_GL_SHADER_PARAM_BOOL, 0},
        // Not types: one float.
        {"fixed", nullptr, nullptr, 1, 1, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"vec5", nullptr, nullptr, 1, 1, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"float2x", nullptr, nullptr, 1, 1, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"mat2x3", nullptr, nullptr, 1, 1, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"", nullptr, nullptr, 1, 1, PXM_GL_SHADER_PARAM_FLOAT, 0},
        // States override the type.
        {"float", "MODELVIEW_MATRIX", nullptr, 4, 4, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"int", "TEXTURE3_MATRIX", nullptr, 4, 4, PXM_GL_SHADER_PARAM_FLOAT, 3},
        {"vec4", "NORMAL_MATRIX", nullptr, 3, 3, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"float", "POSITION", nullptr, 3, 1, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"ivec3", "TEXCOORD6", nullptr, 3, 1, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"ivec3", "TEXCOORD7", nullptr, 3, 1, PXM_GL_SHADER_PARAM_INT, 0},
        {"mat2", "LIGHT5_POSITION", nullptr, 2, 1, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"mat2", "LIGHT5_AMBIENT", nullptr, 2, 2, PXM_GL_SHADER_PARAM_FLOAT, 0},
        // Assembly targets always have 4 columns.
        {"float", nullptr, "local", 4, 1, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"mat2", nullptr, "environment", 4, 2, PXM_GL_SHADER_PARAM_FLOAT, 0},
        {"float", "NORMAL_MATRIX", "local", 4, 3, PXM_GL_SHADER_PARAM_FLOAT, 0},
    };
    for (const Case &c : cases) {
        const ParamShape s = pxm_gl_shader_param_shape(gensym(c.type), c.state ? gensym(c.state) : nullptr,
                                                       c.target ? gensym(c.target) : nullptr);
        EXPECT_EQ(s.columns, c.columns) << c.type << " " << (c.state ? c.state : "");
        EXPECT_EQ(s.rows, c.rows) << c.type << " " << (c.state ? c.state : "");
        EXPECT_EQ(s.kind, c.kind) << c.type << " " << (c.state ? c.state : "");
        EXPECT_EQ(s.unit, c.unit) << c.type << " " << (c.state ? c.state : "");
    }
}

// The count is the number of given values divided by the entries per element, rounded down but at
// least 1. For vec4, 8 values give 8 / 4 = 2 elements; 6 give 1 and drop the last two; 2 give 1
// and leave zeros behind them. A single value is the exception: it is repeated over the entries.
TEST_F(ShaderParam, ValuesFillTheShape) {
    struct Case {
        const char *type;
        std::vector<double> given;
        int count;
        std::vector<float> floats;
    };
    const Case cases[] = {
        {"vec4", {0.5}, 1, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"vec4", {1, 2, 3, 4, 5, 6, 7, 8}, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"vec4", {1, 2, 3, 4, 5, 6}, 1, {1, 2, 3, 4}},
        {"vec4", {1, 2}, 1, {1, 2, 0, 0}},
        {"vec2", {}, 1, {0, 0}},
        {"float", {1.5, 2.5, 3.5}, 3, {1.5f, 2.5f, 3.5f}},
    };
    for (const Case &c : cases) {
        std::vector<double> g = c.given;
        std::vector<t_atom> atoms;
        for (double d : g) {
            t_atom a;
            atom_setfloat(&a, d);
            atoms.push_back(a);
        }
        // Cleared first because a new parameter starts out dirty; otherwise the check after the
        // call would pass without the call doing anything.
        p_->dirty = 0;
        ASSERT_EQ(set(c.type, atoms), 0);
        EXPECT_EQ(p_->count, c.count) << c.type << " " << g.size();
        EXPECT_EQ(floats(), c.floats) << c.type << " " << g.size();
        // The atoms are stored in the filled shape, not as given: 6 values for a vec4 leave 4
        // atoms, and none for a vec2 leave 2.
        EXPECT_EQ(p_->valuecount, static_cast<int>(c.floats.size()));
        EXPECT_EQ(p_->ints, nullptr);
        EXPECT_EQ(p_->intcount, 0);
        EXPECT_EQ(p_->dirty, 1);
    }
}

TEST_F(ShaderParam, BooleansBecomeZeroOrOneWhileTheAtomsKeepWhatWasGiven) {
    // Positive numbers count as true: 2 gives 1, while 0 and -1 both give 0. The original numbers
    // can still be read back from the atoms.
    ASSERT_EQ(set("bvec3", nums({2, 0, -1})), 0);
    EXPECT_EQ(ints(), (std::vector<int>{1, 0, 0}));
    ASSERT_EQ(p_->valuecount, 3);
    EXPECT_EQ(atom_getlong(p_->values + 0), 2);
    EXPECT_EQ(atom_getlong(p_->values + 1), 0);
    EXPECT_EQ(atom_getlong(p_->values + 2), -1);
    EXPECT_EQ(p_->floats, nullptr);
    // One value fills every entry.
    ASSERT_EQ(set("bvec2", nums({3})), 0);
    EXPECT_EQ(ints(), (std::vector<int>{1, 1}));
}

TEST_F(ShaderParam, IntegersTruncateAndNonNumbersAreZero) {
    // Truncation goes towards zero: 2.7 gives 2 and -2.7 gives -2, where rounding down would give
    // -3. The stored atom changes as well, from the float given to a long 2.
    ASSERT_EQ(set("int", nums({2.7})), 0);
    EXPECT_EQ(ints(), (std::vector<int>{2}));
    EXPECT_EQ(atom_gettype(p_->values), A_LONG);
    EXPECT_EQ(atom_getlong(p_->values), 2);
    ASSERT_EQ(set("ivec2", nums({-2.7, 1})), 0);
    EXPECT_EQ(ints(), (std::vector<int>{-2, 1}));
    std::vector<t_atom> v = nums({1, 2});
    // The word takes up its own place as a 0 and does not shift the numbers after it, so the 2
    // stays second.
    atom_setsym(&v[0], gensym("word"));
    ASSERT_EQ(set("vec2", v), 0);
    EXPECT_EQ(floats(), (std::vector<float>{0.f, 2.f}));
}

TEST_F(ShaderParam, StatesAndTargetsShapeTheValue) {
    ASSERT_EQ(set("float", {}, "MODELVIEW_MATRIX"), 0);
    EXPECT_EQ(p_->elemsize, 16);
    EXPECT_EQ(p_->floatcount, 16);
    ASSERT_EQ(set("float", nums({1}), "MODELVIEW_MATRIX"), 0);
    EXPECT_EQ(p_->floatcount, 16);
    ASSERT_EQ(set("float", nums({7}), nullptr, "local"), 0);
    EXPECT_EQ(p_->columns, 4);
    EXPECT_EQ(floats(), (std::vector<float>{7, 7, 7, 7}));
}

TEST_F(ShaderParam, TextureUnitOfAStateIsKeptOnceSet) {
    // The first texture matrix state sets the unit, and a later one does not replace it:
    // TEXTURE2_MATRIX still leaves 5. Reset puts the unit back to 0.
    ASSERT_EQ(set("float", {}, "TEXTURE5_MATRIX"), 0);
    EXPECT_EQ(p_->unit, 5);
    ASSERT_EQ(set("float", {}, "TEXTURE2_MATRIX"), 0);
    EXPECT_EQ(p_->unit, 5);
    pxm_gl_shader_param_reset(p_);
    EXPECT_EQ(p_->unit, 0);
}

TEST_F(ShaderParam, DefaultsAreCopiedAndApplied) {
    std::vector<t_atom> d = nums({1, 2, 3});
    p_->type = gensym("vec3");
    ASSERT_EQ(pxm_gl_shader_param_setdefaults(p_, 3, d.data()), 0);
    // Changing the caller's atom afterwards shows that the parameter holds its own copy: its first
    // default is still 1.
    atom_setlong(&d[0], 99);
    ASSERT_EQ(p_->defaultcount, 3);
    EXPECT_EQ(atom_getlong(p_->defaults), 1);
    EXPECT_EQ(floats(), (std::vector<float>{1, 2, 3}));
}

TEST_F(ShaderParam, SetAtomsKeepsAtomsUnshaped) {
    std::vector<t_atom> v = nums({3, 1.5});
    t_atom s;
    atom_setsym(&s, gensym("lines"));
    v.push_back(s);
    ASSERT_EQ(pxm_gl_shader_param_setatoms(p_, 3, v.data()), 0);
    ASSERT_EQ(p_->valuecount, 3);
    EXPECT_EQ(atom_getlong(p_->values), 3);
    EXPECT_FLOAT_EQ(atom_getfloat(p_->values + 1), 1.5f);
    EXPECT_EQ(atom_getsym(p_->values + 2), gensym("lines"));
    EXPECT_EQ(p_->floats, nullptr);
}

// A failed allocation leaves every count equal to what its array holds (0 when absent), and the
// arrays that could be had hold the value.
TEST_F(ShaderParam, FailedAllocationKeepsCountsEqualToTheArrays) {
    // A successful call comes first so the failing one has older arrays to replace; a stale array
    // of 2 floats left behind would show in the checks.
    ASSERT_EQ(set("vec2", nums({1, 2})), 0);
    // Values are had, the float array is not.
    param_alloc_fail(1, 1);
    // One allocation is let through and the next one fails. Eight values for a vec4 still set the
    // count to 2 and store 8 atoms, so a count of 2 is no proof that floats exist.
    EXPECT_EQ(set("vec4", nums({1, 2, 3, 4, 5, 6, 7, 8})), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(p_->valuecount, 8);
    EXPECT_EQ(p_->floats, nullptr);
    EXPECT_EQ(p_->floatcount, 0);
    EXPECT_EQ(p_->count, 2);
    // The value atoms are missing, the ints are had and filled from what was given.
    param_alloc_fail(0, 1);
    // The first allocation fails this time, so the ints have to be read from the caller's atoms
    // and not from the missing stored ones.
    EXPECT_EQ(set("ivec3", nums({4, 5, 6})), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(p_->values, nullptr);
    EXPECT_EQ(p_->valuecount, 0);
    EXPECT_EQ(ints(), (std::vector<int>{4, 5, 6}));
    // The next call with memory repairs everything.
    ASSERT_EQ(set("ivec3", nums({7})), 0);
    EXPECT_EQ(p_->valuecount, 3);
    EXPECT_EQ(ints(), (std::vector<int>{7, 7, 7}));
}

TEST_F(ShaderParam, ClassAnswersItsMessages) {
    std::vector<t_atom> v = nums({4, 5});
    p_->type = gensym("vec2");
    // Messages sent by name have the same effect as the direct calls. Reset also replaces the name
    // given at creation and drops the floats.
    pxm_object_method(p_, gensym("setvalueof"), nullptr, 2L, v.data());
    EXPECT_EQ(floats(), (std::vector<float>{4, 5}));
    pxm_object_method(p_, gensym("reset"));
    EXPECT_STREQ(p_->name->name, "<none>");
    EXPECT_EQ(p_->floatcount, 0);
}

}  // namespace
