// The movie object's export attributes: a known video codec replaces the codec and its type, an
// unknown one keeps them; the quality reads back as the table names its value; an audio codec
// not in the table means none.
#include "movie_object_util.h"

namespace {

using namespace movieobj;

class MovieExportAttrs : public qttest::Started {};

constexpr uint32_t fcc(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

TEST_F(MovieExportAttrs, AnUnknownVideoCodecKeepsTheChosenOne) {
    Object m;
    EXPECT_EQ(getsym(m.get(), "codec"), "");
    EXPECT_EQ(m->codec_type, 0u);
    setsym(m.get(), "codec", "jpeg");
    EXPECT_EQ(getsym(m.get(), "codec"), "jpeg");
    EXPECT_EQ(m->codec_type, fcc("jpeg"));
    for (const char *unknown : {"foo", ""}) {
        setsym(m.get(), "codec", unknown);
        EXPECT_EQ(getsym(m.get(), "codec"), "jpeg") << unknown;
        EXPECT_EQ(m->codec_type, fcc("jpeg")) << unknown;
    }
}

TEST_F(MovieExportAttrs, QualityReadsBackAsTheTableNamesItsValue) {
    Object m;
    EXPECT_EQ(getsym(m.get(), "codecquality"), "normal");
    EXPECT_EQ(m->codecqualityvalue, 512);
    struct Case {
        const char *given, *read;
        int32_t value;
    };
    for (const Case &c : {Case{"high", "high", 768}, Case{"lossless", "lossless", 1024}, Case{"min", "min", 0},
                          Case{"foo", "max", 1023}}) {
        setsym(m.get(), "codecquality", c.given);
        EXPECT_EQ(getsym(m.get(), "codecquality"), c.read) << c.given;
        EXPECT_EQ(m->codecqualityvalue, c.value) << c.given;
    }
}

TEST_F(MovieExportAttrs, AnAudioCodecOutsideTheTableMeansNone) {
    Object m;
    EXPECT_EQ(getsym(m.get(), "acodec"), "");
    setsym(m.get(), "acodec", "float32");
    EXPECT_EQ(getsym(m.get(), "acodec"), "float32");
    EXPECT_EQ(m->acodec_type, fcc("fl32"));
    setsym(m.get(), "acodec", "foo");
    EXPECT_EQ(getsym(m.get(), "acodec"), "foo");
    EXPECT_EQ(m->acodec_type, fcc("NONE"));
}

}  // namespace
