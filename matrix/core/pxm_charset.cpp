// The character-set converter "pxm_charset_converter": text from one set to another by way of
// UTF-16, through the C library's iconv. The two steps keep apart what the callers tell apart:
// input that is not valid in its own set fails the first step, while a character the target set
// cannot show passes as '?'.
#include "matrix/core/pxm_charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "matrix/core/pxm_result.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// No set has the value 0, so charset_codepage can answer 0 for an unknown name and the converter
// object can test for it.
enum : int32_t {
    kMacRoman = 2,
    kUTF16LE = 1200,
    kUTF16BE = 1201,
    kWindowsLatin1 = 1252,
    kASCII = 20127,
    kLatin1 = 28591,
    kUTF8 = 65001
};

struct SetName {
    const char *name;
    int32_t codepage;
};

// "utf-16" is big-endian, with no byte-order mark.
constexpr SetName kSets[] = {
    {"utf-8", kUTF8},       {"utf-16", kUTF16BE}, {"utf-16be", kUTF16BE}, {"utf-16le", kUTF16LE},
    {"iso-8859-1", kLatin1}, {"us-ascii", kASCII}, {"macroman", kMacRoman}, {"ms-ansi", kWindowsLatin1},
};

// Parallel to kSets: sym[i] is the symbol of kSets[i].name, so one index serves both arrays.
struct SetSyms {
    t_symbol *sym[sizeof kSets / sizeof kSets[0]];
};

// Filled on the first call and kept. gensym gives one pointer per distinct name, which lets
// charset_codepage compare pointers instead of text.
const SetSyms &set_syms() {
    static const SetSyms syms = [] {
        SetSyms s{};
        for (size_t i = 0; i < sizeof kSets / sizeof kSets[0]; ++i) s.sym[i] = gensym(kSets[i].name);
        return s;
    }();
    return syms;
}

// The UTF-16 names state their byte order, so iconv neither expects nor writes a byte-order mark.
// Null for an unlisted value makes Impl::open fail.
const char *iconv_name(int32_t codepage) {
    switch (codepage) {
    case kUTF8: return "UTF-8";
    case kUTF16BE: return "UTF-16BE";
    case kUTF16LE: return "UTF-16LE";
    case kLatin1: return "ISO-8859-1";
    case kASCII: return "ANSI_X3.4-1968";
    case kWindowsLatin1: return "CP1252";
    case kMacRoman: return "MACINTOSH";
    default: return nullptr;
    }
}

// Sets in which every byte below 0x80 is that ASCII character and nothing else.
bool ascii_based(int32_t codepage) { return codepage != kUTF16BE && codepage != kUTF16LE; }

// True for empty input too, so an empty text between two ASCII-based sets succeeds and appends
// nothing.
bool all_ascii(const char *s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(const char *text, size_t n) {
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // `more` counts the bytes after the lead. `lo` and `hi` narrow the second byte alone: E0
        // 80 would be overlong, ED A0 a surrogate, F4 90 past U+10FFFF. Stray continuation bytes,
        // C0, C1 and F5 upwards match no branch and are refused.
        size_t more;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) more = 1;
        else if (c == 0xE0) more = 2, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC) more = 2;
        else if (c == 0xED) more = 2, hi = 0x9F;
        else if (c >= 0xEE && c <= 0xEF) more = 2;
        else if (c == 0xF0) more = 3, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) more = 3;
        else if (c == 0xF4) more = 3, hi = 0x8F;
        else return false;
        // The whole sequence must fit before s[i + 1] is read: E2 82 at the end has n - i = 2 and
        // more = 2, so it is refused as cut short.
        if (n - i <= more) return false;
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (size_t k = 2; k <= more; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
        i += more + 1;
    }
    return true;
}

// The value iconv_open answers on failure. It also marks a descriptor not opened yet, so one test
// covers both cases.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

bool is_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Runs the descriptor over the input, appending to `out`. `unmappable` is asked at a character
// the target cannot show; it appends a stand-in and answers the bytes to skip, 0 to fail.
template <typename Unmappable>
bool run(iconv_t cd, const char *src, size_t len, std::string &out, Unmappable unmappable) {
    // Puts the descriptor back in its initial state, since a Transcoder keeps it between
    // conversions and an earlier one may have stopped midway.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(src);
    size_t left = len;
    char buffer[8192];
    for (;;) {
        char *o = buffer;
        size_t room = sizeof buffer;
        // iconv moves `in`, `left`, `o` and `room` itself. Once the input is used up, for instance
        // by a skip over its last character, the call with null input closes the conversion.
        const size_t r = left ? iconv(cd, &in, &left, &o, &room) : iconv(cd, nullptr, nullptr, &o, &room);
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (r != static_cast<size_t>(-1)) {
            if (left == 0) return true;
            continue;
        }
        // The buffer was full, not the input wrong. The next round goes on from `in` with an empty
        // buffer, so the buffer size sets no limit on the text.
        if (errno == E2BIG) continue;
        if (errno != EILSEQ) return false;  // an incomplete sequence at the end
        const size_t skip = unmappable(in, left, out);
        if (skip == 0 || skip > left) return false;
        in += skip;
        left -= skip;
    }
}

// For runs where no character may be replaced: the 0 makes run fail at the first bad sequence.
size_t fail_all(const char *, size_t, std::string &) { return 0; }

}  // namespace

int32_t charset_codepage(t_symbol *name) {
    if (!name) return 0;
    const SetSyms &s = set_syms();
    for (size_t i = 0; i < sizeof kSets / sizeof kSets[0]; ++i)
        if (s.sym[i] == name) return kSets[i].codepage;
    return 0;
}

// Owns both descriptors and closes those that were opened. `wide` is scratch space, cleared by
// each conversion that goes through UTF-16.
struct Transcoder::Impl {
    Impl(int32_t f, int32_t t) : from(f), to(t) {}
    int32_t from, to;
    iconv_t in = kNoDescriptor;   // source set to UTF-16LE
    iconv_t out = kNoDescriptor;  // UTF-16LE to target set
    std::string wide;
    std::string question;          // '?' in the target set

    ~Impl() {
        if (in != kNoDescriptor) iconv_close(in);
        if (out != kNoDescriptor) iconv_close(out);
    }

    // Called before each conversion through UTF-16, but opens just what is still missing. Texts
    // that convert handles by a plain copy never get here.
    bool open() {
        const char *f = iconv_name(from), *t = iconv_name(to);
        if (!f || !t) return false;
        if (in == kNoDescriptor) in = iconv_open("UTF-16LE", f);
        if (out == kNoDescriptor) out = iconv_open(t, "UTF-16LE");
        if (in == kNoDescriptor || out == kNoDescriptor) return false;
        if (question.empty()) {
            const char mark[2] = {'?', 0};
            if (!run(out, mark, 2, question, fail_all)) return false;
        }
        return true;
    }
};

Transcoder::Transcoder(int32_t from, int32_t to) : impl_(new Impl(from, to)) {}

Transcoder::~Transcoder() { delete impl_; }

// Appends to dst rather than replacing it. The fast paths come first, then the source goes to
// UTF-16LE in `wide` and from there to the target set.
t_pxm_result Transcoder::convert(const char *src, size_t len, std::string &dst) {
    Impl &t = *impl_;
    try {
        // The common cases need no platform call: UTF-8 kept as it is, and ASCII text between
        // sets that agree on it.
        if (t.from == kUTF8 && t.to == kUTF8) {
            // Checked although nothing is converted, so that malformed UTF-8 fails here as it does
            // on the way to another set.
            if (!valid_utf8(src, len)) {
                error("pxm.charset: error getting wide character buffer size");
                return PXM_ERR_GENERIC;
            }
            dst.append(src, len);
            return PXM_ERR_NONE;
        }
        if (ascii_based(t.from) && ascii_based(t.to) && all_ascii(src, len)) {
            dst.append(src, len);
            return PXM_ERR_NONE;
        }
        t.wide.clear();
        // open must come first because run needs its descriptor. Fewer than two bytes means not
        // even one UTF-16 unit came out, so empty input fails on this path.
        if (!t.open() || !run(t.in, src, len, t.wide, fail_all) || t.wide.size() < 2) {
            error("pxm.charset: error getting wide character buffer size");
            return PXM_ERR_GENERIC;
        }
        const size_t before = dst.size();
        auto unmappable = [&t](const char *at, size_t left, std::string &o) -> size_t {
            // The low byte comes first in `wide`: AC 20 gives 0x20AC, the euro sign, which Latin-1
            // lacks. It becomes one '?' and two bytes are skipped.
            const unsigned unit = static_cast<unsigned char>(at[0]) | static_cast<unsigned char>(at[1]) << 8;
            if (!is_surrogate(unit)) {
                o += t.question;
                return 2;
            }
            // A surrogate pair is one character in four bytes, so U+1F600 (D83D DE00) gives one
            // '?', not two. A low surrogate on its own, or a high one with nothing after it, fails
            // the conversion.
            if (!is_high_surrogate(unit) || left < 4) return 0;
            o += t.question;
            return 4;
        };
        // Output that adds nothing counts as a failure. dst is then cut back to its former length,
        // which drops whatever the run had appended before it stopped.
        if (!run(t.out, t.wide.data(), t.wide.size(), dst, unmappable) || dst.size() == before) {
            dst.resize(before);
            error("pxm.charset: error getting multibyte character buffer size");
            return PXM_ERR_GENERIC;
        }
        return PXM_ERR_NONE;
    } catch (const std::bad_alloc &) {
        error("pxm.charset: memory error allocating multibyte character buffer");
        return PXM_ERR_OUT_OF_MEM;
    }
}

namespace {

// Holds the two code pages and no descriptor: converter_convert makes a Transcoder for each call.
struct t_pxm_charset_converter {
    t_object ob;
    int32_t reserved;
    int32_t from;
    int32_t to;
};

// Null until charset_initclass has registered the class; converter_new answers null until then.
t_class *g_class = nullptr;

void *converter_new(t_symbol *from, t_symbol *to) {
    auto *x = g_class ? static_cast<t_pxm_charset_converter *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    x->reserved = 0;
    x->from = charset_codepage(from);
    x->to = charset_codepage(to);
    if (!x->from || !x->to) {
        error("pxm.charset: could not create new converter (bad or no character set supplied)");
        object_free(x);
        return nullptr;
    }
    return x;
}

// The object owns nothing beyond its own fields, so there is nothing to release.
void *converter_free(t_pxm_charset_converter *) { return nullptr; }

// On success *out receives a new sysmem block that is the caller's from then on, with its length
// in *outlen. On failure neither is written.
void *converter_convert(t_pxm_charset_converter *x, const char *in, long len, char **out, long *outlen) {
    if (!x || !in || len <= 0 || !out || !outlen || !x->from || !x->to) return result_word(PXM_ERR_GENERIC);
    std::string converted;
    Transcoder t(x->from, x->to);
    const t_pxm_result r = t.convert(in, static_cast<size_t>(len), converted);
    if (r != PXM_ERR_NONE) return result_word(r);
    char *block = sysmem_newptr(converted.size());
    if (!block) {
        error("pxm.charset: memory error allocating multibyte character buffer");
        return result_word(PXM_ERR_OUT_OF_MEM);
    }
    // Exactly the converted bytes with no terminating zero, so a reader must go by *outlen.
    std::memcpy(block, converted.data(), converted.size());
    *out = block;
    *outlen = static_cast<long>(converted.size());
    return result_word(PXM_ERR_NONE);
}

}  // namespace

// Repeated calls do nothing once the class exists. If pxm_class_new fails, g_class stays null and
// a later call tries again.
void charset_initclass() {
    if (g_class) return;
    set_syms();
    t_class *c = pxm_class_new("pxm_charset_converter", reinterpret_cast<t_method>(converter_new),
                               reinterpret_cast<t_method>(converter_free),
                               static_cast<long>(sizeof(t_pxm_charset_converter)), A_CANT, 0);
    if (!c) {
        post("couldn't allocate memory for class pxm_charset_converter");
        return;
    }
    // The method is added before the class is registered, and g_class is set last, so
    // converter_new never allocates from a half-built class.
    class_addmethod(c, reinterpret_cast<t_method>(converter_convert), "convert", A_CANT, 0);
    pxm_class_register(c);
    g_class = c;
}

}  // namespace pxm
