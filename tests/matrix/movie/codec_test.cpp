// The codec tables: names to codec types and back (installed codecs first, then the fixed
// table), whether a codec can be used, qualities, sound formats, name normalisation and the
// sorted lists of what is installed.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "movie_test_util.h"
#include "qt_double.h"

#include "pxm_library.h"
#include "pxm_memory.h"
#include "pxm_qt_codec.h"
#include "matrix/movie/pxm_qt_codec_internal.h"
#include "rux_atom.h"
#include "rux_symbol.h"
extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

namespace mv = plat::movie;

// The parameter is an array of five characters, so only a literal of exactly four plus its
// terminator compiles. Shorter codes therefore need their trailing space, as in "rle ".
constexpr uint32_t fcc(const char (&s)[5]) { return mv::fourcc(s[0], s[1], s[2], s[3]); }

using CodecTables = qttest::Started;

// The tables built from another framework while it lives, then from the real one again.
class TablesFrom {
public:
    // The double is put in force before the rebuild, so that the tables are filled from it. It is
    // held by reference and has to outlive this object.
    explicit TablesFrom(qttest::Double &d) : use_(std::make_unique<qttest::Use>(d)) { rebuild(); }
    // The double is dropped by hand first: members are destroyed only after this body, so without
    // the reset the rebuild would read the double again and leave its tables to later tests.
    ~TablesFrom() {
        use_.reset();
        rebuild();
    }

private:
    static void rebuild() {
        // The old tables go before the new ones are built, so no entry from the previous framework
        // stays behind.
        pxm_qt_codec_cleanup();
        pxm_qt_codec_init();
    }
    std::unique_ptr<qttest::Use> use_;
};

std::vector<std::string> list_of(t_pxm_result (*get)(void *, void *, long *, t_atom **)) {
    // A zero count with a null pointer asks the getter to allocate the list. The caller then owns
    // it and frees it with its size in bytes, after the names have been copied out.
    long ac = 0;
    t_atom *av = nullptr;
    EXPECT_EQ(get(nullptr, nullptr, &ac, &av), PXM_ERR_NONE);
    std::vector<std::string> out;
    for (long i = 0; i < ac; ++i) out.push_back(atom_getsym(av + i)->name);
    if (av) pxm_freebytes(av, ac * static_cast<long>(sizeof(t_atom)));
    return out;
}

TEST_F(CodecTables, TheCodecSymbolsAreInterned) {
    // pxm_load_test.cpp expects the same number of exported codec variables, so the two numbers
    // have to change together.
    EXPECT_EQ(pxm::codec_symbol_count(), 91u);
    EXPECT_EQ(_pxm_sym_codec_jpeg, gensym("jpeg"));
    EXPECT_EQ(_pxm_sym_codec_h264, gensym("h264"));
    EXPECT_EQ(_pxm_sym_codec_lossless, gensym("lossless"));
    EXPECT_EQ(_pxm_sym_codec_a_24bit, gensym("24bit"));
    EXPECT_EQ(_pxm_sym_codec_a_raw, _pxm_sym_codec_raw) << "one symbol for both";
    EXPECT_EQ(_pxm_sym_codec_a_mpeg4, _pxm_sym_codec_mpeg4);
}

TEST_F(CodecTables, NamesGiveTypesInstalledFirstThenFixed) {
    EXPECT_EQ(pxm_qt_codec_sym2type(gensym("jpeg")), fcc("jpeg"));
    EXPECT_EQ(pxm_qt_codec_sym2type(gensym("cinepak")), fcc("cvid"));
    EXPECT_EQ(pxm_qt_codec_sym2type(gensym("sorenson3")), fcc("SVQ3")) << "fixed, not installed";
    EXPECT_EQ(pxm_qt_codec_sym2type(gensym("photojpeg")), fcc("jpeg")) << "installed";
    EXPECT_EQ(pxm_qt_codec_sym2type(gensym("nonesuch")), 0u);
    EXPECT_EQ(pxm_qt_codec_sym2type(gensym("dvcpal")), 0u) << "no fixed type, not installed by that name";
    // Whether libx264 is there depends on how the FFmpeg libraries were built, so the expected
    // answer is worked out at run time. Without the encoder "h264" gives 0, having no entry in the
    // fixed table to fall back on.
    const bool x264 = avcodec_find_encoder_by_name("libx264") != nullptr;
    EXPECT_EQ(pxm_qt_codec_sym2type(gensym("h264")), x264 ? fcc("avc1") : 0u);
    EXPECT_EQ(pxm_qt_codec_sym2type_valid(gensym("h264")), x264 ? fcc("avc1") : 0u);

    EXPECT_EQ(pxm_qt_codec_type2sym(fcc("rle ")), gensym("animation"));
    EXPECT_EQ(pxm_qt_codec_type2sym(fcc("raw ")), gensym("none")) << "the installed name wins";
    EXPECT_EQ(pxm_qt_codec_type2sym(fcc("SVQ1")), gensym("sorenson"));
    EXPECT_EQ(pxm_qt_codec_type2sym(fcc("zzzz")), gensym(""));
    // The same type has two names: "jpeg" and "photojpeg" both lead to it, but the way back gives
    // the installed one.
    EXPECT_EQ(pxm_qt_codec_type2sym_valid(fcc("jpeg")), gensym("photojpeg"));
    EXPECT_EQ(pxm_qt_codec_type2sym_valid(fcc("SVQ1")), gensym("")) << "installed only";
    EXPECT_EQ(pxm_qt_codec_sym2type_valid(gensym("sorenson")), 0u) << "no compressor for it";
}

TEST_F(CodecTables, ACodecWithoutItsEncoderIsKnownButNotUsable) {
    qttest::Double dbl;
    // Set before TablesFrom is made, because its constructor is what reads the list of encoders
    // into the tables.
    dbl.missing_encoders = {"mjpeg", "libx264"};
    {
        // The braces end the double's tables before the last check of the test, which needs the
        // real framework again.
        TablesFrom tables(dbl);
        EXPECT_EQ(pxm_qt_codec_sym2type(gensym("jpeg")), fcc("jpeg")) << "from the fixed table";
        EXPECT_EQ(pxm_qt_codec_sym2type_valid(gensym("jpeg")), 0u);
        // Unlike "jpeg", this name has no fixed entry, so it is lost altogether with its encoder.
        // "photojpeg" below is likewise known only while it is installed.
        EXPECT_EQ(pxm_qt_codec_sym2type(gensym("h264")), 0u);
        EXPECT_EQ(pxm_qt_codec_sym2type(gensym("photojpeg")), 0u);
        EXPECT_EQ(pxm_qt_codec_type2sym(fcc("jpeg")), gensym("jpeg"));
        EXPECT_EQ(pxm_qt_codec_type2sym_valid(fcc("jpeg")), gensym(""));
        EXPECT_EQ(pxm_qt_codec_sym2type_valid(gensym("png")), fcc("png ")) << "others still usable";
        const std::vector<std::string> gfx = list_of(pxm_qt_codec_getcodeclist_gfx);
        EXPECT_EQ(std::count(gfx.begin(), gfx.end(), "jpeg"), 0);
    }
    // The real tables are back, so "jpeg" has a compressor again. This fails if the destructor
    // rebuilds before it drops the double.
    EXPECT_EQ(pxm_qt_codec_sym2type_valid(gensym("jpeg")), fcc("jpeg"));
}

TEST_F(CodecTables, QualitiesAndSoundFormats) {
    struct {
        // The steps are 256 apart up to "high"; "max" is 1023, one below "lossless", so the two
        // stay distinct in both directions.
        const char *name;
        int32_t quality;
    } qualities[] = {{"min", 0}, {"low", 256}, {"normal", 512}, {"high", 768}, {"max", 1023}, {"lossless", 1024}};
    for (const auto &q : qualities) {
        EXPECT_EQ(pxm_qt_codec_sym2qual(gensym(q.name)), q.quality) << q.name;
        EXPECT_EQ(pxm_qt_codec_qual2sym(q.quality), gensym(q.name)) << q.name;
    }
    EXPECT_EQ(pxm_qt_codec_sym2qual(gensym("")), 1023);
    // An unknown name falls back to the value of "max" and raises no error.
    EXPECT_EQ(pxm_qt_codec_sym2qual(gensym("superb")), 1023);
    // Only the exact values have names of their own: 600 lies between "normal" at 512 and "high"
    // at 768 but is not rounded to either; it gives "max".
    EXPECT_EQ(pxm_qt_codec_qual2sym(600), gensym("max"));

    EXPECT_EQ(pxm_qt_codec_sym2acodec(gensym("ima")), fcc("ima4"));
    // The code is "in32" with its bytes reversed, which marks the little-endian form.
    EXPECT_EQ(pxm_qt_codec_sym2acodec(gensym("little32")), fcc("23ni"));
    // Written as a number because its last two bytes are not printable characters.
    EXPECT_EQ(pxm_qt_codec_sym2acodec(gensym("adpcm")), 0x6D730002u);
    EXPECT_EQ(pxm_qt_codec_sym2acodec(gensym("raw")), fcc("raw "));
    // An unknown sound format gives the code "NONE", not the 0 that pxm_qt_codec_sym2type gives
    // for an unknown codec.
    EXPECT_EQ(pxm_qt_codec_sym2acodec(gensym("nonesuch")), fcc("NONE"));
    EXPECT_EQ(pxm_qt_codec_acodec2sym(fcc("twos")), gensym("big16"));
    EXPECT_EQ(pxm_qt_codec_acodec2sym(fcc("zzzz")), gensym(""));
}

TEST_F(CodecTables, NamesAreNormalised) {
    struct {
        const char *name;
        const char *normal;
    } cases[] = {
        {"DV - PAL", "dvpal"},
        {"H.264", "h264"},
        {"Motion JPEG A", "motion_jpeg_a"},
        {"IMA 4:1", "ima_41"},
        {"MPEG-4 Video", "mpeg4_video"},
        {"A very long codec name that goes on", "a_very_long_codec_name_that_goe"},
    };
    // Letters become lower case, a space between words becomes an underscore, and punctuation is
    // dropped, so "IMA 4:1" gives "ima_41". The spaces around a lone hyphen go with it, as in
    // "dvpal". Long names are cut to 31 characters, even in the middle of a word.
    for (const auto &c : cases) EXPECT_EQ(pxm::codec_normalize_name(c.name), c.normal) << c.name;
}

TEST_F(CodecTables, ListsComeSortedAndFollowTheGetterConvention) {
    const std::vector<std::string> video = list_of(pxm_qt_codec_getcodeclist_video);
    ASSERT_FALSE(video.empty());
    EXPECT_TRUE(std::is_sorted(video.begin(), video.end()));
    // A count of exactly 1 checks both that the name is there and that it is not listed twice.
    EXPECT_EQ(std::count(video.begin(), video.end(), "photojpeg"), 1);
    EXPECT_EQ(std::count(video.begin(), video.end(), "dvpal"), 1);
    const std::vector<std::string> audio = list_of(pxm_qt_codec_getcodeclist_audio);
    EXPECT_TRUE(std::is_sorted(audio.begin(), audio.end()));
    // This is the normalised form of "IMA 4:1", not the name "ima" that pxm_qt_codec_sym2acodec
    // takes.
    EXPECT_EQ(std::count(audio.begin(), audio.end(), "ima_41"), 1) << "by the compressors' names";
    const std::vector<std::string> gfx = list_of(pxm_qt_codec_getcodeclist_gfx);
    EXPECT_TRUE(std::is_sorted(gfx.begin(), gfx.end()));
    EXPECT_EQ(std::count(gfx.begin(), gfx.end(), "png"), 1);

    // A caller's own list is left alone, and null pointers do nothing.
    t_atom mine[1];
    atom_setlong(mine, 5);
    long ac = 1;
    t_atom *av = mine;
    // With a count and a pointer already set the getter succeeds without writing anything, so a
    // caller who wants a fresh list must clear both first.
    EXPECT_EQ(pxm_qt_codec_getcodeclist_video(nullptr, nullptr, &ac, &av), PXM_ERR_NONE);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(av, mine);
    EXPECT_EQ(pxm_qt_codec_getcodeclist_video(nullptr, nullptr, nullptr, &av), PXM_ERR_NONE);
    EXPECT_EQ(pxm_qt_codec_getcodeclist_video(nullptr, nullptr, &ac, nullptr), PXM_ERR_NONE);
}

}  // namespace
