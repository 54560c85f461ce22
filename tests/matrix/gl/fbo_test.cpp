// Framebuffer and renderbuffer operations in a real context: attaching, counting, detaching,
// drawing into an attached texture, nested binds and the refusals.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "gl_test_util.h"
#include "matrix/gl/pxm_gl_fbo_internal.h"
#include "pxm_gl_proctable.h"
#include "pxm_gl_support.h"
#include "pxm_object.h"

namespace {

using namespace pxm::gl;

// Gives each test a current context with a capability record, an empty framebuffer record and a
// list of textures to delete. Tests attach to x_ and leave the cleanup to TearDown.
class Fbo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.ok());
        // The context has to be current before the next steps, because the extensions are read
        // from the current context.
        context_.make_current();
        support_ = pxm_gl_support_new();
        ASSERT_EQ(pxm_gl_support_init(pxm_gl_get_extensions(), support_), 0);
        // The framebuffer calls look up hardware support through the current record; Refusals
        // shows a bind failing once the flag in it is cleared.
        context_.record.support = support_;
    }
    // Runs before the members are destroyed, so the framebuffer and textures go while their
    // context still exists. The support pointer is cleared first and freed here, which keeps the
    // destructor of context_ from freeing it again.
    void TearDown() override {
        pxm_gl_fbo_destroy(&x_);
        for (GLuint t : textures_) glDeleteTextures(1, &t);
        context_.record.support = nullptr;
        pxm_gl_support_free(support_);
    }
    // Makes a texture that TearDown will delete, and leaves texture 0 bound. The two targets
    // tested below get storage without initial contents; another target gets a name and no image.
    GLuint texture(GLenum target = GL_TEXTURE_2D, int w = 16, int h = 16) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(target, t);
        if (target == GL_TEXTURE_2D || target == 0x84F5)
            glTexImage2D(target, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(target, 0);
        textures_.push_back(t);
        return t;
    }
    static GLint binding() {
        // Starts at -1, so a query that writes nothing is not mistaken for 0, the default
        // framebuffer.
        GLint b = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &b);
        return b;
    }

    gltest::LayerContext context_;
    t_pxm_gl_support *support_ = nullptr;
    t_pxm_gl_fbo x_{};
    std::vector<GLuint> textures_;
};

TEST_F(Fbo, AnAttachedTextureIsDrawnIntoAndTheBindingRestored) {
    const GLuint t = texture();
    // No framebuffer exists yet: the first attach generates one, binds it for the work and puts
    // the old binding back, as the next two checks show.
    ASSERT_EQ(pxm_gl_fbo_attach_texture(&x_, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, t, 0, 0), 0);
    EXPECT_NE(x_.framebuffer, 0);
    EXPECT_EQ(binding(), 0);
    ASSERT_EQ(pxm_gl_fbo_bind(&x_), 0);
    EXPECT_EQ(binding(), x_.framebuffer);
    glViewport(0, 0, 16, 16);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(pxm_gl_fbo_restore(&x_), 0);
    EXPECT_EQ(binding(), 0);
    std::vector<unsigned char> pixels(16 * 16 * 4);
    // Reads the texture itself and not the framebuffer, which proves that the clear landed in the
    // attached image.
    glBindTexture(GL_TEXTURE_2D, t);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Steps one RGBA pixel at a time, expecting 255 in red and alpha. ASSERT stops at the first
    // wrong pixel instead of reporting up to 256 of them.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i], 255) << i;
        ASSERT_EQ(pixels[i + 1], 0) << i;
        ASSERT_EQ(pixels[i + 3], 255) << i;
    }
    int32_t type = 0, name = 0;
    EXPECT_EQ(pxm_gl_fbo_attachment_type(&x_, GL_COLOR_ATTACHMENT0_EXT, &type), 0);
    EXPECT_EQ(type, GL_TEXTURE);
    EXPECT_EQ(pxm_gl_fbo_attachment_name(&x_, GL_COLOR_ATTACHMENT0_EXT, &name), 0);
    EXPECT_EQ(name, static_cast<int32_t>(t));
    // GL holds an error until it is read, so this check at the end can catch one raised by an
    // earlier call.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Fbo, TheAttachedCountCountsPointsWithRecords) {
    const GLuint t = texture();
    RenderBuffer *depth = pxm_gl_rbo_new();
    ASSERT_EQ(pxm_gl_rbo_create(depth, 16, 16, GL_DEPTH_COMPONENT24), 0);
    // A slot is found by subtracting kFboFirstPoint from the attachment point. The record is put
    // there first because the count goes by points that have records.
    x_.renderbuffers[GL_DEPTH_ATTACHMENT_EXT - kFboFirstPoint] = depth;
    ASSERT_EQ(pxm_gl_fbo_attach_texture(&x_, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, t, 0, 0), 0);
    ASSERT_EQ(pxm_gl_fbo_attach_renderbuffer(&x_, GL_DEPTH_ATTACHMENT_EXT, depth->name), 0);
    // One color texture and one depth renderbuffer make 2.
    EXPECT_EQ(x_.attachedcount, 2);
    // Attaching a point again does not count it twice.
    ASSERT_EQ(pxm_gl_fbo_attach_texture(&x_, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, t, 0, 0), 0);
    ASSERT_EQ(pxm_gl_fbo_attach_renderbuffer(&x_, GL_DEPTH_ATTACHMENT_EXT, depth->name), 0);
    EXPECT_EQ(x_.attachedcount, 2);
    EXPECT_EQ(pxm_gl_fbo_detach(&x_, GL_DEPTH_ATTACHMENT_EXT), 0);
    EXPECT_EQ(x_.attachedcount, 1);
    // Starts at -1 so that the 0 for an empty point must come from the query.
    int32_t type = -1;
    pxm_gl_fbo_attachment_type(&x_, GL_DEPTH_ATTACHMENT_EXT, &type);
    EXPECT_EQ(type, 0);
    // An empty point leaves the count alone.
    EXPECT_EQ(pxm_gl_fbo_detach(&x_, GL_COLOR_ATTACHMENT0_EXT + 3), 0);
    EXPECT_EQ(x_.attachedcount, 1);
    // Points outside the 65 slots are refused.
    EXPECT_EQ(pxm_gl_fbo_attach_texture(&x_, kFboFirstPoint + kFboPoints, GL_TEXTURE_2D, t, 0, 0), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_gl_fbo_detach(&x_, kFboFirstPoint - 1), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(pxm_gl_fbo_attach_renderbuffer(&x_, 0, depth->name), PXM_ERR_INVALID_PTR);
    EXPECT_EQ(x_.attachedcount, 1);
    EXPECT_EQ(pxm_gl_fbo_update(&x_), 0);
    EXPECT_EQ(binding(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Fbo, AnOperationInsideABindLeavesTheFramebufferBound) {
    const GLuint t = texture();
    const GLuint u = texture();
    ASSERT_EQ(pxm_gl_fbo_attach_texture(&x_, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, t, 0, 0), 0);
    ASSERT_EQ(pxm_gl_fbo_bind(&x_), 0);
    // The framebuffer is already bound by the caller here. The attach must leave that binding in
    // place, or drawing that follows would go to the default framebuffer.
    ASSERT_EQ(pxm_gl_fbo_attach_texture(&x_, GL_COLOR_ATTACHMENT0_EXT + 1, GL_TEXTURE_2D, u, 0, 0), 0);
    EXPECT_EQ(binding(), x_.framebuffer);
    // A single restore ends the outer bind; the attach in between has not added another level to
    // undo.
    EXPECT_EQ(pxm_gl_fbo_restore(&x_), 0);
    EXPECT_EQ(binding(), 0);
    EXPECT_EQ(x_.attachedcount, 2);
}

TEST_F(Fbo, Refusals) {
    // The name is only generated, as the target is refused before an image would matter. It still
    // joins textures_ so that it gets deleted.
    GLuint cube = 0;
    glGenTextures(1, &cube);
    textures_.push_back(cube);
    long err = 0;
    EXPECT_EQ(gltest::posts_of([&] {
                  err = pxm_gl_fbo_attach_texture(&x_, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_CUBE_MAP, cube, 0, 0);
              }),
              std::vector<std::string>{"pxm.gl.fbo: invalid texture target for framebuffer attachment!"});
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    EXPECT_EQ(x_.attachedcount, 0);
    // Creates a framebuffer with nothing attached, which GL reports as incomplete. The bind then
    // posts two lines, first the cause and then its own failure.
    ASSERT_EQ(pxm_gl_fbo_generate(&x_), 0);
    EXPECT_EQ(gltest::posts_of([&] { err = pxm_gl_fbo_bind(&x_); }),
              (std::vector<std::string>{"pxm.gl.fbo: framebuffer incomplete, missing attachments!",
                                        "pxm.gl.fbo: error binding framebuffer to current!"}));
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    // Even after a failed bind, a restore has to lead back to framebuffer 0.
    pxm_gl_fbo_restore(&x_);
    EXPECT_EQ(binding(), 0);
    support_->framebufferobject = 0;
    EXPECT_EQ(gltest::posts_of([&] { err = pxm_gl_fbo_bind(&x_); }),
              std::vector<std::string>{"pxm.gl.fbo: unable to verify hardware support for framebuffer objects!"});
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    // Put back because TearDown destroys the framebuffer under this same capability record.
    support_->framebufferobject = 1;
}

TEST_F(Fbo, Renderbuffers) {
    RenderBuffer *r = pxm_gl_rbo_new();
    // A new record holds no GL object yet: name 0 and internal format -1 last until create
    // succeeds.
    EXPECT_EQ(r->name, 0);
    EXPECT_EQ(r->internal, -1);
    ASSERT_EQ(pxm_gl_rbo_create(r, 256, 256, GL_DEPTH_COMPONENT16), 0);
    EXPECT_NE(r->name, 0);
    EXPECT_EQ(r->width, 256);
    EXPECT_EQ(r->height, 256);
    // The parameter queries below read whichever renderbuffer is bound, so it must be bound first.
    pxm_gl_rbo_bind(r);
    GLint v = 0;
    _pxm_gl_get_proctable()->glGetRenderbufferParameterivEXT(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &v);
    EXPECT_EQ(v, GL_DEPTH_COMPONENT16);
    _pxm_gl_get_proctable()->glGetRenderbufferParameterivEXT(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &v);
    EXPECT_EQ(v, 256);
    pxm_gl_rbo_unbind(r);
    GLint max = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &max);
    // The expected message spells out 16384, so the test stops here on a driver with another
    // limit.
    ASSERT_EQ(max, 16384);
    long err = 0;
    // 16385 is one more than the limit. The message prints the sizes in the reverse of the
    // argument order, so 16, 16385 reads [16385,16].
    EXPECT_EQ(gltest::posts_of([&] { err = pxm_gl_rbo_create(r, 16, 16385, GL_DEPTH_COMPONENT16); }),
              std::vector<std::string>{
                  "pxm.gl.rbo: unable to create renderbuffer, requested size exceeds system capabilites: [16385,16] > [16384,16384]"});
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    EXPECT_EQ(r->width, 256) << "a refused size leaves the renderbuffer";
    // Saved before the reset, which sets the field to 0; the old name is needed to ask GL whether
    // the object is gone.
    const GLuint name = static_cast<GLuint>(r->name);
    pxm_gl_rbo_reset(r);
    EXPECT_EQ(r->name, 0);
    EXPECT_FALSE(_pxm_gl_get_proctable()->glIsRenderbufferEXT(name));
    pxm_gl_rbo_free(r);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
