// The "charset_converter" class: converts text between two numbered character sets by way of
// UTF-16, and the exported conversions built on it.
#include "charset.h"

#include <cstring>
#include <mutex>

#include "rux_class.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "platform/plat_iconv.h"

namespace {

// Converts text through a small object that holds two code pages, with UTF-16 as the middle step.
// charset_convert makes such an object for one call, sends it "convert" and frees it, while the
// Mac Roman functions keep one for the whole run; both reach converter_convert through
// object_method. The two functions between UTF-8 and UTF-16 use no object and call the platform
// layer directly. charset_init has to run first, since the objects are created by the class name
// it registers. Converted text comes back in a sysmem block that the caller then owns.
struct t_charset_converter {
    t_object ob;
    int32_t src;  // code pages; 0 when unknown
    int32_t dst;
};

struct Encoding {
    const char *name;
    uint32_t codepage;
};

// "utf-16" without a byte order means big-endian here. Names must match exactly, case included,
// because charset_codepage compares symbols.
const Encoding kEncodings[] = {
    {"utf-8", plat::kCodePageUTF8},          {"utf-16", plat::kCodePageUTF16BE},
    {"utf-16be", plat::kCodePageUTF16BE},    {"utf-16le", plat::kCodePageUTF16LE},
    {"iso-8859-1", plat::kCodePageLatin1},   {"us-ascii", plat::kCodePageASCII},
    {"ms-ansi", plat::kCodePageWindowsLatin1}, {"macroman", plat::kCodePageMacRoman},
    {"shift_jis", plat::kCodePageShiftJIS},
};

t_class *g_class = nullptr;

t_symbol *sym_nobox() { return gensym("nobox"); }
t_symbol *sym_classname() { return gensym("charset_converter"); }
t_symbol *sym_convert() { return gensym("convert"); }

void *converter_new(t_symbol *src, t_symbol *dst) {
    auto *x = static_cast<t_charset_converter *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->src = static_cast<int32_t>(rux::charset_codepage(src));
    x->dst = static_cast<int32_t>(rux::charset_codepage(dst));
    // A null or unknown name has code page 0 and is refused here, so a finished converter has two
    // known code pages.
    if (!x->src || !x->dst) {
        error("charset: could not create new converter (bad or no character set supplied)");
        object_free(x);
        return nullptr;
    }
    return x;
}

// Frees the block and answers the code, after posting the text.
t_rux_err fail(const char *text, t_rux_err code, void *block = nullptr) {
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    error("%s", text);
    sysmem_freeptr(block);
    return code;
}

t_rux_err converter_convert(t_charset_converter *x, const char *text, long len, char **out, long *outlen) {
    if (!x || !text || len <= 0 || !out || !outlen || !x->src || !x->dst) return RUX_ERR_GENERIC;
    // The platform calls take int lengths; a longer text is refused before the cast to int could
    // change its length.
    if (len > INT32_MAX) return RUX_ERR_GENERIC;
    const uint32_t src = static_cast<uint32_t>(x->src), dst = static_cast<uint32_t>(x->dst);
    const int n = static_cast<int>(len);

    // Each conversion runs twice: without a buffer to learn the size, then into a block of exactly
    // that size. A different count the second time is a failure, so no partly filled block is
    // handed out. For "é" in UTF-8 (two bytes) wlen is 1 and the wide block has 2 bytes; going to
    // Mac Roman, mlen is then 1.
    int wlen = plat::multibyte_to_wide(src, text, n, nullptr, 0);
    if (wlen <= 0) return fail("charset: error getting wide character buffer size", RUX_ERR_GENERIC);
    auto *wide = reinterpret_cast<uint16_t *>(sysmem_newptr(static_cast<t_ptr_size>(wlen) * 2));
    if (!wide) return fail("charset: memory error allocating wide character buffer", RUX_ERR_OUT_OF_MEMORY);
    if (plat::multibyte_to_wide(src, text, n, wide, wlen) != wlen)
        return fail("charset: error converting string to wide character buffer", RUX_ERR_GENERIC, wide);

    int mlen = plat::wide_to_multibyte(dst, wide, wlen, nullptr, 0);
    if (mlen <= 0) return fail("charset: error getting multibyte character buffer size", RUX_ERR_GENERIC, wide);
    char *multi = sysmem_newptr(static_cast<t_ptr_size>(mlen));
    if (!multi) return fail("charset: memory error allocating multibyte character buffer", RUX_ERR_OUT_OF_MEMORY, wide);
    if (plat::wide_to_multibyte(dst, wide, wlen, multi, mlen) != mlen) {
        sysmem_freeptr(multi);
        return fail("charset: error converting wide string to multibyte character buffer", RUX_ERR_GENERIC, wide);
    }
    // The outputs are written only after this point, so a failed conversion leaves them as they
    // were.
    sysmem_freeptr(wide);
    *out = multi;
    *outlen = mlen;
    return RUX_ERR_NONE;
}

// The error code travels as a pointer because object_method answers one; send_convert casts it
// back.
void *converter_convert_method(t_charset_converter *x, const char *text, long len, char **out, long *outlen) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(converter_convert(x, text, len, out, outlen)));
}

// The converter from Mac Roman to UTF-8 that the older text readers share for the whole run.
t_object *macroman_converter() {
    static std::once_flag once;
    static t_object *kept = nullptr;
    // A failed creation is not tried again: null is kept for the rest of the run. charset_init
    // must therefore have run before the first use.
    std::call_once(once, [] {
        kept = static_cast<t_object *>(object_new(sym_nobox(), sym_classname(), gensym("macroman"), gensym("utf-8")));
    });
    return kept;
}

t_rux_err send_convert(void *conv, const char *text, long len, char **out, long *outlen) {
    return static_cast<t_rux_err>(reinterpret_cast<intptr_t>(object_method(conv, sym_convert(), text, len, out, outlen)));
}

}  // namespace

namespace rux {

uint32_t charset_codepage(t_symbol *name) {
    if (!name) return 0;
    // Symbols are unique by text, so comparing pointers compares the names.
    for (const Encoding &e : kEncodings)
        if (gensym(e.name) == name) return e.codepage;
    return 0;
}

long charset_terminatorwidth(t_symbol *name) {
    const uint32_t code = charset_codepage(name);
    // An unknown name has code page 0 and so gets width 1.
    return code == plat::kCodePageUTF16BE || code == plat::kCodePageUTF16LE ? 2 : 1;
}

}  // namespace rux

extern "C" {

void charset_init(void) {
    if (g_class) return;
    for (const Encoding &e : kEncodings) gensym(e.name);
    sym_convert();
    t_class *c = class_new("charset_converter", reinterpret_cast<t_method>(converter_new), nullptr,
                           sizeof(t_charset_converter), nullptr, A_DEFSYM, A_DEFSYM, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<t_method>(converter_convert_method), "convert", A_CANT, 0);
    class_register(sym_nobox(), c);
    // Set last, so that after a failed class_new a later call tries again.
    g_class = c;
}

RUX_API t_rux_err charset_convert(t_symbol *src, const char *text, long len, t_symbol *dst, char **out, long *outlen) {
    if (!src || !text || !dst || !out) return RUX_ERR_GENERIC;
    long length = 0;
    *out = nullptr;
    if (outlen) *outlen = 0;
    void *conv = object_new(sym_nobox(), sym_classname(), src, dst);
    if (!conv) return RUX_ERR_GENERIC;
    t_rux_err err = send_convert(conv, text, len, out, &length);
    object_free(conv);
    if (err != RUX_ERR_NONE) {
        *out = nullptr;
        return err;
    }
    // The result ends with a terminator of its own width: one zero byte, or for the UTF-16
    // encodings one whole zero unit (a last zero byte there may be half of a character, and a
    // reader of wide text would run past a single zero byte).
    const long width = rux::charset_terminatorwidth(dst);
    const bool wide = width == 2;
    // The length test comes first so that neither index falls below zero. "A" converted to
    // "utf-16le" is 41 00: its last byte is zero but the one before is not, so it counts as
    // unterminated and grows to 4 bytes.
    bool terminated = length >= width && (*out)[length - 1] == 0 && (!wide || ((*out)[length - 2] == 0 && length % 2 == 0));
    if (length > 0 && !terminated) {
        long pad = width;
        // With 5 bytes the pad is 3: one byte completes the third unit and two form the
        // terminator, 8 in all.
        if (wide && length % 2) ++pad;  // an odd byte count is completed first
        char *grown = sysmem_resizeptr(*out, static_cast<t_ptr_size>(length + pad));
        // After a failed resize *out still holds the old block, which has to be freed before the
        // pointer is cleared.
        if (!grown) {
            sysmem_freeptr(*out);
            *out = nullptr;
            return RUX_ERR_OUT_OF_MEMORY;
        }
        for (long i = 0; i < pad; ++i) grown[length++] = 0;
        *out = grown;
    }
    // The length includes the terminator, whether it came with the text or was added above.
    if (outlen) *outlen = length;
    return RUX_ERR_NONE;
}

RUX_API unsigned short *charset_utf8tounicode(const char *text, long *outlen) {
    if (outlen) *outlen = 0;
    if (!text) return nullptr;
    size_t len = std::strlen(text);
    if (len > static_cast<size_t>(INT32_MAX)) return nullptr;
    // An empty text skips the platform call, where a count of 0 means failure, and still yields a
    // block holding just the terminator.
    int units = len ? plat::multibyte_to_wide(plat::kCodePageUTF8, text, static_cast<int>(len), nullptr, 0) : 0;
    if (len && units <= 0) return nullptr;
    // One unit more than measured, for the terminator, which *outlen leaves out. A four-byte UTF-8
    // character becomes a surrogate pair: 2 units, so a block of 6 bytes.
    auto *wide = reinterpret_cast<unsigned short *>(sysmem_newptr((static_cast<t_ptr_size>(units) + 1) * 2));
    if (!wide) return nullptr;
    if (units && plat::multibyte_to_wide(plat::kCodePageUTF8, text, static_cast<int>(len), wide, units) != units) {
        sysmem_freeptr(wide);
        return nullptr;
    }
    wide[units] = 0;
    if (outlen) *outlen = units;
    return wide;
}

RUX_API char *charset_unicodetoutf8(const unsigned short *text, long units, long *outlen) {
    if (outlen) *outlen = 0;
    if (!text || units < 0 || units > INT32_MAX) return nullptr;
    // A count of zero means that the text runs to its first zero unit, so it must then be
    // terminated.
    if (units == 0)
        while (text[units]) ++units;
    const auto *wide = reinterpret_cast<const uint16_t *>(text);
    int bytes = units ? plat::wide_to_multibyte(plat::kCodePageUTF8, wide, static_cast<int>(units), nullptr, 0) : 0;
    if (units && bytes <= 0) return nullptr;
    char *utf8 = sysmem_newptr(static_cast<t_ptr_size>(bytes) + 1);
    if (!utf8) return nullptr;
    if (bytes && plat::wide_to_multibyte(plat::kCodePageUTF8, wide, static_cast<int>(units), utf8, bytes) != bytes) {
        sysmem_freeptr(utf8);
        return nullptr;
    }
    utf8[bytes] = 0;
    if (outlen) *outlen = units;
    return utf8;
}

t_rux_err charset_macromantoutf8(const char *text, long len, char **out, long *outlen) {
    if (!text || !out || !outlen) return RUX_ERR_GENERIC;
    *out = nullptr;
    *outlen = 0;
    // Converting the terminator too makes the result zero-terminated, which
    // charset_macromansymtoutf8 relies on. Mac Roman 63 61 66 8E ("café") has len 5 here and gives
    // 6 bytes, as 8E becomes C3 A9. With a positive len no terminator is added.
    if (len <= 0) len = static_cast<long>(std::strlen(text)) + 1;
    t_object *conv = macroman_converter();
    if (!conv) return RUX_ERR_GENERIC;
    return send_convert(conv, text, len, out, outlen);
}

t_symbol *charset_macromansymtoutf8(t_symbol *s) {
    // Plain ASCII is valid UTF-8, so such names come back as the same symbol. A name that cannot
    // be converted is also answered unchanged.
    if (!s || charset_isvalidutf8(s->name, 0, nullptr)) return s;
    char *utf8 = nullptr;
    long len = 0;
    if (charset_macromantoutf8(s->name, 0, &utf8, &len) != RUX_ERR_NONE || !utf8) return s;
    t_symbol *result = gensym(utf8);
    // gensym stores its own copy of a new name, so the block can be freed, but only once the
    // symbol exists.
    sysmem_freeptr(utf8);
    return result;
}

}  // extern "C"
