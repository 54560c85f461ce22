// A movie's sound taken out through the audio-extraction entry points: interleaved 32-bit float
// (either byte order) and 16-bit samples, at the rate and channel count asked for, from the time
// asked for, as ffmpeg itself decodes and converts the same file; and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/movie_files.h"
#include "platform/movie_opened.h"
#include "platform/movie/plat_movie.h"

namespace {

using namespace plat::movie;
using movietest::fw;
using movietest::Opened;

// The six entry points as the sound output binds them.
struct Entries {
    AudioExtractionBeginFn begin = nullptr;
    AudioExtractionEndFn end = nullptr;
    AudioExtractionFillBufferFn fill = nullptr;
    AudioExtractionGetPropertyFn get = nullptr;
    AudioExtractionGetPropertyInfoFn info = nullptr;
    AudioExtractionSetPropertyFn set = nullptr;
    Entries() {
        begin = reinterpret_cast<AudioExtractionBeginFn>(fw().extension("MovieAudioExtractionBegin"));
        end = reinterpret_cast<AudioExtractionEndFn>(fw().extension("MovieAudioExtractionEnd"));
        fill = reinterpret_cast<AudioExtractionFillBufferFn>(fw().extension("MovieAudioExtractionFillBuffer"));
        get = reinterpret_cast<AudioExtractionGetPropertyFn>(fw().extension("MovieAudioExtractionGetProperty"));
        info = reinterpret_cast<AudioExtractionGetPropertyInfoFn>(fw().extension("MovieAudioExtractionGetPropertyInfo"));
        set = reinterpret_cast<AudioExtractionSetPropertyFn>(fw().extension("MovieAudioExtractionSetProperty"));
    }
};

// Two seconds of a different tone on each channel beside the test picture.
std::string sound_movie(const std::string &name, const std::string &codec) {
    return movietest::made(name, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30", "-f", "lavfi", "-i",
                                  "aevalsrc=0.5*sin(440*2*PI*t)|0.5*sin(660*2*PI*t):s=44100", "-t", "2", "-c:v", "mjpeg",
                                  "-c:a", codec});
}

// ffmpeg's decode of the file's whole sound in a raw sample format ("f32le", "f32be", "s16le"),
// with the rate and channel count, from `from` seconds on.
std::string ffmpeg_sound(const std::string &file, const std::string &format, int rate, int channels, double from) {
    const std::string out = movietest::folder() + "/sound-" + format + ".raw";
    if (movietest::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file, "-vn", "-ar", std::to_string(rate), "-ac",
                        std::to_string(channels), "-f", format, out}) != 0)
        return std::string();
    const size_t bytes = static_cast<size_t>(format == "s16le" ? 2 : 4) * static_cast<size_t>(channels);
    const size_t skipped = static_cast<size_t>(std::llround(from * rate)) * bytes;
    const std::string all = movietest::read_file(out);
    return all.size() > skipped ? all.substr(skipped) : std::string();
}

struct Case {
    const char *name;
    const char *codec;     // of the movie's sound
    uint32_t flags;        // of the description asked for
    uint32_t bits;
    uint32_t channels;
    double rate;
    double from;           // seconds
    const char *ffmpeg_format;
};

const Case kCases[] = {
    {"float_as_recorded", "pcm_s16le", kAudioFloat | kAudioPacked, 32, 2, 44100, 0, "f32le"},
    {"float_big_endian_48k", "pcm_s16le", kAudioFloat | kAudioBigEndian | kAudioPacked, 32, 2, 48000, 1.0, "f32be"},
    {"int16_mono_22k", "pcm_s16le", kAudioSignedInteger | kAudioPacked, 16, 1, 22050, 0.5, "s16le"},
    {"int16_from_aac", "aac", kAudioSignedInteger | kAudioPacked, 16, 2, 44100, 0.25, "s16le"},
};

class MovieAudio : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(fw().initialize(2), kOk); }
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

TEST_P(MovieAudio, SoundComesOutAsFfmpegDecodesIt) {
    const Case &c = GetParam();
    const std::string path = sound_movie(std::string("sound-") + c.codec + ".mov", c.codec);
    ASSERT_FALSE(path.empty());
    const std::string expected = ffmpeg_sound(path, c.ffmpeg_format, static_cast<int>(c.rate), static_cast<int>(c.channels), c.from);
    ASSERT_FALSE(expected.empty());

    Entries e;
    ASSERT_TRUE(e.begin && e.end && e.fill && e.get && e.info && e.set);
    Opened m(path);
    ASSERT_EQ(m.err, kOk);
    AudioExtraction x = nullptr;
    ASSERT_EQ(e.begin(m.movie, 0, &x), kOk);
    ASSERT_NE(x, nullptr);

    AudioStreamDescription d;
    size_t used = 0;
    ASSERT_EQ(e.get(x, kExtractionAudio, kPropStreamDescription, sizeof d, &d, &used), kOk);
    EXPECT_EQ(used, sizeof d);
    EXPECT_EQ(d.sample_rate, 44100.0) << "the track's own rate";
    EXPECT_EQ(d.channels, 2u);
    EXPECT_EQ(d.format, kLinearPCM);
    d.flags = c.flags;
    d.bits = c.bits;
    d.channels = c.channels;
    d.sample_rate = c.rate;
    d.bytes_per_frame = d.bytes_per_packet = c.channels * c.bits / 8;
    ASSERT_EQ(e.set(x, kExtractionAudio, kPropStreamDescription, sizeof d, &d), kOk);
    TimeRecord start;
    start.scale = 600;
    start.value = static_cast<int64_t>(c.from * 600);
    ASSERT_EQ(e.set(x, kExtractionMovie, kPropCurrentTime, sizeof start, &start), kOk);

    // Fill in chunks of an odd size, as a caller with its own buffer does.
    std::string got;
    std::vector<uint8_t> buffer(1000 * d.bytes_per_frame);
    uint32_t flags = 0;
    for (int guard = 0; guard < 1000 && !(flags & kExtractionComplete); ++guard) {
        AudioBufferList list;
        list.count = 1;
        list.buffers[0].channels = c.channels;
        list.buffers[0].size = static_cast<uint32_t>(buffer.size());
        list.buffers[0].data = buffer.data();
        uint32_t frames = 1000;
        ASSERT_EQ(e.fill(x, &frames, &list, &flags), kOk);
        ASSERT_EQ(list.buffers[0].size, frames * d.bytes_per_frame);
        got.append(reinterpret_cast<const char *>(buffer.data()), list.buffers[0].size);
    }
    EXPECT_TRUE(flags & kExtractionComplete);
    TimeRecord now;
    ASSERT_EQ(e.get(x, kExtractionMovie, kPropCurrentTime, sizeof now, &now, nullptr), kOk);
    EXPECT_NEAR(static_cast<double>(now.value) / now.scale, c.from + static_cast<double>(got.size()) / d.bytes_per_frame / c.rate,
                0.002);
    ASSERT_EQ(e.end(x), kOk);

    // As many frames as ffmpeg gives up to the sound track's end (two seconds: a coder's padding
    // after it is no part of the track), and sample for sample what it gives (within the last bit).
    const size_t track_end = static_cast<size_t>(std::llround((2.0 - c.from) * c.rate)) * d.bytes_per_frame;
    EXPECT_EQ(got.size(), std::min(expected.size(), track_end));
    // (A coder's last frames before the track's end, cut where the track ends, decode a little
    // otherwise than where the whole sound goes on into the coder's padding.)
    const size_t tail = 2048 * c.channels * (c.bits / 8);
    const size_t n = (std::min(got.size(), expected.size()) - tail) / (c.bits / 8);
    double worst = 0;
    for (size_t i = 0; i < n; ++i) {
        double a = 0, b = 0;
        if (c.bits == 16) {
            int16_t va, vb;
            std::memcpy(&va, got.data() + i * 2, 2);
            std::memcpy(&vb, expected.data() + i * 2, 2);
            a = va / 32768.0;
            b = vb / 32768.0;
        } else {
            uint8_t ba[4], bb[4];
            std::memcpy(ba, got.data() + i * 4, 4);
            std::memcpy(bb, expected.data() + i * 4, 4);
            if (c.flags & kAudioBigEndian) {
                std::swap(ba[0], ba[3]), std::swap(ba[1], ba[2]);
                std::swap(bb[0], bb[3]), std::swap(bb[1], bb[2]);
            }
            float fa, fb;
            std::memcpy(&fa, ba, 4);
            std::memcpy(&fb, bb, 4);
            a = fa;
            b = fb;
        }
        worst = std::max(worst, std::fabs(a - b));
    }
    EXPECT_LE(worst, 1.0 / 32768) << "largest difference of a sample";
}

INSTANTIATE_TEST_SUITE_P(Formats, MovieAudio, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST_F(MovieAudio, WhatCannotBeExtractedIsRefused) {
    Entries e;
    ASSERT_TRUE(e.begin && e.set && e.end);
    AudioExtraction x = nullptr;
    Opened silent(movietest::mjpeg_movie());
    ASSERT_EQ(silent.err, kOk);
    EXPECT_EQ(e.begin(silent.movie, 0, &x), kErrInvalidMedia) << "a movie without sound";
    EXPECT_EQ(x, nullptr);
    EXPECT_EQ(e.begin(nullptr, 0, &x), kErrInvalidMovie);

    const std::string path = sound_movie("sound-pcm_s16le.mov", "pcm_s16le");
    ASSERT_FALSE(path.empty());
    Opened m(path);
    ASSERT_EQ(e.begin(m.movie, 0, &x), kOk);
    AudioStreamDescription d;
    ASSERT_EQ(e.get(x, kExtractionAudio, kPropStreamDescription, sizeof d, &d, nullptr), kOk);
    struct Bad {
        const char *what;
        void (*spoil)(AudioStreamDescription &);
    } bad[] = {
        {"samples of each channel apart", [](AudioStreamDescription &v) { v.flags |= kAudioNonInterleaved; }},
        {"24-bit samples", [](AudioStreamDescription &v) { v.bits = 24, v.bytes_per_frame = v.bytes_per_packet = 6; }},
        {"a frame size that does not add up", [](AudioStreamDescription &v) { v.bytes_per_frame = 7; }},
        {"no channels", [](AudioStreamDescription &v) { v.channels = 0; }},
        {"no rate", [](AudioStreamDescription &v) { v.sample_rate = 0; }},
        {"not linear samples", [](AudioStreamDescription &v) { v.format = fourcc('a', 'a', 'c', ' '); }},
    };
    for (const Bad &b : bad) {
        AudioStreamDescription v = d;
        b.spoil(v);
        EXPECT_EQ(e.set(x, kExtractionAudio, kPropStreamDescription, sizeof v, &v), kErrParam) << b.what;
    }
    AudioStreamDescription kept;
    ASSERT_EQ(e.get(x, kExtractionAudio, kPropStreamDescription, sizeof kept, &kept, nullptr), kOk);
    EXPECT_EQ(std::memcmp(&kept, &d, sizeof d), 0) << "a refused description changes nothing";
    TimeRecord before;
    before.scale = 600;
    before.value = -1;
    EXPECT_EQ(e.set(x, kExtractionMovie, kPropCurrentTime, sizeof before, &before), kErrParam);
    EXPECT_EQ(e.set(x, fourcc('x', 'y', 'z', 'w'), kPropCurrentTime, sizeof before, &before), kErrUnknownSelector);
    EXPECT_EQ(e.end(x), kOk);
}

}  // namespace
