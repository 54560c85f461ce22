// The codec tables: the fixed video and sound-format tables, the codecs, sound compressors and
// graphics exporters the framework has installed, and the quality table; conversions both ways
// and the sorted lists of what is installed.
#include <cstring>
#include <string>
#include <vector>

#include "pxm_memory.h"
#include "pxm_qt_codec.h"
#include "matrix/movie/pxm_qt_codec_internal.h"
#include "matrix/movie/pxm_qt_framework.h"
#include "rux_atom.h"
#include "rux_hashtab.h"
#include "rux_obex.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

using namespace pxm;

namespace {

// Translates between codec symbols and 32-bit type codes, and lists what the framework has
// installed. pxm_qt_codec_init fills five pairs of hash tables, two from the constant arrays and
// three by asking the framework; later lookups only read them, so before init or after cleanup
// table lookups miss and give their fallback. Video lookups try the installed table before the
// fixed one, and the _valid forms also ask the framework whether a compressor can be used.
// Qualities stay in a small array that is searched in order.
struct Pair {
    // The address of the symbol variable, not its value, so the arrays can be constant data while
    // the symbols are made at run time; readers dereference it at the moment of use.
    t_symbol **sym;
    uint32_t code;
};

// Takes exactly four characters and the terminator, so a code of another length does not compile;
// shorter codes are padded with a space, as in "raw ".
constexpr uint32_t fcc(const char (&s)[5]) { return mv::fourcc(s[0], s[1], s[2], s[3]); }

// Each code occurs once here, which keeps the reverse lookup unambiguous; a second symbol with the
// same code would compete for the same t2s key.
const Pair kFixedVideo[] = {
    {&_pxm_sym_codec_raw, fcc("raw ")},
    {&_pxm_sym_codec_bmp, fcc("WRLE")},
    {&_pxm_sym_codec_cinepak, fcc("cvid")},
    {&_pxm_sym_codec_graphics, fcc("smc ")},
    {&_pxm_sym_codec_animation, fcc("rle ")},
    {&_pxm_sym_codec_video, fcc("rpza")},
    {&_pxm_sym_codec_componentvideo, fcc("yuv2")},
    {&_pxm_sym_codec_jpeg, fcc("jpeg")},
    {&_pxm_sym_codec_mjpega, fcc("mjpa")},
    {&_pxm_sym_codec_mjpegb, fcc("mjpb")},
    {&_pxm_sym_codec_sgi, fcc(".SGI")},
    {&_pxm_sym_codec_planarrgb, fcc("8BPS")},
    {&_pxm_sym_codec_macpaint, fcc("PNTG")},
    {&_pxm_sym_codec_gif, fcc("gif ")},
    {&_pxm_sym_codec_photocd, fcc("kpcd")},
    {&_pxm_sym_codec_qdgx, fcc("qdgx")},
    {&_pxm_sym_codec_avrjpeg, fcc("avr ")},
    {&_pxm_sym_codec_opendmljpeg, fcc("dmb1")},
    {&_pxm_sym_codec_winraw, fcc("WRAW")},
    {&_pxm_sym_codec_vector, fcc("path")},
    {&_pxm_sym_codec_qd, fcc("qdrw")},
    {&_pxm_sym_codec_h261, fcc("h261")},
    {&_pxm_sym_codec_h263, fcc("h263")},
    {&_pxm_sym_codec_dvntsc, fcc("dvc ")},
    {&_pxm_sym_codec_dvpal, fcc("dvcp")},
    {&_pxm_sym_codec_dvpropal, fcc("dvpp")},
    {&_pxm_sym_codec_flc, fcc("flic")},
    {&_pxm_sym_codec_targa, fcc("tga ")},
    {&_pxm_sym_codec_png, fcc("png ")},
    {&_pxm_sym_codec_tiff, fcc("tiff")},
    {&_pxm_sym_codec_componentvideosigned, fcc("yuvu")},
    {&_pxm_sym_codec_componentvideounsigned, fcc("yuvs")},
    {&_pxm_sym_codec_cmyk, fcc("cmyk")},
    {&_pxm_sym_codec_microsoft, fcc("msvc")},
    {&_pxm_sym_codec_sorenson, fcc("SVQ1")},
    {&_pxm_sym_codec_sorenson3, fcc("SVQ3")},
    {&_pxm_sym_codec_indeo4, fcc("IV41")},
    {&_pxm_sym_codec_argb64, fcc("b64a")},
    {&_pxm_sym_codec_rgb48, fcc("b48r")},
    {&_pxm_sym_codec_alphagrey32, fcc("b32a")},
    {&_pxm_sym_codec_grey16, fcc("b16g")},
    {&_pxm_sym_codec_mpegyuv420, fcc("myuv")},
    {&_pxm_sym_codec_yuv420, fcc("y420")},
    {&_pxm_sym_codec_sorensonyuv9, fcc("syv9")},
    {&_pxm_sym_codec_mpeg4, fcc("mp4v")},
    {&_pxm_sym_codec_yuv422, fcc("2vuy")},
    {&_pxm_sym_codec_v308, fcc("v308")},
    {&_pxm_sym_codec_v408, fcc("v408")},
    {&_pxm_sym_codec_v216, fcc("v216")},
    {&_pxm_sym_codec_v210, fcc("v210")},
    {&_pxm_sym_codec_v410, fcc("v410")},
    {&_pxm_sym_codec_r408, fcc("r408")},
    {&_pxm_sym_codec_jpeg2000, fcc("mjp2")},
};

// Kept in a table of its own because codes overlap with video: "raw " is in both arrays and must
// give a different symbol in each. The two numeric entries contain bytes that are not printable
// characters.
const Pair kFixedAudio[] = {
    {&_pxm_sym_codec_a_none, fcc("NONE")},     {&_pxm_sym_codec_a_raw, fcc("raw ")},
    {&_pxm_sym_codec_a_big16, fcc("twos")},    {&_pxm_sym_codec_a_little16, fcc("sowt")},
    {&_pxm_sym_codec_a_float32, fcc("fl32")},  {&_pxm_sym_codec_a_float64, fcc("fl64")},
    {&_pxm_sym_codec_a_24bit, fcc("in24")},    {&_pxm_sym_codec_a_32bit, fcc("in32")},
    {&_pxm_sym_codec_a_little32, fcc("23ni")}, {&_pxm_sym_codec_a_mace3, fcc("MAC3")},
    {&_pxm_sym_codec_a_mace6, fcc("MAC6")},    {&_pxm_sym_codec_a_cdxa4, fcc("cdx4")},
    {&_pxm_sym_codec_a_cdxa2, fcc("cdx2")},    {&_pxm_sym_codec_a_ima, fcc("ima4")},
    {&_pxm_sym_codec_a_ulaw, fcc("ulaw")},     {&_pxm_sym_codec_a_alaw, fcc("alaw")},
    {&_pxm_sym_codec_a_adpcm, 0x6D730002},     {&_pxm_sym_codec_a_dviima, 0x6D730011},
    {&_pxm_sym_codec_a_dvaudio, fcc("dvca")},  {&_pxm_sym_codec_a_qdesign, fcc("QDMC")},
    {&_pxm_sym_codec_a_qdesign2, fcc("QDM2")}, {&_pxm_sym_codec_a_qualcomm, fcc("Qclp")},
    {&_pxm_sym_codec_a_mp3, fcc(".mp3")},      {&_pxm_sym_codec_a_vdva, fcc("vdva")},
    {&_pxm_sym_codec_a_mpeg4, fcc("mp4a")},
};

const Pair kQualities[] = {
    {&_pxm_sym_codec_min, 0},     {&_pxm_sym_codec_low, 256},  {&_pxm_sym_codec_normal, 512},
    {&_pxm_sym_codec_high, 768},  {&_pxm_sym_codec_max, 1023}, {&_pxm_sym_codec_lossless, 1024},
};

// The same number as the max entry, so an unknown symbol and an unknown number both end at max.
constexpr int32_t kDefaultQuality = 1023;

// A symbol-to-code table and the code-to-symbol table filled with the same pairs.
struct TablePair {
    // Codes travel as bare integers in pointer-sized slots, so neither the values of s2t nor the
    // keys of t2s may be dereferenced.
    t_hashtab *s2t = nullptr;
    t_hashtab *t2s = nullptr;
};

// Installed and fixed video codecs stay apart so that the video list and type2sym_valid can
// consult the installed ones alone.
TablePair g_fixed, g_installed, g_acodec, g_scomp, g_grex;
TablePair *const kTables[] = {&g_fixed, &g_installed, &g_acodec, &g_scomp, &g_grex};

t_symbol *code_key(uint32_t code) { return reinterpret_cast<t_symbol *>(static_cast<uintptr_t>(code)); }

t_hashtab *table_new() {
    t_hashtab *t = hashtab_new(0);
    // Values are symbols and codes: nothing to free, nobody to tell.
    if (t) hashtab_flags(t, ITEM_FLAG_DATA | ITEM_FLAG_SILENT);
    // A null result is kept in the pair; store and both lookups test for it, so init can go on
    // without that table.
    return t;
}

// Writes nothing unless both tables and the symbol exist, so one direction is not filled without
// the other. Two names may share a code: both are keys in s2t, but t2s has one slot for them.
void store(TablePair &p, t_symbol *s, uint32_t code) {
    if (!p.s2t || !p.t2s || !s) return;
    hashtab_store_safe(p.s2t, s, reinterpret_cast<t_object *>(static_cast<uintptr_t>(code)));
    hashtab_store_safe(p.t2s, code_key(code), reinterpret_cast<t_object *>(s));
}

// Success is reported apart from the value, and a miss leaves *code alone, so sym2type can chain
// two lookups on one variable.
bool lookup_code(const TablePair &p, t_symbol *s, uint32_t *code) {
    t_object *v = nullptr;
    if (!p.s2t || !s || hashtab_lookup(p.s2t, s, &v) != RUX_ERR_NONE) return false;
    *code = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v));
    return true;
}

t_symbol *lookup_sym(const TablePair &p, uint32_t code) {
    t_object *v = nullptr;
    if (!p.t2s || hashtab_lookup(p.t2s, code_key(code), &v) != RUX_ERR_NONE) return nullptr;
    return reinterpret_cast<t_symbol *>(v);
}

t_symbol *empty() { return gensym(""); }

// A compressor of the type exists and can compress.
bool usable(uint32_t type) {
    mv::Component compressor = nullptr;
    mv::CodecInfo info;
    // The order matters: codec_find supplies the compressor that codec_info needs, and the flags
    // are read only once codec_info has succeeded.
    return qt().codec_find(type, &compressor) == mv::kOk &&
           qt().codec_info(type, compressor, &info) == mv::kOk && !(info.flags & mv::kCodecCannotCompress);
}

void fill_installed() {
    std::vector<mv::CodecName> names;
    // On failure the table stays empty, and the plain video lookups fall through to the fixed one.
    if (qt().codec_names(&names) != mv::kOk) return;
    for (const mv::CodecName &n : names)
        store(g_installed, gensym(codec_normalize_name(n.name).c_str()), n.type);
}

void fill_components(TablePair &p, mv::FourCC kind) {
    mv::ComponentDescription d{kind, 0, 0, 0, 0};
    // Starts from null and hands each component back to get the next, until null ends the walk.
    for (mv::Component c = qt().component_next(nullptr, d); c; c = qt().component_next(c, d)) {
        mv::ComponentDescription found;
        std::string name;
        // Without a name there is no key to store under, so such a component is skipped and the
        // walk goes on.
        if (qt().component_info(c, &found, &name) != mv::kOk || name.empty()) continue;
        store(p, gensym(codec_normalize_name(name).c_str()), found.subtype);
    }
}

t_pxm_result keys_list(const TablePair &p, long *ac, t_atom **av) {
    // A caller that brings both a count and an array keeps them untouched and still gets success;
    // otherwise the array is allocated here and passes to the caller.
    if (!ac || !av || (*ac && *av)) return PXM_ERR_NONE;
    long count = 0;
    t_symbol **keys = nullptr;
    // A failed key read is treated as an empty list, not as an error.
    if (p.s2t && hashtab_getkeys(p.s2t, &count, &keys) != RUX_ERR_NONE) count = 0;
    if (count <= 0) {
        if (keys) sysmem_freeptr(keys);
        *ac = 0;
        *av = nullptr;
        return PXM_ERR_NONE;
    }
    symbolarray_sort(count, keys);
    *av = static_cast<t_atom *>(pxm_getbytes(count * static_cast<long>(sizeof(t_atom))));
    if (!*av) {
        sysmem_freeptr(keys);
        *ac = 0;
        return PXM_ERR_OUT_OF_MEM;
    }
    // Only the key array is temporary; the atoms hold the symbols themselves, so it can be freed
    // after this loop.
    for (long i = 0; i < count; ++i) atom_setsym(*av + i, keys[i]);
    *ac = count;
    sysmem_freeptr(keys);
    return PXM_ERR_NONE;
}

}  // namespace

namespace pxm {

// Turns a display name into a symbol name: "Photo - JPEG" gives "photojpeg", "Motion JPEG A" gives
// "motion_jpeg_a" and "H.264" gives "h264". The cut to 31 characters comes first, so names that
// differ only after that point become equal.
std::string codec_normalize_name(const std::string &name) {
    const std::string copy = name.substr(0, 31);
    std::string out;
    for (size_t i = 0; i < copy.size(); ++i) {
        const char c = copy[i];
        // Drops a whole " - " separator; handled character by character, "a - b" would give "a__b"
        // instead of "ab". With the loop's own step, i moves past all three characters. A " -" at
        // the very end does not match and leaves an underscore.
        if (c == ' ' && i + 2 < copy.size() && copy[i + 1] == '-' && copy[i + 2] == ' ') {
            i += 2;
        } else if (c == ' ') {
            out += '_';
        } else if (c == '-' || c == '.' || c == ':') {
        } else if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace pxm

extern "C" {

long pxm_qt_codec_init(void) {
    pxm_qt_codec_cleanup();  // tables of an earlier start go
    for (TablePair *p : kTables) {
        p->s2t = table_new();
        p->t2s = table_new();
    }
    // Has to come before the arrays are read, because store ignores a null symbol and the entry
    // would be missing.
    pxm_qt_codec_gensymbols();
    for (const Pair &p : kFixedVideo) store(g_fixed, *p.sym, p.code);
    // Each query fills only its own table, so one that fails leaves the others intact, and init
    // still returns 0.
    fill_installed();
    fill_components(g_grex, mv::kGraphicsExporter);
    for (const Pair &p : kFixedAudio) store(g_acodec, *p.sym, p.code);
    fill_components(g_scomp, mv::kSoundCompressor);
    return 0;
}

void pxm_qt_codec_cleanup(void) {
    for (TablePair *p : kTables) {
        if (p->s2t) hashtab_chuck(p->s2t);
        if (p->t2s) hashtab_chuck(p->t2s);
        // Nulling the pointers makes a repeated call harmless, which init relies on at its first
        // run, when no tables exist yet.
        p->s2t = p->t2s = nullptr;
    }
}

PXM_API uint32_t pxm_qt_codec_sym2type(t_symbol *s) {
    uint32_t code = 0;
    // Installed names win over fixed ones; 0 means the symbol is in neither table.
    if (lookup_code(g_installed, s, &code) || lookup_code(g_fixed, s, &code)) return code;
    return 0;
}

PXM_API uint32_t pxm_qt_codec_sym2type_valid(t_symbol *s) {
    const uint32_t code = pxm_qt_codec_sym2type(s);
    // Testing the code first spares the framework a query for an unknown symbol.
    return code && usable(code) ? code : 0;
}

PXM_API t_symbol *pxm_qt_codec_type2sym(uint32_t type) {
    if (t_symbol *s = lookup_sym(g_installed, type)) return s;
    if (t_symbol *s = lookup_sym(g_fixed, type)) return s;
    return empty();
}

PXM_API t_symbol *pxm_qt_codec_type2sym_valid(uint32_t type) {
    // The fixed table is left out on purpose of the result: a type known only there gives the
    // empty symbol, even though type2sym would name it.
    t_symbol *s = lookup_sym(g_installed, type);
    return s && usable(type) ? s : empty();
}

PXM_API int32_t pxm_qt_codec_sym2qual(t_symbol *s) {
    // Symbols are compared by pointer, which works because gensym gives one symbol per string.
    for (const Pair &p : kQualities)
        if (s && *p.sym == s) return static_cast<int32_t>(p.code);
    return kDefaultQuality;
}

PXM_API t_symbol *pxm_qt_codec_qual2sym(int32_t quality) {
    // Only exact values match, with no rounding to the nearest: 768 gives high, but 700 gives max.
    for (const Pair &p : kQualities)
        if (*p.sym && static_cast<int32_t>(p.code) == quality) return *p.sym;
    // The second choice serves calls made before the symbol variables are set.
    return _pxm_sym_codec_max ? _pxm_sym_codec_max : gensym("max");
}

PXM_API uint32_t pxm_qt_codec_sym2acodec(t_symbol *s) {
    uint32_t code = 0;
    // The fallback is also the code of a real entry, so a caller cannot tell an unknown symbol
    // from that one.
    return lookup_code(g_acodec, s, &code) ? code : fcc("NONE");
}

PXM_API t_symbol *pxm_qt_codec_acodec2sym(uint32_t format) {
    t_symbol *s = lookup_sym(g_acodec, format);
    return s ? s : empty();
}

PXM_API t_pxm_result pxm_qt_codec_getcodeclist_video(void *, void *, long *ac, t_atom **av) {
    return keys_list(g_installed, ac, av);
}

PXM_API t_pxm_result pxm_qt_codec_getcodeclist_audio(void *, void *, long *ac, t_atom **av) {
    // Lists the compressors the framework reports, whereas sym2acodec reads the fixed formats, so
    // a name listed here need not be known there.
    return keys_list(g_scomp, ac, av);
}

PXM_API t_pxm_result pxm_qt_codec_getcodeclist_gfx(void *, void *, long *ac, t_atom **av) {
    return keys_list(g_grex, ac, av);
}

}  // extern "C"
