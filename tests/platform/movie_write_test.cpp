// Movies written as their edits play: pictures that decode on their own are copied, runs of
// pictures that depend on others are copied from key picture to key picture, and the parts of a
// segment before its first and after its last key picture are encoded again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/movie_files.h"
#include "movie_opened.h"
#include "platform/plat_file.h"

namespace {

using namespace plat::movie;
using movietest::fw;
using movietest::Opened;

class MovieWrite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(fw().initialize(2), kOk); }
};

// Two seconds of H.264 at 30 frames a second, a key frame every 10, with reordered frames, in a
// time scale of 600.
std::string h264_movie() {
    return movietest::made("h264.mov", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30", "-t", "2", "-c:v", "libx264",
                                        "-g", "10", "-keyint_min", "10", "-sc_threshold", "0", "-bf", "2",
                                        "-video_track_timescale", "600"});
}

Err write(Movie m, const std::string &path) {
    Handle ref = nullptr;
    FourCC type = 0;
    if (Err err = fw().dataref_from_path(path, &ref, &type)) return err;
    Storage storage = 0;
    Err err = fw().moviefile_create(ref, type, 0, -2, kCreateDeleteCurrentFile | kCreateDontCreateMovie, &storage, nullptr);
    fw().handle_dispose(ref);
    if (err) return err;
    err = fw().moviefile_add(storage, m);
    const Err closed = fw().moviefile_close(storage);
    return err ? err : closed;
}

// The first picture at or after a time (1/600 s), as ffmpeg decodes it, in gray.
std::string picture_at(const std::string &file, long time) {
    const std::string out = movietest::folder() + "/picture.raw";
    const std::string filter = "select=gte(t\\," + std::to_string((time - 0.5) / 600.0) + ")";
    if (movietest::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file, "-vf", filter, "-frames:v", "1", "-pix_fmt",
                        "gray", "-f", "rawvideo", out}) != 0)
        return std::string();
    return movietest::read_file(out);
}

double mean_difference(const std::string &a, const std::string &b) {
    if (a.size() != b.size() || a.empty()) return 256;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
    return sum / static_cast<double>(a.size());
}

TEST_F(MovieWrite, ACutBetweenKeyFramesEncodesOnlyTheBrokenRuns) {
    const std::string source = h264_movie();
    ASSERT_FALSE(source.empty());
    Opened m(source);
    ASSERT_EQ(m.err, kOk);
    ASSERT_EQ(fw().movie_duration(m.movie), 1200);
    // Frames 5 to 24 go: 0-4 end inside a run, 25-29 start inside one, 30-59 are whole runs.
    ASSERT_EQ(fw().movie_delete_segment(m.movie, 100, 400), kOk);
    const std::string out = movietest::folder() + "/h264-cut.mov";
    ASSERT_EQ(write(m.movie, out), kOk);
    const std::vector<long> times = movietest::ffprobe_packet_times(out, "v");
    ASSERT_EQ(times.size(), 40u);
    for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], static_cast<long>(i) * 20) << i;
    // The copied runs decode to the very pictures of the source; the encoded ones close to them.
    for (long frame : {30L, 35L, 41L, 59L})
        EXPECT_EQ(movietest::max_difference(picture_at(out, (frame - 20) * 20), picture_at(source, frame * 20)), 0) << frame;
    for (long frame : {0L, 4L, 25L, 29L})
        EXPECT_LT(mean_difference(picture_at(out, (frame < 5 ? frame : frame - 20) * 20), picture_at(source, frame * 20)), 2.0)
            << frame;
}

TEST_F(MovieWrite, AMovieWrittenWholeIsCopiedPacketForPacket) {
    const std::string source = h264_movie();
    ASSERT_FALSE(source.empty());
    Opened m(source);
    ASSERT_EQ(m.err, kOk);
    const std::string out = movietest::folder() + "/h264-whole.mov";
    ASSERT_EQ(write(m.movie, out), kOk);
    EXPECT_EQ(movietest::ffprobe_packet_times(out, "v"), movietest::ffprobe_packet_times(source, "v"));
    for (long frame : {0L, 13L, 59L}) EXPECT_EQ(movietest::max_difference(picture_at(out, frame * 20), picture_at(source, frame * 20)), 0);
}

}  // namespace
