// Playing the movie object's movie: start and stop through the rate, the loop modes with their
// points and reports, stepping by samples, loading into memory, the loop mode kept in the movie,
// and the time units of "frame" and "jump".
#include "movie_object_util.h"

#include "matrix/movie/pxm_qt_framework.h"

namespace {

using namespace movieobj;

class MoviePlayback : public qttest::Started {
protected:
    void SetUp() override {
        ASSERT_FALSE(test_movie().empty());
        ASSERT_NE(movies_path(), 0);
    }
    // The movie read, stopped at time 0.
    void open(Object &m) {
        setlong(m.get(), "autostart", 0);
        ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    }
    // Outputs frames (which task the movie) for a while, running the main queue.
    void play_for(Object &m, int ms) {
        pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {32, 24});
        for (int i = 0; i < ms / 5; ++i) {
            output(m.get(), out.get());
            pxmtest::run_queue();
            systhread_sleep(5);
        }
    }
};

TEST_F(MoviePlayback, StartPrerollsThenPlaysAndRateZeroStops) {
    Object m;
    open(m);
    EXPECT_FLOAT_EQ(getfloat(m.get(), "movierate"), 0.0f);
    send(m.get(), "start");
    ASSERT_TRUE(run_until([&] { return getfloat(m.get(), "movierate") != 0.0f; })) << "the preroll's end sets the rate";
    EXPECT_FLOAT_EQ(getfloat(m.get(), "movierate"), 1.0f);
    setfloat(m.get(), "rate", 0.0f);
    EXPECT_FLOAT_EQ(getfloat(m.get(), "movierate"), 0.0f);
    EXPECT_FLOAT_EQ(getfloat(m.get(), "rate"), 0.0f);
    setfloat(m.get(), "rate", 2.0f);
    ASSERT_TRUE(run_until([&] { return getfloat(m.get(), "movierate") != 0.0f; })) << "a rate from 0 starts";
    EXPECT_FLOAT_EQ(getfloat(m.get(), "movierate"), 2.0f);
}

TEST_F(MoviePlayback, RateZeroQueuesStopOrAsyncStopWithPreroll) {
    Object m;
    open(m);
    for (long preroll : {0L, 1L}) {
        Recorders r({"stop", "asyncstop"});
        setlong(m.get(), "preroll", preroll);
        setfloat(m.get(), "rate", 0.0f);
        EXPECT_EQ(Recorders::ran(), std::vector<std::string>{preroll ? "asyncstop" : "stop"});
    }
}

TEST_F(MoviePlayback, LoopModesAreClippedToThoseThereAre) {
    Object m;
    setlong(m.get(), "loop", 7);
    EXPECT_EQ(getlong(m.get(), "loop"), 3);
    setlong(m.get(), "loop", -2);
    EXPECT_EQ(getlong(m.get(), "loop"), 0);
}

TEST_F(MoviePlayback, ModeThreePlaysOnceBetweenTheLoopPoints) {
    Object m;
    open(m);
    setlong(m.get(), "loop", 3);
    setlongs(m.get(), "looppoints", {300, 600});
    setlong(m.get(), "time", 1100);
    EXPECT_EQ(getlong(m.get(), "time"), 600) << "a time past the end lands on it";
    setlong(m.get(), "time", 300);
    setfloat(m.get(), "rate", 8.0f);
    play_for(m, 300);  // 600 units at 4,800 a second: well past the end
    EXPECT_EQ(getlong(m.get(), "time"), 600);
    EXPECT_FLOAT_EQ(getfloat(m.get(), "movierate"), 0.0f) << "it stopped at the end";
}

TEST_F(MoviePlayback, LoopingReportsEachWrap) {
    Object m;
    open(m);
    Notes notes(m.get());
    setlong(m.get(), "loop", 1);
    setlong(m.get(), "loopreport", 1);
    setlongs(m.get(), "looppoints", {0, 300});
    setfloat(m.get(), "rate", 6.0f);  // 300 units in 1/12 s
    send(m.get(), "start");
    play_for(m, 700);
    EXPECT_GE(notes.count("loopreport"), 3u);
    EXPECT_LT(getlong(m.get(), "time"), 300) << "it keeps to the loop";
    EXPECT_FLOAT_EQ(getfloat(m.get(), "movierate"), 6.0f) << "and goes on";
}

TEST_F(MoviePlayback, SampleStepsEndAtTheMoviesEdges) {
    Object m;
    open(m);
    send(m.get(), "jump_true", {lng(-1)});
    EXPECT_EQ(getlong(m.get(), "time"), 0);
    send(m.get(), "frame_true", {lng(60)});
    EXPECT_EQ(getlong(m.get(), "time"), 1199) << "the step past the last sample";
    send(m.get(), "frame_true", {lng(61)});
    EXPECT_EQ(getlong(m.get(), "time"), 0) << "beyond it the search fails";
    send(m.get(), "frame_true", {lng(7)});
    EXPECT_EQ(getlong(m.get(), "time"), 140);
    send(m.get(), "jump_true", {lng(2)});
    EXPECT_EQ(getlong(m.get(), "time"), 180);
    send(m.get(), "jump_true", {lng(-3)});
    EXPECT_EQ(getlong(m.get(), "time"), 120);
    send(m.get(), "jump_true", {lng(0)});
    EXPECT_EQ(getlong(m.get(), "time"), 0);
}

TEST_F(MoviePlayback, FrameAndJumpStayInsideTheMovie) {
    Object m;
    open(m);
    send(m.get(), "frame", {lng(10)});
    EXPECT_EQ(getlong(m.get(), "time"), 200);
    send(m.get(), "jump", {lng(5)});
    EXPECT_EQ(getlong(m.get(), "time"), 300);
    // Far beyond what 32 bits hold once multiplied by the time scale.
    send(m.get(), "frame", {lng(2000000000)});
    EXPECT_EQ(getlong(m.get(), "time"), 1200);
    send(m.get(), "jump", {lng(-2000000000)});
    EXPECT_EQ(getlong(m.get(), "time"), 0);
}

TEST_F(MoviePlayback, LoadingIntoMemoryIsReported) {
    Object m;
    open(m);
    Notes notes(m.get());
    send(m.get(), "loadram");
    ASSERT_TRUE(run_until([&] { return !notes.typed("loadram").empty(); }));
    EXPECT_EQ(notes.typed("loadram"), (std::vector<std::vector<std::string>>{{"1"}}));
    send(m.get(), "unloadram", {lng(0), lng(600)});
    ASSERT_TRUE(run_until([&] { return !notes.typed("unloadram").empty(); }));
    EXPECT_EQ(notes.typed("unloadram")[0], std::vector<std::string>{"1"});
    send(m.get(), "loadram", {lng(9)});  // no such track
    ASSERT_TRUE(run_until([&] { return notes.typed("loadram").size() == 2; }));
    EXPECT_EQ(notes.typed("loadram")[1], std::vector<std::string>{"0"});
}

TEST_F(MoviePlayback, TheMoviesLoopItemFollowsTheLoopMode) {
    Object m;
    open(m);
    setlong(m.get(), "usemovieloop", 1);
    setlong(m.get(), "loop", 2);
    namespace mv = plat::movie;
    mv::UserData u = pxm::qt().movie_userdata(m->movie);
    const mv::FourCC loop = mv::fourcc('L', 'O', 'O', 'P');
    ASSERT_EQ(pxm::qt().userdata_count(u, loop), 1);
    std::string item;
    ASSERT_EQ(pxm::qt().userdata_get(u, loop, 1, &item), mv::kOk);
    EXPECT_EQ(item, std::string("\0\0\0\1", 4));
    setlong(m.get(), "loop", 0);
    EXPECT_EQ(pxm::qt().userdata_count(u, loop), 0);
}

}  // namespace

namespace {

using namespace movieobj;

class MovieFrames : public qttest::Started {};

struct Made {
    const char *name;
    std::vector<std::string> args;
};

std::vector<std::string> with(std::vector<std::string> input, std::initializer_list<const char *> more) {
    input.insert(input.end(), more.begin(), more.end());
    return input;
}

const std::vector<std::string> kPictures = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=24"};
const std::vector<std::string> kPicturesAndSound = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=24",
                                                    "-f", "lavfi", "-i", "sine"};

// Two seconds of 24 frames a second. A sound encoder that primes itself makes the muxer put the
// pictures a little after the sound's start (in Matroska and WebM by a few milliseconds).
const Made kMovies[] = {
    {"f24.mkv", with(kPictures, {"-frames:v", "48", "-c:v", "mjpeg"})},
    {"f24.mov", with(kPictures, {"-frames:v", "48", "-c:v", "mjpeg"})},
    {"f24.avi", with(kPictures, {"-frames:v", "48", "-c:v", "mjpeg"})},
    {"aac24.mkv", with(kPicturesAndSound, {"-t", "2", "-c:v", "mpeg4", "-c:a", "aac"})},
    {"mp3_24.mkv", with(kPicturesAndSound, {"-t", "2", "-c:v", "libx264", "-c:a", "libmp3lame"})},
    {"aac24.mp4", with(kPicturesAndSound, {"-t", "2", "-c:v", "libx264", "-c:a", "aac"})},
    {"aac24.mov", with(kPicturesAndSound, {"-t", "2", "-c:v", "mpeg4", "-c:a", "aac"})},
    {"pcm24.avi", with(kPicturesAndSound, {"-t", "2", "-c:v", "mpeg4", "-c:a", "pcm_s16le"})},
    {"opus24.webm", with(kPicturesAndSound, {"-t", "2", "-c:v", "libvpx", "-c:a", "libopus"})},
    {"aac24.flv", with(kPicturesAndSound, {"-t", "2", "-c:v", "flv", "-c:a", "aac"})},
};

// "frame" n shows frame n as ffmpeg decodes it, in every container, with and without sound, also
// in one that keeps its times in milliseconds.
TEST_F(MovieFrames, FrameNShowsFrameNInEveryContainer) {
    movies_path();
    for (const Made &made : kMovies) {
        SCOPED_TRACE(made.name);
        const std::string file = movietest::made(made.name, made.args);
        ASSERT_FALSE(file.empty());
        Object m(160, 120);
        setlong(m.get(), "autostart", 0);
        ASSERT_EQ(read(m.get(), made.name).second, 1);
        EXPECT_NEAR(getfloat(m.get(), "fps"), 24.0f, 0.0001f);
        EXPECT_EQ(getlong(m.get(), "framecount"), 48);
        pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {160, 120});
        for (int n : {0, 1, 23, 24, 47}) {
            send(m.get(), "frame", {lng(n)});
            ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
            EXPECT_LE(max_difference(cells(out.get()), movietest::ffmpeg_frame(file, n, "argb")), 2) << "frame " << n;
        }
    }
}

// A movie file cut short (its index at the front, half its data gone) opens with the frames it
// holds whole, at their rate, and each one shows as it does in the whole file.
TEST_F(MovieFrames, ACutFileShowsTheFramesItHolds) {
    movies_path();
    const std::vector<std::string> pictures = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=24"};
    const std::vector<std::string> sound = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=24", "-f", "lavfi", "-i", "sine"};
    const Made whole[] = {
        // Pictures shown in another order than they are stored, the last one stored cut through.
        {"cut_b.mp4", with(pictures, {"-frames:v", "48", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart"})},
        {"cut_sound.mp4", with(sound, {"-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "12", "-c:a", "aac",
                                       "-movflags", "+faststart"})},
        // Pictures in the order they are shown, read from the index.
        {"cut_ip.mp4", with(pictures, {"-frames:v", "48", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "0", "-movflags",
                                       "+faststart"})},
    };
    for (const Made &made : whole) {
        SCOPED_TRACE(made.name);
        const std::string file = movietest::made(made.name, made.args);
        ASSERT_FALSE(file.empty());
        const std::string bytes = movietest::read_file(file);
        const std::string half = std::string("half_") + made.name;
        write_file(in_folder(half), bytes.substr(0, bytes.size() / 2));
        Object m(320, 240);
        setlong(m.get(), "autostart", 0);
        ASSERT_EQ(read(m.get(), half).second, 1);
        EXPECT_NEAR(getfloat(m.get(), "fps"), 24.0f, 0.0001f);
        const long frames = getlong(m.get(), "framecount");
        EXPECT_GT(frames, 2);
        EXPECT_LT(frames, 48);
        pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
        for (int n = 0; n < frames; ++n) {
            send(m.get(), "frame", {lng(n)});
            ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
            EXPECT_LE(max_difference(cells(out.get()), movietest::ffmpeg_frame(file, n, "argb")), 2) << "frame " << n;
        }
    }
}

}  // namespace
