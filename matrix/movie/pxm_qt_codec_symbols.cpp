// The 91 codec symbols exported as data, interned in the order of the tables (video codecs,
// qualities, sound formats).
#include "matrix/movie/pxm_qt_codec_internal.h"
#include "pxm_qt_codec.h"
#include "rux_symbol.h"

extern "C" {
// Stays null until pxm_qt_codec_gensymbols runs, like the other 90 variables of this block, so
// code that reads one must run after that call. The block has C linkage: each variable is found by
// its plain name, and renaming one breaks whoever binds to it.
PXM_API t_symbol *_pxm_sym_codec_raw = nullptr;
PXM_API t_symbol *_pxm_sym_codec_cinepak = nullptr;
PXM_API t_symbol *_pxm_sym_codec_graphics = nullptr;
PXM_API t_symbol *_pxm_sym_codec_animation = nullptr;
PXM_API t_symbol *_pxm_sym_codec_video = nullptr;
PXM_API t_symbol *_pxm_sym_codec_componentvideo = nullptr;
PXM_API t_symbol *_pxm_sym_codec_jpeg = nullptr;
PXM_API t_symbol *_pxm_sym_codec_mjpega = nullptr;
PXM_API t_symbol *_pxm_sym_codec_mjpegb = nullptr;
PXM_API t_symbol *_pxm_sym_codec_sgi = nullptr;
PXM_API t_symbol *_pxm_sym_codec_planarrgb = nullptr;
PXM_API t_symbol *_pxm_sym_codec_macpaint = nullptr;
PXM_API t_symbol *_pxm_sym_codec_gif = nullptr;
PXM_API t_symbol *_pxm_sym_codec_photocd = nullptr;
PXM_API t_symbol *_pxm_sym_codec_qdgx = nullptr;
PXM_API t_symbol *_pxm_sym_codec_avrjpeg = nullptr;
PXM_API t_symbol *_pxm_sym_codec_opendmljpeg = nullptr;
PXM_API t_symbol *_pxm_sym_codec_bmp = nullptr;
PXM_API t_symbol *_pxm_sym_codec_winraw = nullptr;
PXM_API t_symbol *_pxm_sym_codec_vector = nullptr;
PXM_API t_symbol *_pxm_sym_codec_qd = nullptr;
PXM_API t_symbol *_pxm_sym_codec_h261 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_h263 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_dvntsc = nullptr;
PXM_API t_symbol *_pxm_sym_codec_dvpal = nullptr;
PXM_API t_symbol *_pxm_sym_codec_dvprontsc = nullptr;
PXM_API t_symbol *_pxm_sym_codec_dvpropal = nullptr;
PXM_API t_symbol *_pxm_sym_codec_flc = nullptr;
PXM_API t_symbol *_pxm_sym_codec_targa = nullptr;
PXM_API t_symbol *_pxm_sym_codec_png = nullptr;
PXM_API t_symbol *_pxm_sym_codec_tiff = nullptr;
// Three texts begin with "componentvideo", but gensym interns the whole text, so they become three
// unrelated symbols. Comparing pointers therefore never confuses the signed or unsigned form with
// the plain one.
PXM_API t_symbol *_pxm_sym_codec_componentvideosigned = nullptr;
PXM_API t_symbol *_pxm_sym_codec_componentvideounsigned = nullptr;
PXM_API t_symbol *_pxm_sym_codec_cmyk = nullptr;
PXM_API t_symbol *_pxm_sym_codec_microsoft = nullptr;
PXM_API t_symbol *_pxm_sym_codec_sorenson = nullptr;
PXM_API t_symbol *_pxm_sym_codec_sorenson3 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_indeo4 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_argb64 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_rgb48 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_alphagrey32 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_grey16 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_mpegyuv420 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_yuv420 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_sorensonyuv9 = nullptr;
// Ends up equal to _pxm_sym_codec_a_mpeg4, since both are interned from "mpeg4". The pointer alone
// does not say whether video or sound is meant; the caller must know that from the context.
PXM_API t_symbol *_pxm_sym_codec_mpeg4 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_dvcntsc = nullptr;
PXM_API t_symbol *_pxm_sym_codec_dvcpal = nullptr;
PXM_API t_symbol *_pxm_sym_codec_dvcprontsc = nullptr;
PXM_API t_symbol *_pxm_sym_codec_dvcpropal = nullptr;
PXM_API t_symbol *_pxm_sym_codec_yuv422 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_v308 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_v408 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_v216 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_v210 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_v410 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_r408 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_jpeg2000 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_pixlet = nullptr;
PXM_API t_symbol *_pxm_sym_codec_h264 = nullptr;
// First of the six quality symbols, which take places 60 to 65 of kSymbols, counted from zero,
// after the 60 video codecs at 0 to 59.
PXM_API t_symbol *_pxm_sym_codec_lossless = nullptr;
PXM_API t_symbol *_pxm_sym_codec_max = nullptr;
PXM_API t_symbol *_pxm_sym_codec_min = nullptr;
PXM_API t_symbol *_pxm_sym_codec_low = nullptr;
PXM_API t_symbol *_pxm_sym_codec_normal = nullptr;
PXM_API t_symbol *_pxm_sym_codec_high = nullptr;
// First of the 25 sound formats, places 66 to 90 of kSymbols. The "a_" in the variable names keeps
// them apart from the video names: without it, raw and mpeg4 would each be defined twice.
PXM_API t_symbol *_pxm_sym_codec_a_none = nullptr;
// Receives the same symbol as _pxm_sym_codec_raw, because the interned text is "raw" for both.
PXM_API t_symbol *_pxm_sym_codec_a_raw = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_big16 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_little16 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_float32 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_float64 = nullptr;
// The interned text, "24bit", starts with a digit, which a C name cannot do; the prefix makes the
// variable's name legal. The same holds for "32bit" below.
PXM_API t_symbol *_pxm_sym_codec_a_24bit = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_32bit = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_little32 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_mace3 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_mace6 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_cdxa4 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_cdxa2 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_ima = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_ulaw = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_alaw = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_adpcm = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_dviima = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_dvaudio = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_qdesign = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_qdesign2 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_qualcomm = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_mp3 = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_vdva = nullptr;
PXM_API t_symbol *_pxm_sym_codec_a_mpeg4 = nullptr;
}

namespace pxm {

namespace {

// Ties one exported variable to the text it is interned from, so that a single loop can fill them
// all.
struct Named {
    // The address of the variable rather than its value: the table is constant, while the symbol
    // is stored through this pointer later, when the symbols are interned.
    t_symbol **var;
    // The bare text, without the "codec_" or "a_" of the variable's name. Changing it changes the
    // symbol that users of the variable compare against, even though the variable keeps its name.
    const char *text;
};

// A new symbol needs both a variable above and a row here; a variable without a row would stay
// null. The rows follow the order of the declarations. The table holds only addresses and
// literals, so it is ready before any run-time initialization and may be read at any point of the
// start.
const Named kSymbols[] = {
    {&_pxm_sym_codec_raw, "raw"},
    {&_pxm_sym_codec_cinepak, "cinepak"},
    {&_pxm_sym_codec_graphics, "graphics"},
    {&_pxm_sym_codec_animation, "animation"},
    {&_pxm_sym_codec_video, "video"},
    {&_pxm_sym_codec_componentvideo, "componentvideo"},
    {&_pxm_sym_codec_jpeg, "jpeg"},
    {&_pxm_sym_codec_mjpega, "mjpega"},
    {&_pxm_sym_codec_mjpegb, "mjpegb"},
    {&_pxm_sym_codec_sgi, "sgi"},
    {&_pxm_sym_codec_planarrgb, "planarrgb"},
    {&_pxm_sym_codec_macpaint, "macpaint"},
    {&_pxm_sym_codec_gif, "gif"},
    {&_pxm_sym_codec_photocd, "photocd"},
    {&_pxm_sym_codec_qdgx, "qdgx"},
    {&_pxm_sym_codec_avrjpeg, "avrjpeg"},
    {&_pxm_sym_codec_opendmljpeg, "opendmljpeg"},
    {&_pxm_sym_codec_bmp, "bmp"},
    {&_pxm_sym_codec_winraw, "winraw"},
    {&_pxm_sym_codec_vector, "vector"},
    {&_pxm_sym_codec_qd, "qd"},
    {&_pxm_sym_codec_h261, "h261"},
    {&_pxm_sym_codec_h263, "h263"},
    {&_pxm_sym_codec_dvntsc, "dvntsc"},
    {&_pxm_sym_codec_dvpal, "dvpal"},
    {&_pxm_sym_codec_dvprontsc, "dvprontsc"},
    {&_pxm_sym_codec_dvpropal, "dvpropal"},
    {&_pxm_sym_codec_flc, "flc"},
    {&_pxm_sym_codec_targa, "targa"},
    {&_pxm_sym_codec_png, "png"},
    {&_pxm_sym_codec_tiff, "tiff"},
    {&_pxm_sym_codec_componentvideosigned, "componentvideosigned"},
    {&_pxm_sym_codec_componentvideounsigned, "componentvideounsigned"},
    {&_pxm_sym_codec_cmyk, "cmyk"},
    {&_pxm_sym_codec_microsoft, "microsoft"},
    {&_pxm_sym_codec_sorenson, "sorenson"},
    {&_pxm_sym_codec_sorenson3, "sorenson3"},
    {&_pxm_sym_codec_indeo4, "indeo4"},
    {&_pxm_sym_codec_argb64, "argb64"},
    {&_pxm_sym_codec_rgb48, "rgb48"},
    {&_pxm_sym_codec_alphagrey32, "alphagrey32"},
    {&_pxm_sym_codec_grey16, "grey16"},
    {&_pxm_sym_codec_mpegyuv420, "mpegyuv420"},
    {&_pxm_sym_codec_yuv420, "yuv420"},
    {&_pxm_sym_codec_sorensonyuv9, "sorensonyuv9"},
    {&_pxm_sym_codec_mpeg4, "mpeg4"},
    {&_pxm_sym_codec_dvcntsc, "dvcntsc"},
    {&_pxm_sym_codec_dvcpal, "dvcpal"},
    {&_pxm_sym_codec_dvcprontsc, "dvcprontsc"},
    {&_pxm_sym_codec_dvcpropal, "dvcpropal"},
    {&_pxm_sym_codec_yuv422, "yuv422"},
    {&_pxm_sym_codec_v308, "v308"},
    {&_pxm_sym_codec_v408, "v408"},
    {&_pxm_sym_codec_v216, "v216"},
    {&_pxm_sym_codec_v210, "v210"},
    {&_pxm_sym_codec_v410, "v410"},
    {&_pxm_sym_codec_r408, "r408"},
    {&_pxm_sym_codec_jpeg2000, "jpeg2000"},
    {&_pxm_sym_codec_pixlet, "pixlet"},
    {&_pxm_sym_codec_h264, "h264"},
    {&_pxm_sym_codec_lossless, "lossless"},
    {&_pxm_sym_codec_max, "max"},
    {&_pxm_sym_codec_min, "min"},
    {&_pxm_sym_codec_low, "low"},
    {&_pxm_sym_codec_normal, "normal"},
    {&_pxm_sym_codec_high, "high"},
    {&_pxm_sym_codec_a_none, "none"},
    {&_pxm_sym_codec_a_raw, "raw"},
    {&_pxm_sym_codec_a_big16, "big16"},
    {&_pxm_sym_codec_a_little16, "little16"},
    {&_pxm_sym_codec_a_float32, "float32"},
    {&_pxm_sym_codec_a_float64, "float64"},
    {&_pxm_sym_codec_a_24bit, "24bit"},
    {&_pxm_sym_codec_a_32bit, "32bit"},
    {&_pxm_sym_codec_a_little32, "little32"},
    {&_pxm_sym_codec_a_mace3, "mace3"},
    {&_pxm_sym_codec_a_mace6, "mace6"},
    {&_pxm_sym_codec_a_cdxa4, "cdxa4"},
    {&_pxm_sym_codec_a_cdxa2, "cdxa2"},
    {&_pxm_sym_codec_a_ima, "ima"},
    {&_pxm_sym_codec_a_ulaw, "ulaw"},
    {&_pxm_sym_codec_a_alaw, "alaw"},
    {&_pxm_sym_codec_a_adpcm, "adpcm"},
    {&_pxm_sym_codec_a_dviima, "dviima"},
    {&_pxm_sym_codec_a_dvaudio, "dvaudio"},
    {&_pxm_sym_codec_a_qdesign, "qdesign"},
    {&_pxm_sym_codec_a_qdesign2, "qdesign2"},
    {&_pxm_sym_codec_a_qualcomm, "qualcomm"},
    {&_pxm_sym_codec_a_mp3, "mp3"},
    {&_pxm_sym_codec_a_vdva, "vdva"},
    {&_pxm_sym_codec_a_mpeg4, "mpeg4"},
};

}  // namespace

// Taken from the array's size, so it follows the table when rows are added: 60 video codecs, 6
// qualities and 25 sound formats give 91. It counts rows, not distinct symbols; with "raw" and
// "mpeg4" appearing twice there are 89 different texts.
size_t codec_symbol_count() { return sizeof kSymbols / sizeof kSymbols[0]; }

}  // namespace pxm

// qt_startup calls this before it tries to initialize the framework, so the variables are set even
// when that fails. A repeated call does no harm: gensym answers the same symbol for the same text,
// and each variable is overwritten with the pointer it already held.
extern "C" void pxm_qt_codec_gensymbols(void) {
    // The first row stores gensym("raw") in _pxm_sym_codec_raw; the 68th row asks for "raw" again
    // and stores the same pointer in _pxm_sym_codec_a_raw.
    for (const pxm::Named &n : pxm::kSymbols) *n.var = gensym(n.text);
}
