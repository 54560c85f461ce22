// The movie framework's FFmpeg back end reading movies: a file opens as a movie of tracks with
// its time scale and duration, the task draws the frame of the current time into the movie's
// world as ffmpeg itself decodes it, interesting times step from sample to sample, and files
// that are no movies give errors.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "common/movie_files.h"
#include "platform/movie_opened.h"
#include "platform/movie/plat_movie.h"

namespace {

using namespace plat::movie;

using movietest::fw;
using movietest::max_difference;
using movietest::Opened;

// These tests need no folder per test: the movies they read come from the movietest helpers, and
// the framework is set up once for them all.
class MoviePlay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(fw().initialize(2), kOk); }
};

TEST_F(MoviePlay, AMovieFileOpensWithItsTracksTimeAndSize) {
    const std::string path = movietest::mjpeg_movie();
    ASSERT_FALSE(path.empty()) << "ffmpeg could not make the test movie";
    Opened m(path);
    ASSERT_EQ(m.err, kOk);
    const TimeScale scale = fw().movie_timescale(m.movie);
    ASSERT_GT(scale, 0);
    // Ten frames of a thirtieth of a second last a third of a second; with a scale of 600 that is
    // 200 units.
    EXPECT_EQ(fw().movie_duration(m.movie), scale / 3) << "ten frames at 30 a second";
    ASSERT_EQ(fw().movie_track_count(m.movie), 1);
    Track t = fw().movie_track(m.movie, 1);
    Media md = fw().track_media(t);
    EXPECT_EQ(fw().media_type(md), kVideoMedia);
    EXPECT_EQ(fw().media_sample_count(md), 10);
    Fixed w = 0, h = 0;
    // Track dimensions are 16.16 fixed point, while the movie's box below is in whole pixels.
    fw().track_dimensions(t, &w, &h);
    EXPECT_EQ(w, 320 << 16);
    EXPECT_EQ(h, 240 << 16);
    Rect16 box;
    fw().movie_box(m.movie, &box);
    EXPECT_EQ(box.bottom, 240);
    EXPECT_EQ(box.right, 320);
    // Tracks count from 1, so with a single track both 2 and 0 lie outside the range and give
    // null, not an error code.
    EXPECT_EQ(fw().movie_track(m.movie, 2), nullptr);
    EXPECT_EQ(fw().movie_track(m.movie, 0), nullptr);
}

TEST_F(MoviePlay, TheTaskDrawsTheFrameOfTheCurrentTimeAsFfmpegDecodesIt) {
    const std::string path = movietest::mjpeg_movie();
    ASSERT_FALSE(path.empty());
    // Frames count from 0 here, so frame 5 is the one that starts at 5/30 of a second.
    const std::string argb = movietest::ffmpeg_frame(path, 5, "argb");
    const std::string uyvy = movietest::ffmpeg_frame(path, 5, "uyvy422");
    // The sizes are checked first, so that an ffmpeg run that gave no picture fails here and not
    // as a confusing difference in pixels.
    ASSERT_EQ(argb.size(), 320u * 240u * 4u);
    ASSERT_EQ(uyvy.size(), 320u * 240u * 2u);
    // Frame 5 has to look the same whether decoding runs forward to it or has to go back from
    // frame 9. Each pass opens the movie anew, so the second gains nothing from what the first
    // decoded.
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "reached from a later frame" : "reached from the start");
        Opened m(path);
        ASSERT_EQ(m.err, kOk);
        m.world_for_box(k32ARGB);
        const TimeScale scale = fw().movie_timescale(m.movie);
        if (backwards) {
            fw().movie_set_time(m.movie, 9 * scale / 30);
            ASSERT_EQ(fw().movie_task(m.movie, 0), kOk);
        }
        // Multiplying before dividing keeps the fraction: with a scale of 600, 5 * 600 / 30 = 100.
        fw().movie_set_time(m.movie, 5 * scale / 30);
        ASSERT_EQ(fw().movie_task(m.movie, 0), kOk);
        // Small rounding differences in the colour conversion are tolerated, so the pictures need
        // not match byte for byte.
        EXPECT_LE(max_difference(m.pixels(4), argb), 2);
    }
    Opened m(path);
    m.world_for_box(k2vuy);
    // With a scale of 600 this is 101, inside the frame that runs from 100 to 120, so a time
    // between two frame starts has to show the earlier one.
    fw().movie_set_time(m.movie, 5 * fw().movie_timescale(m.movie) / 30 + 1);  // inside frame 5
    ASSERT_EQ(fw().movie_task(m.movie, 0), kOk);
    EXPECT_LE(max_difference(m.pixels(2), uyvy), 2);
}

// Motion JPEG keeps full-range Y'CbCr with its chroma samples centred between the pixels, in
// every subsampling a camera writes; each is drawn as ffmpeg itself converts it to ARGB, at its
// own size and scaled, also when the scaler is made anew for another size (a scaler made again
// must be told the range again). H.264 places its chroma samples elsewhere, yet ffmpeg's own
// conversion takes them from the same place as for Motion JPEG.
TEST_F(MoviePlay, FullRangeMotionJpegIsDrawnAsFfmpegConvertsIt) {
    // All fields but the name are passed to ffmpeg as arguments when the movie is made.
    struct Case {
        const char *name;
        const char *picture;
        const char *codec;
        const char *pix_fmt;
        const char *siting;
    } cases[] = {
        {"j420.mov", "testsrc=size=320x240:rate=30", "mjpeg", "yuvj420p", "center"},
        {"j422.mov", "smptehdbars=size=320x240:rate=30", "mjpeg", "yuvj422p", "center"},
        {"j444.mkv", "rgbtestsrc=size=320x240:rate=30", "mjpeg", "yuvj444p", "center"},
        {"topleft.mkv", "testsrc=size=320x240:rate=30", "libx264", "yuv420p", "topleft"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = movietest::made(c.name, {"-f", "lavfi", "-i", c.picture, "-frames:v", "3", "-c:v", c.codec,
                                                          "-pix_fmt", c.pix_fmt, "-q:v", "2", "-chroma_sample_location",
                                                          c.siting});
        ASSERT_FALSE(path.empty());
        Opened m(path);
        ASSERT_EQ(m.err, kOk);
        Rect16 box;
        fw().movie_box(m.movie, &box);
        // With a scale of 600 this is 21, inside frame 1, which runs from 20 to 40; three frames
        // are encoded, so it is neither the first nor the last.
        fw().movie_set_time(m.movie, fw().movie_timescale(m.movie) / 30 + 1);
        // The movie's own size, half of it, and its own again.
        const std::string own = movietest::ffmpeg_frame(path, 1, "argb");
        const std::string half = movietest::ffmpeg_frame(path, 1, "argb", box.right / 2, box.bottom / 2);
        // The scale counts in halves: 2 gives 320 x 240 and 1 gives 160 x 120. Returning to 2
        // makes the size change twice within the same open movie.
        for (int scale : {2, 1, 2}) {
            const int width = box.right * scale / 2, height = box.bottom * scale / 2;
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            const std::string &argb = scale == 2 ? own : half;
            ASSERT_EQ(argb.size(), static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
            // The movie is detached from its world before that world is disposed of; otherwise it
            // would be left pointing at freed pixels.
            fw().movie_set_world(m.movie, nullptr);
            fw().world_dispose(m.world);
            // Rect16 runs top, left, bottom, right, so the height comes before the width.
            const Rect16 r{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
            ASSERT_EQ(fw().world_new(&m.world, k32ARGB, r), kOk);
            // The box decides the size the picture is drawn at; a new world alone would not scale
            // it.
            fw().movie_set_box(m.movie, r);
            fw().movie_set_world(m.movie, m.world);
            ASSERT_EQ(fw().movie_task(m.movie, 0), kOk);
            EXPECT_LE(max_difference(m.pixels(4), argb), 3);
        }
    }
}

TEST_F(MoviePlay, ABoxOfAnotherSizeIsScaledAndOnePartlyOutsideTheWorldIsClipped) {
    const std::string path = movietest::mjpeg_movie();
    ASSERT_FALSE(path.empty());
    const std::string half = movietest::ffmpeg_frame(path, 0, "argb", 160, 120);
    ASSERT_EQ(half.size(), 160u * 120u * 4u);
    Opened m(path);
    ASSERT_EQ(fw().world_new(&m.world, k32ARGB, Rect16{0, 0, 120, 160}), kOk);
    fw().movie_set_world(m.movie, m.world);
    fw().movie_set_box(m.movie, Rect16{0, 0, 120, 160});
    // The time was not set, so the movie stands at its start and the picture to compare with is
    // frame 0.
    ASSERT_EQ(fw().movie_task(m.movie, 0), kOk);
    const std::string whole = m.pixels(4);
    EXPECT_LE(max_difference(whole, half), 3);

    // The same picture moved 40 columns to the right: its first 120 columns land at 40..159.
    std::memset(fw().world_pixmap(m.world)->base, 0, static_cast<size_t>(fw().world_pixmap(m.world)->rowbytes & kRowBytesMask) * 120);
    // The box is still 160 x 120, so the scaling is unchanged, but its right edge at 200 lies 40
    // columns past the world's edge at 160 and has to be cut off.
    fw().movie_set_box(m.movie, Rect16{0, 40, 120, 200});
    ASSERT_EQ(fw().movie_task(m.movie, 0), kOk);
    const std::string moved = m.pixels(4);
    // The first, a middle and the last row. A row is 160 * 4 = 640 bytes: the 40 columns left of
    // the box are 160 bytes that must still be zero from the clearing, and the other 480 bytes
    // must equal the start of the unmoved row exactly.
    for (int y : {0, 60, 119}) {
        EXPECT_EQ(moved.substr(static_cast<size_t>(y) * 640, 160), std::string(160, '\0')) << "row " << y;
        EXPECT_EQ(moved.substr(static_cast<size_t>(y) * 640 + 160, 480), whole.substr(static_cast<size_t>(y) * 640, 480))
            << "row " << y;
    }
}

TEST_F(MoviePlay, InterestingTimesStepFromSampleToSample) {
    const std::string path = movietest::mjpeg_movie();
    ASSERT_FALSE(path.empty());
    Opened m(path);
    ASSERT_EQ(m.err, kOk);
    const TimeScale scale = fw().movie_timescale(m.movie);
    const TimeValue frame = scale / 30;
    const FourCC video = kVideoMedia;
    TimeValue t = 0, next = 0, length = 0;
    // The sample at the starting time itself does not count, so the search from 0 finds frame 1.
    // With a scale of 600 the answers run 20, 40 and so on up to 180, the start of the last frame.
    for (int i = 1; i < 10; ++i) {
        ASSERT_EQ(fw().movie_next_time(m.movie, kNextMediaSample, &video, 1, t, kFixedOne, &next, &length), kOk);
        EXPECT_EQ(next, i * frame);
        EXPECT_EQ(length, frame);
        t = next;
    }
    // Here t is the start of the last frame. The call succeeds and reports the missing sample as
    // time -1, so callers have to test the time as well as the error.
    ASSERT_EQ(fw().movie_next_time(m.movie, kNextMediaSample, &video, 1, t, kFixedOne, &next, nullptr), kOk);
    EXPECT_EQ(next, -1) << "no sample after the last";
    // The sign of the rate gives the direction of the search. The length may be null when it is
    // not wanted.
    ASSERT_EQ(fw().movie_next_time(m.movie, kNextMediaSample, &video, 1, t, -kFixedOne, &next, nullptr), kOk);
    EXPECT_EQ(next, 8 * frame) << "backwards";
    ASSERT_EQ(fw().movie_next_time(m.movie, kNextMediaSample | kNextEdgeOK, &video, 1, 3 * frame, kFixedOne, &next,
                                   nullptr),
              kOk);
    EXPECT_EQ(next, 3 * frame) << "the time itself counts with the edge flag";
    // One unit into frame 3, searching backwards finds the start of frame 3 and not that of frame
    // 2.
    ASSERT_EQ(fw().movie_next_time(m.movie, kNextMediaSample, &video, 1, 3 * frame + 1, -kFixedOne, &next, nullptr),
              kOk);
    EXPECT_EQ(next, 3 * frame) << "the start of the sample the time lies in";
    const FourCC sound = kSoundMedia;
    ASSERT_EQ(fw().movie_next_time(m.movie, kNextMediaSample, &sound, 1, 0, kFixedOne, &next, nullptr), kOk);
    EXPECT_EQ(next, -1) << "the movie has no sound";
    const FourCC visual = kVisual;
    // A characteristic such as kVisual may stand in the list in place of a media type.
    ASSERT_EQ(fw().movie_next_time(m.movie, kNextMediaSample, &visual, 1, 0, kFixedOne, &next, nullptr), kOk);
    EXPECT_EQ(next, frame) << "video is visual";
}

TEST_F(MoviePlay, TimeFollowsTheRateAndStaysWithinTheMovie) {
    const std::string path = movietest::mjpeg_movie();
    ASSERT_FALSE(path.empty());
    Opened m(path);
    ASSERT_EQ(m.err, kOk);
    const TimeValue duration = fw().movie_duration(m.movie);
    // A time outside the movie is moved to the nearest end and not refused: four times the
    // duration becomes the duration, and -5 becomes 0.
    fw().movie_set_time(m.movie, duration * 4);
    EXPECT_EQ(fw().movie_time(m.movie), duration);
    fw().movie_set_time(m.movie, -5);
    EXPECT_EQ(fw().movie_time(m.movie), 0);
    fw().movie_set_rate(m.movie, 4 * kFixedOne);
    // Twenty milliseconds at rate 4 are 80 ms of a movie 333 ms long. The upper bound is the
    // duration because the sleep may last longer than asked.
    usleep(20000);
    // The time has moved on although movie_task was not called: reading it is enough.
    const TimeValue moved = fw().movie_time(m.movie);
    EXPECT_GT(moved, 0);
    EXPECT_LE(moved, duration);
    fw().movie_set_rate(m.movie, 0);
    // The time is read after the rate became 0, so it is the value that has to hold still.
    const TimeValue held = fw().movie_time(m.movie);
    usleep(5000);
    EXPECT_EQ(fw().movie_time(m.movie), held) << "a still movie keeps its time";
}

TEST_F(MoviePlay, FilesThatHoldNoReadableMovieAreRefused) {
    const std::string path = movietest::mjpeg_movie();
    ASSERT_FALSE(path.empty());
    const std::string whole = movietest::read_file(path);
    ASSERT_GT(whole.size(), 2000u);
    const std::string folder = movietest::folder();
    // The bytes are written to a file of the given name, so a name that ends like a movie's must
    // not make up for content that is none.
    struct Case {
        const char *name;
        std::string bytes;
        Err expected;
    } cases[] = {
        {"truncated.mov", whole.substr(0, whole.size() / 2), kErrNoMovieFound},
        {"text.txt", "This is a text file, not a movie.\n", kErrNoMovieFound},
        {"empty.mov", "", kErrNoMovieFound},
        // A play list would make the framework open the files and addresses it names.
        {"list.m3u8", "#EXTM3U\n#EXTINF:10,\n" + path + "\n", kErrNoMovieFound},
    };
    for (const Case &c : cases) {
        const std::string file = folder + "/" + c.name;
        // The stream closes at the end of the statement, so the whole content is on disk before
        // the file is opened.
        std::ofstream(file, std::ios::binary) << c.bytes;
        Opened m(file);
        EXPECT_EQ(m.err, c.expected) << c.name;
        EXPECT_EQ(m.movie, nullptr) << c.name;
    }
    // A file that is not there gives another error than one that is there but holds no movie.
    Opened missing(folder + "/no such movie.mov");
    EXPECT_EQ(missing.err, kErrFileNotFound);
    Handle ref = nullptr;
    // A relative name is refused when the reference is made, before a movie is opened. The type
    // may be null when it is not wanted.
    EXPECT_EQ(fw().dataref_from_path("relative/name.mov", &ref, nullptr), kErrParam);
}

}  // namespace
