// The texture's word tables and its format choice. The words are interned once, on first use.
#include "matrix/gl/pxm_gl_texture_format.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "matrix/core/pxm_settings.h"
#include "matrix/gl/pxm_gl_internal.h"
#include "pxm_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm::gl {

namespace {

// Turns attribute words into GL values and picks the pixel format, data type and internal format a
// texture uploads with. A word lookup scans a lazily built table of interned symbols, and some
// lookups then test the result against the capability record. The format choice first reduces the
// colour word and flags to one layout, then hands the cell type to an integer or a float chooser,
// which read tables indexed by that layout. The outermost entry point takes the record from the
// current context and can post the choice by GL name. Refusals come back as error codes, so the
// output has to be judged by the return value.
struct Entry {
    t_symbol *word;
    int32_t value;
};

// A word table; `unknown` is the printf form posted with an unknown word (nullptr: none).
class Words {
public:
    // The texts are kept as plain pointers and not copied, so they must outlive the table; the
    // tables below pass string literals. A non-null text serves as a printf format and needs
    // exactly one %s, for the refused word.
    Words(std::initializer_list<std::pair<const char *, int32_t>> entries, const char *unknown) : unknown_(unknown) {
        // Interning gives one symbol per spelling, which lets find compare addresses instead of
        // characters. It runs when a table is first asked for, not at load time.
        for (const auto &e : entries) entries_.push_back({gensym(e.first), e.second});
    }
    // Scans linearly for the same symbol pointer. On an unknown word the output keeps its former
    // value; a null symbol matches no entry and is reported like any unknown word.
    long find(t_symbol *s, int32_t *out) const {
        // Tested before the scan, so a null output pointer yields its own code and posts nothing,
        // even when the word is unknown too.
        if (!out) return PXM_ERR_INVALID_PTR;
        for (const Entry &e : entries_)
            if (e.word == s) {
                *out = e.value;
                return PXM_ERR_NONE;
            }
        if (unknown_) error(unknown_, name_of(s));
        return PXM_ERR_GENERIC;
    }
    // Gives error a printable string in every case, so a null symbol or one without a name can be
    // passed to %s.
    static const char *name_of(t_symbol *s) { return s && s->name && s->name[0] ? s->name : "<null>"; }

private:
    std::vector<Entry> entries_;
    const char *unknown_;
};

// Here and in the tables that follow, the local static is built by the first caller, and C++
// guarantees a single construction even if threads arrive together. Afterwards the table is only
// read.
const Words &texture_modes() {
    static const Words w({{"luminance", 0x1909}, {"intensity", 0x8049}, {"alpha", 0x1906}},
                         "pxm.gl.texture: invalid texture mode '%s'");
    return w;
}
const Words &compare_funcs() {
    static const Words w({{"lequal", 0x203}, {"gequal", 0x206}, {"less", 0x201}, {"greater", 0x204}, {"equal", 0x202},
                          {"notequal", 0x205}, {"always", 0x207}, {"never", 0x200}},
                         "pxm.gl.texture: invalid compare func '%s'");
    return w;
}
const Words &compare_modes() {
    static const Words w({{"none", 0}, {"compare_r_to_texture", 0x884E}}, "pxm.gl.texture: invalid compare mode '%s'");
    return w;
}
// "none" and "nearest" share 0x2600, so the stored value can't tell a caller which word was given;
// code that must know whether mipmaps are wanted has to look at the word itself.
const Words &mipmaps() {
    static const Words w({{"none", 0x2600}, {"nearest", 0x2600}, {"linear", 0x2601}, {"bilinear", 0x2701},
                          {"trilinear", 0x2703}},
                         "pxm.gl.texture: invalid mipmap mode '%s'");
    return w;
}
const Words &filters() {
    static const Words w({{"none", 0x2600}, {"nearest", 0x2600}, {"linear", 0x2601}},
                         "pxm.gl.texture: invalid filter mode '%s'");
    return w;
}
const Words &operands() {
    static const Words w({{"color", 0x300}, {"oneminuscolor", 0x301}, {"alpha", 0x302}, {"oneminusalpha", 0x303}},
                         "pxm.gl.texture: invalid combine op '%s'");
    return w;
}
const Words &sources() {
    static const Words w({{"texture", 0x1702}, {"color", 0x8577}, {"constant", 0x8576}, {"previous", 0x8578}},
                         "pxm.gl.texture: invalid combine source '%s'");
    return w;
}
const Words &corrections() {
    static const Words w({{"fastest", 0x1101}, {"nicest", 0x1102}}, "pxm.gl.texture: invalid correction mode '%s'");
    return w;
}
const Words &functions() {
    // An unknown function is refused without a message.
    static const Words w({{"replace", 0x1E01}, {"modulate", 0x2100}, {"interpolate", 0x8575}, {"add", 0x104},
                          {"addsigned", 0x8574}, {"subtract", 0x84E7}, {"dot3rgb", 0x86AE}, {"dot3rgba", 0x86AF}},
                         nullptr);
    return w;
}
const Words &wraps() {
    static const Words w({{"clamp", 0x2900}, {"repeat", 0x2901}, {"clampedge", 0x812F}, {"clampborder", 0x812D},
                          {"mirroredrepeat", 0x8370}},
                         "pxm.gl.texture: invalid wrap mode '%s'");
    return w;
}
const Words &applies() {
    static const Words w({{"replace", 0x1E01}, {"decal", 0x2101}, {"modulate", 0x2100}, {"blend", 0xBE2},
                          {"combine", 0x8570}},
                         "pxm.gl.texture: invalid apply mode '%s'");
    return w;
}

// A supported value, or the refusal of a valid record that lacks it.
long hardware(const t_pxm_gl_support *support, bool supported, const char *message, t_symbol *s) {
    // A missing or invalid record counts as no objection, so the word is accepted. Callers may
    // therefore compute a false support flag from a null record without causing a refusal.
    if (!support || !support->valid || supported) return PXM_ERR_NONE;
    error(message, Words::name_of(s));
    return PXM_ERR_GENERIC;
}

constexpr int32_t kGlAlpha = 0x1906, kGlRgb = 0x1907, kGlRgba = 0x1908, kGlLuminance = 0x1909,
                  kGlLuminanceAlpha = 0x190A, kGlIntensity = 0x8049, kGlDepthComponent = 0x1902, kGlBgra = 0x80E1;
constexpr int32_t kGlUnsignedByte = 0x1401, kGlUnsignedInt = 0x1405, kGlFloat = 0x1406, kGlHalfFloat = 0x140B,
                  kGlUnsignedInt8888 = 0x8035;
constexpr int32_t kGlRgb8 = 0x8051, kGlRgba8 = 0x8058, kGlDepth16 = 0x81A5, kGlDepth24 = 0x81A6, kGlDepth32 = 0x81A7;

// The order is load-bearing: the values index kLayoutFormat and the columns of kRefusals, and the
// first six also index the rows of the float tables. kNone comes last, so it equals the number of
// real layouts and sizes the refusal rows.
enum Layout { kAlpha, kIntensity, kLuminance, kLumAlpha, kRgb, kRgbaLayout, kDepth, kUyvy, kNone };


// Each test accepts either the flag or the word, and the first hit wins. Flags PXM_GL_RGBA with
// the word "depth" give kDepth, because depth is tested earlier; the word "auto" with PXM_GL_RGB
// gives kRgb, and with no flag gives kRgbaLayout.
Layout layout_of(t_symbol *colormode, int32_t flags) {
    auto is = [colormode](const char *w) { return colormode == gensym(w); };
    if ((flags & PXM_GL_ALPHA) || is("alpha")) return kAlpha;
    if ((flags & PXM_GL_DEPTH) || is("depth")) return kDepth;
    if ((flags & PXM_GL_INTENSITY) || is("intensity")) return kIntensity;
    if ((flags & PXM_GL_LUMINANCE) || is("luminance")) return kLuminance;
    if ((flags & PXM_GL_LUMINANCE_ALPHA) || is("lumalpha")) return kLumAlpha;
    if ((flags & PXM_GL_RGB) || is("rgb")) return kRgb;
    if ((flags & PXM_GL_RGBA) || is("argb") || is("auto")) return kRgbaLayout;
    if ((flags & PXM_GL_UYVY) || is("uyvy")) return kUyvy;
    return kNone;
}

// Upload format per layout for integer cells, in Layout order. RGBA maps to BGRA and uyvy to RGB;
// the float chooser overrides the RGBA entry.
constexpr int32_t kLayoutFormat[] = {kGlAlpha, kGlIntensity, kGlLuminance, kGlLuminanceAlpha,
                                     kGlRgb,   kGlBgra,      kGlDepthComponent, kGlRgb};

// The refusals by what is missing: the layout itself, float textures of any kind, and half or
// full precision ones of the context's kind.
enum Refusal { kPlain, kFloat, kFloat16, kFloat32 };

// First index is the Refusal, second the Layout, so both enums and this table must change
// together.
const char *const kRefusals[][kNone] = {
    {"pxm.gl.texture: alpha textures not supported by hardware!",
     "pxm.gl.texture: intensity textures not supported by hardware!",
     "pxm.gl.texture: luminance textures not supported by hardware!",
     "pxm.gl.texture: luminance alpha textures not supported by hardware!",
     "pxm.gl.texture: rgb textures not supported by hardware!", "pxm.gl.texture: rgba textures not supported by hardware!",
     "pxm.gl.texture: depth textures not supported by hardware!",
     "pxm.gl.texture: uyvy textures not supported by hardware!"},
    {"pxm.gl.texture: float alpha textures not supported by hardware!",
     "pxm.gl.texture: float intensity textures not supported by hardware!",
     "pxm.gl.texture: float luminance textures not supported by hardware!",
     "pxm.gl.texture: float luminance alpha textures not supported by hardware!",
     "pxm.gl.texture: float rgb textures not supported by hardware!",
     "pxm.gl.texture: float rgba textures not supported by hardware!",
     "pxm.gl.texture: float depth textures not supported by hardware!",
     "pxm.gl.texture: float uyvy textures not supported by hardware!"},
    {"pxm.gl.texture: float16 alpha textures not supported by hardware!",
     "pxm.gl.texture: float16 intensity textures not supported by hardware!",
     "pxm.gl.texture: float16 luminance textures not supported by hardware!",
     "pxm.gl.texture: float16 luminance alpha textures not supported by hardware!",
     "pxm.gl.texture: float16 rgb textures not supported by hardware!",
     "pxm.gl.texture: float16 rgba textures not supported by hardware!",
     "pxm.gl.texture: float16 depth textures not supported by hardware!",
     "pxm.gl.texture: float16 uyvy textures not supported by hardware!"},
    {"pxm.gl.texture: float32 alpha textures not supported by hardware!",
     "pxm.gl.texture: float32 intensity textures not supported by hardware!",
     "pxm.gl.texture: float32 luminance textures not supported by hardware!",
     "pxm.gl.texture: float32 luminance alpha textures not supported by hardware!",
     "pxm.gl.texture: float32 rgb textures not supported by hardware!",
     "pxm.gl.texture: float32 rgba textures not supported by hardware!",
     "pxm.gl.texture: float32 depth textures not supported by hardware!",
     "pxm.gl.texture: float32 uyvy textures not supported by hardware!"},
};

// Posts the message and supplies the error code, so callers can return its result directly. The
// layout must not be kNone, which lies one past the last column; choose_internal_format turns that
// away beforehand.
long refuse(Refusal why, Layout layout) {
    error("%s", kRefusals[why][layout]);
    return PXM_ERR_GENERIC;
}

// Handles char and long cells. It writes into the result as it goes, so a refused depth texture
// can leave the format, and even the data type, already changed.
long choose_integer(const t_pxm_gl_support *s, bool is_long, t_symbol *mode, Layout layout, TextureFormat *r) {
    r->glformat = kLayoutFormat[layout];
    switch (layout) {
    case kDepth:
        // Depth goes through with long cells alone; "auto" counts as char and is refused here as
        // well.
        if (!is_long) {
            error("pxm.gl.texture: 8bit char depth textures not supported by hardware");
            return PXM_ERR_GENERIC;
        }
        if (!s->depthtexture) return refuse(kPlain, layout);
        r->gldatatype = kGlUnsignedInt;
        // The internal format follows the context's depth size: with depthbits 24 the result is
        // format 0x1902, type 0x1405 and internal 0x81A6. A size other than 16, 24 or 32 is
        // refused.
        switch (s->depthbits) {
        case 16: r->glinternal = kGlDepth16; break;
        case 24: r->glinternal = kGlDepth24; break;
        case 32: r->glinternal = kGlDepth32; break;
        default: return refuse(kPlain, layout);
        }
        return PXM_ERR_NONE;
    case kUyvy:
        if (is_long) {
            error("pxm.gl.texture: long uyvy textures not supported by hardware!");
            return PXM_ERR_GENERIC;
        }
        r->gldatatype = kGlUnsignedByte;
        r->glinternal = kGlRgb8;
        return PXM_ERR_NONE;
    case kRgb:
        r->gldatatype = is_long ? kGlUnsignedInt : kGlUnsignedByte;
        // Char cells ask for the sized RGB8, while long cells use the unsized RGB and leave the
        // stored precision to the driver.
        r->glinternal = is_long ? kGlRgb : kGlRgb8;
        return PXM_ERR_NONE;
    case kRgbaLayout:
        if (is_long) {
            r->gldatatype = kGlUnsignedInt;
            // The mode word matters for char RGBA only. "dynamic" pairs the packed 8_8_8_8 type
            // with the sized RGBA8; other modes get plain bytes and the unsized RGBA.
            r->glinternal = kGlRgba;
        } else if (mode == gensym("dynamic")) {
            r->gldatatype = kGlUnsignedInt8888;
            r->glinternal = kGlRgba8;
        } else {
            r->gldatatype = kGlUnsignedByte;
            r->glinternal = kGlRgba;
        }
        return PXM_ERR_NONE;
    // Alpha, intensity, luminance and luminance alpha arrive here; for these one value serves as
    // both upload format and internal format.
    default:
        r->gldatatype = is_long ? kGlUnsignedInt : kGlUnsignedByte;
        r->glinternal = kLayoutFormat[layout];
        return PXM_ERR_NONE;
    }
}

// Internal formats of the float layouts by float-texture kind (none, ARB, ATI, NV, APPLE).
constexpr int32_t kHalfInternal[6][5] = {
    {0, 0x881C, 0x881C, 0x881C, 0x881C}, {0, 0x881D, 0x881D, 0x881D, 0x881D}, {0, 0x881E, 0x881E, 0x881E, 0x881E},
    {0, 0x881F, 0x881F, 0x8886, 0x881F}, {0, 0x881B, 0x881B, 0x8888, kGlRgb}, {0, 0x881A, 0x881A, 0x888A, kGlRgba},
};
// Full precision twin of the table above, with the same rows and columns. Luminance alpha on kind
// 3 reads row 3, column 3, giving 0x8887. Column 0 is a placeholder, since kind 0 is refused
// before any lookup.
constexpr int32_t kFloatInternal[6][5] = {
    {0, 0x8816, 0x8816, 0x8816, 0x8816}, {0, 0x8817, 0x8817, 0x8817, 0x8817}, {0, 0x8818, 0x8818, 0x8818, 0x8818},
    {0, 0x8819, 0x8819, 0x8887, 0x8819}, {0, 0x8815, 0x8815, 0x8889, kGlRgb}, {0, 0x8814, 0x8814, 0x888B, kGlRgba},
};
// The record's kind codes (1 ARB, 2 ATI, 3 NV, 4 APPLE) happen to be the columns above; other
// values count as no float textures at all.
int32_t kind_of(const t_pxm_gl_support *s) {
    // The clamp keeps an unexpected code from indexing past the five columns.
    return s->floattexturekind >= 1 && s->floattexturekind <= 4 ? s->floattexturekind : 0;
}

// All refusals come before the first write, so a refused float choice leaves the previous format
// intact, unlike the integer chooser.
long choose_float(const t_pxm_gl_support *s, bool half, Layout layout, TextureFormat *r) {
    const Refusal bits = half ? kFloat16 : kFloat32;
    // Also protects the lookup below: the float tables have six rows and both of these layouts lie
    // beyond them.
    if (layout == kDepth || layout == kUyvy) return refuse(bits, layout);
    // Half and full precision depend on separate capability fields; having one says nothing about
    // the other.
    if (!(half ? s->halffloatpixel : s->floattexture)) return refuse(kFloat, layout);
    const int32_t kind = kind_of(s);
    if (kind == 0) {
        // This one combination returns the error code without posting a message.
        if (half && layout == kLumAlpha) return PXM_ERR_GENERIC;
        return refuse(bits, layout);
    }
    // Float RGBA uploads in RGBA order, where integer RGBA uses BGRA.
    r->glformat = layout == kRgbaLayout ? kGlRgba : kLayoutFormat[layout];
    // Kind 2 takes full floats as upload data even for a half precision texture. Half RGB on kind
    // 3 gives type 0x140B with internal 0x8888; on kind 2 it gives type 0x1406 with internal
    // 0x881B.
    r->gldatatype = half && kind != 2 ? kGlHalfFloat : kGlFloat;
    r->glinternal = (half ? kHalfInternal : kFloatInternal)[layout][kind];
    return PXM_ERR_NONE;
}

}  // namespace

// This lookup and the seven after it need no capability record, so success means the word is
// known, not that the context can carry it out.
long pxm_gl_texture_get_texture_mode_from_symbol(t_symbol *s, int32_t *out) { return texture_modes().find(s, out); }
long pxm_gl_texture_get_compare_func_from_symbol(t_symbol *s, int32_t *out) { return compare_funcs().find(s, out); }
long pxm_gl_texture_get_compare_mode_from_symbol(t_symbol *s, int32_t *out) { return compare_modes().find(s, out); }
long pxm_gl_texture_get_mipmap_from_symbol(t_symbol *s, int32_t *out) { return mipmaps().find(s, out); }
long pxm_gl_texture_get_filter_from_symbol(t_symbol *s, int32_t *out) { return filters().find(s, out); }
long pxm_gl_texture_get_operand_from_symbol(t_symbol *s, int32_t *out) { return operands().find(s, out); }
long pxm_gl_texture_get_source_from_symbol(t_symbol *s, int32_t *out) { return sources().find(s, out); }
long pxm_gl_texture_get_correction_from_symbol(t_symbol *s, int32_t *out) { return corrections().find(s, out); }

long pxm_gl_texture_get_function_from_symbol(const t_pxm_gl_support *support, t_symbol *s, int32_t *out) {
    // A lookup failure leaves at once, because the tests below read the value through the pointer.
    if (const long err = functions().find(s, out)) return err;
    // Every function needs texenv_combine; the add family and the dot3 pair each need one
    // capability more. "dot3rgb" on a valid record with combine but no dot3 stores 0x86AE, posts
    // the refusal and returns PXM_ERR_GENERIC.
    bool ok = support && support->texenv_combine;
    if (*out == 0x104 || *out == 0x8574 || *out == 0x84E7) ok = ok && support->texenv_add;
    if (*out == 0x86AE || *out == 0x86AF) ok = ok && support->texenv_dot3;
    return hardware(support, ok, "pxm.gl.texture: combine function '%s' not supported by hardware", s);
}

long pxm_gl_texture_get_wrap_from_symbol(const t_pxm_gl_support *support, t_symbol *s, int32_t *out) {
    if (const long err = wraps().find(s, out)) return err;
    // Clamp, repeat and clampedge are accepted without a capability test; mirroredrepeat and
    // clampborder each depend on a field of their own.
    bool ok = true;
    if (*out == 0x8370) ok = support && support->mirroredrepeat;
    if (*out == 0x812D) ok = support && support->borderclamp;
    return hardware(support, ok, "pxm.gl.texture: wrap mode '%s' not supported by hardware", s);
}

long pxm_gl_texture_get_apply_from_symbol(const t_pxm_gl_support *support, t_symbol *s, int32_t *out) {
    if (const long err = applies().find(s, out)) return err;
    // Multitexture is required for all apply words, the simple ones included; "combine" needs
    // texenv_combine on top.
    bool ok = support && support->multitexture;
    if (*out == 0x8570) ok = ok && support->texenv_combine;
    return hardware(support, ok, "pxm.gl.texture: apply mode '%s' not supported by hardware", s);
}

long pxm_gl_texture_get_compress_from_symbol(const t_pxm_gl_support *support, int32_t format_flags, t_symbol *s,
                                             int32_t *internal) {
    if (!internal) return PXM_ERR_INVALID_PTR;
    // Comes before the layout test, so turning compression off succeeds for every layout.
    if (s == gensym("none")) return PXM_ERR_NONE;
    if (!(format_flags & (PXM_GL_RGB | PXM_GL_RGBA))) {
        error("pxm.gl.texture: compression only available for RGB and RGBA colormodes!");
        return PXM_ERR_GENERIC;
    }
    int32_t value;
    // Only dxt1 has separate RGB and RGBA formats, and the RGB flag decides. dxt3 and dxt5 give an
    // RGBA format for an RGB layout too.
    if (s == gensym("dxt1")) value = (format_flags & PXM_GL_RGB) ? 0x83F0 : 0x83F1;
    else if (s == gensym("dxt3")) value = 0x83F2;
    else if (s == gensym("dxt5")) value = 0x83F3;
    else {
        error("pxm.gl.texture: invalid compression codec '%s'", Words::name_of(s));
        return PXM_ERR_GENERIC;
    }
    // Reading s->name directly is fine at this point, since s has just matched one of the codec
    // words and can't be null. The caller's internal format is replaced only after this last test.
    if (support && support->valid && !support->s3tc) {
        error("pxm.gl.texture: compression '%s' not supported by hardware", s->name);
        return PXM_ERR_GENERIC;
    }
    *internal = value;
    return PXM_ERR_NONE;
}

long choose_internal_format(const t_pxm_gl_support *support, t_symbol *type, t_symbol *colormode, t_symbol *mode,
                            int32_t format_flags, TextureFormat *result) {
    // Null is ruled out here for both choosers, which dereference these pointers unchecked. The
    // record's valid field is not consulted, so its capability fields are taken as they are.
    if (!support || !result) return PXM_ERR_INVALID_PTR;
    const Layout layout = layout_of(colormode, format_flags);
    if (layout == kNone) {
        error("pxm.gl.texture: unknown texture format.");
        return PXM_ERR_GENERIC;
    }
    // "auto" means char cells. The mode word is passed to the integer chooser alone; float choices
    // ignore it.
    if (type == gensym("auto") || type == gensym("char")) return choose_integer(support, false, mode, layout, result);
    if (type == gensym("long")) return choose_integer(support, true, mode, layout, result);
    if (type == gensym("half") || type == gensym("float16")) return choose_float(support, true, layout, result);
    if (type == gensym("float") || type == gensym("float32")) return choose_float(support, false, layout, result);
    // An unknown cell type: depth and uyvy keep what they had.
    if (layout == kDepth || layout == kUyvy) return PXM_ERR_NONE;
    return refuse(kFloat, layout);
}

namespace {

// Returns a static string, or null for a value not listed, such as the 0 of a format never chosen.
// A new internal format in the tables above needs an entry here to be posted by name.
const char *gl_name(int32_t value) {
    static const std::pair<int32_t, const char *> kNames[] = {
        {kGlAlpha, "GL_ALPHA"}, {kGlRgb, "GL_RGB"}, {kGlRgba, "GL_RGBA"}, {kGlLuminance, "GL_LUMINANCE"},
        {kGlLuminanceAlpha, "GL_LUMINANCE_ALPHA"}, {kGlIntensity, "GL_INTENSITY"},
        {kGlDepthComponent, "GL_DEPTH_COMPONENT"}, {kGlBgra, "GL_BGRA"}, {kGlUnsignedByte, "GL_UNSIGNED_BYTE"},
        {kGlUnsignedInt, "GL_UNSIGNED_INT"}, {kGlFloat, "GL_FLOAT"}, {kGlHalfFloat, "GL_HALF_FLOAT_ARB"},
        {kGlUnsignedInt8888, "GL_UNSIGNED_INT_8_8_8_8"}, {kGlRgb8, "GL_RGB8"}, {kGlRgba8, "GL_RGBA8"},
        {kGlDepth16, "GL_DEPTH_COMPONENT16"}, {kGlDepth24, "GL_DEPTH_COMPONENT24"}, {kGlDepth32, "GL_DEPTH_COMPONENT32"},
        {0x881A, "GL_RGBA16F_ARB"}, {0x881B, "GL_RGB16F_ARB"}, {0x881C, "GL_ALPHA16F_ARB"},
        {0x881D, "GL_INTENSITY16F_ARB"}, {0x881E, "GL_LUMINANCE16F_ARB"}, {0x881F, "GL_LUMINANCE_ALPHA16F_ARB"},
        {0x8814, "GL_RGBA32F_ARB"}, {0x8815, "GL_RGB32F_ARB"}, {0x8816, "GL_ALPHA32F_ARB"},
        {0x8817, "GL_INTENSITY32F_ARB"}, {0x8818, "GL_LUMINANCE32F_ARB"}, {0x8819, "GL_LUMINANCE_ALPHA32F_ARB"},
        {0x8886, "GL_FLOAT_RG16_NV"}, {0x8887, "GL_FLOAT_RG32_NV"}, {0x8888, "GL_FLOAT_RGB16_NV"},
        {0x8889, "GL_FLOAT_RGB32_NV"}, {0x888A, "GL_FLOAT_RGBA16_NV"}, {0x888B, "GL_FLOAT_RGBA32_NV"},
        {0x83F0, "GL_COMPRESSED_RGB_S3TC_DXT1_EXT"}, {0x83F1, "GL_COMPRESSED_RGBA_S3TC_DXT1_EXT"},
        {0x83F2, "GL_COMPRESSED_RGBA_S3TC_DXT3_EXT"}, {0x83F3, "GL_COMPRESSED_RGBA_S3TC_DXT5_EXT"},
    };
    for (const auto &n : kNames)
        if (n.first == value) return n.second;
    return nullptr;
}

// With the label "internal", 0x8051 posts "internal: GL_RGB8", while 0 has no name and posts
// "internal: 0".
void post_named(const char *label, int32_t value) {
    if (const char *name = gl_name(value)) post("%s: %s", label, name);
    else post("%s: %d", label, static_cast<int>(value));
}

}  // namespace

void pxm_gl_texture_post_format(const TextureFormat &f) {
    post_named("format", f.glformat);
    post_named("type", f.gldatatype);
    post_named("internal", f.glinternal);
}

long pxm_gl_texture_choose_internal_format(t_symbol *type, t_symbol *colormode, t_symbol *mode, int32_t format_flags,
                                           TextureFormat *result) {
    // Relaxed ordering is enough because the flag controls just the posting and guards no other
    // data.
    const bool verbose = pxm::settings().texture_verbose.load(std::memory_order_relaxed) != 0;
    // A missing context or record is reported in verbose mode only, whereas refusals by the
    // choosers post their errors regardless of that setting.
    if (!g_current.load()) {
        if (verbose) post("no valid rendering context found.");
        return PXM_ERR_INVALID_PTR;
    }
    t_pxm_gl_support *support = pxm_gl_get_support();
    if (!support) {
        if (verbose) post("no context support found.");
        return PXM_ERR_INVALID_PTR;
    }
    const long err = choose_internal_format(support, type, colormode, mode, format_flags, result);
    // Dereferencing the result is valid because a null pointer has already produced an error code.
    // For depth or uyvy with an unknown cell type, this posts the values that were passed in.
    if (err == PXM_ERR_NONE && verbose) pxm_gl_texture_post_format(*result);
    return err;
}

}  // namespace pxm::gl
