// Shader objects in tests: description and program files written into a private folder on the
// search path, and a shader drawing into a test destination (whose context it sets up).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/pxm_test_util.h"
#include "matrix/gl/shader/pxm_gl_shader_object.h"
#include "ob3d_fixture.h"

namespace gltest {

// The folder, made once per process and put on the search path.
const std::string &shader_folder();
// Writes the text to the folder under the name (through a temporary file renamed into place)
// and answers the full path. With `later`, the file's date is set a minute later than now, so
// that a rewrite within the same second counts as a change.
std::string write_shader_file(const std::string &name, const std::string &text, bool later = false);

// The atoms of a typed answer (an atomarray is read out and freed; a symbol is one atom).
std::vector<t_atom> typed_answer(void *x, const char *message, std::vector<t_atom> args = {});
// Symbols and numbers of atoms, for comparisons.
std::vector<std::string> names_of(const std::vector<t_atom> &atoms);
std::vector<float> floats_of(const std::vector<t_atom> &atoms);

// Pixels equal within one step of rounding in each channel.
::testing::AssertionResult pixel_near(const std::array<int, 4> &got, const std::array<int, 4> &want);

t_atom sym_atom(const char *s);
t_atom float_atom(float f);

// A test with a 64 x 64 destination named `dest_name()` and a shader drawing into it.
class ShaderTest : public pxmtest::Library {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

public:
    static const char *dest_name() { return "gl4b_shader_dest"; }
    // A shader of the destination (the destination known to it, as drawing makes it known).
    t_pxm_gl_shader *new_shader(bool with_render = true);
    void free_shader(t_pxm_gl_shader *s);

    t_pxm_result read(t_pxm_gl_shader *s, const std::string &file);
    t_pxm_result send(t_pxm_gl_shader *s, const char *message, std::vector<t_atom> args = {});
    // Binds with `ob` as the drawing object, draws the centre quad and unbinds; the whole 64 x 64
    // frame, or its centre pixel.
    std::vector<unsigned char> frame_with(t_pxm_gl_shader *s, t_pxm_result *bind_result = nullptr);
    std::array<int, 4> draw_with(t_pxm_gl_shader *s, t_pxm_result *bind_result = nullptr);

protected:
    TestDest *dest_ = nullptr;
    TestOb *ob_ = nullptr;
    t_pxm_gl_shader *x_ = nullptr;
};

}  // namespace gltest
