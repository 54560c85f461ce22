// Files into textures through the named matrix wrapper, the wrapper itself, and the framebuffer
// object class registered with the GL layer.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/pxm_matrix_util.h"
#include "matrix/gl/pxm_gl_fbo_class.h"
#include "matrix/gl/pxm_gl_texture.h"
#include "matrix/movie/pxm_qt_start.h"
#include "ob3d_fixture.h"
#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_linklist.h"
#include "pxm_object.h"
#include "rux_atomarray.h"
#include "rux_attr.h"
#include "rux_notify.h"
#include "rux_class.h"
#include "rux_object.h"

namespace {

using pxmtest::Matrix;
using pxmtest::get;

// Writes a PNG picture byte by byte, registers a small reader class for OpenEXR files, and uses
// both to test loading files into a texture, along with the matrix wrapper and the framebuffer
// object class. In the texture tests, read() sends the typed message and unpacks the answer, then
// read_back() copies the texture into a fresh matrix whose cells are compared with the formula
// that made the picture. Both fixtures create a named destination first, make its context current,
// and free their object before the destination. Registering the reader class lasts for the whole
// process, so the test for a missing reader only works before the test that registers it.
uint32_t crc32(const std::string &bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        // The mask 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch. For c = 3 the shift gives 1
        // and the result is 0xEDB88321.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// The high byte goes first, the order PNG uses for its numbers and zlib for its checksum: 24
// becomes 00 00 00 18.
void put32(std::string &s, uint32_t v) {
    for (int k = 3; k >= 0; --k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// The length counts the data alone, while the checksum covers the type and the data but not the
// length. The type must have at least four characters, because exactly four are read.
void chunk(std::string &png, const char *type, const std::string &data) {
    put32(png, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, crc32(body));
}

// An RGBA picture of w x h whose pixel (x, y) is (x * 8, y * 8, 200, 255), as a PNG with stored
// (uncompressed) deflate blocks.
std::string png_of(int w, int h) {
    std::string raw;
    for (int y = 0; y < h; ++y) {
        // PNG puts a filter byte before each row, and 0 means the row is stored unfiltered. A 24 x
        // 16 picture thus takes 16 * (1 + 24 * 4) = 1552 raw bytes.
        raw.push_back(0);
        // The products must fit in a byte, which holds up to 31 for x and y. The picture used
        // below reaches 23 * 8 = 184 and 15 * 8 = 120.
        for (int x = 0; x < w; ++x) raw += {static_cast<char>(x * 8), static_cast<char>(y * 8), static_cast<char>(200), static_cast<char>(255)};
    }
    // The two-byte zlib header. Read as one number it must be a multiple of 31, and 0x7801 = 30721
    // = 31 * 991.
    std::string z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size();) {
        // A stored block keeps its length in 16 bits, so longer data is split into blocks of at
        // most 65535 bytes.
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        // Bit 0 marks the last block and the next two bits, left at 0, mean stored. The remaining
        // bits are padding, since the length of a stored block starts on a byte boundary.
        z.push_back(last ? 1 : 0);
        // The length and then its complement, both low byte first, unlike the numbers written by
        // put32. For 1552 = 0x0610 the bytes are 10 06 EF F9.
        z += {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8), static_cast<char>(~n & 0xFF), static_cast<char>((~n >> 8) & 0xFF)};
        z += raw.substr(at, n);
        at += n;
    }
    // The Adler-32 sum that ends a zlib stream. It runs over the raw bytes before they were split
    // into blocks, and a starts at 1, not 0.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    // The signature contains no zero byte, so building the string from a literal keeps all eight
    // bytes.
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, static_cast<uint32_t>(w));
    put32(header, static_cast<uint32_t>(h));
    // Eight bits a channel and colour type 6, which is RGBA, followed by the standard compression
    // and filter methods and no interlacing.
    header += {8, 6, 0, 0, 0};
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

// A stand-in for the outside OpenEXR reader's library class "pxm_openexr", registered as its
// plug-in would register it (test_pxm_openexr loads a build of the plug-in itself through the
// search path): "read" keeps the file name, "verbose" its switch, and
// "matrix_calc" gives the first output matrix an 8 x 4 float32 picture of 4 planes whose cell
// (x, y) holds 1, x / 8, y / 4 and 0.5.
struct ExrReader {
    t_object ob;
    // Its offset is handed to class_obexoffset_set below, so the field may move within the struct
    // but must stay a member of it.
    void *obex;
    long verbose;
    t_symbol *file;
};

// The static local runs the registration once, on the first call, and later calls get the same
// class back.
t_class *exr_reader_class() {
    static t_class *c = [] {
        // The plus sign turns a lambda without captures into a plain function pointer, which the
        // cast to t_method needs.
        auto made = +[]() -> void * {
            auto *x = static_cast<ExrReader *>(pxm_object_alloc(pxm_class_findbyname(gensym("pxm_openexr"))));
            // Starts switched on, while matrix_calc refuses unless the switch is 0. A successful
            // read therefore proves that the loader turned verbose off before asking for the
            // picture.
            if (x) x->verbose = 1;
            return x;
        };
        auto read = +[](ExrReader *x, t_symbol *, long ac, t_atom *av) -> void * {
            // A missing argument or one that is not a symbol clears the file, and matrix_calc then
            // refuses instead of using an earlier name.
            x->file = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : nullptr;
            return nullptr;
        };
        auto verbose = +[](ExrReader *x, long v) -> void * {
            x->verbose = v;
            return nullptr;
        };
        auto calc = +[](ExrReader *x, void *, void *outputs) -> void * {
            auto *m = static_cast<pxm_matrix *>(pxm_linklist_getindex(static_cast<t_pxm_linklist *>(outputs), 0));
            // The method's return type is a pointer, so the error code travels inside one by way
            // of intptr_t.
            if (!m || !x->file || x->verbose != 0) return reinterpret_cast<void *>(intptr_t{PXM_ERR_INVALID_PTR});
            pxm_matrix_info info = pxmtest::info_of("float32", 4, {8, 4});
            // The shape must be set before any cell is written, because cell addresses follow from
            // the matrix's dimensions.
            pxm_object_method(m, _pxm_sym_setinfo, &info);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t c = 0; c < 8; ++c) {
                    // Eighths and quarters are exact in binary, so the test can compare for
                    // equality: cell (5, 3) holds 1, 0.625, 0.75 and 0.5.
                    const float v[4] = {1.f, static_cast<float>(c) / 8.f, static_cast<float>(y) / 4.f, 0.5f};
                    std::memcpy(pxmtest::cell_at(m, {c, y}), v, sizeof v);
                }
            return nullptr;
        };
        t_class *k = pxm_class_new("pxm_openexr", reinterpret_cast<t_method>(made), nullptr, sizeof(ExrReader), A_CANT, 0);
        class_obexoffset_set(k, offsetof(ExrReader, obex));
        pxm_class_addmethod(k, reinterpret_cast<t_method>(read), "read", A_GIMME, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(verbose), "verbose", A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(calc), "matrix_calc", A_CANT, 0);
        pxm_class_register(k);
        return k;
    }();
    return c;
}

class TextureFile : public pxmtest::Library {
protected:
    // Done once for the whole group: the library is started and its queued work run before any
    // test creates a destination.
    static void SetUpTestSuite() {
        pxmtest::library_started();
        pxmtest::run_queue();
    }
    void SetUp() override {
        // The texture is given only the destination's name, so a destination of that name has to
        // exist before the texture is made.
        dest_ = gltest::new_dest(gensym("gl3_file_dest"), 64, 64);
        ASSERT_TRUE(dest_->context->ok());
        dest_->context->make_current();
        x_ = pxm::gl::pxm_gl_texture_new(gensym("gl3_file_dest"));
        ASSERT_NE(x_, nullptr);
    }
    void TearDown() override {
        // A test may have left another context current. The texture is freed under its own
        // destination's context, while that destination still exists.
        dest_->context->make_current();
        pxm_object_free(x_);
        gltest::free_dest(dest_);
    }
    // The typed answer of "read": the name and the status.
    std::pair<std::string, long> read(const std::string &file) {
        t_atom arg, rv;
        atom_setsym(&arg, gensym(file.c_str()));
        // rv is not initialised, so without this line a message that was never answered could look
        // like an answer.
        rv.a_type = A_NOTHING;
        object_method_typed(x_, gensym("read"), 1, &arg, &rv);
        std::pair<std::string, long> out{"<no answer>", -1};
        if (rv.a_type != A_OBJ || !rv.a_w.w_obj) return out;
        long n = 0;
        t_atom *av = nullptr;
        if (atomarray_getatoms(reinterpret_cast<t_atomarray *>(rv.a_w.w_obj), &n, &av) == 0 && n == 2)
            out = {atom_getsym(av)->name, static_cast<long>(atom_getlong(av + 1))};
        // The caller frees the answer, and only after the name and status have been copied into
        // out. An answer of another form leaves "<no answer>" and -1.
        object_free(rv.a_w.w_obj);
        return out;
    }

    // The texture read back into a fresh matrix of 4 planes of the type.
    Matrix read_back(const char *type) {
        // Starts as a single cell. The tests then expect the texture's own size, so they also
        // check that "tomatrix" reshapes its target.
        Matrix out = pxmtest::make_matrix(type, 4, {1, 1});
        t_atom a;
        atom_setobj(&a, out.get());
        object_method_typed(x_, gensym("tomatrix"), 1, &a, nullptr);
        return out;
    }

    gltest::TestDest *dest_ = nullptr;
    t_pxm_gl_texture *x_ = nullptr;
};

TEST_F(TextureFile, APictureIsReadIntoTheTexture) {
    ASSERT_TRUE(pxm::qt_framework_up());
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/gl3_pictureXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/pic.png";
    {
        const std::string bytes = png_of(24, 16);
        FILE *f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(read(file), (std::pair<std::string, long>{file, 1}));
    EXPECT_STREQ(x_->file->name, file.c_str());
    ASSERT_NE(x_->cache, nullptr);
    EXPECT_EQ(x_->cache->info.dim[0], 24);
    EXPECT_EQ(x_->cache->info.dim[1], 16);
    Matrix out = read_back("char");
    // An assertion and not an expectation, since the cell reads below would go outside a matrix
    // still 1 x 1.
    ASSERT_EQ(out->info.dim[0], 24);
    for (int32_t y : {0, 7, 15})
        for (int32_t xx : {0, 5, 23}) {
            // Plane 0 is alpha and planes 1 to 3 are red, green and blue. Row 15 must give 120 in
            // green and row 0 must give 0, so a picture turned upside down would fail.
            EXPECT_EQ(get<uint8_t>(out.get(), {xx, y}, 0), 255);
            EXPECT_NEAR(get<uint8_t>(out.get(), {xx, y}, 1), xx * 8, 2) << xx << " " << y;
            EXPECT_NEAR(get<uint8_t>(out.get(), {xx, y}, 2), y * 8, 2) << xx << " " << y;
            EXPECT_NEAR(get<uint8_t>(out.get(), {xx, y}, 3), 200, 2);
        }
    // A file that cannot be read answers 0 and leaves the texture's picture.
    const pxm_matrix *before = x_->cache;
    // The pointer alone would not show a picture overwritten in place, so one cell's value is kept
    // as well.
    const uint8_t cell = get<uint8_t>(x_->cache, {5, 7}, 1);
    EXPECT_EQ(read(std::string(folder) + "/nosuch.png").second, 0);
    EXPECT_EQ(x_->cache, before);
    EXPECT_EQ(x_->cache->info.dim[0], 24);
    EXPECT_EQ(get<uint8_t>(x_->cache, {5, 7}, 1), cell);
    EXPECT_STREQ(x_->file->name, file.c_str());
    ::unlink(file.c_str());
    ::rmdir(folder);
}

TEST_F(TextureFile, OpenExrFilesNeedTheOutsideReader) {
    // When tests are shuffled or repeated, the reader may already be registered, and then the
    // missing-reader message cannot appear.
    if (pxm_class_findbyname(gensym("pxm_openexr"))) GTEST_SKIP() << "the reader's stand-in is registered already";
    std::pair<std::string, long> answer;
    const std::vector<std::string> posts = gltest::posts_of([&] { answer = read("x.exr"); });
    EXPECT_EQ(answer.second, 0);
    EXPECT_NE(std::find(posts.begin(), posts.end(),
                        "pxm.gl.texture: unable to load OpenEXR file. requires pxm.openexr in search path"),
              posts.end())
        << ::testing::PrintToString(posts);
    // Three characters never name an OpenEXR file.
    const std::vector<std::string> short_name = gltest::posts_of([&] { read("exr"); });
    EXPECT_EQ(std::find(short_name.begin(), short_name.end(),
                        "pxm.gl.texture: unable to load OpenEXR file. requires pxm.openexr in search path"),
              short_name.end());
}

TEST_F(TextureFile, TheOutsideReaderFillsTheTextureWithFloats) {
    // Registered before the read, which looks for the class. No file named picture.exr is created,
    // because this reader keeps the name and opens nothing.
    ASSERT_NE(exr_reader_class(), nullptr);
    EXPECT_EQ(read("picture.exr"), (std::pair<std::string, long>{"picture.exr", 1}));
    ASSERT_NE(x_->cache, nullptr);
    EXPECT_EQ(x_->cache->info.type, _pxm_sym_float32);
    EXPECT_EQ(x_->cache->info.dim[0], 8);
    EXPECT_EQ(x_->cache->info.dim[1], 4);
    Matrix out = read_back("float32");
    ASSERT_EQ(out->info.dim[0], 8);
    EXPECT_EQ(get<float>(out.get(), {5, 3}, 0), 1.f);
    EXPECT_EQ(get<float>(out.get(), {5, 3}, 1), 5.f / 8.f);
    EXPECT_EQ(get<float>(out.get(), {5, 3}, 2), 3.f / 4.f);
    EXPECT_EQ(get<float>(out.get(), {5, 3}, 3), 0.5f);
}

TEST_F(TextureFile, TheWrapperSharesItsMatrixByName) {
    std::vector<t_atom> args(4);
    atom_setsym(&args[0], gensym("gl3_wrapped"));
    // The arguments run name, plane count, type, then the dimensions. A single dimension of 20
    // makes a matrix with a dimcount of 1.
    atom_setlong(&args[1], 3);
    atom_setsym(&args[2], gensym("float32"));
    atom_setlong(&args[3], 20);
    void *a = object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), 4, args.data());
    ASSERT_NE(a, nullptr);
    auto *m = static_cast<pxm_matrix *>(pxm_object_method(a, gensym("getmatrix")));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->info.planecount, 3);
    EXPECT_EQ(m->info.type, _pxm_sym_float32);
    EXPECT_EQ(m->info.dimcount, 1);
    // The name leads to the matrix itself, not to the wrapper around it.
    EXPECT_EQ(pxm_object_findregistered(gensym("gl3_wrapped")), m);
    // Only the name is passed this time, so the second wrapper has to find the existing matrix
    // instead of making one.
    void *b = object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), 1, args.data());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pxm_object_method(b, gensym("getmatrix")), m) << "one matrix under one name";
    object_free(b);
    // A wrapper without a name takes a fresh one.
    void *c = object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), 0, nullptr);
    ASSERT_NE(c, nullptr);
    t_symbol *fresh = object_attr_getsym(c, gensym("name"));
    ASSERT_TRUE(fresh && fresh->name[0]);
    EXPECT_NE(fresh, gensym("gl3_wrapped"));
    object_free(c);
    object_free(a);
}

// Float shape arguments count as their whole part; one beyond any long as the nearest long.
TEST_F(TextureFile, TheWrapperTakesFloatShapeArgumentsAsWholeNumbers) {
    const struct {
        double planes, width;
        int32_t want_planes, want_width;
    } cases[] = {{2.9, 7.5, 2, 7}, {1e30, 3, 32, 3}};
    // For the second row, 1e30 is limited first to the largest long and then to the 32 planes a
    // matrix ends up with. In the first row 2.9 becomes 2 and 7.5 becomes 7, cut off and not
    // rounded.
    for (const auto &c : cases) {
        std::vector<t_atom> args(4);
        // A new name for each row, since a wrapper given a known name would share that matrix and
        // its old shape.
        atom_setsym(&args[0], symbol_unique());
        atom_setfloat(&args[1], c.planes);
        atom_setsym(&args[2], gensym("char"));
        atom_setfloat(&args[3], c.width);
        void *w = object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), 4, args.data());
        ASSERT_NE(w, nullptr);
        auto *m = static_cast<pxm_matrix *>(pxm_object_method(w, gensym("getmatrix")));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->info.planecount, c.want_planes) << c.planes;
        EXPECT_EQ(m->info.dim[0], c.want_width) << c.width;
        object_free(w);
    }
}

class FboClass : public pxmtest::Library {
protected:
    void SetUp() override {
        dest_ = gltest::new_dest(gensym("gl3_fbo_dest"), 64, 64);
        ASSERT_TRUE(dest_->context->ok());
        dest_->context->make_current();
        // Made through the class registry by name, so the setup also depends on the class having
        // been registered at start-up.
        x_ = static_cast<t_pxm_gl_fbo *>(pxm_object_new(gensym("pxm_gl_fbo"), gensym("gl3_fbo_dest")));
        ASSERT_NE(x_, nullptr);
    }
    void TearDown() override {
        dest_->context->make_current();
        pxm_object_free(x_);
        gltest::free_dest(dest_);
    }
    gltest::TestDest *dest_ = nullptr;
    t_pxm_gl_fbo *x_ = nullptr;
};

TEST_F(FboClass, ADepthAttributeMakesADepthRenderbuffer) {
    EXPECT_EQ(pxm_attr_getlong(x_, gensym("attachedcount")), 0);
    pxm_attr_setlong(x_, gensym("depth"), 16);
    // The slots are numbered from the first colour attachment, so depth lies at 0x8D00 - 0x8CE0 =
    // 32.
    const pxm::gl::RenderBuffer *r = x_->renderbuffers[GL_DEPTH_ATTACHMENT_EXT - GL_COLOR_ATTACHMENT0_EXT];
    ASSERT_NE(r, nullptr);
    // Nothing here sets a size, and the destination is 64 x 64, so 256 is the size the object
    // starts with.
    EXPECT_EQ(r->width, 256);
    EXPECT_EQ(r->height, 256);
    EXPECT_EQ(r->internal, GL_DEPTH_COMPONENT16);
    EXPECT_EQ(pxm_attr_getlong(x_, gensym("attachedcount")), 1);
    EXPECT_EQ(object_attr_usercanset(x_, gensym("attachedcount")), 0);
    // Asking again replaces the attachment; 0 takes it away.
    pxm_attr_setlong(x_, gensym("depth"), 24);
    EXPECT_EQ(x_->renderbuffers[GL_DEPTH_ATTACHMENT_EXT - GL_COLOR_ATTACHMENT0_EXT]->internal, GL_DEPTH_COMPONENT24);
    // The count is still 1, which shows that the new depth buffer took the old one's place and was
    // not added beside it.
    EXPECT_EQ(pxm_attr_getlong(x_, gensym("attachedcount")), 1);
    pxm_attr_setlong(x_, gensym("depth"), 0);
    EXPECT_EQ(pxm_attr_getlong(x_, gensym("attachedcount")), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A fresh framebuffer has nothing attached, so it is incomplete until the texture is in it: the
// attachment by name must not fail on that.
TEST_F(FboClass, ATextureAttachedByNameReceivesWhatTheFramebufferDraws) {
    t_pxm_gl_texture *tex = pxm::gl::pxm_gl_texture_new(gensym("gl3_fbo_dest"));
    // The framebuffer finds its texture by this name, so the name must be set before the
    // attachment is asked for.
    pxm_attr_setsym(tex, gensym("name"), gensym("gl3_fbo_tex"));
    t_atom_long dim[2] = {32, 16};
    pxm_attr_setlong_array(tex, gensym("dim"), 2, dim);
    const std::vector<std::string> posts =
        gltest::posts_of([&] { pxm_attr_setsym(x_, gensym("color_attachment"), gensym("gl3_fbo_tex")); });
    EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
    EXPECT_EQ(x_->color_attachment[0], gensym("gl3_fbo_tex"));
    EXPECT_EQ(tex->capture_fbo, &x_->ob);
    EXPECT_EQ(tex->adapt, 1) << "put back";
    // Starts at -1 so that the 0 expected below must have been written by GL.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0) << "the binding before comes back";
    ASSERT_GT(tex->texture_name, 0);
    // Whatever is drawn into the framebuffer lands in the texture.
    ASSERT_EQ(pxm::gl::pxm_gl_fbo_bind(x_), PXM_ERR_NONE);
    ASSERT_NE(x_->attachments[0], nullptr);
    EXPECT_EQ(x_->attachments[0]->object, tex->texture_name);
    EXPECT_EQ(x_->attachedcount, 1);
    glViewport(0, 0, 32, 16);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {0, 0, 0, 0};
    // Read while the framebuffer is still bound. After the restore, the same call would read from
    // another framebuffer.
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    pxm::gl::pxm_gl_fbo_restore(x_);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The texture belongs to this test and not to the fixture, so it is freed here, after the
    // earlier binding has been restored.
    pxm_object_free(tex);
}

// A name no texture holds attaches nothing and is kept only when it is the empty name.
TEST_F(FboClass, ANameOfNoTextureAttachesNothing) {
    const std::vector<std::string> posts =
        gltest::posts_of([&] { pxm_attr_setsym(x_, gensym("color_attachment"), gensym("gl3_fbo_nothing")); });
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(x_->attachedcount, 0);
}

TEST_F(FboClass, TheGlStartUpRegistersTheClassesAndWords) {
    EXPECT_NE(pxm_class_findbyname(gensym("pxm_gl_fbo")), nullptr);
    EXPECT_NE(pxm_class_findbyname(gensym("pxm_gl_texture")), nullptr);
    EXPECT_NE(pxm_class_findbyname(gensym("pxm_matrix_wrapper")), nullptr);
}

}  // namespace
