// Movies in containers whose index lists only some samples (Matroska and WebM keep cue points of
// key frames; FLV keeps none or a few): every sample is found, stepping visits each one in
// turn at the times ffprobe reads, and the frame in the middle is drawn as ffmpeg decodes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movie_files.h"
#include "platform/movie_opened.h"
#include "platform/movie/plat_movie.h"

namespace {

using namespace plat::movie;
using movietest::fw;
using movietest::max_difference;
using movietest::Opened;

struct Container {
    const char *name;
    std::vector<std::string> args;
};

// Two seconds of the test picture at 30 frames a second (a key frame every ten) in each container.
const Container kContainers[] = {
    {"sound.mkv",
     {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
      "-t", "2", "-c:v", "libx264", "-g", "10", "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "libvorbis"}},
    {"vp8.webm",
     {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-t", "2", "-c:v", "libvpx", "-g", "10", "-b:v", "400k", "-deadline", "realtime", "-cpu-used", "16", "-threads", "1"}},
    {"spark.flv",
     {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-f", "lavfi", "-i", "sine=sample_rate=44100", "-t", "2",
      "-c:v", "flv", "-g", "10", "-c:a", "adpcm_swf"}},
};

void PrintTo(const Container &c, std::ostream *os) { *os << c.name; }

class MovieContainers : public ::testing::TestWithParam<Container> {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(fw().initialize(2), kOk); }
};

TEST_P(MovieContainers, EverySampleIsFoundSteppedAndDrawn) {
    const Container &c = GetParam();
    const std::string path = movietest::made(c.name, c.args);
    ASSERT_FALSE(path.empty()) << "ffmpeg could not make " << c.name;
    const std::vector<long> probed = movietest::ffprobe_packet_times(path, "v");
    ASSERT_EQ(probed.size(), 60u);

    Opened m(path);
    ASSERT_EQ(m.err, kOk);
    Track video = nullptr;
    for (int32_t i = 1; i <= fw().movie_track_count(m.movie); ++i)
        if (fw().media_type(fw().track_media(fw().movie_track(m.movie, i))) == kVideoMedia) video = fw().movie_track(m.movie, i);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(fw().media_sample_count(fw().track_media(video)), 60);
    // These containers count in milliseconds, as does the movie made of them.
    ASSERT_EQ(fw().movie_timescale(m.movie), 1000);

    // The movie begins with its first picture (the sound of the Matroska file begins a little
    // before it), so a sample's movie time is its presentation time less the first picture's.
    std::vector<long> expected;
    for (long t : probed) expected.push_back(t - probed.front());
    const FourCC kind = kVideoMedia;
    std::vector<long> stepped;
    TimeValue t = 0, next = 0;
    int16_t flags = kNextMediaSample | kNextEdgeOK;
    for (int guard = 0; guard < 100; ++guard, flags = kNextMediaSample) {
        ASSERT_EQ(fw().movie_next_time(m.movie, flags, &kind, 1, t, kFixedOne, &next, nullptr), kOk);
        if (next < 0) break;
        stepped.push_back(next);
        t = next;
    }
    EXPECT_EQ(stepped, expected);

    const std::string middle = movietest::ffmpeg_frame(path, 30, "argb");
    ASSERT_EQ(middle.size(), 320u * 240u * 4u);
    m.world_for_box(k32ARGB);
    fw().movie_set_time(m.movie, static_cast<TimeValue>(expected[30]));
    ASSERT_EQ(fw().movie_task(m.movie, 0), kOk);
    EXPECT_LE(max_difference(m.pixels(4), middle), 2);
    // And again after a frame further on was drawn, so the frame is reached by seeking back.
    fw().movie_set_time(m.movie, static_cast<TimeValue>(expected[55]));
    ASSERT_EQ(fw().movie_task(m.movie, 0), kOk);
    fw().movie_set_time(m.movie, static_cast<TimeValue>(expected[30]));
    ASSERT_EQ(fw().movie_task(m.movie, 0), kOk);
    EXPECT_LE(max_difference(m.pixels(4), middle), 2);
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieContainers, ::testing::ValuesIn(kContainers),
                         [](const ::testing::TestParamInfo<Container> &info) {
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (ch == '.') ch = '_';
                             return n;
                         });

}  // namespace
