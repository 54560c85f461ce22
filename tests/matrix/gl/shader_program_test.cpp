// Shader programs: reset values, inline text, text files, the parameter array and the words
// shared by shader code (types, primitives, targets).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/pxm_test_util.h"
#include "matrix/gl/shader/pxm_gl_shader_param.h"
#include "matrix/gl/shader/pxm_gl_shader_program.h"
#include "rux_atom.h"
#include "rux_path.h"
#include "rux_symbol.h"

namespace {

using namespace pxm::gl;

class ShaderProgram : public pxmtest::Library {
protected:
    void SetUp() override {
        ASSERT_NE(pxm_gl_shader_program_init(), nullptr);
        ASSERT_NE(pxm_gl_shader_param_init(), nullptr);
        p_ = pxm_gl_shader_program_new(nullptr);
        ASSERT_NE(p_, nullptr);
    }
    void TearDown() override { pxm_object_free(p_); }
    // A missing source also reads as an empty string, so a test that must tell the two apart has
    // to look at source itself.
    std::string text() const { return p_->source ? std::string(*p_->source) : std::string(); }
    t_pxm_gl_shader_program *p_ = nullptr;
};

TEST_F(ShaderProgram, ResetGivesItsValuesAndKeepsTheGeometrySettings) {
    const char src[] = "void main() {}";
    ASSERT_EQ(pxm_gl_shader_program_settext(nullptr, p_, src, sizeof src - 1), 0);
    ASSERT_EQ(pxm_gl_shader_program_allocparams(p_, 2, 1), 0);
    // These fields are moved away from their reset values first, so the checks after reset can't
    // pass by accident. The two geometry settings are expected to survive: 3.7 is cut to 3 and
    // stays 3, and the triangles symbol stays too.
    p_->name = gensym("prog");
    p_->type = gensym("fragment");
    p_->entry = gensym("other");
    p_->globject = 7;
    t_atom a;
    atom_setfloat(&a, 3.7);
    pxm_gl_shader_program_vertices_out(p_, 1, &a);
    atom_setsym(&a, gensym("triangles"));
    pxm_gl_shader_program_input_type(p_, 1, &a);

    ASSERT_EQ(pxm_gl_shader_program_reset(p_), 0);
    EXPECT_STREQ(p_->name->name, "<none>");
    EXPECT_STREQ(p_->file->name, "<none>");
    EXPECT_STREQ(p_->entry->name, "main");
    EXPECT_STREQ(p_->type->name, "<unknown>");
    EXPECT_STREQ(p_->language->name, "<unknown>");
    EXPECT_EQ(p_->globject, -1);
    EXPECT_EQ(p_->sourcelength, -1);
    EXPECT_EQ(p_->params, nullptr);
    EXPECT_EQ(p_->paramcount, 0);
    EXPECT_EQ(p_->vertices_out, 3);
    EXPECT_EQ(p_->input_type, gensym("triangles"));
}

TEST_F(ShaderProgram, GeometrySettingsTakeTheFirstAtom) {
    t_atom a;
    // An atom of the wrong type is not refused: a word for the vertex count gives 0, and a number
    // for the output type gives the nothing symbol.
    atom_setsym(&a, gensym("lines"));
    pxm_gl_shader_program_vertices_out(p_, 1, &a);
    EXPECT_EQ(p_->vertices_out, 0);
    atom_setlong(&a, 12);
    pxm_gl_shader_program_output_type(p_, 1, &a);
    EXPECT_EQ(p_->output_type, _pxm_sym_nothing);
    // No atoms: nothing changes; the class's private methods reach the same functions.
    pxm_gl_shader_program_vertices_out(p_, 0, nullptr);
    EXPECT_EQ(p_->vertices_out, 0);
    pxm_object_method(p_, gensym("vertices_out"), 1L, &a);
    EXPECT_EQ(p_->vertices_out, 12);
}

TEST_F(ShaderProgram, InlineTextIsStoredFromItsFirstNonBlankCharacter) {
    // The text has 18 characters and the first three, a space, a line feed and a tab, are skipped,
    // which leaves 15. The line feed at the end is kept.
    const char src[] = " \n\tvoid main() {}\n";
    ASSERT_EQ(pxm_gl_shader_program_settext(nullptr, p_, src, sizeof src - 1), 0);
    EXPECT_EQ(text(), "void main() {}\n");
    EXPECT_EQ(p_->sourcelength, 15);
    // Compiled text given with its NUL counted is kept whole too.
    ASSERT_EQ(pxm_gl_shader_program_settext(nullptr, p_, "abc", 4), 0);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(p_->sourcelength, 3);
    // A null text or zero length changes nothing.
    ASSERT_EQ(pxm_gl_shader_program_settext(nullptr, p_, nullptr, 5), 0);
    ASSERT_EQ(pxm_gl_shader_program_settext(nullptr, p_, "xyz", 0), 0);
    EXPECT_EQ(text(), "abc");
}

TEST_F(ShaderProgram, TextFileIsReadWithLineFeedsAndAMissingOneIsReported) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "gl4a_program_text";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "prog.glsl";
    {
        // Binary mode keeps the carriage returns exactly as written on every platform, and the
        // inner block closes the file so that its bytes are written out before it is read.
        std::ofstream out(file, std::ios::binary);
        out << "line one\r\nline two\r\n";
    }
    p_->file = gensym(file.string().c_str());
    ASSERT_EQ(pxm_gl_shader_program_readfile(nullptr, p_), 0);
    EXPECT_EQ(text(), "line one\nline two\n");
    // Each line loses its carriage return: 20 bytes in the file become 9 + 9 = 18 characters, and
    // the length describes the converted text.
    EXPECT_EQ(p_->sourcelength, 18);
    EXPECT_NE(p_->moddate, 0u);

    const std::string missing = (dir / "no_such_program.glsl").string();
    p_->file = gensym(missing.c_str());
    const auto lines = pxmtest::posts_of([&] { EXPECT_EQ(pxm_gl_shader_program_readfile(nullptr, p_), PXM_ERR_DATA_UNAVAILABLE); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "pxm.gl.shader: can't find file " + missing);
    std::filesystem::remove_all(dir);
}

TEST_F(ShaderProgram, ParameterArrayAllocResizeAndFind) {
    // A last argument of 1 fills the slots with new parameters, where 0 leaves them null.
    ASSERT_EQ(pxm_gl_shader_program_allocparams(p_, 3, 1), 0);
    ASSERT_EQ(p_->paramcount, 3);
    p_->params[0]->name = gensym("a");
    p_->params[1]->name = gensym("b");
    p_->params[2]->name = gensym("c");
    EXPECT_EQ(pxm_gl_shader_program_findparam(p_, gensym("b")), p_->params[1]);
    EXPECT_EQ(pxm_gl_shader_program_findparam(p_, _pxm_sym_nothing), nullptr);
    EXPECT_EQ(pxm_gl_shader_program_findparam(p_, nullptr), nullptr);

    // The pointer is held across the resize to show that growing keeps the existing parameters
    // rather than making new ones; the added slots are null. Shrinking to 1 then cuts off b and c.
    t_pxm_gl_shader_param *a = p_->params[0];
    ASSERT_EQ(pxm_gl_shader_program_resizeparams(p_, 5), 0);
    EXPECT_EQ(p_->paramcount, 5);
    EXPECT_EQ(p_->params[0], a);
    EXPECT_EQ(p_->params[3], nullptr);
    ASSERT_EQ(pxm_gl_shader_program_resizeparams(p_, 1), 0);
    EXPECT_EQ(p_->paramcount, 1);
    EXPECT_EQ(pxm_gl_shader_program_findparam(p_, gensym("c")), nullptr);

    // An empty slot ends the search.
    ASSERT_EQ(pxm_gl_shader_program_allocparams(p_, 3, 0), 0);
    p_->params[2] = pxm_gl_shader_param_new(gensym("late"));
    EXPECT_EQ(pxm_gl_shader_program_findparam(p_, gensym("late")), nullptr);
    // A flag set beforehand shows that allocparams also clears stateflags, even when asked for 0
    // slots; params is then null.
    p_->stateflags = 5;
    ASSERT_EQ(pxm_gl_shader_program_allocparams(p_, 0, 0), 0);
    EXPECT_EQ(p_->stateflags, 0);
    EXPECT_EQ(p_->params, nullptr);
}

TEST_F(ShaderProgram, TargetsPrimitivesAndSlots) {
    struct Target {
        const char *text, *target;
        int index;
    };
    // The accepted indices run from 0 to 7 for env and 0 to 16 for local, and either name without
    // brackets means 0. Other text, such as an index one too high, an open bracket or a character
    // after the bracket, comes back unchanged with index -1.
    const Target targets[] = {{"env", "environment", 0},   {"env[0]", "environment", 0}, {"env[7]", "environment", 7},
                              {"env[8]", "env[8]", -1},    {"local", "local", 0},        {"local[16]", "local", 16},
                              {"local[17]", "local[17]", -1}, {"local[", "local[", -1}, {"local[1]x", "local[1]x", -1},
                              {"uniformname", "uniformname", -1}};
    for (const Target &t : targets) {
        t_symbol *target = nullptr;
        int32_t index = 99;
        pxm_gl_shader_parse_target(gensym(t.text), &target, &index);
        EXPECT_STREQ(target->name, t.target) << t.text;
        EXPECT_EQ(index, t.index) << t.text;
    }
    // A word that is not a known primitive, such as quads, gives 0, which is also the value of
    // points, so the result alone cannot reveal an unknown word.
    const std::pair<const char *, long> prims[] = {{"points", 0},          {"lines", 1},
                                                   {"line_strip", 3},      {"triangles", 4},
                                                   {"triangle_strip", 5},  {"lines_adjacency", 10},
                                                   {"line_strip_adjacency", 11}, {"triangles_adjacency", 12},
                                                   {"triangle_strip_adjacency", 13}, {"quads", 0}};
    for (const auto &p : prims) EXPECT_EQ(pxm_gl_shader_primitive_glenum(gensym(p.first)), p.second) << p.first;
    EXPECT_EQ(pxm_gl_shader_program_slot(gensym("vp")), PXM_GL_SHADER_VERTEX);
    EXPECT_EQ(pxm_gl_shader_program_slot(gensym("gp")), PXM_GL_SHADER_GEOMETRY);
    EXPECT_EQ(pxm_gl_shader_program_slot(gensym("ps")), PXM_GL_SHADER_FRAGMENT);
    EXPECT_EQ(pxm_gl_shader_program_slot(gensym("pixel")), PXM_GL_SHADER_FRAGMENT);
    // An unknown word gives -1, so a caller has to test the result before using it as an array
    // index.
    EXPECT_EQ(pxm_gl_shader_program_slot(gensym("compute")), -1);
}

}  // namespace
