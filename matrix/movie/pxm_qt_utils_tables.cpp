// The media-type and file-type tables between symbols and four-character codes, conversions of
// four-character codes and strings, and the byte order of doubles.
#include <cstring>

#include "pxm_qt_utils.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "rux_symbol.h"

namespace {

// Translates between symbols and four-character codes by a linear search of two tables, one for
// media types and one for file types. The rows start with null symbols, and qt_utils_gensymbols
// has to fill them before a lookup can match; until then the fallbacks answer. Symbols are
// interned, so rows are matched by pointer and not by text. The string and double conversions use
// no table and work at any time.
struct Row {
    const char *text;
    uint32_t code;
    t_symbol *sym;
};

// The first character lands in the highest byte: "vide" gives 0x76696465. The array bound of 5
// makes a literal of another length fail to compile, and the unsigned casts keep a character above
// 0x7f from spilling into the higher bytes.
constexpr uint32_t fcc(const char (&s)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) | static_cast<unsigned char>(s[3]);
}

Row g_media[] = {
    {"video", fcc("vide"), nullptr},         {"sound", fcc("soun"), nullptr},
    {"text", fcc("text"), nullptr},          {"base", fcc("gnrc"), nullptr},
    {"mpeg", fcc("MPEG"), nullptr},          {"music", fcc("musi"), nullptr},
    {"timecode", fcc("tmcd"), nullptr},      {"sprite", fcc("sprt"), nullptr},
    {"flash", fcc("flsh"), nullptr},         {"movie", fcc("moov"), nullptr},
    {"tween", fcc("twen"), nullptr},         {"3d", fcc("qd3d"), nullptr},
    {"qtvr", fcc("qtvr"), nullptr},          {"qtvr_panorama", fcc("pano"), nullptr},
    {"qtvr_object", fcc("obje"), nullptr},
};

// Kept apart from the media table because names recur with other codes: "text" is 'TEXT' here and
// 'text' there, "movie" is 'MooV' here and 'moov' there. Trailing spaces, as in "VfW ", are part
// of the code.
Row g_files[] = {
    {"aiff", fcc("AIFF"), nullptr},      {"aifc", fcc("AIFC"), nullptr},    {"dvc", fcc("dvc!"), nullptr},
    {"midi", fcc("Midi"), nullptr},      {"pict", fcc("PICT"), nullptr},    {"movie", fcc("MooV"), nullptr},
    {"text", fcc("TEXT"), nullptr},      {"wave", fcc("WAVE"), nullptr},    {"sfil", fcc("sfil"), nullptr},
    {"ulaw", fcc("ULAW"), nullptr},      {"avi", fcc("VfW "), nullptr},     {"sd2", fcc("Sd2f"), nullptr},
    {"cdtrack", fcc("trak"), nullptr},   {"pics", fcc("PICS"), nullptr},    {"gif", fcc("GIFf"), nullptr},
    {"png", fcc("PNGf"), nullptr},       {"tiff", fcc("TIFF"), nullptr},    {"photoshop", fcc("8BPS"), nullptr},
    {"sgi", fcc(".SGI"), nullptr},       {"bmp", fcc("BMPf"), nullptr},     {"jpeg", fcc("JPEG"), nullptr},
    {"macpaint", fcc("PNTG"), nullptr},  {"tga", fcc("TPIC"), nullptr},     {"qdgx", fcc("qdgx"), nullptr},
    {"qtimage", fcc("qtif"), nullptr},   {"3dmf", fcc("3DMF"), nullptr},    {"flc", fcc("FLC "), nullptr},
    {"flash", fcc("SWFL"), nullptr},     {"flashpix", fcc("FPix"), nullptr}, {"mpeg4", fcc("mpg4"), nullptr},
};

t_symbol *g_unknown = nullptr;

template <size_t N> const Row *by_symbol(const Row (&rows)[N], t_symbol *s) {
    // Without the test of `s`, a null symbol would match the first row not yet interned.
    for (const Row &r : rows)
        if (s && r.sym == s) return &r;
    return nullptr;
}

template <size_t N> const Row *by_code(const Row (&rows)[N], uint32_t code) {
    // Rows not yet interned are passed over, so a row found here has a symbol to return.
    for (const Row &r : rows)
        if (r.sym && r.code == code) return &r;
    return nullptr;
}

// Interning gives one pointer per text, so both branches answer the same symbol and callers may
// compare it with gensym("unknown").
t_symbol *unknown() { return g_unknown ? g_unknown : gensym("unknown"); }

double swapped(double d) {
    unsigned char b[sizeof d];
    std::memcpy(b, &d, sizeof d);
    // Four swaps reverse the eight bytes: 0 with 7, up to 3 with 4.
    for (size_t i = 0; i < sizeof d / 2; ++i) std::swap(b[i], b[sizeof d - 1 - i]);
    std::memcpy(&d, b, sizeof d);
    return d;
}

}  // namespace

namespace pxm {

void qt_utils_gensymbols() {
    for (Row &r : g_media) r.sym = gensym(r.text);
    g_unknown = gensym("unknown");
    for (Row &r : g_files) r.sym = gensym(r.text);
}

}  // namespace pxm

extern "C" {

PXM_API double pxm_qt_utils_double_NtoB(double d) { return swapped(d); }

PXM_API double pxm_qt_utils_double_BtoN(double d) { return swapped(d); }

// A symbol outside the table is packed from its own text: "ab" gives 0x61622020, and a null symbol
// four spaces.
PXM_API uint32_t pxm_qt_utils_sym2mediatype(t_symbol *s) {
    if (const Row *r = by_symbol(g_media, s)) return r->code;
    // The first four characters, padded with spaces.
    const char *text = s && s->name ? s->name : "";
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = *text ? static_cast<unsigned char>(*text++) : ' ';
        code = (code << 8) | c;
    }
    return code;
}

PXM_API t_symbol *pxm_qt_utils_mediatype2sym(uint32_t type) {
    const Row *r = by_code(g_media, type);
    return r ? r->sym : unknown();
}

// Unlike the media lookup, an unlisted symbol is not packed from its text but answers 0.
PXM_API uint32_t pxm_qt_utils_sym2filetype(t_symbol *s) {
    const Row *r = by_symbol(g_files, s);
    return r ? r->code : 0;
}

PXM_API t_symbol *pxm_qt_utils_filetype2sym(uint32_t type) {
    const Row *r = by_code(g_files, type);
    return r ? r->sym : unknown();
}

PXM_API uint32_t pxm_qt_utils_str2type(const char *s) {
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = s && *s ? static_cast<unsigned char>(*s++) : 0;
        code = (code << 8) | c;
    }
    return code;
}

// Writes five bytes to `out`, highest byte of the code first. A zero byte in the code ends the
// string early.
PXM_API void pxm_qt_utils_type2str(uint32_t type, char *out) {
    if (!out) return;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((type >> (24 - 8 * i)) & 0xff);
    out[4] = 0;
}

}  // extern "C"
