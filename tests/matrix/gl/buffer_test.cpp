// The buffer object classes in a real context: pixel buffers made at their first bind, filled from
// matrices, the frame buffer and textures, copied back into matrices, refused where they cannot
// be made, and unbound on every path; vertex buffers drawing what a plain EGL program draws with
// the same data.
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pxm_matrix_util.h"
#include "matrix/gl/buffer/pxm_gl_buffer.h"
#include "ob3d_fixture.h"
#include "pxm_attr.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"

namespace {

using pxmtest::Matrix;

// GL writes nothing for a name it does not know, so v starts at 0, which also reads as nothing
// bound.
GLint integer(GLenum which) {
    GLint v = 0;
    glGetIntegerv(which, &v);
    return v;
}

long result(void *answer) { return static_cast<long>(reinterpret_cast<intptr_t>(answer)); }

// Each test gets a fresh destination with its context, and one pixel buffer object tied to it by
// name. The tests drive the object by messages and check the outcome in its fields and in GL's own
// state.
class Buffers : public pxmtest::Library {
protected:
    void SetUp() override {
        dest_ = gltest::new_dest(gensym("gl7_buffer_dest"));
        ASSERT_TRUE(dest_->context->ok());
        dest_->context->make_current();
        pbo_ = static_cast<t_pxm_gl_pbo *>(pxm_object_new(gensym("pxm_gl_pbo"), gensym("gl7_buffer_dest")));
        ASSERT_NE(pbo_, nullptr);
    }
    // GL names are deleted in the current context, so this one is made current again in case a
    // test has switched, and the object is freed while the destination still exists.
    void TearDown() override {
        dest_->context->make_current();
        pxm_object_free(pbo_);
        gltest::free_dest(dest_);
    }
    long send(const char *msg) { return result(pxm_object_method(pbo_, gensym(msg))); }
    long with_matrix(const char *msg, pxm_matrix *m) {
        return result(pxm_object_method(pbo_, gensym(msg), &m->info, m->data));
    }
    // The size and usage of the buffer bound to the target.
    static std::pair<GLint, GLint> bound_storage(GLenum target) {
        GLint size = -1, usage = -1;
        _pxm_gl_get_proctable()->glGetBufferParameterivARB(target, GL_BUFFER_SIZE, &size);
        _pxm_gl_get_proctable()->glGetBufferParameterivARB(target, GL_BUFFER_USAGE, &usage);
        return {size, usage};
    }
    // The buffer's bytes, read back through the pack target.
    std::vector<unsigned char> contents() {
        std::vector<unsigned char> out(static_cast<size_t>(pbo_->size));
        t_pxm_glproctable *t = _pxm_gl_get_proctable();
        // Binds the name to the pack target itself, whatever the object's own target, and unbinds
        // it afterwards because the tests check that nothing stays bound.
        t->glBindBufferARB(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pbo_->name));
        t->glGetBufferSubDataARB(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptrARB>(out.size()), out.data());
        t->glBindBufferARB(GL_PIXEL_PACK_BUFFER, 0);
        return out;
    }

    gltest::TestDest *dest_ = nullptr;
    t_pxm_gl_pbo *pbo_ = nullptr;
};

TEST_F(Buffers, APixelBufferIsMadeAtItsFirstBindAndAgainAfterAChange) {
    // -1 stands for no GL buffer yet; GL's own names are positive, and 0 means unbound.
    EXPECT_EQ(pbo_->name, -1);
    ASSERT_EQ(send("bind"), 0);
    EXPECT_GT(pbo_->name, 0);
    EXPECT_EQ(integer(GL_PIXEL_PACK_BUFFER_BINDING), pbo_->name);
    // The default is one cell of 4 planes of a byte each: 1 * 1 * 4 = 4 bytes.
    EXPECT_EQ(bound_storage(GL_PIXEL_PACK_BUFFER), std::make_pair(4, static_cast<GLint>(GL_STREAM_DRAW)));
    EXPECT_EQ(pbo_->datatype, GL_UNSIGNED_BYTE);
    EXPECT_EQ(send("unbind"), 0);
    EXPECT_EQ(integer(GL_PIXEL_PACK_BUFFER_BINDING), 0);
    struct Case {
        const char *usage;
        GLint gl;
    };
    // A new usage shows in glusage at once but just marks the buffer for destruction; the next
    // bind makes it again with the new usage. An unknown name falls back to stream_draw.
    for (const Case &c : {Case{"dynamic_copy", GL_DYNAMIC_COPY}, Case{"static_read", GL_STATIC_READ},
                          Case{"no_such_usage", GL_STREAM_DRAW}}) {
        pxm_attr_setsym(pbo_, gensym("usage"), gensym(c.usage));
        EXPECT_EQ(pbo_->glusage, c.gl) << c.usage;
        EXPECT_EQ(pbo_->destroy, 1) << c.usage;
        send("bind");
        EXPECT_EQ(bound_storage(GL_PIXEL_PACK_BUFFER).second, c.gl) << c.usage;
        send("unbind");
    }
    pxm_attr_setsym(pbo_, gensym("target"), gensym("pixel_unpack_buffer"));
    EXPECT_EQ(pbo_->gltarget, GL_PIXEL_UNPACK_BUFFER);
    send("bind");
    EXPECT_EQ(integer(GL_PIXEL_UNPACK_BUFFER_BINDING), pbo_->name);
    send("unbind");
    EXPECT_EQ(integer(GL_PIXEL_UNPACK_BUFFER_BINDING), 0);
    // An unchanged value changes nothing.
    pbo_->destroy = pbo_->reallocate = 0;
    // 1 x 1 is what the object already holds, so it must not be marked for rebuilding.
    t_atom_long dim[2] = {1, 1};
    pxm_attr_setlong_array(pbo_, gensym("dim"), 2, dim);
    EXPECT_EQ(pbo_->destroy, 0);
    EXPECT_EQ(send("destroy"), 0);
    EXPECT_EQ(pbo_->name, -1);
}

TEST_F(Buffers, AMatrixFillsThePixelBufferAndComesBack) {
    struct Case {
        int32_t planes, width;
    };
    // 4 x 320 bytes a row are whole rows of the matrix; 3 x 5 is padded to 16 in the matrix.
    for (const Case &c : {Case{4, 320}, Case{3, 5}}) {
        SCOPED_TRACE(c.width);
        Matrix m = pxmtest::make_matrix("char", c.planes, {c.width, 240});
        // The steps of 1, 7 and 31 make neighbours in each direction differ, with the cast
        // wrapping at 256, so a shifted row or plane shows.
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                for (int32_t p = 0; p < c.planes; ++p)
                    pxmtest::put<uint8_t>(m.get(), {x, y}, p, static_cast<uint8_t>(x + 7 * y + 31 * p));
        // The buffer takes on the matrix's size and planes but holds its rows without padding: 3 *
        // 5 = 15 bytes a row against 16 in the matrix. The second case therefore fills 3600 bytes
        // from rows that span 3840, and cannot be copied as one block.
        ASSERT_EQ(with_matrix("from_matrix", m.get()), 0);
        EXPECT_EQ(pbo_->size, static_cast<int64_t>(c.planes) * c.width * 240);
        EXPECT_EQ(pbo_->dim[0], c.width);
        EXPECT_EQ(pbo_->dim[1], 240);
        EXPECT_EQ(pbo_->offset[0], 0);
        EXPECT_EQ(pbo_->planecount, c.planes);
        EXPECT_EQ(integer(GL_PIXEL_PACK_BUFFER_BINDING), 0);
        const std::vector<unsigned char> held = contents();
        std::vector<unsigned char> cells;
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                for (int32_t p = 0; p < c.planes; ++p) cells.push_back(pxmtest::get<uint8_t>(m.get(), {x, y}, p));
        EXPECT_EQ(held, cells);
    }
    // A matrix of another type is refused, and the buffer is not left bound.
    Matrix floats = pxmtest::make_matrix("float32", 3, {5, 240});
    // The buffer still holds 3 planes of char at 5 x 240 from the last case, so this matrix
    // differs in type alone, and the next one in planes alone.
    std::vector<std::string> posts = gltest::posts_of([&] { EXPECT_EQ(with_matrix("to_matrix", floats.get()), PXM_ERR_GENERIC); });
    EXPECT_EQ(posts, std::vector<std::string>{"pxm.gl.pbo: matrix and pbo have different types"});
    EXPECT_EQ(integer(GL_PIXEL_PACK_BUFFER_BINDING), 0);
    Matrix planes = pxmtest::make_matrix("char", 4, {5, 240});
    posts = gltest::posts_of([&] { EXPECT_EQ(with_matrix("to_matrix", planes.get()), PXM_ERR_GENERIC); });
    EXPECT_EQ(posts, std::vector<std::string>{"pxm.gl.pbo: matrix and pbo have different planecounts"});
    EXPECT_EQ(integer(GL_PIXEL_PACK_BUFFER_BINDING), 0);
}

TEST_F(Buffers, TheFrameBufferReadIntoThePixelBufferComesBackAsARGB) {
    glViewport(0, 0, 64, 64);
    glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The triangle is lopsided and its corners differ in colour and alpha, so a flip, a shift or a
    // swapped plane shows.
    glBegin(GL_TRIANGLES);
    glColor4f(1, 0, 0, 1);
    glVertex2f(-0.9f, -0.8f);
    glColor4f(0, 1, 0, 0.5f);
    glVertex2f(0.7f, -0.2f);
    glColor4f(0, 0, 1, 0.25f);
    glVertex2f(-0.1f, 0.9f);
    glEnd();
    const std::vector<unsigned char> rgba = gltest::frame_pixels();
    t_atom_long dim[2] = {48, 40}, offset[2] = {8, 12};
    pxm_attr_setlong_array(pbo_, gensym("dim"), 2, dim);
    pxm_attr_setlong_array(pbo_, gensym("offset"), 2, offset);
    ASSERT_EQ(send("readpixels"), 0);
    EXPECT_EQ(integer(GL_PIXEL_PACK_BUFFER_BINDING), 0);
    // The matrix's window at the offset: the first row read lands in its last row.
    Matrix m = pxmtest::make_matrix("char", 4, {64, 64});
    // The fill of 9 marks the cells outside the window, which the copy must not touch.
    std::memset(m->data, 9, static_cast<size_t>(m->info.size));
    ASSERT_EQ(with_matrix("to_matrix", m.get()), 0);
    // Frame rows 12 to 51 were read; each lands in the matrix row that shows it upright.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            std::vector<int> want{9, 9, 9, 9};
            if (x >= 8 && x < 56 && y >= 12 && y < 52) {
                // Frame rows count from the bottom and matrix rows from the top, so matrix row 12
                // shows frame row 63 - 12 = 51.
                const unsigned char *p = rgba.data() + ((63 - y) * 64 + x) * 4;
                // The frame's bytes are RGBA, while the matrix has alpha in plane 0.
                want = {p[3], p[0], p[1], p[2]};
            }
            const std::vector<int> got{pxmtest::get<uint8_t>(m.get(), {x, y}, 0), pxmtest::get<uint8_t>(m.get(), {x, y}, 1),
                                       pxmtest::get<uint8_t>(m.get(), {x, y}, 2), pxmtest::get<uint8_t>(m.get(), {x, y}, 3)};
            ASSERT_EQ(got, want) << x << " " << y;
        }
    // Reading into an unpack buffer would write to client memory: refused.
    pxm_attr_setsym(pbo_, gensym("target"), gensym("pixel_unpack_buffer"));
    EXPECT_EQ(send("readpixels"), PXM_ERR_GENERIC);
    EXPECT_EQ(result(pxm_object_method(pbo_, gensym("getteximage"), static_cast<long>(GL_TEXTURE_2D))), PXM_ERR_GENERIC);
}

TEST_F(Buffers, ATextureImageReadIntoThePixelBuffer) {
    const unsigned char texels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    t_atom_long dim[2] = {2, 2};
    pxm_attr_setlong_array(pbo_, gensym("dim"), 2, dim);
    // Reads the texture bound to the target, so the one above has to stay bound. The bytes come
    // out as they were uploaded, in RGBA order.
    ASSERT_EQ(result(pxm_object_method(pbo_, gensym("getteximage"), static_cast<long>(GL_TEXTURE_2D))), 0);
    EXPECT_EQ(contents(), std::vector<unsigned char>(texels, texels + 16));
    glDeleteTextures(1, &texture);
}

// Sizes worked out in 32 bits would wrap; sizes past the context's are refused.
TEST_F(Buffers, OversizedPixelBuffersAreRefused) {
    const int32_t max = dest_->context->record.support->maxtexturesize;
    // 2^17 * 2^17 * 4 is 2^36 bytes, which is 0 in 32 bits: a size worked out there would pass for
    // an empty buffer.
    t_atom_long dim[2] = {1 << 17, 1 << 17};
    pxm_attr_setlong_array(pbo_, gensym("dim"), 2, dim);
    const std::vector<std::string> posts = gltest::posts_of([&] { send("bind"); });
    EXPECT_EQ(posts, std::vector<std::string>{"pxm.gl.pbo: unable to create pixel buffer of 131072 x 131072 cells of 4 "
                                              "planes: the context allows 1 to " +
                                              std::to_string(max)});
    EXPECT_EQ(pbo_->name, -1);
    EXPECT_EQ(integer(GL_PIXEL_PACK_BUFFER_BINDING), 0);
}

// A mapping that fails is reported and leaves no buffer bound.
TEST_F(Buffers, AFailedMapLeavesNothingBound) {
    // Answers null, as glMapBufferARB does when it fails. The signature and APIENTRY must match
    // the real function, since the library calls it through the slot's pointer.
    struct Failing {
        static void *APIENTRY map(GLenum, GLenum) { return nullptr; }
    };
    Matrix m = pxmtest::make_matrix("char", 4, {8, 8});
    // The first copy goes through the real function, so the buffer already exists and just the
    // mapping fails below.
    ASSERT_EQ(with_matrix("from_matrix", m.get()), 0);
    t_pxm_glproctable *t = &dest_->context->table;
    // The slot is looked up by name, so the test does not depend on the table's order; the name
    // has to be in the table for the loop to end.
    size_t slot = 0;
    while (std::string(pxm::gl::proc_name(slot)) != "glMapBufferARB") ++slot;
    const pxm::gl::ProcSlot real = pxm::gl::proc_slots(t)[slot];
    pxm::gl::proc_slots(t)[slot] = reinterpret_cast<pxm::gl::ProcSlot>(&Failing::map);
    const std::vector<std::string> posts = gltest::posts_of([&] { EXPECT_EQ(with_matrix("from_matrix", m.get()), PXM_ERR_GENERIC); });
    pxm::gl::proc_slots(t)[slot] = real;
    EXPECT_EQ(posts, std::vector<std::string>{"pxm.gl.pbo: unable to allocate pixel buffer: out of memory!"});
    EXPECT_EQ(integer(GL_PIXEL_PACK_BUFFER_BINDING), 0);
}

// A triangle strip of vertex and colour buffers.
const float kVertices[] = {-0.9f, -0.9f, 0.8f, -0.7f, -0.6f, 0.85f, 0.9f, 0.6f};
// Four floats a corner against two in kVertices. The last corner has half alpha, so a dropped
// alpha component shows.
const float kColours[] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0.5f};

// The reference drawing takes its buffer functions straight from EGL, so an error in the library's
// own table cannot reach both pictures.
void draw_plain_buffers() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    auto gen = reinterpret_cast<PFNGLGENBUFFERSPROC>(eglGetProcAddress("glGenBuffers"));
    auto bind = reinterpret_cast<PFNGLBINDBUFFERPROC>(eglGetProcAddress("glBindBuffer"));
    auto data = reinterpret_cast<PFNGLBUFFERDATAPROC>(eglGetProcAddress("glBufferData"));
    GLuint ids[2];
    gen(2, ids);
    bind(GL_ARRAY_BUFFER, ids[0]);
    data(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    // With a buffer bound the null pointer means offset 0 in it, and the call ties the array to
    // the buffer bound now. That is why each pointer call follows the bind of its own buffer.
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    bind(GL_ARRAY_BUFFER, ids[1]);
    data(GL_ARRAY_BUFFER, sizeof kColours, kColours, GL_STATIC_DRAW);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

TEST_F(Buffers, VertexBuffersDrawWhatAPlainProgramDraws) {
    const std::vector<unsigned char> plain = gltest::plain_fbo_frame(64, 64, draw_plain_buffers);
    // Whatever context the plain frame left current, the calls below need the library's.
    dest_->context->make_current();
    ASSERT_FALSE(plain.empty());
    void *vertices = pxm_object_new(gensym("pxm_gl_vbo"));
    void *colours = pxm_object_new(gensym("pxm_gl_vbo"));
    ASSERT_TRUE(vertices && colours);
    long err = 0;
    // Before create there is no buffer to bind, so the call is refused with a message.
    std::vector<std::string> posts = gltest::posts_of([&] { err = result(pxm_object_method(vertices, gensym("bind"))); });
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    EXPECT_EQ(posts, std::vector<std::string>{"pxm.gl: cannot bind vertex buffer object: not initialized!"});
    // Among the arguments are the component type, the 2 components of a vertex and the byte count,
    // 8 * 4 = 32. A refusal for null data must leave the object fit for the proper create that
    // follows.
    EXPECT_EQ(result(pxm_object_method(vertices, gensym("create"), 2L, static_cast<long>(GL_STATIC_DRAW),
                                       static_cast<long>(GL_FLOAT), 2L, 0L, static_cast<long>(sizeof kVertices),
                                       static_cast<void *>(nullptr))),
              PXM_ERR_GENERIC)
        << "no data";
    ASSERT_EQ(result(pxm_object_method(vertices, gensym("create"), 2L, static_cast<long>(GL_STATIC_DRAW),
                                       static_cast<long>(GL_FLOAT), 2L, 0L, static_cast<long>(sizeof kVertices),
                                       const_cast<float *>(kVertices))),
              0);
    ASSERT_EQ(result(pxm_object_method(colours, gensym("create"), 5L, static_cast<long>(GL_STATIC_DRAW),
                                       static_cast<long>(GL_FLOAT), 4L, 0L, static_cast<long>(sizeof kColours),
                                       const_cast<float *>(kColours))),
              0);
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0) << "made, not left bound";
    const t_atom_long id = pxm_attr_getlong(vertices, gensym("id"));
    EXPECT_GT(id, 0);
    // The set is ignored: an id changed from outside would no longer name the buffer that the
    // object made.
    pxm_attr_setlong(vertices, gensym("id"), id + 100);
    EXPECT_EQ(pxm_attr_getlong(vertices, gensym("id")), id) << "not settable";

    // Into the same kind of target as the plain program's.
    const std::vector<unsigned char> drawn = gltest::fbo_frame(64, 64, [&] {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_EQ(result(pxm_object_method(vertices, gensym("bind"))), 0);
        ASSERT_EQ(result(pxm_object_method(colours, gensym("bind"))), 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_EQ(result(pxm_object_method(vertices, gensym("unbind"))), 0);
        EXPECT_EQ(result(pxm_object_method(colours, gensym("unbind"))), 0);
    });
    // Unbinding has to switch the client arrays off again, or later drawing would read from them.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_EQ(drawn, plain);

    // One object is freed after its buffer is gone and the other while it still has one, so both
    // ways of ending are run.
    EXPECT_EQ(result(pxm_object_method(vertices, gensym("destroy"))), 0);
    EXPECT_EQ(pxm_attr_getlong(vertices, gensym("id")), -1);
    pxm_object_free(vertices);
    pxm_object_free(colours);
}

}  // namespace
