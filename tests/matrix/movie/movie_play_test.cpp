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

// "frame" n shows frame n of a movie of 24 frames a second in every container, also one that
// keeps its times in milliseconds.
TEST_F(MovieFrames, FrameNShowsFrameNInEveryContainer) {
    for (const char *name : {"f24.mkv", "f24.mov", "f24.avi"}) {
        SCOPED_TRACE(name);
        const std::string file = movietest::made(name, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=24", "-frames:v",
                                                        "48", "-c:v", "mjpeg"});
        ASSERT_FALSE(file.empty());
        movies_path();
        Object m(160, 120);
        setlong(m.get(), "autostart", 0);
        ASSERT_EQ(read(m.get(), name).second, 1);
        EXPECT_NEAR(getfloat(m.get(), "fps"), 24.0f, 0.0001f);
        pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {160, 120});
        for (int n : {1, 5, 23, 47}) {
            send(m.get(), "frame", {lng(n)});
            ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
            EXPECT_LE(max_difference(cells(out.get()), movietest::ffmpeg_frame(file, n, "argb")), 2) << "frame " << n;
        }
    }
}

}  // namespace
