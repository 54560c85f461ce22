// The texture's word tables and its choice of pixel format, data type and internal format, on
// capability records made to order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_test_util.h"
#include "matrix/gl/pxm_gl_texture_format.h"
#include "pxm_object.h"
#include "rux_symbol.h"

namespace {

using pxm::gl::TextureFormat;
using pxm::gl::choose_internal_format;

// A record with everything the software renderer offers: ARB float textures with half-float
// pixels, 24 depth bits.
t_pxm_gl_support full() {
    // Fields not named below stay 0. The tests take a copy and switch off one capability at a
    // time, so a refusal can be traced to that capability.
    t_pxm_gl_support s{};
    s.valid = 1;
    s.multitexture = s.texenv = s.texenv_add = s.texenv_combine = s.texenv_dot3 = 1;
    s.borderclamp = s.mirroredrepeat = s.depthtexture = s.shadow = 1;
    s.texturecompression = s.s3tc = 1;
    s.halffloatpixel = s.floattexture = s.floattexture2 = 1;
    s.floattexturekind = 1;
    s.depthbits = 24;
    return s;
}

// What one call produced: the error code, the format as it stood afterwards and the lines posted.
struct Choice {
    long err;
    TextureFormat f;
    std::vector<std::string> posts;
};

// The chooser writes through a pointer and may leave fields alone, so the format is filled from
// start beforehand and a caller can see what was kept. With flags at 0 the colormode word alone
// picks the layout.
Choice choose(const t_pxm_gl_support &s, const char *type, const char *colormode, const char *mode = "static",
              int32_t flags = 0, TextureFormat start = {}) {
    Choice c{0, start, {}};
    c.posts = gltest::posts_of(
        [&] { c.err = choose_internal_format(&s, gensym(type), gensym(colormode), gensym(mode), flags, &c.f); });
    return c;
}

TEST(TextureFormat, IntegerLayouts) {
    const t_pxm_gl_support s = full();
    struct Case {
        const char *type, *colormode, *mode;
        int32_t format, datatype, internal;
    };
    // The mode matters for char argb only among these rows: "dynamic" changes the data type and
    // the internal format, while any other word, even "other", acts like "static". The type "auto"
    // gives the same numbers as "char", and the colormode "auto" the same as "argb".
    const Case cases[] = {
        {"char", "alpha", "static", 0x1906, 0x1401, 0x1906},
        {"char", "intensity", "static", 0x8049, 0x1401, 0x8049},
        {"auto", "luminance", "static", 0x1909, 0x1401, 0x1909},
        {"char", "lumalpha", "static", 0x190A, 0x1401, 0x190A},
        {"char", "rgb", "static", 0x1907, 0x1401, 0x8051},
        {"long", "rgb", "static", 0x1907, 0x1405, 0x1907},
        {"char", "argb", "dynamic", 0x80E1, 0x8035, 0x8058},
        {"char", "argb", "static", 0x80E1, 0x1401, 0x1908},
        {"auto", "auto", "other", 0x80E1, 0x1401, 0x1908},
        {"long", "argb", "dynamic", 0x80E1, 0x1405, 0x1908},
        {"long", "depth", "static", 0x1902, 0x1405, 0x81A6},
        {"char", "uyvy", "static", 0x1907, 0x1401, 0x8051},
        {"long", "luminance", "static", 0x1909, 0x1405, 0x1909},
    };
    for (const Case &k : cases) {
        // Names the row in a failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(std::string(k.type) + " " + k.colormode + " " + k.mode);
        const Choice c = choose(s, k.type, k.colormode, k.mode);
        EXPECT_EQ(c.err, 0);
        EXPECT_EQ(c.f.glformat, k.format);
        EXPECT_EQ(c.f.gldatatype, k.datatype);
        EXPECT_EQ(c.f.glinternal, k.internal);
        EXPECT_TRUE(c.posts.empty());
    }
}

TEST(TextureFormat, FlagsComeBeforeTheColormodeInLayoutOrder) {
    const t_pxm_gl_support s = full();
    // The alpha flag wins over colormode "rgb"; depth comes before intensity.
    EXPECT_EQ(choose(s, "char", "rgb", "static", PXM_GL_ALPHA).f.glformat, 0x1906);
    // The flag and the word name different layouts here, and the result is the one that comes
    // earlier in the order, not the one given as a flag. On the next line the flag loses for that
    // reason: argb comes before uyvy.
    EXPECT_EQ(choose(s, "long", "intensity", "static", PXM_GL_DEPTH).f.glformat, 0x1902);
    EXPECT_EQ(choose(s, "char", "argb", "static", PXM_GL_UYVY).f.glformat, 0x80E1);
    // A flag is enough by itself, so an unknown colormode is no error while a flag settles the
    // layout. Without one, the same word is refused below.
    EXPECT_EQ(choose(s, "char", "nonsense", "static", PXM_GL_RGB).f.glinternal, 0x8051);
    const Choice c = choose(s, "char", "nonsense");
    EXPECT_EQ(c.err, PXM_ERR_GENERIC);
    EXPECT_EQ(c.posts, std::vector<std::string>{"pxm.gl.texture: unknown texture format."});
}

TEST(TextureFormat, DepthBitsChooseTheInternalFormat) {
    t_pxm_gl_support s = full();
    // The three supported depths map to three neighbouring values: 16 to 0x81A5, 24 to 0x81A6 and
    // 32 to 0x81A7. There is no rounding to the nearest, so the 8 bits tried afterwards are
    // refused.
    for (auto [bits, internal] : {std::pair{16, 0x81A5}, {24, 0x81A6}, {32, 0x81A7}}) {
        s.depthbits = bits;
        EXPECT_EQ(choose(s, "long", "depth").f.glinternal, internal) << bits;
    }
    s.depthbits = 8;
    EXPECT_EQ(choose(s, "long", "depth").err, PXM_ERR_GENERIC);
    // Restored first, because the 8 depth bits left above would be a second reason to refuse and
    // hide which test answered.
    s = full();
    s.depthtexture = 0;
    Choice c = choose(s, "long", "depth");
    EXPECT_EQ(c.err, PXM_ERR_GENERIC);
    EXPECT_EQ(c.posts, std::vector<std::string>{"pxm.gl.texture: depth textures not supported by hardware!"});
    // These last two use a record with everything switched on, so the refusal comes from pairing
    // the type with the layout and not from a missing capability.
    c = choose(full(), "char", "depth");
    EXPECT_EQ(c.posts, std::vector<std::string>{"pxm.gl.texture: 8bit char depth textures not supported by hardware"});
    c = choose(full(), "long", "uyvy");
    EXPECT_EQ(c.err, PXM_ERR_GENERIC);
    EXPECT_EQ(c.posts, std::vector<std::string>{"pxm.gl.texture: long uyvy textures not supported by hardware!"});
}

TEST(TextureFormat, FloatLayoutsByKind) {
    struct Case {
        const char *type, *colormode;
        int32_t kind, format, datatype, internal;
    };
    // The kind picks the family of internal formats: float32 argb gives 0x8814 under kind 1 but
    // the plain 0x1908 under kind 4. "float" behaves like "float32" and "half" like "float16".
    // Float argb uses format 0x1908, where the integer layouts use 0x80E1.
    const Case cases[] = {
        {"float32", "argb", 1, 0x1908, 0x1406, 0x8814},
        {"float", "rgb", 1, 0x1907, 0x1406, 0x8815},
        {"float32", "lumalpha", 3, 0x190A, 0x1406, 0x8887},
        {"float32", "argb", 4, 0x1908, 0x1406, 0x1908},
        {"float16", "argb", 1, 0x1908, 0x140B, 0x881A},
        {"half", "alpha", 1, 0x1906, 0x140B, 0x881C},
        // The ATI kind keeps the data type GL_FLOAT for half precision.
        {"float16", "argb", 2, 0x1908, 0x1406, 0x881A},
        {"half", "rgb", 3, 0x1907, 0x140B, 0x8888},
        {"half", "luminance", 4, 0x1909, 0x140B, 0x881E},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.type) + " " + k.colormode + " kind " + std::to_string(k.kind));
        // Every row starts again from the full record, so a kind set for one row does not reach
        // the next.
        t_pxm_gl_support s = full();
        s.floattexturekind = k.kind;
        const Choice c = choose(s, k.type, k.colormode);
        EXPECT_EQ(c.err, 0);
        EXPECT_EQ(c.f.glformat, k.format);
        EXPECT_EQ(c.f.gldatatype, k.datatype);
        EXPECT_EQ(c.f.glinternal, k.internal);
    }
}

TEST(TextureFormat, FloatRefusals) {
    // The three numbers are the capabilities set for the row. Which one is missing shows in the
    // wording: a missing pixel type or float texture support says just "float", whereas kind 0
    // names float16 or float32.
    struct Case {
        const char *type, *colormode;
        int32_t halffloat, floattexture, kind;
        const char *message;  // nullptr: refused without a message
    };
    const Case cases[] = {
        {"half", "argb", 0, 1, 1, "pxm.gl.texture: float rgba textures not supported by hardware!"},
        {"float32", "lumalpha", 1, 0, 1, "pxm.gl.texture: float luminance alpha textures not supported by hardware!"},
        {"half", "rgb", 1, 1, 0, "pxm.gl.texture: float16 rgb textures not supported by hardware!"},
        {"half", "lumalpha", 1, 1, 0, nullptr},
        {"float32", "intensity", 1, 1, 0, "pxm.gl.texture: float32 intensity textures not supported by hardware!"},
        {"half", "depth", 1, 1, 1, "pxm.gl.texture: float16 depth textures not supported by hardware!"},
        {"float", "uyvy", 0, 0, 0, "pxm.gl.texture: float32 uyvy textures not supported by hardware!"},
        {"double", "alpha", 1, 1, 1, "pxm.gl.texture: float alpha textures not supported by hardware!"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.type) + " " + k.colormode);
        t_pxm_gl_support s = full();
        s.halffloatpixel = k.halffloat;
        s.floattexture = k.floattexture;
        s.floattexturekind = k.kind;
        // "double" is refused for alpha even with everything supported, because it is not a known
        // type. The depth and uyvy layouts treat it differently, as the next test shows.
        const Choice c = choose(s, k.type, k.colormode);
        EXPECT_EQ(c.err, PXM_ERR_GENERIC);
        // A refusal without a message must be silent, so the expected list is then empty and not
        // skipped.
        EXPECT_EQ(c.posts, k.message ? std::vector<std::string>{k.message} : std::vector<std::string>{});
    }
}

TEST(TextureFormat, AnUnknownTypeKeepsTheDepthAndUyvyChoice) {
    // The values are those of a long depth texture. They go in as the starting format, and since
    // the call succeeds without choosing, the same data type and internal format must come out.
    const TextureFormat before{0, 0x1405, 0x81A6};
    for (const char *colormode : {"depth", "uyvy"}) {
        const Choice c = choose(full(), "double", colormode, "static", 0, before);
        EXPECT_EQ(c.err, 0) << colormode;
        EXPECT_EQ(c.f.gldatatype, 0x1405) << colormode;
        EXPECT_EQ(c.f.glinternal, 0x81A6) << colormode;
    }
}

using Lookup = long (*)(t_symbol *, int32_t *);

TEST(TextureWords, PlainTables) {
    // Lookup is the signature these tables share. A null in the last column means that the unknown
    // word is not tried for that row, which spares a second round for the mipmap table.
    struct Case {
        Lookup lookup;
        const char *word;
        int32_t value;
        const char *unknown;
    };
    const Case cases[] = {
        {pxm::gl::pxm_gl_texture_get_texture_mode_from_symbol, "intensity", 0x8049, "pxm.gl.texture: invalid texture mode 'x'"},
        {pxm::gl::pxm_gl_texture_get_compare_func_from_symbol, "notequal", 0x205, "pxm.gl.texture: invalid compare func 'x'"},
        {pxm::gl::pxm_gl_texture_get_compare_mode_from_symbol, "compare_r_to_texture", 0x884E, "pxm.gl.texture: invalid compare mode 'x'"},
        {pxm::gl::pxm_gl_texture_get_mipmap_from_symbol, "trilinear", 0x2703, "pxm.gl.texture: invalid mipmap mode 'x'"},
        {pxm::gl::pxm_gl_texture_get_mipmap_from_symbol, "none", 0x2600, nullptr},
        {pxm::gl::pxm_gl_texture_get_filter_from_symbol, "linear", 0x2601, "pxm.gl.texture: invalid filter mode 'x'"},
        {pxm::gl::pxm_gl_texture_get_operand_from_symbol, "oneminusalpha", 0x303, "pxm.gl.texture: invalid combine op 'x'"},
        {pxm::gl::pxm_gl_texture_get_source_from_symbol, "previous", 0x8578, "pxm.gl.texture: invalid combine source 'x'"},
        {pxm::gl::pxm_gl_texture_get_correction_from_symbol, "fastest", 0x1101, "pxm.gl.texture: invalid correction mode 'x'"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.word);
        // No table holds -1, so it shows whether the lookup wrote a value.
        int32_t v = -1;
        EXPECT_EQ(k.lookup(gensym(k.word), &v), 0);
        EXPECT_EQ(v, k.value);
        // Even a known word needs somewhere to put its value, and a null pointer is answered with
        // an error code of its own.
        EXPECT_EQ(k.lookup(gensym(k.word), nullptr), PXM_ERR_INVALID_PTR);
        if (!k.unknown) continue;
        long err = 0;
        // Set again because the successful lookup above left its value here. An unknown word must
        // not touch it.
        v = -1;
        EXPECT_EQ(gltest::posts_of([&] { err = k.lookup(gensym("x"), &v); }), std::vector<std::string>{k.unknown});
        EXPECT_EQ(err, PXM_ERR_GENERIC);
        EXPECT_EQ(v, -1);
    }
    long err = 0;
    int32_t v;
    EXPECT_EQ(gltest::posts_of([&] { err = pxm::gl::pxm_gl_texture_get_filter_from_symbol(gensym(""), &v); }),
              std::vector<std::string>{"pxm.gl.texture: invalid filter mode '<null>'"});
}

TEST(TextureWords, HardwareTestsStoreTheValueAndRefuse) {
    using Hw = long (*)(const t_pxm_gl_support *, t_symbol *, int32_t *);
    // The member pointer names the one capability the word depends on, so a single loop can switch
    // off a different field for each row.
    struct Case {
        Hw lookup;
        const char *word;
        int32_t value;
        int32_t t_pxm_gl_support::*missing;
        const char *refusal;
    };
    const Case cases[] = {
        {pxm::gl::pxm_gl_texture_get_wrap_from_symbol, "mirroredrepeat", 0x8370, &t_pxm_gl_support::mirroredrepeat,
         "pxm.gl.texture: wrap mode 'mirroredrepeat' not supported by hardware"},
        {pxm::gl::pxm_gl_texture_get_wrap_from_symbol, "clampborder", 0x812D, &t_pxm_gl_support::borderclamp,
         "pxm.gl.texture: wrap mode 'clampborder' not supported by hardware"},
        {pxm::gl::pxm_gl_texture_get_function_from_symbol, "add", 0x104, &t_pxm_gl_support::texenv_add,
         "pxm.gl.texture: combine function 'add' not supported by hardware"},
        {pxm::gl::pxm_gl_texture_get_function_from_symbol, "dot3rgba", 0x86AF, &t_pxm_gl_support::texenv_dot3,
         "pxm.gl.texture: combine function 'dot3rgba' not supported by hardware"},
        {pxm::gl::pxm_gl_texture_get_function_from_symbol, "replace", 0x1E01, &t_pxm_gl_support::texenv_combine,
         "pxm.gl.texture: combine function 'replace' not supported by hardware"},
        {pxm::gl::pxm_gl_texture_get_apply_from_symbol, "decal", 0x2101, &t_pxm_gl_support::multitexture,
         "pxm.gl.texture: apply mode 'decal' not supported by hardware"},
        {pxm::gl::pxm_gl_texture_get_apply_from_symbol, "combine", 0x8570, &t_pxm_gl_support::texenv_combine,
         "pxm.gl.texture: apply mode 'combine' not supported by hardware"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.word);
        t_pxm_gl_support s = full();
        int32_t v = -1;
        EXPECT_EQ(k.lookup(&s, gensym(k.word), &v), 0);
        EXPECT_EQ(v, k.value);
        // Only this field changes, and the record stays valid, so the refusal can have no other
        // cause.
        s.*k.missing = 0;
        v = -1;
        long err = 0;
        EXPECT_EQ(gltest::posts_of([&] { err = k.lookup(&s, gensym(k.word), &v); }), std::vector<std::string>{k.refusal});
        EXPECT_EQ(err, PXM_ERR_GENERIC);
        // The value is stored although the word was refused, unlike in the plain tables, where an
        // unknown word leaves it alone. Callers therefore have to go by the returned code and not
        // by whether the value changed.
        EXPECT_EQ(v, k.value);
        // An invalid record tests nothing.
        s.valid = 0;
        // The capability is still switched off here, so the 0 is due to valid alone.
        EXPECT_EQ(k.lookup(&s, gensym(k.word), &v), 0);
    }
    // An unknown function is refused silently; unknown wraps and applies say so.
    int32_t v;
    // A fresh record, so the refusals below come from the unknown words and not from a missing
    // capability.
    t_pxm_gl_support s = full();
    EXPECT_TRUE(gltest::posts_of([&] {
                    EXPECT_EQ(pxm::gl::pxm_gl_texture_get_function_from_symbol(&s, gensym("x"), &v), PXM_ERR_GENERIC);
                }).empty());
    EXPECT_EQ(gltest::posts_of([&] { pxm::gl::pxm_gl_texture_get_wrap_from_symbol(&s, gensym("x"), &v); }),
              std::vector<std::string>{"pxm.gl.texture: invalid wrap mode 'x'"});
    EXPECT_EQ(gltest::posts_of([&] { pxm::gl::pxm_gl_texture_get_apply_from_symbol(&s, gensym("x"), &v); }),
              std::vector<std::string>{"pxm.gl.texture: invalid apply mode 'x'"});
}

TEST(TextureWords, Compression) {
    t_pxm_gl_support s = full();
    struct Case {
        const char *word;
        int32_t flags, internal;
    };
    // For dxt1 the flags choose between two formats: 0x83F0 for RGB and 0x83F1 for RGBA. "none"
    // succeeds for luminance too, since the restriction to RGB and RGBA only matters when
    // something is compressed.
    const Case cases[] = {
        {"dxt1", PXM_GL_RGB, 0x83F0}, {"dxt1", PXM_GL_RGBA, 0x83F1}, {"dxt3", PXM_GL_RGB, 0x83F2},
        {"dxt5", PXM_GL_RGBA, 0x83F3}, {"none", PXM_GL_RGBA, 0x1908}, {"none", PXM_GL_LUMINANCE, 0x1908},
    };
    for (const Case &k : cases) {
        // The value goes in as the uncompressed format and is replaced only by a codec. With
        // "none" it must still be 0x1908 afterwards.
        int32_t internal = 0x1908;
        EXPECT_EQ(pxm::gl::pxm_gl_texture_get_compress_from_symbol(&s, k.flags, gensym(k.word), &internal), 0) << k.word;
        EXPECT_EQ(internal, k.internal) << k.word;
    }
    // One variable is carried through the three refusals below and must still hold 0x1909 at the
    // end, so none of them may write to it. The hardware-dependent words above do store their
    // value when refused.
    int32_t internal = 0x1909;
    long err = 0;
    EXPECT_EQ(gltest::posts_of([&] {
                  err = pxm::gl::pxm_gl_texture_get_compress_from_symbol(&s, PXM_GL_LUMINANCE, gensym("dxt1"), &internal);
              }),
              std::vector<std::string>{"pxm.gl.texture: compression only available for RGB and RGBA colormodes!"});
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    EXPECT_EQ(internal, 0x1909);
    EXPECT_EQ(gltest::posts_of([&] {
                  // The flag is RGB here, so the colormode passes and it is the codec's name that
                  // is refused.
                  err = pxm::gl::pxm_gl_texture_get_compress_from_symbol(&s, PXM_GL_RGB, gensym("zip"), &internal);
              }),
              std::vector<std::string>{"pxm.gl.texture: invalid compression codec 'zip'"});
    // General texture compression stays on in the record, so this refusal comes from the missing
    // s3tc support alone.
    s.s3tc = 0;
    EXPECT_EQ(gltest::posts_of([&] {
                  err = pxm::gl::pxm_gl_texture_get_compress_from_symbol(&s, PXM_GL_RGB, gensym("dxt5"), &internal);
              }),
              std::vector<std::string>{"pxm.gl.texture: compression 'dxt5' not supported by hardware"});
    EXPECT_EQ(err, PXM_ERR_GENERIC);
    EXPECT_EQ(internal, 0x1909);
}

}  // namespace
