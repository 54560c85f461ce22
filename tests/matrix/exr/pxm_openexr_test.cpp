// Each test runs in a process of its own: the texture class looks for the outside OpenEXR reader
// once, when the library starts. A program on the shared libraries starts the runtime, puts the
// folder of the test build of "pxm.openexr" in its search path (or leaves it out), starts
// pxmlib, and reads ".exr" files into a texture drawn in an offscreen context.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/stdout_capture.h"
#include "pxm_gl_context.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux.h"

extern "C" void main_startup(void);

namespace {

const char kMissing[] = "pxm.gl.texture: unable to load OpenEXR file. requires pxm.openexr in search path";

template <typename F> std::string console_of(F fn) { return ruxtest::stdout_of(fn); }

// A folder of its own for the files a test writes, removed with it.
struct TempFolder {
    std::string path;
    TempFolder() {
        char name[] = "/tmp/pxm_exr_XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

void write_file(const std::string &file, const std::string &bytes) {
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr) << file;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// The value of plane p (alpha, red, green, blue) of cell (x, y) in the test pictures: red runs
// beyond 1 and blue below 0, which no picture of char cells can carry.
float cell_value(int x, int y, int p) {
    const float v[4] = {0.75f, 1.5f * static_cast<float>(x), static_cast<float>(y) / 4.f, -0.25f};
    return v[p];
}

// A picture of w x h in the test plug-in's stand-in format.
std::string stand_in_picture(int w, int h) {
    std::string bytes = "pxmexrtest " + std::to_string(w) + " " + std::to_string(h) + "\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int p = 0; p < 4; ++p) {
                const float v = cell_value(x, y, p);
                bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
            }
    return bytes;
}

pxm_matrix *new_matrix(t_symbol *type, int32_t w, int32_t h) {
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    info.type = type;
    info.planecount = 4;
    info.dimcount = 2;
    info.dim[0] = w;
    info.dim[1] = h;
    return pxm_matrix_new(&info);
}

float cell(const pxm_matrix *m, int x, int y, int p) {
    float v;
    std::memcpy(&v, m->data + y * m->info.dimstride[1] + x * m->info.dimstride[0] + p * sizeof(float), sizeof v);
    return v;
}

// The typed answer of the texture's "read": the name and the status.
std::pair<std::string, long> read(void *texture, const std::string &file) {
    t_atom arg, rv;
    atom_setsym(&arg, gensym(file.c_str()));
    rv.a_type = A_NOTHING;
    object_method_typed(texture, gensym("read"), 1, &arg, &rv);
    std::pair<std::string, long> out{"<no answer>", -1};
    if (rv.a_type != A_OBJ || !rv.a_w.w_obj) return out;
    long n = 0;
    t_atom *av = nullptr;
    if (atomarray_getatoms(reinterpret_cast<t_atomarray *>(rv.a_w.w_obj), &n, &av) == 0 && n == 2)
        out = {atom_getsym(av)->name, static_cast<long>(atom_getlong(av + 1))};
    object_free(rv.a_w.w_obj);
    return out;
}

// The texture read back into a fresh float32 matrix of 4 planes.
pxm_matrix *read_back(void *texture) {
    pxm_matrix *out = new_matrix(_pxm_sym_float32, 1, 1);
    t_atom a;
    atom_setobj(&a, out);
    object_method_typed(texture, gensym("tomatrix"), 1, &a, nullptr);
    return out;
}

TEST(PxmOpenExrIsolated, ThePlugInInTheSearchPathFillsTheTextureWithFloats) {
    ASSERT_EQ(path_addnamed(1, PXM_OPENEXR_FOLDER, 0), 0);
    const std::string start = console_of([] { pxm_library_start(); });
    // The library's start found the plug-in through the search path and loaded it.
    EXPECT_NE(dlopen(PXM_OPENEXR_FOLDER "/pxm.openexr.vqe", RTLD_NOW | RTLD_NOLOAD), nullptr) << start;
    ASSERT_NE(pxm_class_findbyname(gensym("pxm_openexr")), nullptr) << start;

    pxm_matrix *target = new_matrix(_pxm_sym_char, 32, 32);
    ASSERT_NE(target, nullptr);
    t_pxm_gl_context_request request{0, PXM_GL_TARGET_MATRIX, 0, nullptr, nullptr};
    t_pxm_gl_context *context = pxm_gl_create_context(target, &request);
    ASSERT_NE(context, nullptr);
    void *texture = pxm_object_new(gensym("pxm_gl_texture"), gensym("pxm_exr_dest"));
    ASSERT_NE(texture, nullptr);

    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string file = folder.path + "/picture.exr";
    write_file(file, stand_in_picture(8, 4));
    std::pair<std::string, long> answer;
    const std::string log = console_of([&] { answer = read(texture, file); });
    EXPECT_EQ(answer, (std::pair<std::string, long>{file, 1})) << log;
    EXPECT_EQ(log.find(kMissing), std::string::npos) << log;
    EXPECT_EQ(object_attr_getsym(texture, gensym("file")), gensym(file.c_str()));

    pxm_matrix *out = read_back(texture);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->info.type, _pxm_sym_float32);
    ASSERT_EQ(out->info.dim[0], 8);
    ASSERT_EQ(out->info.dim[1], 4);
    for (int y : {0, 3})
        for (int x : {0, 5, 7})
            for (int p = 0; p < 4; ++p) EXPECT_EQ(cell(out, x, y, p), cell_value(x, y, p)) << x << " " << y << " " << p;

    // A file the reader refuses answers 0 and leaves the texture's picture.
    const std::string broken = folder.path + "/broken.exr";
    write_file(broken, "pxmexrtest 8 4\nshort");
    const std::string refused = console_of([&] { answer = read(texture, broken); });
    EXPECT_EQ(answer.second, 0);
    EXPECT_NE(refused.find("pxm.openexr: '" + broken + "' is not a picture this reader knows"), std::string::npos)
        << refused;
    EXPECT_EQ(object_attr_getsym(texture, gensym("file")), gensym(file.c_str()));
    pxm_matrix *again = read_back(texture);
    ASSERT_EQ(again->info.dim[0], 8);
    EXPECT_EQ(cell(again, 5, 3, 1), cell_value(5, 3, 1));

    pxm_matrix_free(again);
    pxm_matrix_free(out);
    pxm_object_free(texture);
    pxm_gl_destroy_context(context);
    pxm_matrix_free(target);
}

TEST(PxmOpenExrIsolated, WithoutThePlugInAnExrFileIsRefusedSayingWhatIsMissing) {
    pxm_library_start();
    ASSERT_EQ(pxm_class_findbyname(gensym("pxm_openexr")), nullptr);
    void *texture = pxm_object_new(gensym("pxm_gl_texture"), gensym("pxm_exr_dest"));
    ASSERT_NE(texture, nullptr);
    TempFolder folder;
    const std::string file = folder.path + "/x.exr";
    write_file(file, stand_in_picture(2, 2));
    std::pair<std::string, long> answer;
    const std::string log = console_of([&] { answer = read(texture, file); });
    EXPECT_EQ(answer.second, 0);
    EXPECT_NE(log.find(kMissing), std::string::npos) << log;
    pxm_object_free(texture);
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char config[] = "/tmp/rux-pxm-exr-config-XXXXXX";
    if (mkdtemp(config)) setenv("XDG_CONFIG_HOME", config, 1);
    main_startup();
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    return result;
}
