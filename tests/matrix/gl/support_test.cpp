// The capability record and the GL queries: the record on Mesa's software renderer and on
// chosen extension strings, the extension and version tests, the error report and its
// settings, and the small tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_test_util.h"
#include "matrix/core/objects/pxm_kernel_object.h"
#include "matrix/gl/pxm_gl_query_internal.h"
#include "pxm_gl_support.h"
#include "rux_mess.h"
#include "rux_symbol.h"
#include "common/test_atoms.h"

namespace {

using gltest::LayerContext;
using gltest::posts_of;

// Runs the capability record and the GL queries in three settings: a live layer context, hand-made
// records and strings, and no context at all. Queries that read the current context need a
// LayerContext built first and checked with ok(), and posts_of collects the lines posted while a
// lambda runs, so that messages are compared as text. Record owns one capability record and frees
// it on leaving the test, which is why a context that borrows the pointer has to give it up first.
// The error report tests send their settings to the kernel object, which outlives a test, so their
// fixture puts the settings back.
struct Record {
    t_pxm_gl_support *s = pxm_gl_support_new();
    ~Record() { pxm_gl_support_free(s); }
};

TEST(GlSupport, TheRecordOfTheSoftwareRenderer) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    Record r;
    std::vector<std::string> lines;
    lines = posts_of([&] { EXPECT_EQ(pxm_gl_support_init(pxm_gl_get_extensions(), r.s), 0); });
    // The NV float mode is not asked where it would be an invalid enumeration.
    EXPECT_TRUE(lines.empty()) << lines.front();
    // A query the driver does not know would leave an error flag behind without posting anything,
    // so the flag is checked as well as the posts.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(r.s->valid, 1);
    EXPECT_EQ(r.s->textureunits, 8);
    EXPECT_EQ(r.s->rectangletexture, 1);
    EXPECT_EQ(r.s->rectangletarget, 0x84F5);
    // The target found is not GL_TEXTURE_2D and goes with coordinates that are not normalized. The
    // next test gets the opposite pair.
    EXPECT_EQ(r.s->normalizedcoords, 0);
    EXPECT_EQ(r.s->nonpoweroftwo, 1);
    EXPECT_EQ(r.s->framebufferobject, 1);
    EXPECT_EQ(r.s->geometryshader, 0);
    EXPECT_EQ(r.s->glmajor, 4);
    EXPECT_EQ(r.s->glminor, 5);
    EXPECT_EQ(r.s->glrelease, 0);
    EXPECT_EQ(r.s->redbits, 8);
    EXPECT_EQ(r.s->texenv_family, 5) << "found through the stem GL_ARB_texture_env";
    EXPECT_EQ(r.s->floattexturekind, 1);
    // The layer's WGL string decides these: pbuffers, float pbuffers of the float pixel type,
    // and render to 2-D and rectangle textures.
    EXPECT_EQ(r.s->float_pixelformats, 1);
    EXPECT_EQ(r.s->pbuffer, 1);
    EXPECT_EQ(r.s->floatpbuffer, 1);
    EXPECT_EQ(r.s->floatpbufferkind, 2);
    EXPECT_EQ(r.s->rendertexture, 1);
    EXPECT_EQ(r.s->rendertexturerectangle, 1);
    EXPECT_EQ(r.s->rendertexturerectangle_target, WGL_TEXTURE_RECTANGLE_NV);
    EXPECT_EQ(r.s->renderdepthtexture, 0);
}

TEST(GlSupport, ChosenExtensionStrings) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    Record r;
    // The record is filled from the string passed in, so one word is enough to leave these
    // capabilities out although the driver has them. With non-power-of-two textures alone,
    // rectangle textures still count as present, but over GL_TEXTURE_2D with normalized
    // coordinates.
    ASSERT_EQ(pxm_gl_support_init("GL_ARB_texture_non_power_of_two", r.s), 0);
    EXPECT_EQ(r.s->rectangletexture, 1);
    EXPECT_EQ(r.s->rectangletarget, GL_TEXTURE_2D);
    EXPECT_EQ(r.s->normalizedcoords, 1);
    EXPECT_EQ(r.s->nonpoweroftwo, 1);
    EXPECT_EQ(r.s->textureunits, 1) << "without GL_ARB_multitexture";
    EXPECT_EQ(r.s->texenv_family, -1);
    EXPECT_EQ(r.s->floattexturekind, 0);

    // The same record is filled a second time, so values from the first run must be overwritten:
    // rectangletarget goes from GL_TEXTURE_2D to -1, nonpoweroftwo from 1 to 0 and texenv_family
    // from -1 to 8.
    ASSERT_EQ(pxm_gl_support_init("GL_EXT_texture_env_add GL_NV_vertex_program2 GL_ATI_texture_float", r.s), 0);
    EXPECT_EQ(r.s->texenv_family, 8);
    EXPECT_EQ(r.s->texenv_add, 1);
    EXPECT_EQ(r.s->nvvertexprogram_level, 2);
    EXPECT_EQ(r.s->floattexturekind, 2);
    EXPECT_EQ(r.s->halffloatpixel, 1);
    EXPECT_EQ(r.s->rectangletarget, -1);
    EXPECT_EQ(r.s->nonpoweroftwo, 0);

    // Bad arguments answer a code made of four characters, not 0 and not a GL error. An empty
    // string is refused just like a null one, and a null record is refused even with a usable
    // string.
    EXPECT_EQ(pxm_gl_support_init(nullptr, r.s), PXM_CODE('I', 'N', 'V', 'P'));
    EXPECT_EQ(pxm_gl_support_init("", r.s), PXM_CODE('I', 'N', 'V', 'P'));
    EXPECT_EQ(pxm_gl_support_init("GL_ARB_multitexture", nullptr), PXM_CODE('I', 'N', 'V', 'P'));
}

// A match has to start where a word starts but may end inside it. "GL_ARB_texture_env_add"
// therefore answers for "GL_ARB_texture_env", while "XGL_ARB_shadow" does not answer for
// "GL_ARB_shadow", and a blank inside the name breaks the match.
TEST(GlSupport, TheExtensionTestFindsWordsThatBeginWithTheName) {
    const struct {
        const char *list;
        const char *name;
        bool found;
    } cases[] = {
        {"GL_A GL_B GL_LAST", "GL_LAST", true},  // last word, no blank after it
        {"GL_A\tGL_B\r\nGL_C", "GL_C", true},
        {"GL_ARB_texture_env_add", "GL_ARB_texture_env", true},  // a stem
        {"GL_ARB_shadow_ambient", "GL_ARB_shadow", true},
        {"GL_ARB_sxhxadow", "GL_ARB_shadow", false},  // the name's letters in order, with others between
        {"XGL_ARB_shadow", "GL_ARB_shadow", false},
        {"GL_ARB_shad", "GL_ARB_shadow", false},
        {"GL_ARB_shad ow", "GL_ARB_shadow", false},
        {"", "GL_A", false},
    };
    for (const auto &c : cases) EXPECT_EQ(pxm::gl::extension_found(c.list, c.name), c.found) << c.list << " / " << c.name;
    // Only the extension string of this record is set, so the lookup is tested without any GL
    // context. An empty name is refused here before it could match as the beginning of some word.
    t_pxm_gl_context record{};
    record.extensions = "GL_ONE GL_TWO";
    EXPECT_EQ(pxm_gl_is_extension_supported(&record, "GL_TWO"), 1);
    EXPECT_EQ(pxm_gl_is_extension_supported(&record, ""), 0);
    EXPECT_EQ(pxm_gl_is_extension_supported(&record, nullptr), 0);
    EXPECT_EQ(pxm_gl_is_extension_supported(nullptr, "GL_TWO"), 0);
    record.extensions = nullptr;
    EXPECT_EQ(pxm_gl_is_extension_supported(&record, "GL_TWO"), 0);
}

// The parts are compared from the left and the first difference decides: 2.0 passes 1.5.9 on its
// major number, and 1.1.5 fails 1.2.0 on its minor number although its release is higher. A
// missing release counts as 0, and text after the numbers is ignored.
TEST(GlSupport, MinimumVersions) {
    EXPECT_TRUE(pxm::gl::version_at_least("1.2", 1, 2, 0));
    EXPECT_FALSE(pxm::gl::version_at_least("1.1.5", 1, 2, 0));
    EXPECT_TRUE(pxm::gl::version_at_least("2.0 vendor text", 1, 5, 9));
    EXPECT_FALSE(pxm::gl::version_at_least("1.2.0", 1, 2, 1));
    EXPECT_FALSE(pxm::gl::version_at_least(nullptr, 1, 0, 0));
    LayerContext c;
    ASSERT_TRUE(c.ok());
    // This query takes no string and answers for the current context, hence the LayerContext
    // above. The renderer reports 4.5, so asking for 4.6 is the nearest request that must fail.
    EXPECT_EQ(pxm_gl_is_min_version(4, 5, 0), 1);
    EXPECT_EQ(pxm_gl_is_min_version(4, 6, 0), 0);
}

TEST(GlSupport, CurrentRecordQueries) {
    // Address 1 is a marker that is compared and not dereferenced. Unlike null, it tells an
    // untouched pointer from one that was cleared.
    t_pxm_gl_support *out = reinterpret_cast<t_pxm_gl_support *>(uintptr_t{1});
    EXPECT_EQ(pxm_gl_support_valid(nullptr), 0);
    // With the context cleared here, the next answers do not depend on which tests ran before.
    pxm_gl_set_context(nullptr);
    EXPECT_EQ(pxm_gl_support_valid(&out), 0);
    EXPECT_EQ(out, reinterpret_cast<t_pxm_gl_support *>(uintptr_t{1})) << "left unchanged without a context";
    EXPECT_EQ(pxm_gl_get_support(), nullptr);
    LayerContext c;
    ASSERT_TRUE(c.ok());
    Record r;
    // The context's record only borrows the pointer, and r remains the owner.
    c.record.support = r.s;
    pxm_gl_support_init(pxm_gl_get_extensions(), r.s);
    EXPECT_EQ(pxm_gl_support_valid(&out), 1);
    EXPECT_EQ(out, r.s);
    EXPECT_EQ(pxm_gl_get_support(), r.s);
    // r is declared after c and so destroyed before it. Without this line the context's record
    // would hold a freed pointer while c is taken down.
    c.record.support = nullptr;
}

// Sends the setting as a typed message to the kernel object: the message name is the setting's
// name and the single argument is a long atom.
void send_setting(const char *name, long value) {
    t_atom a = ruxtest::L(static_cast<t_atom_long>(value));
    typedmess(pxm::kernel_object(), gensym(name), 1, &a);
}

class GlErrorReport : public pxmtest::Library {
protected:
    void TearDown() override {
        // The tests turn checking off or matrix debugging on, and both settings would otherwise
        // reach later tests in the same process.
        send_setting("glerrorcheck", 1);
        send_setting("glmatrixdebug", 0);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

TEST_F(GlErrorReport, AnInvalidEnumerationIsPostedAndAnswered) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    // No capability has this number, so GL records an invalid enumeration and changes nothing
    // else. That makes it a cheap way to have exactly one error pending.
    glEnable(0xFFFF);
    long code = 0;
    const auto lines = posts_of([&] { code = pxm_gl_report_error("t"); });
    EXPECT_EQ(code, 0x500);
    EXPECT_EQ(lines, std::vector<std::string>{"t: GL Error: Invalid enumeration"});
    EXPECT_EQ(pxm_gl_report_error("t"), 0) << "the error was taken";
}

TEST_F(GlErrorReport, WithCheckingOffTheErrorStaysPending) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    send_setting("glerrorcheck", 0);
    glEnable(0xFFFF);
    // Starts at 1 so that the 0 expected below can only come from the call.
    long code = 1;
    const auto lines = posts_of([&] { code = pxm_gl_report_error("t"); });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(lines.empty());
    // With checking off, the report must not even call glGetError, because that call would take
    // the flag. The error is therefore still here to be read.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

TEST_F(GlErrorReport, MatrixDebuggingPostsTheStacks) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    send_setting("glmatrixdebug", 1);
    glMatrixMode(GL_TEXTURE);
    // No error is pending here, so the six lines come from the debugging setting alone.
    const auto lines = posts_of([] { pxm_gl_report_error("t"); });
    // Put back before the assertion on the line count, which leaves the test at once when it
    // fails.
    glMatrixMode(GL_MODELVIEW);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "BEGIN: t");
    // rfind with position 0 tests for a prefix. The context's value differs from run to run, so
    // only its being nonzero is checked.
    EXPECT_EQ(lines[1].rfind("\tCONTEXT: ", 0), 0u);
    EXPECT_NE(lines[1], "\tCONTEXT: 0");
    EXPECT_EQ(lines[2], "\tmode is GL_TEXTURE");
    EXPECT_EQ(lines[3], "\tGL_TEXTURE_STACK_DEPTH: 1");
    EXPECT_EQ(lines[4], "\tGL_MODELVIEW_STACK_DEPTH: 1");
    EXPECT_EQ(lines[5], "\tGL_PROJECTION_STACK_DEPTH: 1");
}

TEST(GlQueries, BlendFactorsAndDataSizes) {
    // The position in this table is the index callers pass. Indices outside 0 to 10 fall back to
    // GL_ZERO, so that answer does not tell index 0 from a bad one.
    const long blends[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR,
                           GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE};
    for (long i = 0; i < 11; ++i) EXPECT_EQ(pxm_gl_get_blend_mode(i), blends[i]) << i;
    EXPECT_EQ(pxm_gl_get_blend_mode(11), GL_ZERO);
    EXPECT_EQ(pxm_gl_get_blend_mode(-1), GL_ZERO);
    const struct {
        long type, size;
    } sizes[] = {{GL_UNSIGNED_BYTE, 1}, {0x8035, 1}, {0x8367, 1}, {0x140B, 2}, {0x85BA, 2}, {0x85BB, 2},
                 {GL_DOUBLE, 8},        {GL_FLOAT, 4}, {GL_UNSIGNED_SHORT, 4}, {GL_BYTE, 4}};
    for (const auto &s : sizes) EXPECT_EQ(pxm_gl_get_datasize_from_datatype(s.type), s.size) << std::hex << s.type;
    EXPECT_EQ(pxm_gl_available(), 1);
}

TEST(GlQueries, FloatsAreFilledFromDoubles) {
    // The 7s are markers: with a count of 0 the extra value 1.0 must be ignored and f[0] left as
    // it is. Otherwise the answer is the number of floats written.
    float f[3] = {7.f, 7.f, 7.f};
    EXPECT_EQ(pxm_gl_set_floats(f, 0, 1.0), 0);
    EXPECT_EQ(f[0], 7.f);
    EXPECT_EQ(pxm_gl_set_floats(f, 3, 0.5, -2.0, 1e10), 3);
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], -2.f);
    EXPECT_EQ(f[2], 1e10f);
}

TEST(GlQueries, StringsOfTheCurrentContext) {
    LayerContext c;
    ASSERT_TRUE(c.ok());
    // Only the beginning is compared, since a driver may add text of its own after the version
    // number.
    EXPECT_EQ(std::string(pxm_gl_get_version()).rfind("4.5", 0), 0u);
    EXPECT_NE(std::string(pxm_gl_get_renderer()).find("llvmpipe"), std::string::npos);
    EXPECT_NE(pxm_gl_get_vendor(), nullptr);
    EXPECT_NE(std::string(pxm_gl_get_extensions()).find("GL_ARB_multitexture"), std::string::npos);
    EXPECT_NE(pxm_gl_get_glu_version(), nullptr);
}

}  // namespace
