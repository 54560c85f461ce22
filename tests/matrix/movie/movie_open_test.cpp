// Opening movies into the movie object: reading on the worker with its notification on the main
// thread and no frame output meanwhile, names that are not found, a movie inside a collective
// (played from memory), a file address, importing a picture into a temporary movie file, an
// import that fails leaving its destination alone, damaged files, and the scrap.
#include <sys/stat.h>

#include <fstream>

#include "common/open_pipe.h"
#include "movie_object_util.h"
#include "system/paths/xpcoll_test_util.h"

#include "rux_path.h"
#include "rux_xpcoll.h"

namespace {

using namespace movieobj;

// Both checks run before each test, so a test movie that could not be made, or a folder without a
// path id, stops the test here instead of showing up as a failed read.
class MovieOpen : public qttest::Started {
protected:
    void SetUp() override {
        ASSERT_FALSE(test_movie().empty());
        ASSERT_NE(movies_path(), 0);
    }
    static bool exists(const std::string &path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
};

TEST_F(MovieOpen, AsyncReadNotifiesOnTheMainThreadAndNoFrameLeavesMeanwhile) {
    Object m;
    Notes notes(m.get());
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
    // 0x33 marks cells that nothing has written: once the sampled cell at (5, 5) holds another
    // value, a frame has come out.
    std::memset(out->data, 0x33, static_cast<size_t>(out->info.size));
    // The job starts on the worker: while it is there, or waits to be, no frame leaves.
    const auto answer = read(m.get(), "t.mov", "asyncread");
    EXPECT_EQ(answer, (std::pair<std::string, long>{"t.mov", 1}));
    bool frame_during_job = false;
    // This loop only outputs and sleeps. It doesn't run the main queue, so the notification is
    // awaited separately below.
    while (pxm::movie_busy(m.get())) {
        output(m.get(), out.get());
        // A job that ends between the question and the output rightly lets the frame leave: only
        // a frame that left while the job still runs afterwards is one too early.
        const bool left = pxmtest::get<uint8_t>(out.get(), {5, 5}, 1) != 0x33;
        frame_during_job = frame_during_job || (left && pxm::movie_busy(m.get()));
        systhread_sleep(1);
    }
    EXPECT_FALSE(frame_during_job);
    // run_until runs the main queue between 2 ms sleeps, up to 2500 rounds or about five seconds,
    // and so lets a notification queued for the main thread arrive.
    ASSERT_TRUE(run_until([&] { return !notes.typed("read").empty(); }));
    EXPECT_EQ(notes.typed("read"), (std::vector<std::vector<std::string>>{{"t.mov", "1"}}));
    for (const auto &n : notes.heard)
        if (n.message == "typedmess") EXPECT_TRUE(n.main_thread);
    EXPECT_EQ(getlong(m.get(), "framecount"), 60);
    ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
    EXPECT_NE(pxmtest::get<uint8_t>(out.get(), {5, 5}, 1), 0x33);
}

TEST_F(MovieOpen, ANameNotFoundIsPostedAndAnswered) {
    Object m;
    std::pair<std::string, long> answer;
    // posts_of returns what was posted while the lambda ran, so the answer has to leave through
    // the captured variable.
    const std::vector<std::string> posts = pxmtest::posts_of([&] { answer = read(m.get(), "nosuch.mov"); });
    EXPECT_EQ(answer, (std::pair<std::string, long>{"nosuch.mov", 0}));
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.movie: can't find file nosuch.mov"), posts.end())
        << ::testing::PrintToString(posts);
    EXPECT_EQ(m->movie, nullptr);
}

// A named pipe is refused before the decoder opens it (it would wait for a writer for ever).
TEST_F(MovieOpen, ANamedPipeIsRefusedAndAnswered) {
    std::pair<std::string, long> answer;
    std::vector<std::string> posts;
    const std::string fifo = movietest::folder() + "/pipe.mov";
    // Declared outside the inner block so that the object can still be inspected after the pipe is
    // gone.
    Object m;
    {
        const ruxtest::OpenPipe pipe(fifo);
        // Without this check, a pipe that was never made would also answer 0, simply as a name not
        // found.
        ASSERT_TRUE(pipe.made());
        posts = pxmtest::posts_of([&] { answer = read(m.get(), "pipe.mov"); });
    }
    EXPECT_EQ(answer.second, 0);
    EXPECT_NE(std::find(posts.begin(), posts.end(), fifo + ": can't open: it is not a regular file (a pipe, device or socket)"),
              posts.end())
        << ::testing::PrintToString(posts);
    EXPECT_EQ(m->movie, nullptr);
}

TEST_F(MovieOpen, AMovieInsideACollectivePlaysFromMemory) {
    const std::string folder = movietest::folder();
    const std::string bytes = movietest::read_file(test_movie());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xpcoll_open reads it.
    std::ofstream(folder + "/movies.vqf", std::ios::binary)
        << ruxtest::collective({{"inside.mov", "MooV", bytes}});
    t_xpcoll *coll = xpcoll_open("movies.vqf", movies_path(), FOURCC('v', 'q', '@', 'c'), 0, 0, 0);
    ASSERT_NE(coll, nullptr);
    // The reference is held for as long as the movie object lives: the inner block destroys the
    // object first, then the collective is released and its file removed.
    xpcoll_reference(coll);
    {
        Object m;
        EXPECT_EQ(read(m.get(), "inside.mov"), (std::pair<std::string, long>{"inside.mov", 1}));
        EXPECT_EQ(getlong(m.get(), "framecount"), 60);
        EXPECT_EQ(getsym(m.get(), "moviename"), "<none>") << "no file of its own";
        pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
        send(m.get(), "frame", {lng(5)});
        ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
        // Up to 2 per byte is allowed, which leaves room for rounding in the colour conversion
        // while a wrong frame still fails.
        EXPECT_LE(max_difference(cells(out.get()), movietest::ffmpeg_frame(test_movie(), 5, "argb")), 2);
        send(m.get(), "kill");
        EXPECT_TRUE(exists(folder + "/movies.vqf")) << "nothing is deleted";
    }
    xpcoll_dereference(coll);
    ::unlink((folder + "/movies.vqf").c_str());
}

TEST_F(MovieOpen, AFileAddressReadsWithNoMovieName) {
    Object m;
    const std::string url = "file://" + test_movie();
    EXPECT_EQ(read(m.get(), url), (std::pair<std::string, long>{url, 1}));
    EXPECT_EQ(getsym(m.get(), "moviename"), "<none>");
    EXPECT_EQ(getlong(m.get(), "framecount"), 60);
    EXPECT_EQ(pxm::pxm_qt_movie_checkurl(m.get(), gensym("HTTP://x")), 1);
    EXPECT_EQ(pxm::pxm_qt_movie_checkurl(m.get(), gensym("file://x")), 0) << "a file address has three slashes";
    EXPECT_EQ(pxm::pxm_qt_movie_checkurl(m.get(), gensym("t.mov")), 0);
}

TEST_F(MovieOpen, AnImportedPictureLivesInATemporaryFileUntilDisposed) {
    const std::string png = movietest::made("pic.png", {"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1"});
    ASSERT_FALSE(png.empty());
    Object m;
    EXPECT_EQ(read(m.get(), "pic.png", "import"), (std::pair<std::string, long>{"pic.png", 1}));
    ASSERT_NE(m->movie, nullptr);
    EXPECT_EQ(m->tempstorage, 1);
    // The path is taken while the movie is open, because it is needed after "dispose" to see that
    // the file is gone.
    const std::string temp = getsym(m.get(), "moviepath");
    ASSERT_TRUE(exists(temp)) << temp;
    // Makes sure that the file deleted later is a copy and not the source picture.
    EXPECT_NE(temp, png);
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {64, 48});
    ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
    EXPECT_LE(max_difference(cells(out.get()), movietest::ffmpeg_frame(png, 0, "argb")), 2);
    send(m.get(), "dispose");
    EXPECT_FALSE(exists(temp)) << "deleted with the movie";
}

TEST_F(MovieOpen, AFailedImportLeavesItsNamedDestinationAlone) {
    const std::string folder = movietest::folder();
    std::ofstream(folder + "/not-a-picture.png", std::ios::binary) << "no picture at all";
    const std::string keep = folder + "/keep.mov";
    std::ofstream(keep, std::ios::binary) << "precious";
    Object m;
    // Sent through typed because read passes one name only; the third atom names the destination,
    // which already holds other content.
    const std::vector<t_atom> answer =
        typed(m.get(), "import", {sym("not-a-picture.png"), lng(0), sym(keep.c_str())});
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(atom_getlong(&answer[1]), 0);
    EXPECT_EQ(movietest::read_file(keep), "precious");
    std::vector<std::string> names;
    plat::folder_list(folder, names);
    // The leading dot matters: "keep.mov" itself does not contain ".keep.mov", while a leftover
    // such as ".keep.mov.tmp" does.
    for (const std::string &n : names) EXPECT_EQ(n.find(".keep.mov"), std::string::npos) << n << " was left behind";
}

TEST_F(MovieOpen, DamagedFilesAnswerFailureWithAPostedError) {
    const std::string folder = movietest::folder();
    std::string whole = movietest::read_file(test_movie());
    std::string flipped = whole;
    // Inverts bytes 0, 7, 14 and so on, which damages the headers and the frame data alike while
    // the length stays the same.
    for (size_t i = 0; i < flipped.size(); i += 7) flipped[i] = static_cast<char>(~flipped[i]);
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"truncated.mov", whole.substr(0, whole.size() / 3)},
        {"flipped.mov", flipped},
        {"text.mov", "This is a text file.\n"},
        {"empty.mov", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder + "/" + c.name, std::ios::binary) << c.bytes;
        Object m;
        std::pair<std::string, long> answer;
        const std::vector<std::string> posts = pxmtest::posts_of([&] { answer = read(m.get(), c.name); });
        // Either outcome is accepted, as a decoder may still make something of damaged data. Only
        // a refusal is held to the answer 0 and a posted error.
        if (answer.second == 1) {
            // A damaged movie that still opens must play without harm.
            pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {32, 24});
            for (int f = 0; f < 5; ++f) {
                // Asks for frames 0, 7, 14, 21 and 28, spread over the damaged data; the results
                // are not checked, only that the calls return.
                send(m.get(), "frame", {lng(f * 7)});
                output(m.get(), out.get());
            }
            getlong(m.get(), "framecount");
            continue;
        }
        EXPECT_EQ(answer, (std::pair<std::string, long>{c.name, 0}));
        EXPECT_FALSE(posts.empty());
    }
}

TEST_F(MovieOpen, TheScrapTakesAMovieOrARangeAndGivesItBack) {
    Object m;
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    // With 600 units a second, 300 to 900 lasts one second, so 30 frames at 30 a second. It starts
    // half a second in, at frame 15, which is why the first output below is compared with that
    // frame.
    send(m.get(), "toscrap", {lng(300), lng(900)});
    // A second object reads the scrap, which shows that it is shared and not kept inside the
    // object that filled it.
    Object other;
    EXPECT_EQ(read(other.get(), "scrap"), (std::pair<std::string, long>{"scrap", 1}));
    EXPECT_EQ(getlong(other.get(), "framecount"), 30) << "the range of 600 units";
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
    ASSERT_EQ(output(other.get(), out.get()), PXM_ERR_NONE);
    EXPECT_LE(max_difference(cells(out.get()), movietest::ffmpeg_frame(test_movie(), 15, "argb")), 2);
    // "scrap" as the source of "toscrap" is refused; "track" with no index is no index.
    const std::vector<std::string> posts = pxmtest::posts_of([&] { send(m.get(), "toscrap", {sym("scrap")}); });
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.movie: you can't put scrap to scrap. scrap."), posts.end());
    // Nothing is expected of these last two sends except that they return.
    send(m.get(), "toscrap", {sym("track")});
    send(m.get(), "toscrap", {sym("t.mov"), sym("track")});
}

}  // namespace
