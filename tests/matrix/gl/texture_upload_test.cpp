// Textures made from matrices in a real context: the default image, whole and partial uploads
// with the cache's plane order, the size and target choices, half-precision data, "dynamic"
// textures reading a matrix's own memory, and reading the texture back into a matrix.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/pxm_matrix_util.h"
#include "matrix/core/pxm_settings.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "matrix/gl/pxm_gl_texture_upload.h"
#include "ob3d_fixture.h"
#include "pxm_attr.h"
#include "pxm_gl_support.h"
#include "pxm_half.h"
#include "pxm_library.h"
#include "pxm_object.h"

namespace {

using pxmtest::Matrix;
using pxmtest::get;

// Runs a texture object against a real GL context and checks its fields, its CPU-side cache and
// the pixels GL hands back. A typical test registers a patterned matrix by name, sends that name
// to the texture in a message, binds to make the GL upload happen, unbinds, then reads the texture
// into a fresh matrix for comparison. Sending and binding are separate steps: sending fills a
// cache or borrows the matrix's memory, and binding moves the data to GL. The fixture's
// destination, texture and list of matrices are shared by the helpers, and the first matrix in the
// list serves as the base image in the region checks.
class TextureUpload : public pxmtest::Library {
protected:
    // The texture is created with the same name as the destination, after that destination's
    // context has been made current. Attributes can still be set before the first bind, because
    // the GL texture is not made here.
    void SetUp() override {
        dest_ = gltest::new_dest(gensym("gl3_dest"), 320, 240);
        ASSERT_TRUE(dest_->context->ok());
        dest_->context->make_current();
        x_ = pxm::gl::pxm_gl_texture_new(gensym("gl3_dest"));
        ASSERT_NE(x_, nullptr);
    }
    // A test may leave another context current, so the destination's own is restored before the
    // texture is freed. The texture goes before the matrices it may still be attached to, and the
    // destination goes last because its context is needed until then.
    void TearDown() override {
        dest_->context->make_current();
        pxm_object_free(x_);
        matrices_.clear();
        gltest::free_dest(dest_);
    }
    // The returned record can be written to, which lets a test switch off capabilities of the
    // context before the first bind.
    t_pxm_gl_support *support() { return dest_->context->record.support; }

    // A matrix registered under `name` whose cell (x, y) holds distinct values in every plane.
    pxm_matrix *named(const char *name, const char *type, int32_t planes, int32_t w, int32_t h) {
        Matrix m = pxmtest::make_matrix(type, planes, {w, h});
        for (int32_t y = 0; y < h; ++y)
            for (int32_t xx = 0; xx < w; ++xx)
                for (int32_t p = 0; p < planes; ++p) {
                    // Neighbouring planes differ by 61 modulo 251, so a swapped plane order shows
                    // up. Cell (5, 7) gives 35 + 91 = 126 in plane 0, then 187, 248, and 309 % 251
                    // = 58 in plane 3. The modulus keeps the value within a byte.
                    const int v = (xx * 7 + y * 13 + p * 61) % 251;
                    // Any type other than char is written as a 32-bit float, so callers pass
                    // "char" or "float32". Float values run from -0.25 to just under 0.75, which
                    // includes negative numbers that a clamping upload would lose.
                    if (m->info.type == _pxm_sym_char) *reinterpret_cast<uint8_t *>(pxmtest::cell_at(m.get(), {xx, y}, p)) = static_cast<uint8_t>(v);
                    else *reinterpret_cast<float *>(pxmtest::cell_at(m.get(), {xx, y}, p)) = static_cast<float>(v) / 251.f - 0.25f;
                }
        pxm_object_method(m.get(), _pxm_sym_register, gensym(name));
        // The list owns the matrix from here on. The pointer returned is borrowed and lasts until
        // TearDown clears the list, even when later calls add more matrices.
        matrices_.push_back(std::move(m));
        return matrices_.back().get();
    }
    long send(const char *message, t_symbol *name) {
        t_atom a;
        atom_setsym(&a, name);
        return result_of(message, &a);
    }
    long result_of(const char *message, t_atom *a) {
        t_method f = pxm_object_getmethod(x_, gensym(message));
        using Gimme = void *(*)(void *, t_symbol *, long, t_atom *);
        // The method is called directly through its symbol, count and atoms signature, with a
        // count of 1, so the message must name a method of that form. Its result is an integer
        // code carried in a pointer, hence the cast through intptr_t.
        return static_cast<long>(reinterpret_cast<intptr_t>(reinterpret_cast<Gimme>(f)(x_, gensym(message), 1, a)));
    }
    // The texture read back into a fresh matrix of the type and plane count given.
    Matrix read_back(const char *type, int32_t planes) {
        // The 1 x 1 size is a placeholder: reading back resizes the matrix to the texture, as the
        // tests' checks on its dimensions rely on.
        Matrix out = pxmtest::make_matrix(type, planes, {1, 1});
        t_atom a;
        atom_setobj(&a, out.get());
        EXPECT_EQ(result_of("tomatrix", &a), 0);
        return out;
    }
    // A char matrix of four planes uploaded as the texture's whole image, and the texture bound
    // once so that it is made.
    void upload_whole(const char *name, int32_t width, int32_t height) {
        named(name, "char", 4, width, height);
        send("pxm_matrix", gensym(name));
        // A fatal assertion in a helper returns from the helper alone, so a failure here marks the
        // test as failed but the caller still runs on.
        ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
        pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    }
    // Takes three values even for a 2-D region; the callers leave the third at 0.
    void set3(const char *attr, std::array<t_atom_long, 3> v) { pxm_attr_setlong_array(x_, gensym(attr), 3, v.data()); }
    // A cell of the texture and the cell of the source it must hold.
    struct Cell {
        int32_t x, y;
    };
    struct Corner {
        Cell texture, source;
    };
    // The texture read back (char, 4 planes) after a sub-image upload: the region's first and last
    // cells hold the source's cells given, stretched over it, and two cells outside the region
    // still hold the first uploaded matrix's, in every plane.
    void expect_region(Corner first, Corner last, pxm_matrix *source, Cell outsideA, Cell outsideB) {
        Matrix out = read_back("char", 4);
        // The base image must be the first matrix the test named. The outside cells are looked up
        // at the same coordinates in texture and matrix, so the texture must also have the base
        // matrix's size.
        pxm_matrix *whole = matrices_[0].get();
        for (int32_t p = 0; p < 4; ++p) {
            for (const Corner &c : {first, last})
                EXPECT_EQ(get<uint8_t>(out.get(), {c.texture.x, c.texture.y}, p), get<uint8_t>(source, {c.source.x, c.source.y}, p))
                    << c.texture.x << "," << c.texture.y << " plane " << p;
            for (const Cell &c : {outsideA, outsideB})
                EXPECT_EQ(get<uint8_t>(out.get(), {c.x, c.y}, p), get<uint8_t>(whole, {c.x, c.y}, p)) << c.x << "," << c.y << " plane " << p;
        }
    }
    std::vector<t_atom_long> longs(const char *attr) {
        t_atom_long v[3] = {};
        const long n = pxm_attr_getlong_array(x_, gensym(attr), 3, v);
        // A negative count, as an error would give, becomes an empty vector, which then fails the
        // caller's comparison instead of forming a bad range.
        return std::vector<t_atom_long>(v, v + std::max(n, 0L));
    }
    // Every cell of two matrices of one shape alike.
    static bool same_cells(pxm_matrix *a, pxm_matrix *b) {
        if (a->info.dim[0] != b->info.dim[0] || a->info.dim[1] != b->info.dim[1] ||
            a->info.planecount != b->info.planecount || a->info.type != b->info.type)
            return false;
        // Compares the bytes that hold cells and leaves out the padding at the end of a row. With
        // 20 cells of 3 bytes in a 64-byte row, 60 bytes would be compared. Just two dimensions
        // are walked, which is enough for the textures here.
        const size_t row = static_cast<size_t>(a->info.dim[0]) * static_cast<size_t>(a->info.dimstride[0]);
        for (int32_t y = 0; y < a->info.dim[1]; ++y)
            if (std::memcmp(a->data + y * a->info.dimstride[1], b->data + y * b->info.dimstride[1], row) != 0) return false;
        return true;
    }

    // Made in SetUp and released last in TearDown, since the texture needs its context to the end.
    gltest::TestDest *dest_ = nullptr;
    t_pxm_gl_texture *x_ = nullptr;
    // Keeps the registered matrices alive for the whole test, so that their names still resolve
    // and borrowed memory stays valid. Order matters: element 0 is the base image for
    // expect_region.
    std::vector<Matrix> matrices_;
};

TEST_F(TextureUpload, ANewTextureShowsTheCheckerAsARectangleTexture) {
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_EQ(x_->gltarget, 0x84F5);
    EXPECT_EQ(x_->width, 256);
    EXPECT_EQ(x_->height, 256);
    EXPECT_EQ(x_->glformat, GL_BGRA);
    Matrix out = read_back("char", 4);
    ASSERT_EQ(out->info.dim[0], 256);
    ASSERT_EQ(out->info.dim[1], 256);
    // 32-pixel squares of 127 and 255, opaque.
    struct Cell {
        int32_t x, y, grey;
    };
    // A square is 127 when x / 32 + y / 32 is even and 255 when it is odd. Cell (100, 70) gives 3
    // + 2 = 5, so 255; cell (255, 255) gives 7 + 7 = 14, so 127. The points on either side of 31
    // and 32 pin the square's edge.
    for (const Cell &c : {Cell{0, 0, 127}, Cell{31, 31, 127}, Cell{32, 0, 255}, Cell{0, 32, 255}, Cell{32, 32, 127},
                          Cell{100, 70, 255}, Cell{255, 255, 127}}) {
        EXPECT_EQ(get<uint8_t>(out.get(), {c.x, c.y}, 0), 255) << c.x << " " << c.y;
        for (int32_t p = 1; p < 4; ++p) EXPECT_EQ(get<uint8_t>(out.get(), {c.x, c.y}, p), c.grey) << c.x << " " << c.y;
    }
}

TEST_F(TextureUpload, OtherDefaultImagesAndTheDynamicOrder) {
    // Image and mode are both set before the first bind, because that bind builds the default
    // image in the layout then in effect.
    pxm_attr_setsym(x_, gensym("defaultimage"), gensym("white"));
    pxm_attr_setsym(x_, gensym("mode"), gensym("dynamic"));
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_EQ(x_->gldatatype, GL_UNSIGNED_INT_8_8_8_8);
    // The packed words keep the matrix's own order: alpha first.
    EXPECT_EQ(get<uint8_t>(x_->cache, {3, 3}, 0), 255);
    Matrix out = read_back("char", 4);
    for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(get<uint8_t>(out.get(), {10, 200}, p), 255);
}

TEST_F(TextureUpload, AWholeMatrixFillsTheCacheInTheOrderTheFormatReads) {
    pxm_matrix *m = named("gl3_argb", "char", 4, 320, 240);
    EXPECT_EQ(send("pxm_matrix", gensym("gl3_argb")), 0);
    ASSERT_NE(x_->cache, nullptr);
    EXPECT_EQ(longs("dim"), (std::vector<t_atom_long>{320, 240, 0}));
    // The send has filled the cache and set the flag, but the upload itself waits for the bind
    // below.
    EXPECT_EQ(x_->dirty, 1);
    // The matrix stores alpha, red, green, blue and the cache reverses them. Cell (5, 7) holds
    // 126, 187, 248, 58 in the matrix, so the cache must hold 58, 248, 187, 126.
    for (int32_t p = 0; p < 4; ++p)
        EXPECT_EQ(get<uint8_t>(x_->cache, {5, 7}, p), get<uint8_t>(m, {5, 7}, 3 - p)) << "B G R A, plane " << p;
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    EXPECT_EQ(x_->gltarget, 0x84F5);
    EXPECT_EQ(x_->width, 320);

    // Drawn with nearest filtering over the whole 320 x 240 destination, the texture shows the
    // matrix (its first row at the top).
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    pxm_attr_setsym(x_, gensym("filter"), gensym("nearest"));
    // The viewport has the texture's size and both matrices are the identity, so the quad from -1
    // to 1 covers the screen with one texel per pixel. Together with nearest filtering this allows
    // exact comparison; any scaling would blend or skip texels.
    glViewport(0, 0, 320, 240);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    // White at full alpha leaves the texels unchanged where the texture environment multiplies
    // them by the current colour.
    glColor4f(1, 1, 1, 1);
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_draw_quad(-1, -1, 1, 1);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    std::vector<uint8_t> screen(320 * 240 * 4);
    glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, screen.data());
    int wrong = 0;
    // glReadPixels returns the bottom row first, so screen row y is matrix row 239 - y. Its red,
    // green, blue, alpha order maps to matrix planes 1, 2, 3, 0 through (p + 1) % 4. Differences
    // are counted so that a broken upload gives one failure, not thousands.
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t xx = 0; xx < 320; ++xx)
            for (int32_t p = 0; p < 4; ++p)
                wrong += screen[(static_cast<size_t>(y) * 320 + xx) * 4 + p] != get<uint8_t>(m, {xx, 239 - y}, (p + 1) % 4);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(same_cells(read_back("char", 4).get(), m)) << "read back as sent";
}

// A matrix asks a texture registered under a name to read itself back into it; a name nothing is
// registered under leaves the matrix as it was.
TEST_F(TextureUpload, AMatrixReadsANamedTextureBack) {
    upload_whole("x5_texsource", 40, 30);
    // The matrix finds the texture by this name alone. It is unregistered again at the end of the
    // test, before TearDown frees the object.
    pxm_object_register(x_, gensym("x5_texture"));
    Matrix into = pxmtest::make_matrix("char", 4, {2, 2});
    t_symbol *s = gensym("pxm_gl_texture");
    t_atom a;
    atom_setsym(&a, gensym("x5_texture"));
    // The symbol appears twice: first as the message to look up, then as the symbol argument of
    // the method itself, followed by the count and the atoms.
    EXPECT_EQ(pxmtest::result_of(pxm_object_method(into.get(), s, s, 1L, &a)), 0);
    EXPECT_TRUE(same_cells(into.get(), matrices_[0].get()));
    Matrix other = pxmtest::make_matrix("char", 4, {2, 2});
    // Gives the 2 x 2 matrix known contents, 1 to 4 in planes 0 to 3, so that the failed reads
    // below can be shown to leave both its size and its cells alone.
    pxm_object_method(other.get(), gensym("clear_custom"), 0x01020304L);
    atom_setsym(&a, gensym("x5_no_such_texture"));
    EXPECT_EQ(pxmtest::result_of(pxm_object_method(other.get(), s, s, 1L, &a)), PXM_ERR_GENERIC);
    EXPECT_EQ(other->info.dim[0], 2);
    EXPECT_EQ(get<uint8_t>(other.get(), {1, 1}, 3), 4);
    EXPECT_EQ(pxmtest::result_of(pxm_object_method(other.get(), s, s, 0L, &a)), PXM_ERR_GENERIC);
    pxm_object_unregister(x_);
}

TEST_F(TextureUpload, AnUnknownColourModeKeepsTheLayoutInEffectWithItsPlanes) {
    // This first upload and bind put the four-plane layout into effect, which the unknown word
    // must then leave standing.
    named("gl3_four", "char", 4, 8, 4);
    ASSERT_EQ(send("pxm_matrix", gensym("gl3_four")), 0);
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    ASSERT_EQ(x_->glformat, GL_BGRA);
    // One plane sent under a word that names no layout: the cache keeps the four planes the
    // GL reads (with fewer, the upload read past the cache's end).
    pxm_attr_setsym(x_, gensym("colormode"), gensym("gl3_no_such_mode"));
    pxm_matrix *one = named("gl3_one", "char", 1, 55, 3);
    ASSERT_EQ(send("pxm_matrix", gensym("gl3_one")), 0);
    ASSERT_NE(x_->cache, nullptr);
    EXPECT_EQ(x_->cache->info.planecount, 4);
    EXPECT_EQ(x_->cache->info.dim[0], 55);
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_EQ(x_->glformat, GL_BGRA);
    EXPECT_EQ(x_->width, 55);
    Matrix out = read_back("char", 4);
    ASSERT_EQ(out->info.dim[0], 55);
    // The single source plane is spread over all four. Cell (10, 2) holds 70 + 26 = 96, so every
    // plane of the texture's cell must read 96.
    for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(get<uint8_t>(out.get(), {10, 2}, p), get<uint8_t>(one, {10, 2}, 0)) << p;
}

TEST_F(TextureUpload, WithoutRectanglesTheSizeIsRoundedUpToPowersOfTwo) {
    named("gl3_small", "char", 4, 320, 240);
    // Must come before the send, since the size is adapted when the matrix arrives: 320 becomes
    // 512 and 240 becomes 256, as seen in "dim" before any bind.
    pxm_attr_setlong(x_, gensym("rectangle"), 0);
    send("pxm_matrix", gensym("gl3_small"));
    EXPECT_EQ(longs("dim"), (std::vector<t_atom_long>{512, 256, 0}));
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_EQ(x_->gltarget, GL_TEXTURE_2D);
    EXPECT_EQ(x_->width, 512);
    EXPECT_EQ(x_->height, 256);
}

TEST_F(TextureUpload, AContextWithoutRectanglesMakesAStaticPowerOfTwoTexture) {
    // Takes rectangle and non-power-of-two support away before the first bind. The texture asks
    // for dynamic mode and 300 x 200, and the bind has to fall back on both counts, to static mode
    // and 512 x 256.
    support()->rectangletexture = 0;
    support()->nonpoweroftwo = 0;
    support()->rectangletarget = -1;
    pxm_attr_setsym(x_, gensym("mode"), gensym("dynamic"));
    const t_atom_long dim[2] = {300, 200};
    pxm_attr_setlong_array(x_, gensym("dim"), 2, dim);
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_EQ(x_->rectangle, 0);
    EXPECT_STREQ(x_->mode->name, "static");
    EXPECT_EQ(longs("dim"), (std::vector<t_atom_long>{512, 256, 0}));
    EXPECT_EQ(x_->gltarget, GL_TEXTURE_2D);
}

TEST_F(TextureUpload, TextureVerboseTracesTheMatrixAdaptation) {
    named("gl3_traced", "float32", 4, 16, 8);
    pxm::settings().texture_verbose.store(1);
    const std::vector<std::string> posts = gltest::posts_of([&] { send("pxm_matrix", gensym("gl3_traced")); });
    // Switched off before the checks, so that a failing expectation cannot leave tracing on for
    // later tests and the last check sees a quiet send.
    pxm::settings().texture_verbose.store(0);
    // Each line must appear somewhere among the posts; their order and any further lines are not
    // tested.
    for (const char *line : {"* pxm_gl_texture_matrix_format", "adapting texture, auto-type", "mtype float32 or float64",
                             "mtype and texture type set to float32", "2D texture", "rectangular texture target",
                             "colormode auto", "planecount 4, flags PXM_GL_RGBA", "float32 planemapping"})
        EXPECT_NE(std::find(posts.begin(), posts.end(), line), posts.end()) << line << ::testing::PrintToString(posts);
    EXPECT_TRUE(gltest::posts_of([&] { send("pxm_matrix", gensym("gl3_traced")); }).empty()) << "quiet otherwise";
}

TEST_F(TextureUpload, PowersOfTwo) {
    struct Case {
        int32_t n, up;
    };
    // An exact power stays as it is (256), one more goes to the next (257 to 512), and zero or a
    // negative size gives 0.
    for (const Case &c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{240, 256}, Case{256, 256},
                          Case{257, 512}, Case{-5, 0}})
        EXPECT_EQ(pxm::gl::pxm_gl_texture_pow2(c.n), c.up) << c.n;
}

TEST_F(TextureUpload, SizesBeyondTheContextAreRefused) {
    // One past the context's limit in width alone; the height of 16 is acceptable, so a single
    // oversized dimension must be enough for the bind to fail.
    const t_atom_long dim[2] = {support()->maxtexturesize + 1, 16};
    pxm_attr_setlong_array(x_, gensym("dim"), 2, dim);
    long err = 0;
    const std::vector<std::string> posts =
        gltest::posts_of([&] { err = pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr); });
    EXPECT_NE(err, 0);
    EXPECT_EQ(x_->texture_name, -1);
    ASSERT_FALSE(posts.empty());
    // Searching backwards from position 0 can match just at the start, so this tests the prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(posts.front().rfind("pxm.gl.texture: texture size exceeds system capabilities", 0), 0u) << posts.front();
    EXPECT_EQ(posts.back(), "pxm.gl.texture: unable to create texture!");
}

TEST_F(TextureUpload, FloatMatricesKeepTheirValuesInRgbaOrder) {
    pxm_matrix *m = named("gl3_float", "float32", 4, 64, 32);
    send("pxm_matrix", gensym("gl3_float"));
    EXPECT_STREQ(x_->type->name, "float32");
    ASSERT_EQ(x_->cache->info.type, _pxm_sym_float32);
    // Floats are cached in red, green, blue, alpha order, so the matrix's leading alpha plane
    // moves to the end: cache planes 0 to 3 come from matrix planes 1, 2, 3, 0. This differs from
    // the reversed order used for char data.
    for (int32_t p = 0; p < 4; ++p)
        EXPECT_EQ(get<float>(x_->cache, {3, 4}, p), get<float>(m, {3, 4}, (p + 1) % 4)) << "R G B A, plane " << p;
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_EQ(x_->glinternal, GL_RGBA32F_ARB);
    EXPECT_EQ(x_->gldatatype, GL_FLOAT);
    EXPECT_TRUE(same_cells(read_back("float32", 4).get(), m));
}

TEST_F(TextureUpload, HalfTexturesUploadTheHalfOfEachValue) {
    pxm_matrix *m = named("gl3_half", "float32", 4, 40, 30);
    // With adapting on, a float32 matrix would set the texture's type to float32 and undo the
    // choice of float16. Type and size are therefore set by hand before the send.
    pxm_attr_setlong(x_, gensym("adapt"), 0);
    pxm_attr_setsym(x_, gensym("type"), gensym("float16"));
    const t_atom_long dim[2] = {40, 30};
    pxm_attr_setlong_array(x_, gensym("dim"), 2, dim);
    send("pxm_matrix", gensym("gl3_half"));
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    EXPECT_EQ(x_->gldatatype, 0x140B);
    std::vector<uint16_t> texels(40 * 30 * 4);
    // Reads the bound texture, so it has to come before the unbind. A row is 40 texels of 8 bytes,
    // a multiple of GL's default pack alignment, so the array has no gaps.
    glGetTexImage(static_cast<GLenum>(x_->gltarget), 0, GL_RGBA, 0x140B, texels.data());
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    int wrong = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t xx = 0; xx < 40; ++xx)
            for (int32_t p = 0; p < 4; ++p)
                wrong += texels[(static_cast<size_t>(y) * 40 + xx) * 4 + p] !=
                         pxm_float_to_half(get<float>(m, {xx, y}, (p + 1) % 4));
    EXPECT_EQ(wrong, 0);
    // The conversion buffer's size in bytes: 40 x 30 texels of four 2-byte values, 9600 in all.
    EXPECT_EQ(x_->conversion_size, int64_t{40} * 30 * 4 * 2);

    // New data of the same shape is converted again at the next bind.
    *reinterpret_cast<float *>(pxmtest::cell_at(m, {1, 1}, 1)) = 0.5f;
    send("pxm_matrix", gensym("gl3_half"));
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    glGetTexImage(static_cast<GLenum>(x_->gltarget), 0, GL_RGBA, 0x140B, texels.data());
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    // Row 1, column 1 starts at element (40 + 1) * 4 = 164. Its first value is red, which is the
    // matrix's plane 1, the one just changed.
    EXPECT_EQ(texels[(40 + 1) * 4 + 0], pxm_float_to_half(0.5f));
}

TEST_F(TextureUpload, UyvyCellsBecomeTwoPixelsEach) {
    named("gl3_uyvy", "char", 4, 320, 240);
    pxm_attr_setsym(x_, gensym("colormode"), gensym("uyvy"));
    send("pxm_matrix", gensym("gl3_uyvy"));
    ASSERT_NE(x_->cache, nullptr);
    // A four-plane cell carries two pixels, so 320 columns become 640 while the rows stay at 240.
    // The cache holds three planes per pixel, matching the GL_RGB format checked after the bind.
    EXPECT_EQ(x_->cache->info.dim[0], 640);
    EXPECT_EQ(x_->cache->info.dim[1], 240);
    EXPECT_EQ(x_->cache->info.planecount, 3);
    EXPECT_EQ(x_->format_flags, PXM_GL_UYVY);
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_EQ(x_->width, 640);
    EXPECT_EQ(x_->glformat, GL_RGB);
}

TEST_F(TextureUpload, ARegionGoesToItsPlaceInTheTexture) {
    upload_whole("gl3_whole", 64, 64);
    pxm_matrix *part = named("gl3_part", "char", 4, 30, 30);
    set3("dstdimstart", {10, 10, 0});
    // Region ends are inclusive: 10 to 19 is 19 - 10 + 1 = 10 cells. The 30 x 30 source is sampled
    // every third cell, so the region's last cell, number 9, takes source cell 27.
    set3("dstdimend", {19, 19, 0});
    EXPECT_EQ(send("subtex_matrix", gensym("gl3_part")), 0);
    EXPECT_EQ(x_->subtex_cache->info.dim[0], 10);
    EXPECT_EQ(x_->subtex_cache->info.dim[1], 10);
    EXPECT_EQ(x_->subtex, 1);
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_EQ(longs("offset"), (std::vector<t_atom_long>{10, 10, 0}));
    // The region holds the part stretched into 10 x 10; outside it the whole matrix stays.
    expect_region({{10, 10}, {0, 0}}, {{19, 19}, {27, 27}}, part, {9, 9}, {20, 20});
}

TEST_F(TextureUpload, ARegionTakesOnlyWhatTheMatrixHoldsAndAnotherLayoutIsRefused) {
    named("gl3_base", "char", 4, 16, 16);
    send("pxm_matrix", gensym("gl3_base"));
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    // A 1-D matrix of 8 cells for a region of 8 x 10: one row is written, no more is read.
    Matrix row = pxmtest::make_matrix("char", 4, {8});
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t p = 0; p < 4; ++p) *reinterpret_cast<uint8_t *>(pxmtest::cell_at(row.get(), {i}, p)) = 200;
    pxm_object_method(row.get(), _pxm_sym_register, gensym("gl3_row"));
    matrices_.push_back(std::move(row));
    const t_atom_long start[3] = {2, 3, 0}, end[3] = {9, 12, 0};
    pxm_attr_setlong_array(x_, gensym("dstdimstart"), 3, start);
    pxm_attr_setlong_array(x_, gensym("dstdimend"), 3, end);
    EXPECT_EQ(send("subtex_matrix", gensym("gl3_row")), 0);
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    Matrix out = read_back("char", 4);
    for (int32_t p = 0; p < 4; ++p) {
        EXPECT_EQ(get<uint8_t>(out.get(), {2, 3}, p), 200) << p;
        EXPECT_EQ(get<uint8_t>(out.get(), {9, 3}, p), 200) << p;
        // The region's second row lies beyond what the one-row matrix supplies, so it must still
        // show the base image.
        EXPECT_EQ(get<uint8_t>(out.get(), {2, 4}, p), get<uint8_t>(matrices_[0].get(), {2, 4}, p)) << p;
    }
    // One plane where the texture reads four: refused, the texture keeps what it had and binds.
    named("gl3_grey", "char", 1, 8, 10);
    // The send succeeds even though the plane count does not fit. The mismatch is found at the
    // bind, which posts a message, skips the upload and still returns 0.
    EXPECT_EQ(send("subtex_matrix", gensym("gl3_grey")), 0);
    std::vector<std::string> posts =
        pxmtest::posts_of([&] { EXPECT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0); });
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_NE(std::find(posts.begin(), posts.end(),
                        "pxm.gl.texture: the matrix data does not cover the texture region; nothing uploaded"),
              posts.end())
        << ::testing::PrintToString(posts);
    out = read_back("char", 4);
    for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(get<uint8_t>(out.get(), {2, 3}, p), 200) << p;
    // Region ends at the ends of the 32-bit range are worked out without overflow.
    const t_atom_long lowest[3] = {INT32_MIN, INT32_MIN, 0}, highest[3] = {INT32_MAX, INT32_MAX, 0};
    pxm_attr_setlong_array(x_, gensym("dstdimstart"), 3, lowest);
    // The span from the lowest to the highest value is 4294967296 cells, one more than 32 unsigned
    // bits can hold, so its length has to be computed in a wider type.
    pxm_attr_setlong_array(x_, gensym("dstdimend"), 3, highest);
    EXPECT_EQ(send("subtex_matrix", gensym("gl3_row")), 0);
    pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
}

// A region that reaches far past the texture is cut at its edge: the cache holds only what lands
// on the texture, and the source region is stretched over that part.
TEST_F(TextureUpload, ARegionPastTheTextureIsCutAtItsEdge) {
    upload_whole("gl3_small", 16, 16);
    pxm_matrix *part = named("gl3_source", "char", 4, 4, 3);
    set3("dstdimstart", {2, 1, 0});
    set3("dstdimend", {44444446, 3, 0});
    set3("srcdimstart", {1, 1, 0});
    set3("srcdimend", {3, 2, 0});
    // Makes the source region count: columns 1 to 3 and rows 1 to 2 of the matrix, 3 x 2 cells, in
    // place of the whole matrix.
    pxm_attr_setlong(x_, gensym("usesrcdim"), 1);
    EXPECT_EQ(send("subtex_matrix", gensym("gl3_source")), 0);
    // 16 - 2 = 14 columns remain. The three source columns are stretched over these 14, so the
    // last takes 13 * 3 / 14 = 2, source column 3. Stretched over the uncut width, the visible
    // part would show column 1 throughout.
    EXPECT_EQ(x_->subtex_cache->info.dim[0], 14) << "from column 2 to the texture's edge";
    EXPECT_EQ(x_->subtex_cache->info.dim[1], 3);
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_EQ(longs("offset"), (std::vector<t_atom_long>{2, 1, 0}));
    expect_region({{2, 1}, {1, 1}}, {{15, 3}, {3, 2}}, part, {1, 1}, {2, 4});
}

TEST_F(TextureUpload, ADynamicTextureReadsAMatrixOfUnchangedShapeFromItsMemory) {
    pxm_matrix *m = named("gl3_dyn", "char", 4, 64, 48);
    pxm_attr_setsym(x_, gensym("mode"), gensym("dynamic"));
    send("pxm_matrix", gensym("gl3_dyn"));
    EXPECT_EQ(x_->borrow, 0) << "the first upload copies";
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_TRUE(same_cells(read_back("char", 4).get(), m));

    *reinterpret_cast<uint8_t *>(pxmtest::cell_at(m, {2, 3}, 1)) = 77;
    // The cache still has the value from the first upload, 14 + 39 + 61 = 114, while the matrix
    // now holds 77. If it is unchanged after the next send, the data was not copied, and the
    // read-back must then get 77 from the matrix's own memory.
    const uint8_t cached = get<uint8_t>(x_->cache, {2, 3}, 1);
    send("pxm_matrix", gensym("gl3_dyn"));
    EXPECT_EQ(x_->borrow, 1);
    EXPECT_EQ(x_->borrowed_data, m->data);
    EXPECT_EQ(get<uint8_t>(x_->cache, {2, 3}, 1), cached) << "nothing copied";
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_EQ(x_->borrow, 0) << "borrowing lasts until the bind";
    EXPECT_TRUE(same_cells(read_back("char", 4).get(), m));

    // Resizing the matrix ends the borrowing before its memory moves.
    send("pxm_matrix", gensym("gl3_dyn"));
    ASSERT_EQ(x_->borrow, 1);
    // Starts from a copy of the current description and changes the width alone, so the matrix
    // keeps its type and planes while its shape no longer fits the texture.
    pxm_matrix_info info = m->info;
    info.dim[0] = 32;
    pxm_object_method(m, _pxm_sym_setinfo, &info);
    EXPECT_EQ(x_->borrow, 0);
    EXPECT_EQ(x_->borrowed_data, nullptr);
    // The texture also lets go of the matrix's name, so it is no longer attached to a matrix whose
    // shape has changed.
    EXPECT_EQ(x_->attached_name, _pxm_sym_nothing);
}

TEST_F(TextureUpload, RowsThatAreNoWholeNumberOfCellsAreCopiedNotBorrowed) {
    // Three char planes with padded rows: 20 cells of 3 bytes in a row of 64 bytes.
    Matrix m = pxmtest::make_matrix("char", 3, {20, 20});
    // 64 % 3 = 1, so the row's length cannot be given as a whole number of 3-byte cells. This
    // guards the test's premise: with unpadded rows the second send could borrow and the test
    // would prove nothing.
    ASSERT_NE(m->info.dimstride[1] % m->info.dimstride[0], 0) << "rows padded";
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t xx = 0; xx < 20; ++xx)
            for (int32_t p = 0; p < 3; ++p) *reinterpret_cast<uint8_t *>(pxmtest::cell_at(m.get(), {xx, y}, p)) = static_cast<uint8_t>(xx + 3 * y + 50 * p);
    pxm_object_method(m.get(), _pxm_sym_register, gensym("gl3_padded"));
    pxm_attr_setsym(x_, gensym("mode"), gensym("dynamic"));
    send("pxm_matrix", gensym("gl3_padded"));
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    // The second send of an unchanged shape is the one that would borrow in dynamic mode, so the
    // padding is what must prevent it here.
    send("pxm_matrix", gensym("gl3_padded"));
    EXPECT_EQ(x_->borrow, 0);
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    Matrix out = read_back("char", 3);
    for (int32_t p = 0; p < 3; ++p) EXPECT_EQ(get<uint8_t>(out.get(), {19, 19}, p), get<uint8_t>(m.get(), {19, 19}, p));
    // This matrix is a local and not in the fixture's list, so it is taken off its name before it
    // goes out of scope.
    pxm_object_unregister(m.get());
}

TEST_F(TextureUpload, CompressionAppliesToColourLayoutsOnly) {
    pxm_attr_setsym(x_, gensym("colormode"), gensym("rgb"));
    pxm_attr_setsym(x_, gensym("compress"), gensym("dxt1"));
    ASSERT_EQ(pxm::gl::pxm_gl_texture_bind(x_, 0, nullptr), 0);
    pxm::gl::pxm_gl_texture_unbind(x_, 0, nullptr);
    EXPECT_EQ(x_->glinternal, 0x83F0);

    // A second texture in the same destination, so the refused compression is tested on an object
    // with no earlier format. The bind falls back to plain GL_LUMINANCE and posts a message.
    t_pxm_gl_texture *lum = pxm::gl::pxm_gl_texture_new(gensym("gl3_dest"));
    pxm_attr_setsym(lum, gensym("colormode"), gensym("luminance"));
    pxm_attr_setsym(lum, gensym("compress"), gensym("dxt1"));
    const std::vector<std::string> posts = gltest::posts_of([&] { pxm::gl::pxm_gl_texture_bind(lum, 0, nullptr); });
    pxm::gl::pxm_gl_texture_unbind(lum, 0, nullptr);
    EXPECT_EQ(lum->glinternal, GL_LUMINANCE);
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.gl.texture: compression can only be used with RGB or RGBA formats."),
              posts.end());
    pxm_object_free(lum);
}

TEST_F(TextureUpload, TheGlContextIsTheDestinationsMadeCurrent) {
    // Links the texture to its destination by hand, as no render step does so here. It is set back
    // to null at the end so that the texture is freed without the link.
    x_->ob3d->render_ptr = dest_;
    gltest::LayerContext elsewhere;
    ASSERT_TRUE(elsewhere.ok());
    // Makes a different context current, so the checks below show that the call itself switches to
    // the destination's.
    elsewhere.make_current();
    t_pxm_gl_context *c = nullptr;
    EXPECT_EQ(pxm_object_method(x_, gensym("get_gl_context"), &c), nullptr);
    EXPECT_EQ(c, &dest_->context->record);
    EXPECT_EQ(pxm_gl_get_context(), &dest_->context->record);
    // Without a place to store the context the method returns an error code, carried in the
    // pointer result; the successful call above returns 0, seen as a null pointer.
    EXPECT_EQ(reinterpret_cast<intptr_t>(pxm_object_method(x_, gensym("get_gl_context"), nullptr)),
              static_cast<intptr_t>(PXM_ERR_INVALID_PTR));
    x_->ob3d->render_ptr = nullptr;
}

}  // namespace
