/*
 * Supplies the shader tests with program files, decoded message answers and rendered frames. Text
 * from write_shader_file lands in a folder registered with the path system, where a shader object
 * reads it when read or send asks. SetUp makes the destination first, because new_shader names it
 * at creation and then hands over dest_. frame_with makes that destination's context current,
 * sends bind, draws and sends unbind, and draw_with picks one pixel out of the frame it returns.
 */
#include "shader_fixture.h"

#include <GL/gl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "rux_atomarray.h"
#include "rux_object.h"
#include "rux_path.h"
#include "system/paths/pathcache.h"

namespace gltest {

const std::string &shader_folder() {
    // The lambda runs on the first call only, so every later call returns the same string and the
    // folder is registered once.
    static const std::string folder = [] {
        // mkdtemp replaces the trailing X characters in place, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/gl4b_shadersXXXXXX";
        if (!mkdtemp(name)) std::abort();
        if (path_addnamed(1, name, 0) != 0) std::abort();
        return std::string(name);
    }();
    return folder;
}

std::string write_shader_file(const std::string &name, const std::string &text, bool later) {
    const std::string path = shader_folder() + "/" + name;
    // The temporary file sits in the same folder, so the rename stays within one file system and
    // replaces an older file in a single step.
    const std::string temp = path + ".part";
    {
        // The inner block ends the stream's life, which flushes and closes the file before it is
        // renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) std::abort();
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) std::abort();
    // The search path's cache of file names learns the folder's files anew.
    short folder = 0;
    char leaf[MAX_FILENAME_CHARS];
    if (path_frompathname(path.c_str(), &folder, leaf) == 0) {
        rux::pathcache_removefolder(folder);
        rux::pathcache_addfolder(folder);
    }
    if (later) {
        struct timeval times[2];
        gettimeofday(&times[0], nullptr);
        // utimes takes the access time first and the modification time second; both become now
        // plus 60 seconds.
        times[0].tv_sec += 60;
        times[1] = times[0];
        utimes(path.c_str(), times);
    }
    return path;
}

std::vector<t_atom> typed_answer(void *x, const char *message, std::vector<t_atom> args) {
    t_atom rv;
    // If the method leaves rv untouched, this type makes the answer an empty vector. A number as
    // answer comes back empty too, since only symbols and objects are taken.
    rv.a_type = A_NOTHING;
    object_method_typed(x, gensym(message), static_cast<long>(args.size()), args.empty() ? nullptr : args.data(), &rv);
    std::vector<t_atom> out;
    if (rv.a_type == A_SYM) out.push_back(rv);
    if (rv.a_type != A_OBJ || !rv.a_w.w_obj) return out;
    long n = 0;
    t_atom *av = nullptr;
    // The atoms are copied out before the object is freed, so the result does not depend on its
    // life.
    if (atomarray_getatoms(reinterpret_cast<t_atomarray *>(rv.a_w.w_obj), &n, &av) == 0 && av) out.assign(av, av + n);
    object_free(rv.a_w.w_obj);
    return out;
}

std::vector<std::string> names_of(const std::vector<t_atom> &atoms) {
    std::vector<std::string> out;
    // An atom of another type leaves a placeholder, so the positions are kept and a comparison of
    // lists shows where the odd one is.
    for (const t_atom &a : atoms) out.push_back(atom_gettype(&a) == A_SYM ? atom_getsym(&a)->name : "<not a symbol>");
    return out;
}

std::vector<float> floats_of(const std::vector<t_atom> &atoms) {
    std::vector<float> out;
    for (const t_atom &a : atoms) out.push_back(static_cast<float>(atom_getfloat(&a)));
    return out;
}

::testing::AssertionResult pixel_near(const std::array<int, 4> &got, const std::array<int, 4> &want) {
    // Channels are judged one by one and not summed: 127 against a wanted 128 passes, 126 fails,
    // and all four may be off by one.
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(got[i] - want[i]) > 1)
            return ::testing::AssertionFailure() << "pixel " << ::testing::PrintToString(got) << ", wanted "
                                                 << ::testing::PrintToString(want);
    return ::testing::AssertionSuccess();
}

t_atom sym_atom(const char *s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

t_atom float_atom(float f) {
    t_atom a;
    atom_setfloat(&a, f);
    return a;
}

void ShaderTest::SetUpTestSuite() {
    pxmtest::library_started();
    pxmtest::run_queue();
    // Comes after the library's start, because making the folder calls the library's path
    // functions.
    shader_folder();
}

void ShaderTest::SetUp() {
    // With a depth buffer: llvmpipe (Mesa 22.3) misplaces fragment uniforms on draws after the
    // first in RGBA8 contexts without one.
    dest_ = new_dest(gensym(dest_name()), 64, 64, 24);
    // A failed assertion ends SetUp here and the test body is skipped, but TearDown still runs.
    ASSERT_TRUE(dest_->context->ok());
    dest_->context->make_current();
    ob_ = new_ob();
    x_ = new_shader();
    ASSERT_NE(x_, nullptr);
}

void ShaderTest::TearDown() {
    // A test may have left another context current, so the destination's own one is set before
    // anything is freed. The destination goes last, since the context belongs to it.
    dest_->context->make_current();
    // x_ is still null when SetUp stopped before making the shader.
    if (x_) free_shader(x_);
    x_ = nullptr;
    free_ob(ob_);
    free_dest(dest_);
}

t_pxm_gl_shader *ShaderTest::new_shader(bool with_render) {
    auto *s = static_cast<t_pxm_gl_shader *>(pxm_object_new(gensym("pxm_gl_shader"), gensym(dest_name())));
    // With with_render false the shader knows its destination by name only and has not been given
    // the pointer.
    if (s && with_render) pxm_object_method(s, gensym("render_ptr"), dest_);
    return s;
}

void ShaderTest::free_shader(t_pxm_gl_shader *s) { pxm_object_free(s); }

t_pxm_result ShaderTest::read(t_pxm_gl_shader *s, const std::string &file) {
    t_atom a;
    atom_setsym(&a, gensym(file.c_str()));
    // Calls the read method's function directly, without a message lookup by name.
    return pxm::gl::pxm_gl_shader_read(s, gensym("read"), 1, &a);
}

t_pxm_result ShaderTest::send(t_pxm_gl_shader *s, const char *message, std::vector<t_atom> args) {
    t_symbol *m = gensym(message);
    // The symbol goes in twice: first to find the method, then as the method's own message
    // argument. The result code comes back in a pointer-sized value and is narrowed through
    // intptr_t.
    return static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm_object_method(
        s, m, m, static_cast<long>(args.size()), args.empty() ? nullptr : args.data())));
}

std::vector<unsigned char> ShaderTest::frame_with(t_pxm_gl_shader *s, t_pxm_result *bind_result) {
    dest_->context->make_current();
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    t_atom ob;
    atom_setobj(&ob, ob_);
    // The result is handed to the caller and not asserted, so the quad is drawn and unbind is sent
    // even when bind fails, and a test can look at both the code and the pixels.
    const t_pxm_result r = send(s, "bind", {ob});
    if (bind_result) *bind_result = r;
    draw_centre_quad();
    send(s, "unbind", {ob});
    glFinish();
    return frame_pixels();
}

std::array<int, 4> ShaderTest::draw_with(t_pxm_gl_shader *s, t_pxm_result *bind_result) {
    const std::vector<unsigned char> frame = frame_with(s, bind_result);
    // Row 32, column 32 at four bytes a pixel: (32 * 64 + 32) * 4 = 8320.
    const size_t at = (32 * 64 + 32) * 4;
    return {frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
}

}  // namespace gltest
