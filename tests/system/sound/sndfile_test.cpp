// Sound-file headers: the byte layouts the writer produces, what the readers make of written and
// hand-made headers, and damaged headers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_sndfile.h"
#include "kernel/kernel_test_util.h"
#include "tests/system/paths/path_test_util.h"
#include "system/sound/sndfile_bytes.h"

namespace {

using ruxtest::read_all;
using ruxtest::TempTree;

// As a sample format this stands for plain integer samples, whatever their size or byte order,
// both when writing and in what the readers answer.
constexpr t_fourcc kNone = FOURCC('N', 'O', 'N', 'E');

// Hand-made headers, field by field.
struct Bytes {
    // The bytes so far. Each method appends to them and answers the object itself, so a header can
    // be written as one chain in file order.
    std::string s;
    // Takes exactly four characters, so c must have at least that many; shorter codes need their
    // blanks, as in "fmt ".
    Bytes &code(const char *c) { s.append(c, 4); return *this; }
    // Each char() keeps the low eight bits of its shifted value, so be16(0x0102) appends 01 02 and
    // le16 the reverse. Bits above the field's width are lost.
    Bytes &be16(uint32_t v) { s += {char(v >> 8), char(v)}; return *this; }
    Bytes &be32(uint32_t v) { s += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; return *this; }
    Bytes &le16(uint32_t v) { s += {char(v), char(v >> 8)}; return *this; }
    Bytes &le32(uint32_t v) { s += {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; return *this; }
    // Takes a std::string so that zero bytes inside r survive, provided the caller built it with
    // an explicit length.
    Bytes &raw(const std::string &r) { s += r; return *this; }
    Bytes &zeros(size_t n) { s.append(n, '\0'); return *this; }
    // Uses the library's own encoder, so a header compared with this cannot show an error in it.
    // SndfileExtended checks the encoder against fixed bytes for that reason.
    Bytes &ext80(long rate) {
        unsigned char b[10];
        rux::snd::ext80_from_int(rate, b);
        s.append(reinterpret_cast<char *>(b), 10);
        return *this;
    }
};

// Comparing hex text instead of raw bytes keeps failure messages readable. The loop variable must
// be unsigned: a negative char shifted right would index before the digits.
std::string hex(const std::string &s) {
    static const char *digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class SndfileTest : public ::testing::Test {
protected:
    TempTree tree;

    // Writes a header with sndfile_writeheader into a new file; answers the bytes written.
    std::string written(t_fourcc format, uint32_t datasize, long channels, long bytes, long sr, t_fourcc sampleformat,
                        const std::string &name = "out.snd") {
        // Several calls in one test use the same default name; removing the file first keeps bytes
        // of an earlier header out of the result.
        std::remove(tree.at(name).c_str());
        t_sysfile *f = nullptr;
        EXPECT_EQ(path_createsysfile(name.c_str(), tree.id(), FOURCC('T', 'E', 'X', 'T'), &f), 0);
        EXPECT_EQ(sndfile_writeheader(&f, format, datasize, channels, bytes, sr, sampleformat), 0);
        // The file is closed before it is read back, so that everything written has reached it.
        // Only the header is in it; tests that want sample data append it themselves.
        sysfile_close(f);
        return read_all(tree.at(name));
    }

    // Puts the contents into the test's temporary directory and reads them back through
    // sndfile_info. The answer is passed on unchanged, since the failure tests tell -1 from 1.
    short info(const std::string &name, const std::string &contents, t_fourcc type, t_sndfile_info *out) {
        tree.file(name, contents);
        return sndfile_info(name.c_str(), tree.id(), type, out);
    }
};

TEST(SndfileExtended, SampleRatesRoundTripAndKnownBytes) {
    // The last rate is INT32_MAX, the largest that ext80_to_int answers.
    for (long rate : {1L, 8000L, 11025L, 22050L, 44100L, 48000L, 96000L, 192000L, 2147483647L}) {
        unsigned char b[10];
        rux::snd::ext80_from_int(rate, b);
        EXPECT_EQ(rux::snd::ext80_to_int(b), rate) << rate;
    }
    unsigned char b[10];
    rux::snd::ext80_from_int(44100, b);
    // 44100 is 0xAC44 and lies between 2^15 and 2^16, so the exponent is 16383 + 15 = 0x400E. The
    // mantissa begins with ac44, whose top bit is already set, and the rest is zero.
    EXPECT_EQ(hex(std::string(reinterpret_cast<char *>(b), 10)), "400eac44000000000000");
    const unsigned char zero[10] = {};
    EXPECT_EQ(rux::snd::ext80_to_int(zero), 0);
    const unsigned char infinite[10] = {0x7F, 0xFF, 0x80};
    EXPECT_EQ(rux::snd::ext80_to_int(infinite), 1);
    // The exponent 0x400D means 2^14, so the top 15 bits of the mantissa are the whole part:
    // 0xADDD >> 1 = 0x56EE = 22254. The fraction is cut off, not rounded up.
    const unsigned char fraction[10] = {0x40, 0x0D, 0xAD, 0xDD, 0x17, 0x45, 0xD1, 0x74, 0x58, 0x00};  // 22254.545...
    EXPECT_EQ(rux::snd::ext80_to_int(fraction), 22254);
    // An exponent of 0x43FF means 2^1024, far beyond 32 bits; the answer is held at the maximum
    // instead of wrapping.
    const unsigned char huge[10] = {0x43, 0xFF, 0x80};
    EXPECT_EQ(rux::snd::ext80_to_int(huge), INT32_MAX);
}

TEST_F(SndfileTest, StereoWaveHeaderBytesAndReading) {
    const std::string h = written(FOURCC('W', 'A', 'V', 'E'), 4000, 2, 2, 44100, kNone);
    Bytes expected;
    // The header takes 12 + 26 + 8 = 46 bytes, and the RIFF size leaves out its own first 8: 46 +
    // 4000 - 8 = 4038. The "fmt " chunk has 18 bytes because a zero extension size follows the
    // usual 16.
    expected.code("RIFF").le32(4038).code("WAVE").code("fmt ").le32(18);
    // Bytes per second are 44100 * 2 channels * 2 bytes = 176400, and a frame has 4 bytes, which
    // gives the 1000 frames read back below.
    expected.le16(1).le16(2).le32(44100).le32(176400).le16(4).le16(16).le16(0);
    expected.code("data").le32(4000);
    EXPECT_EQ(hex(h), hex(expected.s));

    t_sndfile_info i;
    ASSERT_EQ(info("stereo.wav", h + std::string(4000, '\0'), FOURCC('W', 'A', 'V', 'E'), &i), 0);
    EXPECT_EQ(i.sr, 44100);
    EXPECT_EQ(i.samplesize, 2);
    EXPECT_EQ(i.channels, 2);
    EXPECT_EQ(i.framesize, 4);
    EXPECT_EQ(i.frames, 1000u);
    EXPECT_EQ(i.format, kNone);
    EXPECT_EQ(i.bigendian, 0);
    EXPECT_EQ(i.datasize, 4000u);
    EXPECT_EQ(i.dataoffset, 46u);
    EXPECT_EQ(i.filetype, FOURCC('W', 'A', 'V', 'E'));
    EXPECT_STREQ(i.name, "stereo.wav");
    EXPECT_EQ(i.instrument, nullptr);
    EXPECT_EQ(i.markers, nullptr);
}

TEST_F(SndfileTest, ThreeChannelWaveIsExtensibleWithItsChannelMask) {
    const std::string h = written(FOURCC('W', 'A', 'V', 'E'), 600, 3, 4, 48000, FOURCC('F', 'L', '3', '2'));
    Bytes expected;
    expected.code("RIFF").le32(660).code("WAVE").code("fmt ").le32(40);
    // The extensible tag 0xFFFE takes the place of the plain float tag 3, which moves into the
    // sub-format GUID. The extension's 22 bytes are the valid bits (2), the channel mask (4) and
    // the GUID (16).
    expected.le16(0xFFFE).le16(3).le32(48000).le32(576000).le16(12).le16(32).le16(22);
    // The mask 7 has its three lowest bits set, one for each channel.
    expected.le16(32).le32(7);
    expected.le32(3).le16(0).le16(0x10).raw(std::string("\x80\x00\x00\xAA\x00\x38\x9B\x71", 8));
    expected.code("data").le32(600);
    EXPECT_EQ(hex(h), hex(expected.s));

    t_sndfile_info i;
    // Only the header is in the file. The 50 frames come from the data chunk's size field, 600 /
    // 12, and not from the bytes present.
    ASSERT_EQ(info("three.wav", h, FOURCC('W', 'A', 'V', 'E'), &i), 0);
    EXPECT_EQ(i.channels, 3);
    EXPECT_EQ(i.samplesize, 4);
    EXPECT_EQ(i.format, FOURCC('F', 'L', '3', '2'));
    EXPECT_EQ(i.dataoffset, 68u);
    EXPECT_EQ(i.frames, 50u);
}

TEST_F(SndfileTest, WaveFormatsByTagBitsAndSubformat) {
    // The length 8 is needed: the second byte is zero, and a string built from the bare literal
    // would end there.
    const std::string tail("\x80\x00\x00\xAA\x00\x38\x9B\x71", 8);
    struct Case {
        uint16_t tag;
        uint16_t bits;
        uint32_t guid1;  // the extensible form's sub-format (0: not extensible)
        bool swapped;    // the GUID's first fields stored big-endian
        t_fourcc format;
    } cases[] = {
        {1, 8, 0, false, FOURCC('U', 'N', 'S', 'N')},     {1, 16, 0, false, kNone},
        {1, 24, 0, false, kNone},                          {3, 32, 0, false, FOURCC('F', 'L', '3', '2')},
        {3, 64, 0, false, FOURCC('F', 'L', '6', '4')},     {6, 8, 0, false, FOURCC('A', 'L', 'A', 'W')},
        {7, 8, 0, false, FOURCC('U', 'L', 'A', 'W')},      {2, 16, 0, false, FOURCC('?', '?', '?', '?')},
        {0xFFFE, 8, 1, false, FOURCC('U', 'N', 'S', 'N')}, {0xFFFE, 24, 1, false, kNone},
        {0xFFFE, 64, 3, false, FOURCC('F', 'L', '6', '4')}, {0xFFFE, 32, 3, true, FOURCC('F', 'L', '3', '2')},
        {0xFFFE, 8, 6, false, FOURCC('A', 'L', 'A', 'W')}, {0xFFFE, 8, 7, true, FOURCC('U', 'L', 'A', 'W')},
        {0xFFFE, 16, 9, false, FOURCC('?', '?', '?', '?')},
    };
    for (const Case &c : cases) {
        Bytes fmt;
        // One channel at 8000 Hz, so a frame has bits / 8 bytes and a second 8000 times that.
        fmt.le16(c.tag).le16(1).le32(8000).le32(8000 * c.bits / 8).le16(c.bits / 8).le16(c.bits);
        if (c.guid1) {
            fmt.le16(22).le16(c.bits).le32(4);
            // Only the GUID's first three fields have a byte order to swap. Its last eight bytes
            // are a plain sequence and stay the same in both forms.
            if (c.swapped) fmt.be32(c.guid1).be16(0).be16(0x10).raw(tail);
            else fmt.le32(c.guid1).le16(0).le16(0x10).raw(tail);
        }
        Bytes file;
        // The RIFF size is 0 in this and other hand-made files, and reading succeeds all the same,
        // so the readers do not depend on it. The "fmt " size follows from what was built: 16
        // bytes, or 40 for the extensible form.
        file.code("RIFF").le32(0).code("WAVE").code("fmt ").le32(static_cast<uint32_t>(fmt.s.size())).raw(fmt.s);
        file.code("data").le32(8).zeros(8);
        // A new capture for each row, so that a message from an earlier row cannot be counted for
        // this one.
        ruxtest::ConsoleCapture console;
        t_sndfile_info i;
        ASSERT_EQ(info("f.wav", file.s, FOURCC('W', 'A', 'V', 'E'), &i), 0) << c.tag << "/" << c.bits;
        EXPECT_EQ(i.format, c.format) << c.tag << "/" << c.bits << "/" << c.guid1;
        EXPECT_EQ(i.samplesize, c.bits / 8);
        EXPECT_EQ(console.contains("wave_parse: unknown WAVE_FORMAT_EXTENSIBLE SubFormat"), c.tag == 2);
    }
}

TEST_F(SndfileTest, LongFmtChunksAndOddChunksAreSkippedWhole) {
    // A 50-byte "fmt " chunk (extra fields after the GUID), then an odd-sized chunk with its pad byte.
    Bytes fmt;
    // The usual 16 bytes, then an extension that gives its size as 32: the 22 known bytes and the
    // 10 zeros appended below. 16 + 2 + 32 = 50.
    fmt.le16(0xFFFE).le16(2).le32(96000).le32(96000 * 8).le16(8).le16(32).le16(32).le16(32).le32(3);
    fmt.le32(3).le16(0).le16(0x10).raw(std::string("\x80\x00\x00\xAA\x00\x38\x9B\x71", 8)).zeros(10);
    ASSERT_EQ(fmt.s.size(), 50u);
    Bytes file;
    file.code("RIFF").le32(0).code("WAVE").code("fmt ").le32(50).raw(fmt.s);
    // The size says 3 but the chunk takes 4 bytes, since chunks start on even offsets. A reader
    // that skipped only 3 would look for "data" one byte too early.
    file.code("LIST").le32(3).raw("abc").zeros(1);
    file.code("data").le32(16).zeros(16);
    t_sndfile_info i;
    // The type '.WAV' leads to the same reader as 'WAVE'.
    ASSERT_EQ(info("long.wav", file.s, FOURCC('.', 'W', 'A', 'V'), &i), 0);
    EXPECT_EQ(i.format, FOURCC('F', 'L', '3', '2'));
    EXPECT_EQ(i.sr, 96000);
    EXPECT_EQ(i.channels, 2);
    // The RIFF header, the "fmt " and LIST chunks with their 8-byte heads and padding, then the
    // head of the data chunk: 90 in all.
    EXPECT_EQ(i.dataoffset, 12u + 58u + 12u + 8u);
    EXPECT_EQ(i.frames, 2u);
}

TEST_F(SndfileTest, AiffcFloatHeaderBytesAndReading) {
    const std::string h = written(FOURCC('A', 'I', 'F', 'F'), 1000, 1, 4, 44100, FOURCC('F', 'L', '3', '2'));
    Bytes expected;
    // Float samples turn the form into AIFC, which adds the FVER chunk and the compression type.
    // 12 + 12 + 32 + 16 = 72 header bytes, so the FORM size is 72 + 1000 - 8 = 1064.
    expected.code("FORM").be32(1064).code("AIFC").code("FVER").be32(4).be32(0xA2805140);
    // COMM gives 16 bits although the samples have 32; the reader must take the 4 bytes from
    // "fl32". 250 is the frame count, 1000 / 4.
    expected.code("COMM").be32(24).be16(1).be32(250).be16(16).ext80(44100).code("fl32").be16(0);
    // The SSND size counts its offset and block size fields too, hence 8 more than the data.
    expected.code("SSND").be32(1008).be32(0).be32(0);
    EXPECT_EQ(hex(h), hex(expected.s));
    EXPECT_EQ(h.size(), 72u);  // FORM size + 8 - data

    t_sndfile_info i;
    ASSERT_EQ(info("f.aif", h + std::string(1000, '\0'), FOURCC('A', 'I', 'F', 'F'), &i), 0);
    EXPECT_EQ(i.format, FOURCC('F', 'L', '3', '2'));
    EXPECT_EQ(i.samplesize, 4);
    EXPECT_EQ(i.channels, 1);
    EXPECT_EQ(i.sr, 44100);
    EXPECT_EQ(i.bigendian, 1);
    EXPECT_EQ(i.datasize, 1000u);
    EXPECT_EQ(i.dataoffset, 72u);
    EXPECT_EQ(i.frames, 250u);
}

TEST_F(SndfileTest, PlainAiffHeaderBytesAndReading) {
    const std::string h = written(FOURCC('A', 'I', 'F', 'F'), 1200, 2, 3, 22050, kNone);
    Bytes expected;
    // Integer samples keep the plain AIFF form, without FVER or a compression type: 12 + 26 + 16 =
    // 54 header bytes, and 54 + 1200 - 8 = 1246.
    expected.code("FORM").be32(1246).code("AIFF");
    expected.code("COMM").be32(18).be16(2).be32(200).be16(24).ext80(22050);
    expected.code("SSND").be32(1208).be32(0).be32(0);
    EXPECT_EQ(hex(h), hex(expected.s));

    t_sndfile_info i;
    // Asked for as 'AIFC' although the form is AIFF: the form in the file decides, not the type
    // passed in.
    ASSERT_EQ(info("p.aiff", h + std::string(1200, '\0'), FOURCC('A', 'I', 'F', 'C'), &i), 0);
    EXPECT_EQ(i.format, kNone);
    EXPECT_EQ(i.samplesize, 3);
    EXPECT_EQ(i.channels, 2);
    EXPECT_EQ(i.sr, 22050);
    EXPECT_EQ(i.dataoffset, 54u);
    EXPECT_EQ(i.frames, 200u);
}

TEST_F(SndfileTest, AiffcCompressionTypes) {
    // The compression type overrules the bits in COMM where it names a size: "in24" gives 3 bytes
    // in spite of 16 bits, while "NONE" follows the bits. Only "sowt" makes the samples
    // little-endian. An unknown type does not fail the call: its code becomes the format, the size
    // comes from the bits, and the console gets a message.
    struct Case {
        const char *type;
        uint16_t bits;
        t_fourcc format;
        int32_t bytes;
        int32_t bigendian;
    } cases[] = {
        {"sowt", 16, kNone, 2, 0},
        {"NONE", 16, kNone, 2, 1},
        {"NONE", 24, kNone, 3, 1},
        {"in24", 16, kNone, 3, 1},
        {"IN32", 16, kNone, 4, 1},
        {"fl64", 16, FOURCC('F', 'L', '6', '4'), 8, 1},
        {"alaw", 16, FOURCC('A', 'L', 'A', 'W'), 1, 1},
        {"ULAW", 16, FOURCC('U', 'L', 'A', 'W'), 1, 1},
        {"ima4", 16, FOURCC('i', 'm', 'a', '4'), 2, 1},
    };
    for (const Case &c : cases) {
        Bytes file;
        file.code("FORM").be32(0).code("AIFC");
        file.code("COMM").be32(24).be16(2).be32(4).be16(c.bits).ext80(32000).code(c.type).be16(0);
        file.code("SSND").be32(24).be32(0).be32(0).zeros(16);
        ruxtest::ConsoleCapture console;
        t_sndfile_info i;
        ASSERT_EQ(info("c.aifc", file.s, FOURCC('A', 'I', 'F', 'C'), &i), 0) << c.type;
        EXPECT_EQ(i.format, c.format) << c.type;
        EXPECT_EQ(i.samplesize, c.bytes) << c.type;
        EXPECT_EQ(i.bigendian, c.bigendian) << c.type;
        EXPECT_EQ(console.contains("Unsupported AIFF format"), std::string(c.type) == "ima4");
    }
}

TEST_F(SndfileTest, SsndOffsetMovesTheDataStart) {
    Bytes file;
    file.code("FORM").be32(0).code("AIFF");
    file.code("COMM").be32(18).be16(1).be32(6).be16(16).ext80(8000);
    // The size covers the two fields (8), the 4 bytes to skip and 12 bytes of samples. The data
    // therefore starts 4 bytes later and holds 24 - 8 - 4 = 12 bytes, six 16-bit frames.
    file.code("SSND").be32(8 + 4 + 12).be32(4).be32(0).zeros(4).zeros(12);
    t_sndfile_info i;
    ASSERT_EQ(info("o.aif", file.s, FOURCC('A', 'I', 'F', 'F'), &i), 0);
    EXPECT_EQ(i.dataoffset, 12u + 26u + 16u + 4u);
    EXPECT_EQ(i.datasize, 12u);
    EXPECT_EQ(i.frames, 6u);

    // An offset past the chunk's data leaves no data.
    Bytes bad;
    bad.code("FORM").be32(0).code("AIFF");
    bad.code("COMM").be32(18).be16(1).be32(6).be16(16).ext80(8000);
    // Taking the offset of 100 from the 4 bytes present would go below zero, which an unsigned
    // size shows as a huge number. The call still succeeds, with a size of 0.
    bad.code("SSND").be32(8 + 4).be32(100).be32(0).zeros(4);
    ASSERT_EQ(info("o2.aif", bad.s, FOURCC('A', 'I', 'F', 'F'), &i), 0);
    EXPECT_EQ(i.datasize, 0u);
}

TEST_F(SndfileTest, InstrumentAndMarkerBlocksInMachineOrder) {
    Bytes file;
    file.code("FORM").be32(0).code("AIFF");
    file.code("COMM").be32(18).be16(1).be32(0).be16(16).ext80(44100);
    // INST: base note .. high velocity (6 bytes), gain, sustain loop, release loop.
    file.code("INST").be32(20).raw(std::string("\x3c\x00\x00\x7f\x01\x7f", 6)).be16(0xFFFA).be16(1).be16(2).be16(3);
    file.be16(0x0102).be16(0x0304).be16(0x0506);
    // MARK: two markers, the first with an odd name length (no pad), the second with "ab" and a pad.
    file.code("MARK").be32(2 + 10 + 10).be16(2);
    // The literal is split after \x03 because a, b and c are hex digits too and would otherwise be
    // read as part of the escape.
    file.be16(1).be32(0x00010203).raw(std::string("\x03" "abc", 4));
    file.be16(2).be32(70000).raw(std::string("\x02" "ab", 3)).zeros(1);
    file.code("SSND").be32(8).be32(0).be32(0);
    t_sndfile_info i;
    ASSERT_EQ(info("m.aif", file.s, FOURCC('A', 'I', 'F', 'F'), &i), 0);
    ASSERT_NE(i.instrument, nullptr);
    ASSERT_NE(i.markers, nullptr);
    EXPECT_GE(sysmem_ptrsize(i.instrument), 28u);
    EXPECT_GE(sysmem_ptrsize(i.markers), 272u);

    // Fields such as the one at offset 22 are not aligned for their type, so they are copied out
    // with memcpy rather than read through a cast pointer.
    auto u16 = [](const char *p) { uint16_t v; std::memcpy(&v, p, 2); return v; };
    auto u32 = [](const char *p) { uint32_t v; std::memcpy(&v, p, 4); return v; };
    // Both blocks keep the chunk's 8-byte head in front of its contents, so an offset here is the
    // one in the chunk plus 8: the gain, after 6 single bytes, is at 14.
    EXPECT_EQ(std::string(i.instrument, 4), "INST");
    EXPECT_EQ(u32(i.instrument + 4), 20u);
    // 0xFFFA, swapped to machine order and read as signed, is -6.
    EXPECT_EQ(static_cast<int16_t>(u16(i.instrument + 14)), -6);
    EXPECT_EQ(u16(i.instrument + 16), 1);
    EXPECT_EQ(u16(i.instrument + 18), 2);
    EXPECT_EQ(u16(i.instrument + 20), 3);
    EXPECT_EQ(std::string(i.instrument + 22, 2), std::string("\x01\x02", 2));  // release loop as in the file

    EXPECT_EQ(u32(i.markers + 4), 22u);
    EXPECT_EQ(u16(i.markers + 8), 2);
    // Each marker is an id (2), a position (4) and the name with its length byte. The first starts
    // at 10 and its name fills 4 bytes, so the second starts at 20.
    EXPECT_EQ(u16(i.markers + 10), 1);
    EXPECT_EQ(u32(i.markers + 12), 0x00010203u);
    EXPECT_EQ(std::string(i.markers + 16, 4), "\x03" "abc");
    EXPECT_EQ(u16(i.markers + 20), 2);
    EXPECT_EQ(u32(i.markers + 22), 70000u);
    // After a successful call the blocks belong to the caller.
    sysmem_freeptr(i.instrument);
    sysmem_freeptr(i.markers);
}

TEST_F(SndfileTest, MarkerCountBeyondTheChunkIsBounded) {
    Bytes file;
    file.code("FORM").be32(0).code("AIFF");
    file.code("COMM").be32(18).be16(1).be32(0).be16(16).ext80(44100);
    // The count claims 5000 markers; the chunk holds one and a half.
    file.code("MARK").be32(2 + 8 + 4).be16(5000);
    file.be16(7).be32(99).raw(std::string("\x01" "x", 2));
    file.be16(8).be16(0);
    file.code("SSND").be32(8).be32(0).be32(0);
    ruxtest::ConsoleCapture console;
    t_sndfile_info i;
    ASSERT_EQ(info("b.aif", file.s, FOURCC('A', 'I', 'F', 'F'), &i), 0);
    ASSERT_NE(i.markers, nullptr);
    uint16_t count;
    std::memcpy(&count, i.markers + 8, 2);
    // The count in the block is lowered to the markers really there, so code that walks the block
    // by it stays inside.
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(console.contains("sndfile_info: the marker chunk holds 1 of its 5000 markers"));
    sysmem_freeptr(i.markers);
}

TEST_F(SndfileTest, SndHeaderBytesEncodingsAndOpenEndedData) {
    const std::string h = written(FOURCC('U', 'L', 'A', 'W'), 800, 2, 2, 8000, kNone);
    Bytes expected;
    // The fields are the data offset (24, the header's own length), the data size, the encoding (3
    // for 16-bit integers), the rate and the channels.
    expected.code(".snd").be32(24).be32(800).be32(3).be32(8000).be32(2);
    EXPECT_EQ(hex(h), hex(expected.s));

    // Sample size and format together choose the encoding. The last row has a size with no
    // encoding of its own: 5 bytes are written as encoding 3, so the reader answers 2.
    struct Case {
        long bytes;
        t_fourcc format;
        uint32_t encoding;
    } cases[] = {
        {1, FOURCC('U', 'L', 'A', 'W'), 1}, {1, kNone, 2}, {2, kNone, 3}, {3, kNone, 4},
        {4, kNone, 5}, {4, FOURCC('F', 'L', '3', '2'), 6}, {8, FOURCC('F', 'L', '6', '4'), 7}, {5, kNone, 3},
    };
    for (const Case &c : cases) {
        std::string w = written(FOURCC('U', 'L', 'A', 'W'), 0, 1, c.bytes, 8000, c.format);
        ASSERT_EQ(w.size(), 24u);
        // The encoding is the fourth 32-bit field, after the magic word, the data offset and the
        // data size.
        EXPECT_EQ(hex(w.substr(12, 4)), hex(Bytes().be32(c.encoding).s)) << c.bytes;
        t_sndfile_info i;
        ASSERT_EQ(info("e.snd", w, FOURCC('N', 'x', 'T', 'S'), &i), 0);
        EXPECT_EQ(i.format, c.format);
        EXPECT_EQ(i.samplesize, c.bytes == 5 ? 2 : c.bytes);
        EXPECT_EQ(i.bigendian, 1);
    }

    Bytes open;
    // A size of 0xFFFFFFFF means the length is unknown, so the data is what remains of the file:
    // 132 bytes less the offset of 32 leaves 100. The offset also skips the 8 extra bytes after
    // the header.
    open.code(".snd").be32(32).be32(0xFFFFFFFF).be32(3).be32(11025).be32(1).zeros(8).zeros(100);
    t_sndfile_info i;
    ASSERT_EQ(info("open.au", open.s, FOURCC('U', 'L', 'A', 'W'), &i), 0);
    EXPECT_EQ(i.datasize, 100u);
    EXPECT_EQ(i.dataoffset, 32u);
    EXPECT_EQ(i.frames, 50u);
    EXPECT_EQ(i.sr, 11025);
}

TEST_F(SndfileTest, FailuresAnswerNonZeroAndKeepNothing) {
    t_sndfile_info i;
    EXPECT_NE(sndfile_info("missing.wav", tree.id(), FOURCC('W', 'A', 'V', 'E'), &i), 0);
    // Wrong form types and magic words.
    EXPECT_EQ(info("x.wav", Bytes().code("RIFF").le32(4).code("AVI ").s, FOURCC('W', 'A', 'V', 'E'), &i), -1);
    EXPECT_EQ(info("x.aif", Bytes().code("FORM").be32(4).code("8SVX").s, FOURCC('A', 'I', 'F', 'F'), &i), -1);
    EXPECT_EQ(info("x.snd", Bytes().code(".sne").zeros(20).s, FOURCC('N', 'x', 'T', 'S'), &i), -1);
    // The magic word is right, but the file ends before the rest of the 24-byte header.
    EXPECT_EQ(info("short.snd", ".snd", FOURCC('N', 'x', 'T', 'S'), &i), -1);
    // An unknown encoding leaves no sample size; channels 0 fails too.
    EXPECT_EQ(info("y.snd", Bytes().code(".snd").be32(24).be32(0).be32(27).be32(8000).be32(1).s,
                   FOURCC('N', 'x', 'T', 'S'), &i), -1);
    EXPECT_EQ(info("z.snd", Bytes().code(".snd").be32(24).be32(0).be32(3).be32(8000).be32(0).s,
                   FOURCC('N', 'x', 'T', 'S'), &i), -1);
    // A type no reader knows, and a suffix that names no registered type.
    EXPECT_EQ(info("t.txt", "RIFF", FOURCC('T', 'E', 'X', 'T'), &i), -1);
    // The header itself is good and would be read with the type 'WAVE'; it is the type 0, which
    // leaves the choice to the suffix, that makes this fail.
    EXPECT_EQ(info("u.wav", written(FOURCC('W', 'A', 'V', 'E'), 0, 1, 2, 8000, kNone, "u.wav"), 0, &i), -1);
    // With neither a type nor a suffix to go by the answer is 1, not the -1 of a header that was
    // refused.
    EXPECT_EQ(info("nosuffix", "", 0, &i), 1);
    // A failing AIFF with a marker chunk leaves no block behind (the leak check sees it).
    Bytes nochannels;
    // Without a COMM chunk there are no channels, so the call fails after the MARK chunk has been
    // met.
    nochannels.code("FORM").be32(0).code("AIFF").code("MARK").be32(2).be16(0);
    EXPECT_EQ(info("n.aif", nochannels.s, FOURCC('A', 'I', 'F', 'F'), &i), -1);
    // On failure the pointer is null, so a caller has nothing to free.
    EXPECT_EQ(i.markers, nullptr);
}

TEST_F(SndfileTest, UnknownFormatsAndWriteErrorsAreReported) {
    char memory[64] = {};
    t_sysfile *readonly = nullptr;
    // The file lies on the local array, which must outlive it; sysfile_close comes before the end
    // of the test.
    ASSERT_EQ(sysfile_openptrsize(memory, sizeof memory, 0, &readonly), 0);
    EXPECT_EQ(sndfile_writeheader(&readonly, FOURCC('M', 'P', '3', ' '), 0, 1, 2, 8000, kNone), -1);
    // The capture starts after the unknown type was tried, so the single line counted below comes
    // from the failed WAVE write: one message for the whole header, not one per field.
    ruxtest::ConsoleCapture console;
    EXPECT_NE(sndfile_writeheader(&readonly, FOURCC('W', 'A', 'V', 'E'), 0, 1, 2, 8000, kNone), 0);
    EXPECT_EQ(console.lines().size(), 1u);
    sysfile_close(readonly);
    t_sysfile *none = nullptr;
    // A null file and a null pointer to the file are both answered with an error, in the WAVE and
    // the AIFF writer alike.
    EXPECT_NE(sndfile_writeheader(&none, FOURCC('W', 'A', 'V', 'E'), 0, 1, 2, 8000, kNone), 0);
    EXPECT_NE(sndfile_writeheader(nullptr, FOURCC('A', 'I', 'F', 'F'), 0, 1, 2, 8000, kNone), 0);
}

}  // namespace
