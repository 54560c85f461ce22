// Native pixel formats and pbuffers in a real context: the default format, drawing into a
// copy-mode pbuffer and its texture, the making context current again, the attribute lists, the
// float retries, refusals, and nothing left behind by a creation that fails half way.
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gl_test_util.h"
#include "matrix/gl/capture/pxm_gl_pbuffer.h"
#include "pxm_gl_support.h"
#include "pxm_library.h"
#include "pxm_object.h"
#include "rux_symbol.h"

namespace {

using gltest::LayerContext;
using pxm::gl::kPbufferCopyToTexture;
using pxm::gl::kPbufferRenderToTexture;

// The platform's pbuffer entries as the procedure table binds them, with what a test wants
// changed: every pbuffer made is counted and destroyed ones too, the attribute lists are kept,
// and the device can be refused.
struct Wgl {
    // The resolver and the replaced entries are plain functions without an object argument, so
    // they reach the counters through this pointer. Keep one Wgl alive at a time: a second would
    // take the pointer over.
    static Wgl *current;
    int created = 0, destroyed = 0;
    std::vector<std::vector<int>> lists;
    bool refuse_device = false;

    // Returns the slots to their stubs first, because a slot already bound to the platform's entry
    // would never ask the new resolver.
    explicit Wgl(t_pxm_glproctable *table) : table_(table) {
        current = this;
        unbind();
        plat::gl_set_proc_resolver([](const char *name) -> void * {
            // Built once and shared by later instances, which works because the replacements look
            // up current at each call.
            static const std::map<std::string, void *> wgl = {
                {"wglChoosePixelFormatARB", reinterpret_cast<void *>(&plat::wglChoosePixelFormatARB)},
                {"wglGetPixelFormatAttribivARB", reinterpret_cast<void *>(&plat::wglGetPixelFormatAttribivARB)},
                {"wglCreatePbufferARB", reinterpret_cast<void *>(&create)},
                {"wglGetPbufferDCARB", reinterpret_cast<void *>(&device)},
                {"wglReleasePbufferDCARB", reinterpret_cast<void *>(&plat::wglReleasePbufferDCARB)},
                {"wglDestroyPbufferARB", reinterpret_cast<void *>(&destroy)},
                {"wglQueryPbufferARB", reinterpret_cast<void *>(&plat::wglQueryPbufferARB)},
            };
            auto it = wgl.find(name);
            if (it != wgl.end()) return it->second;
            // A wgl name outside the map resolves to null, as if the platform lacked it; other
            // names come from EGL.
            return std::strncmp(name, "wgl", 3) == 0 ? nullptr : reinterpret_cast<void *>(eglGetProcAddress(name));
        });
    }
    // The resolver is withdrawn and the slots are unbound before current is cleared. A slot still
    // bound to create, device or destroy would otherwise use a null pointer on its next call.
    ~Wgl() {
        plat::gl_set_proc_resolver(nullptr);
        unbind();
        current = nullptr;
    }

private:
    // The pbuffer slots of the table go back to their stubs, so that they bind through the
    // resolver in force.
    void unbind() {
        for (size_t slot = 0; slot < pxm::gl::kProcSlots; ++slot) {
            const std::string name = pxm::gl::proc_name(slot);
            if (name.find("Pbuffer") != std::string::npos || name == "wglChoosePixelFormatARB")
                pxm::gl::proc_slots(table_)[slot] = pxm::gl::proc_stub(slot);
        }
    }
    static HPBUFFERARB create(HDC dc, int format, int w, int h, const int *attribs) {
        std::vector<int> list;
        // The attributes are name and value pairs ended by a zero name. A null list and an
        // immediately ended one both give an empty vector.
        for (const int *a = attribs; a && a[0]; a += 2) list.insert(list.end(), {a[0], a[1]});
        // Stored before the platform is asked, so attempts that fail are recorded too.
        current->lists.push_back(list);
        HPBUFFERARB pb = plat::wglCreatePbufferARB(dc, format, w, h, attribs);
        // Counts just the pbuffers that were really made, to be balanced against destroyed.
        if (pb) ++current->created;
        return pb;
    }
    // Refusing here makes creation fail at a point where the pbuffer already exists.
    static HDC device(HPBUFFERARB pb) { return current->refuse_device ? nullptr : plat::wglGetPbufferDCARB(pb); }
    static BOOL destroy(HPBUFFERARB pb) {
        const BOOL ok = plat::wglDestroyPbufferARB(pb);
        if (ok) ++current->destroyed;
        return ok;
    }
    t_pxm_glproctable *table_;
};
Wgl *Wgl::current = nullptr;

class Pbuffer : public pxmtest::Library {
protected:
    void SetUp() override {
        context_ = new LayerContext(32, 32);
        ASSERT_TRUE(context_->ok());
        // Gives the context its capability record, which tests edit through support() to play a
        // context that offers more or less.
        context_->add_support();
        pb_ = pxm::gl::pxm_gl_pbuffer_new();
        ASSERT_NE(pb_, nullptr);
    }
    void TearDown() override {
        // A test may end with another context current, or none, so the making one is put back
        // before the pbuffer gives up its objects.
        context_->make_current();
        pxm::gl::pxm_gl_pbuffer_free(pb_);
        // The context goes last because freeing the pbuffer still needs it.
        delete context_;
    }
    t_pxm_gl_support *support() { return context_->record.support; }
    // Fixes everything but mode, size, request and target. Without a request the default pixel
    // format is used, and the rectangle target suits sizes that are not powers of two, such as 100
    // x 60.
    long create(int32_t mode, int32_t w, int32_t h, t_pxm_gl_pixelformat *request = nullptr,
                int32_t target = GL_TEXTURE_RECTANGLE_ARB) {
        return pxm::gl::pxm_gl_pbuffer_create(pb_, gensym("argb"), gensym("char"), mode, w, h, target, GL_RGBA8, -1, 0,
                                              request);
    }
    int format_attribute(int name) {
        // Starts at -1, a value no check expects, so a query that fails cannot pass for a real
        // answer.
        int value = -1;
        plat::wglGetPixelFormatAttribivARB(context_->dc, *pb_->native, 0, 1, &name, &value);
        return value;
    }

    LayerContext *context_ = nullptr;
    t_pxm_gl_pbuffer *pb_ = nullptr;
};

TEST_F(Pbuffer, TheDefaultFormatIsEightBitRgbaWithSixteenBitDepthSingleBuffered) {
    ASSERT_EQ(create(kPbufferCopyToTexture, 8, 8), 0);
    ASSERT_NE(pb_->native, nullptr);
    // The pbuffer and its context refer to the same format number by pointer, not to two copies.
    EXPECT_EQ(pb_->context->pixelformat, pb_->native);
    for (int name : {WGL_RED_BITS_ARB, WGL_GREEN_BITS_ARB, WGL_BLUE_BITS_ARB, WGL_ALPHA_BITS_ARB})
        EXPECT_EQ(format_attribute(name), 8);
    EXPECT_EQ(format_attribute(WGL_DEPTH_BITS_ARB), 16);
    EXPECT_EQ(format_attribute(WGL_DOUBLE_BUFFER_ARB), 0);
    EXPECT_EQ(format_attribute(WGL_DRAW_TO_PBUFFER_ARB), 1);
}

TEST_F(Pbuffer, ACopyModePbufferFillsItsTextureAndPutsTheMakingContextBack) {
    ASSERT_EQ(create(kPbufferCopyToTexture, 100, 60), 0);
    EXPECT_EQ(pb_->width, 100);
    EXPECT_EQ(pb_->height, 60);
    EXPECT_GT(pb_->texture, 0);
    // Creation makes a second context but must leave the making one current.
    EXPECT_EQ(pxm_gl_get_context(), &context_->record);
    ASSERT_EQ(pxm::gl::pxm_gl_pbuffer_begin(pb_), 0);
    // The platform and the library each keep a current context, and both have to change at begin
    // and change back at end.
    EXPECT_EQ(plat::wglGetCurrentContext(), pb_->context->rc);
    EXPECT_EQ(pxm_gl_get_context(), pb_->context);
    EXPECT_EQ(pb_->drawn, 1);
    // Set explicitly so that it covers the pbuffer; the clear below does not depend on it.
    glViewport(0, 0, 100, 60);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // In copy mode this is the step that brings the drawing into the texture, before the making
    // context returns.
    ASSERT_EQ(pxm::gl::pxm_gl_pbuffer_end(pb_), 0);
    EXPECT_EQ(plat::wglGetCurrentContext(), context_->record.rc);
    EXPECT_EQ(pxm_gl_get_context(), &context_->record);

    // 100 x 60 pixels of four bytes, 24000 in all.
    std::vector<unsigned char> px(100 * 60 * 4);
    // Read with the making context current, so the texture has to be usable there and not just in
    // the pbuffer's context.
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, static_cast<GLuint>(pb_->texture));
    glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    // Walks pixel by pixel, four bytes a step, and stops at the first wrong one instead of
    // reporting thousands.
    for (size_t i = 0; i < px.size(); i += 4)
        ASSERT_EQ(std::vector<int>(px.begin() + static_cast<long>(i), px.begin() + static_cast<long>(i) + 4),
                  (std::vector<int>{255, 0, 0, 255}))
            << "pixel " << i / 4;
    // The texture is enabled for binding; nothing is bound as a pbuffer image.
    EXPECT_EQ(pxm::gl::pxm_gl_pbuffer_bind_texture(pb_), 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    // Undoes the enabling done by the bind, so that it does not leak into later drawing.
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    EXPECT_EQ(pxm::gl::pxm_gl_pbuffer_release_texture(pb_), 0);
}

TEST_F(Pbuffer, RefusalsAreReasoned) {
    const std::string unsupported = "pxm.gl.pbuffer: hardware does not support pbuffers!";
    struct Case {
        const char *what;
        int32_t width;
        bool pbuffers;
        long result;
        std::vector<std::string> posts;
    };
    // The limit comes from the support record, so max + 1 is the smallest width that has to be
    // refused.
    const int max = support()->maxtexturesize;
    const std::string too_large = "pxm.gl.pbuffer: pbuffer size exceeds system capabilities: [" +
                                  std::to_string(max + 1) + ",8] > " + std::to_string(max);
    for (const Case &c : {Case{"no pbuffers", 8, false, PXM_ERR_GENERIC, {unsupported}},
                          Case{"too large", max + 1, true, PXM_ERR_INVALID_PTR, {too_large}}}) {
        // The record is consulted at creation, so changing it between calls is enough to switch
        // the case.
        support()->pbuffer = c.pbuffers ? 1 : 0;
        long err = 0;
        EXPECT_EQ(gltest::posts_of([&] { err = create(kPbufferCopyToTexture, c.width, 8); }), c.posts) << c.what;
        EXPECT_EQ(err, c.result) << c.what;
        // A refused request leaves the pbuffer unmade, so the next case can use the same one.
        EXPECT_EQ(pb_->handle, nullptr) << c.what;
    }
    // Restored first, so that the next refusal comes from the missing context and not from this
    // capability.
    support()->pbuffer = 1;
    pxm_gl_set_context(nullptr);
    long err = 0;
    EXPECT_EQ(gltest::posts_of([&] { err = create(kPbufferCopyToTexture, 8, 8); }),
              std::vector<std::string>{"pxm.gl.pbuffer: unable to get current render context!"});
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    // The context is back before begin is tried, which leaves the unmade pbuffer as the reason for
    // the refusal.
    context_->make_current();
    // Drawing through a pbuffer never made is refused.
    EXPECT_EQ(gltest::posts_of([&] { err = pxm::gl::pxm_gl_pbuffer_begin(pb_); }),
              std::vector<std::string>{"pxm.gl.pbuffer: error binding invalid pbuffer!"});
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    EXPECT_EQ(pxm::gl::pxm_gl_pbuffer_end(pb_), PXM_ERR_GENERIC);
    // A null pbuffer gets a different error code from one that was never made.
    EXPECT_EQ(pxm::gl::pxm_gl_pbuffer_reset(nullptr), PXM_ERR_INVALID_PTR);
}

TEST_F(Pbuffer, AFailedFloatRequestIsRetriedThreeTimesWithoutAttributes) {
    Wgl wgl(&context_->table);
    std::vector<int> sizes;
    // Returning false makes the platform's creation fail; the hook also notes the width, one entry
    // per attempt.
    plat::gl_set_pbuffer_hook([&](int, int w, int) {
        sizes.push_back(w);
        return false;
    });
    t_pxm_gl_pixelformat *request = pxm_gl_pixelformat_new();
    request->kind = 2;
    request->colorformat = 1;  // one channel: fixed-point formats serve it
    request->redbits = 8;
    request->doublebuffer = 0;
    request->accelerated = 0;
    // Marks the request as floating point, which is what allows the retries.
    request->floatpixels = 1;
    request->floatkind = 1;
    long err = 0;
    const std::vector<std::string> posts = gltest::posts_of([&] { err = create(kPbufferCopyToTexture, 16, 8, request); });
    plat::gl_set_pbuffer_hook(nullptr);
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    EXPECT_EQ(posts, std::vector<std::string>{"pxm.gl.pbuffer: unable to create pbuffer!"});
    // Four attempts: the first and three retries, at an unchanged width.
    EXPECT_EQ(sizes, (std::vector<int>{16, 16, 16, 16}));
    ASSERT_EQ(wgl.lists.size(), 4u);
    // Just the first attempt asks for the largest pbuffer available; the retries pass an empty
    // list.
    EXPECT_EQ(wgl.lists[0], (std::vector<int>{WGL_PBUFFER_LARGEST_ARB, 1}));
    for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(wgl.lists[i].empty()) << i;
    // The caller's request itself is changed: it is now a fixed-point one, and the second half of
    // the test relies on that.
    EXPECT_EQ(request->floatpixels, 0);
    // A fixed-point request is not retried.
    sizes.clear();
    plat::gl_set_pbuffer_hook([&](int, int w, int) {
        sizes.push_back(w);
        return false;
    });
    EXPECT_EQ(create(kPbufferCopyToTexture, 16, 8, request), PXM_ERR_GENERIC);
    plat::gl_set_pbuffer_hook(nullptr);
    // One attempt and no retry, since floatpixels is already 0.
    EXPECT_EQ(sizes.size(), 1u);
    pxm_gl_pixelformat_free(request);
}

TEST_F(Pbuffer, TheAttributeListsAskWhatTheContextOffers) {
    Wgl wgl(&context_->table);
    t_pxm_gl_support *s = support();
    t_pxm_gl_pixelformat *request = pxm_gl_pixelformat_new();
    request->kind = 2;
    request->doublebuffer = 0;
    request->accelerated = 0;
    request->options = 0x20;  // a depth texture where the context binds them
    struct Case {
        const char *what;
        int32_t mode, rendertexture, rectangle, depthtexture;
        std::vector<int> list;
    };
    const std::vector<int> largest{WGL_PBUFFER_LARGEST_ARB, 1};
    // Puts the extra pairs behind the one that each list starts with, so a case names just what it
    // adds.
    auto with = [&](std::vector<int> more) {
        std::vector<int> l = largest;
        l.insert(l.end(), more.begin(), more.end());
        return l;
    };
    // Copy mode asks for nothing extra even where everything is offered, and render mode falls
    // back to the same short list where nothing is. The depth pair appears just in the last case,
    // where render mode meets a context that offers depth textures.
    const Case cases[] = {
        {"copy", kPbufferCopyToTexture, 1, 1, 1, largest},
        {"bound, not offered", kPbufferRenderToTexture, 0, 0, 0, largest},
        {"bound as a rectangle", kPbufferRenderToTexture, 1, 1, 0,
         with({WGL_TEXTURE_TARGET_ARB, WGL_TEXTURE_RECTANGLE_NV, WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB})},
        {"bound as 2-D, depth", kPbufferRenderToTexture, 1, 0, 1,
         with({WGL_TEXTURE_TARGET_ARB, WGL_TEXTURE_2D_ARB, WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB,
               WGL_DEPTH_TEXTURE_FORMAT_NV, WGL_TEXTURE_DEPTH_COMPONENT_NV})},
    };
    for (const Case &c : cases) {
        s->rendertexture = c.rendertexture;
        s->rendertexturerectangle = c.rectangle;
        // Where rectangles are not offered, the target is -1 instead of a real enumerant.
        s->rendertexturerectangle_target = c.rectangle ? WGL_TEXTURE_RECTANGLE_NV : -1;
        s->renderdepthtexture = c.depthtexture;
        // Leaves just this case's list for the size check below.
        wgl.lists.clear();
        // The layer binds no pbuffer as a texture: only the list asked for matters here.
        plat::gl_set_pbuffer_hook([](int, int, int) { return false; });
        create(c.mode, 8, 8, request);
        plat::gl_set_pbuffer_hook(nullptr);
        // One list per creation, because a fixed-point request is not retried when the hook
        // refuses it.
        ASSERT_EQ(wgl.lists.size(), 1u) << c.what;
        EXPECT_EQ(wgl.lists.front(), c.list) << c.what;
    }
    // Returns the record to a context that offers none of this before the fixture tears down.
    s->rendertexture = s->rendertexturerectangle = s->renderdepthtexture = 0;
    s->rendertexturerectangle_target = -1;
    pxm_gl_pixelformat_free(request);
}

// A creation that fails after the pbuffer was made gives the pbuffer back at once.
TEST_F(Pbuffer, AHalfMadePbufferIsGivenBack) {
    Wgl wgl(&context_->table);
    // The pbuffer itself gets made, and asking for its device context then fails.
    wgl.refuse_device = true;
    long err = 0;
    const std::vector<std::string> posts = gltest::posts_of([&] { err = create(kPbufferCopyToTexture, 8, 8); });
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    EXPECT_EQ(posts, std::vector<std::string>{"pxm.gl.pbuffer: unable to create pbuffer device context!"});
    // One made and one destroyed: the failed creation cleaned up after itself without waiting for
    // a reset.
    EXPECT_EQ(wgl.created, 1);
    EXPECT_EQ(wgl.destroyed, 1);
    // The fields are null again, so a later create or reset finds an unmade pbuffer and not stale
    // handles.
    EXPECT_EQ(pb_->handle, nullptr);
    EXPECT_EQ(pb_->context, nullptr);
    EXPECT_EQ(pb_->native, nullptr);
    EXPECT_EQ(pxm_gl_get_context(), &context_->record);
    // A whole one is given back by its reset, with its context and texture.
    wgl.refuse_device = false;
    ASSERT_EQ(create(kPbufferCopyToTexture, 8, 8), 0);
    // The texture name and the context handle are copied out first, since the reset gives up the
    // objects they belong to.
    const auto texture = static_cast<GLuint>(pb_->texture);
    HGLRC rc = pb_->context->rc;
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_EQ(pxm::gl::pxm_gl_pbuffer_reset(pb_), 0);
    // A running total: one from the failed creation and one from this reset.
    EXPECT_EQ(wgl.destroyed, 2);
    EXPECT_FALSE(glIsTexture(texture));
    // A deleted context cannot be made current, so the failing call proves that it is gone.
    EXPECT_FALSE(plat::wglMakeCurrent(context_->dc, rc)) << "the pbuffer's context is gone";
    EXPECT_EQ(pxm_gl_get_context(), &context_->record);
}

// Reset gives the objects back in the making context even when another one is current, and puts
// that one back.
TEST_F(Pbuffer, AResetElsewhereWorksInTheMakingContext) {
    ASSERT_EQ(create(kPbufferCopyToTexture, 8, 8), 0);
    const auto texture = static_cast<GLuint>(pb_->texture);
    // No make_current call follows: the checks below expect the new context to be current from its
    // construction.
    LayerContext other(4, 4);
    ASSERT_TRUE(other.ok());
    // Deleting the texture needs the making context, so the reset has to switch to it and then
    // back to other.
    EXPECT_EQ(pxm::gl::pxm_gl_pbuffer_reset(pb_), 0);
    EXPECT_EQ(plat::wglGetCurrentContext(), other.record.rc);
    EXPECT_EQ(pxm_gl_get_context(), &other.record);
    // glIsTexture answers for the current context, so the making one has to be back before the
    // texture can be looked for.
    context_->make_current();
    EXPECT_FALSE(glIsTexture(texture));
}

}  // namespace
