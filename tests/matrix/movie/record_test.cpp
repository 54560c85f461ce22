// The recorder: matrices written as frames of a movie file's video track, its attributes, the
// realtime tick on a clock the test moves, and the files it leaves.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "movie_object_util.h"
#include "qt_double.h"
#include "save_dialog_double.h"
#include "matrix/movie/recorder/pxm_qt_record.h"
#include "pxm_linklist.h"
#include "rux_atomarray.h"

namespace {

using namespace movieobj;
using pxm::pxm_qt_record;

// A frame of 4 planes of char at this size is 32 * 24 * 4 = 3072 bytes.
constexpr int kW = 32, kH = 24;

// Answers -1 when the recorder has no media, which keeps that case apart from a media with 0
// samples.
long pxm_qt_media_samples(pxm_qt_record *x) {
    return x->media ? plat::movie::movie_framework().media_sample_count(x->media) : -1;
}

// A framework whose microsecond clock the test sets.
class ClockDouble : public qttest::Double {
public:
    // Stands still until a test moves it, so the number of frames due at a tick is exact.
    uint32_t now = 1000000;
    uint32_t clock_value() override { return now; }
};

// Gives each test a fresh recorder and one input and one output matrix in lists. The tests read
// the recorder's fields directly as well as its attributes, to see state the messages do not show.
class Record : public qttest::Started {
protected:
    static void SetUpTestSuite() {
        qttest::Started::SetUpTestSuite();
        movies_path();
    }
    void SetUp() override {
        x = static_cast<pxm_qt_record *>(pxm_object_new(gensym("pxm_qt_record"), long{kW}, long{kH}));
        ASSERT_NE(x, nullptr);
        in = pxmtest::make_matrix("char", 4, {kW, kH});
        out = pxmtest::make_matrix("char", 4, {kW, kH});
        inputs = pxm_linklist_new();
        outputs = pxm_linklist_new();
        // The lists borrow the matrices, which in and out go on owning; a test may swap the list
        // for one with a matrix of its own.
        pxm_linklist_append(inputs, in.get());
        pxm_linklist_append(outputs, out.get());
    }
    void TearDown() override {
        // A test that frees the recorder itself must set x to null. The recorder goes first, while
        // its lists and matrices still exist.
        if (x) pxm_object_free(x);
        pxm_linklist_chuck(inputs);
        pxm_linklist_chuck(outputs);
    }
    // Paints frame n into the input (opaque) and sends it through the recorder.
    void frame(int n) {
        for (int y = 0; y < kH; ++y)
            for (int xx = 0; xx < kW; ++xx) {
                auto *c = reinterpret_cast<uint8_t *>(pxmtest::cell_at(in.get(), {xx, y}));
                c[0] = 255;
                // The colours depend on the position and on n, so a lost, repeated or shifted
                // frame shows in the bytes. They wrap at 256: at column 31 of frame 9, 217 + 99 =
                // 316 is stored as 60.
                c[1] = static_cast<uint8_t>(xx * 7 + n * 11);
                c[2] = static_cast<uint8_t>(y * 9 + n);
                c[3] = static_cast<uint8_t>((xx ^ y) * 5 + n * 3);
            }
        // One call serves both ends: while writing it adds a frame, and with a preview or a chosen
        // frame it fills the output matrix.
        pxm_object_method(x, gensym("matrix_calc"), inputs, outputs);
    }
    void write(std::vector<t_atom> args) {
        // The request takes effect when the queue runs, so the queue is run here, before a test
        // looks at writing or the posts.
        send(x, "write", args);
        pxmtest::run_queue();
    }
    std::pair<std::string, long> stop() {
        const std::vector<t_atom> a = typed(x, "stop", {});
        if (a.size() != 2) return {"<none>", static_cast<long>(a.size())};
        return {text_of(a[0]), static_cast<long>(atom_getlong(&a[1]))};
    }
    static bool exists(const std::string &name) {
        struct stat st;
        return ::stat(in_folder(name).c_str(), &st) == 0;
    }
    pxm_qt_record *x = nullptr;
    pxmtest::Matrix in, out;
    t_pxm_linklist *inputs = nullptr;
    t_pxm_linklist *outputs = nullptr;
};

TEST_F(Record, TenJpegFramesAtTwentyFiveFramesASecond) {
    ::unlink(in_folder("movie.mov").c_str());
    write({sym("movie.mov"), lng(25), sym("jpeg"), sym("normal")});
    ASSERT_EQ(x->writing, 1);
    // The time scale is 600 units a second: 600 / 25 = 24 units a frame, and ten frames make the
    // 240 units expected from the probe below.
    EXPECT_EQ(x->frame_duration, 24);
    EXPECT_EQ(x->spatial_quality, 512);
    for (int n = 0; n < 10; ++n) frame(n);
    EXPECT_EQ(getatoms(x, "time").size(), 1u);
    EXPECT_EQ(stop(), (std::pair<std::string, long>{"movie.mov", 1}));
    EXPECT_EQ(x->writing, 0);
    const std::string probe = movietest::ffprobe(in_folder("movie.mov"));
    EXPECT_NE(probe.find("codec_name=mjpeg"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_frames=10"), std::string::npos) << probe;
    EXPECT_NE(probe.find("time_base=1/600"), std::string::npos) << probe;
    EXPECT_NE(probe.find("duration_ts=240"), std::string::npos) << probe;
    // The first stop ended the recording, so this one finds nothing to close.
    EXPECT_EQ(stop(), (std::pair<std::string, long>{"<none>", 0})) << "stop while idle answers nothing";
}

TEST_F(Record, ARawRecordingDecodesEqualToItsInput) {
    ::unlink(in_folder("raw.mov").c_str());
    // No codec is named, so this also covers the default, which must lose nothing for the
    // comparison to hold.
    write({sym("raw.mov"), lng(30)});
    ASSERT_EQ(x->writing, 1);
    EXPECT_EQ(x->frame_duration, 20);
    // The frames' bytes one after the other, as ffmpeg writes rawvideo: 3 * 3072 = 9216 bytes. Its
    // argb order is that of the matrix's planes, alpha first.
    std::string sent;
    for (int n = 0; n < 3; ++n) {
        frame(n);
        const std::vector<unsigned char> b = pxmtest::bytes_of(in.get());
        sent.append(b.begin(), b.end());
    }
    EXPECT_EQ(stop(), (std::pair<std::string, long>{"raw.mov", 1}));
    const std::string decoded = movietest::folder() + "/raw.argb";
    ASSERT_EQ(movietest::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in_folder("raw.mov"), "-f", "rawvideo",
                              "-pix_fmt", "argb", decoded}),
              0);
    const std::string got = movietest::read_file(decoded);
    // The size comes first so that a missing frame is reported as such; the plain comparison below
    // keeps a failure from printing thousands of bytes.
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

TEST_F(Record, BadArgumentsMakeNoFile) {
    struct Case {
        std::vector<t_atom> args;
        const char *file;
        const char *message;
    };
    // NaN has a case of its own because it compares false with everything: a check written as rate
    // <= 0 would let it through.
    const Case cases[] = {
        {{sym("badcodec.mov"), lng(30), sym("foo")}, "badcodec.mov", "pxm.qt.record: bad codec specified"},
        {{sym("zero.mov"), lng(0)}, "zero.mov", "pxm.qt.record: bad frame rate specified"},
        {{sym("negative.mov"), lng(-5)}, "negative.mov", "pxm.qt.record: bad frame rate specified"},
        {{sym("nan.mov"), pxmtest::afloat(std::numeric_limits<float>::quiet_NaN())}, "nan.mov",
         "pxm.qt.record: bad frame rate specified"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::string> posts = pxmtest::posts_of([&] { write(c.args); });
        // Looks for the message among the posts, so other lines around it do not fail the test.
        EXPECT_NE(std::find(posts.begin(), posts.end(), c.message), posts.end()) << ::testing::PrintToString(posts);
        EXPECT_EQ(x->writing, 0);
        EXPECT_FALSE(exists(c.file));
    }
}

TEST_F(Record, ASecondWriteLeavesTheRecordingAlone) {
    write({sym("first.mov"), lng(30), sym("raw")});
    ASSERT_EQ(x->writing, 1);
    frame(0);
    const std::vector<std::string> posts = pxmtest::posts_of([&] { write({sym("second.mov"), lng(10)}); });
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.record: record in progress"), posts.end());
    // The name and the 600 / 30 = 20 units are still the first request's; the refused one would
    // have given 600 / 10 = 60.
    EXPECT_EQ(std::string(x->name->name), "first.mov");
    EXPECT_EQ(x->frame_duration, 20);
    // The queue is run inside the capture, since the refusal is posted when the queued change is
    // carried out.
    const std::vector<std::string> dimposts = pxmtest::posts_of([&] { setlongs(x, "dim", {64, 48}); pxmtest::run_queue(); });
    EXPECT_NE(std::find(dimposts.begin(), dimposts.end(), "pxm.qt.record: record in progress"), dimposts.end());
    EXPECT_EQ(x->dim[0], kW);
    frame(1);
    EXPECT_EQ(stop(), (std::pair<std::string, long>{"first.mov", 1}));
    EXPECT_FALSE(exists("second.mov"));
    // One frame went in before the refused requests and one after, so two in the file show the
    // recording carried on.
    EXPECT_NE(movietest::ffprobe(in_folder("first.mov")).find("nb_frames=2"), std::string::npos);
}

TEST_F(Record, AttributesReadBackAsSet) {
    // One value too large and one too small: 40000 is cut to 32767 and 0 is raised to 1.
    setlongs(x, "dim", {40000, 0});
    pxmtest::run_queue();
    EXPECT_EQ(x->dim[0], 32767) << "16-bit bounds";
    EXPECT_EQ(x->dim[1], 1);
    // A leading number switches flattening, and the names after it choose the flags; the attribute
    // reads back in the same form.
    send(x, "flatten", {lng(1), sym("compress"), sym("faststart")});
    pxmtest::run_queue();
    EXPECT_EQ(x->flatten_flags, 0x61);
    std::vector<t_atom> f = getatoms(x, "flatten");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(text_of(f[0]) + " " + text_of(f[1]) + " " + text_of(f[2]), "1 compress faststart");
    send(x, "flatten", {lng(0)});
    pxmtest::run_queue();
    EXPECT_EQ(x->flatten, 0);
    EXPECT_EQ(x->flatten_flags, 0x61) << "turning flattening off keeps the flags";

    // A rate of 0 stands for the codec's default and reads back as the word; setting the word
    // stores 0 again.
    EXPECT_EQ(getsym(x, "datarate"), "default");
    setlong(x, "datarate", 50);
    pxmtest::run_queue();
    EXPECT_EQ(getlong(x, "datarate"), 50);
    setsym(x, "datarate", "default");
    pxmtest::run_queue();
    EXPECT_EQ(x->datarate, 0);
}

TEST_F(Record, ADataRateReachesTheCodec) {
    // Must be set before the write, where the recorder takes up rate control for the codec.
    setlong(x, "datarate", 50);
    pxmtest::run_queue();
    write({sym("rated.mov"), lng(30), sym("jpeg"), sym("max")});
    ASSERT_EQ(x->writing, 1);
    EXPECT_EQ(x->rate_control, 1);
    frame(0);
    EXPECT_EQ(getlong(x, "datarate"), 50) << "the codec's own rate, 5000 bytes a second, over 100";
    // 1000 ms / 30 frames is 33.3, kept as the whole number 33.
    EXPECT_EQ(x->rate_frame_ms, 33);
    EXPECT_EQ(stop().second, 1);
}

TEST_F(Record, TheRealtimeTickCountsFramesByTheClock) {
    // Declared before use, so that the old framework is put back before this one is destroyed.
    // Both are gone by TearDown, so the recording has to be stopped within the test.
    ClockDouble clock;
    qttest::Use use(clock);
    x->realtime = 1;
    write({sym("realtime.mov"), lng(20), sym("raw")});
    ASSERT_EQ(x->writing, 1);
    movieobj::Notes notes(x);
    // The first matrix starts the clock: one sample is written and the reference is set to the
    // current time.
    frame(0);
    EXPECT_EQ(notes.count("realtime_started"), 1u);
    EXPECT_EQ(x->clock_ref, 1000000u);
    EXPECT_EQ(pxm_qt_media_samples(x), 1);
    // At 20 frames a second a frame lasts 50000 microseconds, so 150000 are three frames: 1 + 3 =
    // 4 samples, and the reference moves on by the same 150000.
    clock.now = 1000000 + 150000;
    pxm::pxm_qt_record_tick(x);
    EXPECT_EQ(pxm_qt_media_samples(x), 4) << "count 3";
    EXPECT_EQ(x->clock_ref, 1150000u);
    EXPECT_DOUBLE_EQ(x->carry, 50.0);
    // 500000 microseconds are ten frames, but a tick adds at most five: 4 + 5 = 9. The reference
    // moves by only those five, to 1400000, so the other five stay due.
    clock.now = 1150000 + 500000;
    pxm::pxm_qt_record_tick(x);
    EXPECT_EQ(pxm_qt_media_samples(x), 9) << "at most 5 a tick";
    EXPECT_EQ(x->clock_ref, 1150000u + 5 * 50000u);
    // The clock is 10 microseconds behind the reference. Subtracted as 32-bit unsigned numbers
    // that would wrap to 4294967286 and look like a long wait, so the order has to be checked
    // first.
    clock.now = x->clock_ref - 10;
    pxm::pxm_qt_record_tick(x);
    EXPECT_EQ(pxm_qt_media_samples(x), 9) << "the clock has not passed the reference";
    EXPECT_EQ(stop(), (std::pair<std::string, long>{"realtime.mov", 1}));
}

TEST_F(Record, FreeingMidRecordingLeavesAPlayableFile) {
    ::unlink(in_folder("freed.mov").c_str());
    write({sym("freed.mov"), lng(30), sym("png")});
    ASSERT_EQ(x->writing, 1);
    for (int n = 0; n < 4; ++n) frame(n);
    // No stop is sent: freeing alone has to close the track and finish the file. x is then cleared
    // so that TearDown does not free it again.
    pxm_object_free(x);
    x = nullptr;
    const std::string probe = movietest::ffprobe(in_folder("freed.mov"));
    EXPECT_NE(probe.find("codec_name=png"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_frames=4"), std::string::npos) << probe;
}

TEST_F(Record, PreviewShowsTheOffscreenWorld) {
    send(x, "preview", {lng(1)});
    pxmtest::run_queue();
    // -1 means that the output shows the world itself and not a frame already recorded.
    EXPECT_EQ(x->frame, -1);
    // Nothing is being written here, so the picture goes into the world and out again; at equal
    // sizes it must come back byte for byte.
    frame(5);
    EXPECT_TRUE(pxmtest::bytes_of(out.get()) == pxmtest::bytes_of(in.get()));
}

}  // namespace

namespace {

using namespace movieobj;

// Adds nothing to Record; the name makes a suite of its own with the same set-up for each test.
class RecordClose : public Record {};

TEST_F(RecordClose, FastStartPutsTheMovieBeforeItsData) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast);
        const std::string name = fast ? "fast.mov" : "slow.mov";
        // The faststart flag is given both times and only the number differs, so the slow case
        // shows that the flag does nothing while flattening is off.
        send(x, "flatten", {lng(fast ? 1 : 0), sym("faststart")});
        pxmtest::run_queue();
        write({sym(name.c_str()), lng(30), sym("jpeg")});
        ASSERT_EQ(x->writing, 1);
        for (int n = 0; n < 3; ++n) frame(n);
        EXPECT_EQ(stop().second, 1);
        const std::string bytes = movietest::read_file(in_folder(name));
        // moov holds the movie's index and mdat its media data; with the index first, a player can
        // start before the whole file has arrived.
        const size_t moov = bytes.find("moov"), mdat = bytes.find("mdat");
        ASSERT_NE(moov, std::string::npos);
        ASSERT_NE(mdat, std::string::npos);
        EXPECT_EQ(moov < mdat, fast);
        EXPECT_NE(movietest::ffprobe(in_folder(name)).find("nb_frames=3"), std::string::npos);
    }
}

TEST_F(RecordClose, HintingAddsAnRtpTrackOnlyWhereThePacketiserCan) {
    struct Case {
        const char *codec;
        bool hinted;
    };
    // Hinting is asked for both codecs. For png it must be left out quietly: the stop still
    // answers 1 and the five frames are there.
    for (const Case &c : {Case{"mpeg4", true}, Case{"png", false}}) {
        SCOPED_TRACE(c.codec);
        const std::string name = std::string("hint_") + c.codec + ".mov";
        x->hint = 1;
        write({sym(name.c_str()), lng(30), sym(c.codec)});
        ASSERT_EQ(x->writing, 1);
        for (int n = 0; n < 5; ++n) frame(n);
        EXPECT_EQ(stop().second, 1);
        const std::string probe = movietest::ffprobe(in_folder(name));
        EXPECT_NE(probe.find("nb_frames=5"), std::string::npos) << probe;
        // The type is four characters, the last a blank, and is searched for in the file's raw
        // bytes.
        EXPECT_EQ(movietest::read_file(in_folder(name)).find("rtp ") != std::string::npos, c.hinted) << probe;
    }
}

TEST_F(RecordClose, AFrameSetWhileRecordingShowsThatRecordedFrame) {
    write({sym("frames.mov"), lng(30), sym("raw")});
    ASSERT_EQ(x->writing, 1);
    // Copies of the frames as sent; raw keeps them exactly, so a frame read back can be compared
    // byte for byte.
    std::vector<std::vector<unsigned char>> sent;
    for (int n = 0; n < 5; ++n) {
        frame(n);
        sent.push_back(pxmtest::bytes_of(in.get()));
    }
    setlong(x, "frame", -1);
    pxmtest::run_queue();
    EXPECT_EQ(x->frame, -1) << "negative frames are ignored";
    setlong(x, "frame", 3);
    pxmtest::run_queue();
    ASSERT_EQ(x->frame, 3);
    // This frame is recorded as the sixth, while the output shows the frame chosen. Frames count
    // from 0, so 3 is the fourth one sent.
    frame(9);
    EXPECT_TRUE(pxmtest::bytes_of(out.get()) == sent[3]);
    send(x, "preview", {lng(1)});
    pxmtest::run_queue();
    EXPECT_EQ(x->frame, -1) << "preview goes back to the world being recorded";
    EXPECT_EQ(stop().second, 1);
}

TEST_F(RecordClose, UyvyRecordsTwoVuyAndPreviewsHalfAsManyCells) {
    setlongs(x, "dim", {320, 240});
    setsym(x, "colormode", "uyvy");
    send(x, "preview", {lng(1)});
    pxmtest::run_queue();
    // A uyvy cell of 4 chars holds two pixels, so 320 pixels across take 160 cells.
    pxmtest::Matrix uyvy = pxmtest::make_matrix("char", 4, {160, 240});
    // Only the list is replaced: the first input matrix stays with in, and TearDown chucks
    // whichever list is there.
    pxm_linklist_chuck(inputs);
    inputs = pxm_linklist_new();
    pxm_linklist_append(inputs, uyvy.get());
    write({sym("uyvy.mov"), lng(30), sym("raw")});
    ASSERT_EQ(x->writing, 1);
    for (int n = 0; n < 2; ++n) pxm_object_method(x, gensym("matrix_calc"), inputs, outputs);
    EXPECT_EQ(x->pixel_format, static_cast<int32_t>(plat::movie::k2vuy));
    pxm_matrix_info info;
    pxm_object_method(out.get(), gensym("getinfo"), &info);
    // The output is measured in cells, so it is 160 wide, while the file below is 320 wide in
    // pixels.
    EXPECT_EQ(info.dim[0], 160);
    EXPECT_EQ(info.dim[1], 240);
    EXPECT_EQ(stop().second, 1);
    const std::string probe = movietest::ffprobe(in_folder("uyvy.mov"));
    EXPECT_NE(probe.find("codec_tag_string=2vuy"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=320"), std::string::npos) << probe;
}

TEST_F(RecordClose, OptimizeRecordsStraightFromTheInputsMemoryUntilItChanges) {
    ::unlink(in_folder("direct.mov").c_str());
    pxm_object_register(in.get(), gensym("rec_direct_in"));
    x->optimize = 1;
    write({sym("direct.mov"), lng(30)});
    ASSERT_EQ(x->writing, 1);
    std::string sent;
    // Records a frame and keeps its bytes, so that the decoded file can be checked across each
    // change between shared and copied memory.
    auto take = [&](int n) {
        frame(n);
        const std::vector<unsigned char> b = pxmtest::bytes_of(in.get());
        sent.append(b.begin(), b.end());
    };
    take(0);
    EXPECT_EQ(x->direct, 1);
    char *data = nullptr;
    pxm_object_method(in.get(), gensym("getdata"), &data);
    EXPECT_EQ(plat::movie::movie_framework().world_pixmap(x->offscreen)->base, data) << "no copy: the input's memory";
    take(1);
    // A copy option makes the world the recorder's own again.
    x->interp = 1;
    take(2);
    // The choice is made anew for each frame: with interp on this one is copied, and with it off
    // the next one shares the input's memory again.
    EXPECT_EQ(x->direct, 0);
    x->interp = 0;
    take(3);
    EXPECT_EQ(x->direct, 1);
    // The input changing its memory drops the shared world at once.
    pxm_matrix_info info;
    pxm_object_method(in.get(), gensym("getinfo"), &info);
    // Twice the width needs other memory. No frame is sent before the checks, so the world must
    // let go during setinfo itself and not at the next frame, or it would point at memory the
    // matrix has given up.
    info.dim[0] = kW * 2;
    pxm_object_method(in.get(), gensym("setinfo"), &info);
    EXPECT_EQ(x->direct, 0);
    EXPECT_NE(plat::movie::movie_framework().world_pixmap(x->offscreen)->base, data);
    // Back to the recorded size, so that the last frame fits the cells painted by frame and the
    // size of the others.
    info.dim[0] = kW;
    pxm_object_method(in.get(), gensym("setinfo"), &info);
    take(4);
    EXPECT_EQ(stop(), (std::pair<std::string, long>{"direct.mov", 1}));
    const std::string decoded = movietest::folder() + "/direct.argb";
    ASSERT_EQ(movietest::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in_folder("direct.mov"), "-f", "rawvideo",
                              "-pix_fmt", "argb", decoded}),
              0);
    const std::string got = movietest::read_file(decoded);
    // Five frames of 3072 bytes, 15360 in all, whichever way each one reached the file.
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

TEST_F(RecordClose, UyvyInputIsScaledAndCroppedIntoTheWorld) {
    setlongs(x, "dim", {320, 240});
    setsym(x, "colormode", "uyvy");
    send(x, "preview", {lng(1)});
    pxmtest::Matrix uyvy = pxmtest::make_matrix("char", 4, {80, 120});
    // Both luma bytes of a cell are equal, so scaling inside one half cannot change its cells and
    // they can be compared exactly.
    const uint8_t a[4] = {0x40, 0xa0, 0xc0, 0xa0}, b[4] = {0xc0, 0x30, 0x40, 0x30};
    // Cells 0 to 39 are a and 40 to 79 are b, so the edge lies in the middle and lands at cell 80
    // of the 160 put out.
    for (int y = 0; y < 120; ++y)
        for (int c = 0; c < 80; ++c) std::memcpy(pxmtest::cell_at(uyvy.get(), {c, y}), c < 40 ? a : b, 4);
    pxm_linklist_chuck(inputs);
    inputs = pxm_linklist_new();
    pxm_linklist_append(inputs, uyvy.get());
    auto cells_are = [&](const uint8_t *left, const uint8_t *right) {
        pxm_matrix_info info;
        pxm_object_method(out.get(), gensym("getinfo"), &info);
        EXPECT_EQ(info.dim[0], 160);
        EXPECT_EQ(info.dim[1], 240);
        // Counts the cells that differ. Cells 79 and 80 lie on either side of the edge, where
        // scaling may blend the two colours, so they are left out.
        int wrong = 0;
        for (int y = 0; y < info.dim[1]; ++y)
            for (int c = 0; c < info.dim[0]; ++c)
                if (c != 79 && c != 80)
                    wrong += std::memcmp(pxmtest::cell_at(out.get(), {c, y}), c < 80 ? left : right, 4) != 0;
        return wrong;
    };
    // Half the size each way: scaled up to fill the world.
    pxm_object_method(x, gensym("matrix_calc"), inputs, outputs);
    EXPECT_EQ(cells_are(a, b), 0);
    // The left half of the input (pixels 0 .. 79) cropped and scaled over the whole world.
    setlongs(x, "srcrect", {0, 0, 80, 120});
    // The rectangle is in pixels: 80 pixels are 40 cells, exactly the part painted a, so both
    // halves of the output must now be a. It takes effect only with this switch on.
    setlong(x, "usesrcrect", 1);
    pxm_object_method(x, gensym("matrix_calc"), inputs, outputs);
    EXPECT_EQ(cells_are(a, a), 0);
}

TEST_F(RecordClose, AFailedRecordingLeavesAnExistingFileAlone) {
    {
        // The inner block closes the stream, so the text is on disk before the recording starts.
        std::ofstream f(in_folder("kept.mov"), std::ios::binary);
        f << "precious";
    }
    // No frame added leaves a track without media: closing it fails.
    write({sym("kept.mov"), lng(30), sym("raw")});
    ASSERT_EQ(x->writing, 1);
    const std::vector<std::string> posts = pxmtest::posts_of([&] { EXPECT_EQ(stop().second, 0); });
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.record: attempted to close track with no media"),
              posts.end())
        << ::testing::PrintToString(posts);
    // The old bytes are still there, so a recording must not touch the file of that name until it
    // has closed well.
    EXPECT_EQ(movietest::read_file(in_folder("kept.mov")), "precious");
}

}  // namespace

namespace {

using namespace movieobj;

class RecordDefaults : public Record {};

TEST_F(RecordDefaults, WriteAloneAsksForANameAndRecordsRawAtThirtyFrames) {
    // Without a display the save dialog answers cancelled: the recorder stays idle.
    movieobj::Notes notes(x);
    // The defaults are settled before the name is asked for, so they can be checked even though
    // the dialog ends the request.
    write({});
    EXPECT_EQ(x->writing, 0);
    EXPECT_STREQ(x->name->name, "");
    EXPECT_EQ(x->movie, nullptr);
    EXPECT_EQ(x->codec_type, plat::movie::fourcc('r', 'a', 'w', ' '));
    EXPECT_EQ(x->spatial_quality, 1023);
    EXPECT_EQ(x->frame_duration, 20) << "600 units a second at 30 frames";
    EXPECT_EQ(notes.count("write"), 2u) << "once for the missing file, once for the clean-up";
    // 600 / 15 = 40 units a frame; this request also ends without a file name, yet its rate has
    // been read.
    write({lng(15)});
    EXPECT_EQ(x->frame_duration, 40) << "a number first is the frame rate";
}

TEST_F(RecordDefaults, WriteAloneRecordsRawIntoTheFileChosen) {
    ::unlink(in_folder("chosen-rec.mov").c_str());
    // Stands in for the save dialog while it lives; the answer has to be set before write asks for
    // a name.
    TestDialog dialog;
    TestDialog::answer() = "chosen-rec.mov";
    write({});
    ASSERT_EQ(x->writing, 1);
    EXPECT_EQ(TestDialog::proposed(), "untitled.mov");
    for (int n = 0; n < 3; ++n) frame(n);
    EXPECT_EQ(stop(), (std::pair<std::string, long>{"chosen-rec.mov", 1}));
    const std::string probe = movietest::ffprobe(in_folder("chosen-rec.mov"));
    EXPECT_NE(probe.find("codec_name=rawvideo"), std::string::npos) << probe;
    // Three frames at the default 20 units make 60.
    EXPECT_NE(probe.find("duration_ts=60"), std::string::npos) << "20 units a frame: " << probe;
    ::unlink(in_folder("chosen-rec.mov").c_str());
}

}  // namespace

namespace {

using namespace movieobj;

// Built on Started and not on Record, as each codec needs a recorder and matrices of its own size.
class RecordCodecs : public qttest::Started {};

// The size a codec records at: DV has sizes of its own, H.263 a few standard ones.
std::pair<long, long> size_for(const std::string &codec) {
    // Has to come before the test of the prefix: dvntsc also begins with dv and would otherwise
    // get 576 lines.
    if (codec == "dvntsc") return {720, 480};
    if (codec.compare(0, 2, "dv") == 0) return {720, 576};
    if (codec == "h263") return {128, 96};
    return {64, 48};
}

// Each codec the recorder lists records the frames it is given: the file holds them all, and
// they decode without a complaint to pictures near the ones given.
TEST_F(RecordCodecs, EachListedCodecRecordsWhatItIsGiven) {
    movies_path();
    // Made only to read the list of codecs; each codec is then recorded by a new recorder, so no
    // settings carry over.
    void *probe = pxm_object_new(gensym("pxm_qt_record"), 64L, 48L);
    ASSERT_NE(probe, nullptr);
    const std::vector<t_atom> list = getatoms(probe, "codeclist");
    pxm_object_free(probe);
    // With an empty list the loop would not run and the test would pass without having recorded
    // anything.
    ASSERT_GE(list.size(), 10u);
    for (const t_atom &entry : list) {
        const std::string codec = text_of(entry);
        SCOPED_TRACE(codec);
        const auto [w, h] = size_for(codec);
        auto *x = static_cast<pxm_qt_record *>(pxm_object_new(gensym("pxm_qt_record"), w, h));
        ASSERT_NE(x, nullptr);
        pxmtest::Matrix in = pxmtest::make_matrix("char", 4, {static_cast<int32_t>(w), static_cast<int32_t>(h)});
        pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {static_cast<int32_t>(w), static_cast<int32_t>(h)});
        t_pxm_linklist *inputs = pxm_linklist_new();
        t_pxm_linklist *outputs = pxm_linklist_new();
        pxm_linklist_append(inputs, in.get());
        pxm_linklist_append(outputs, out.get());
        const std::string name = "codec-" + codec + ".mov";
        ::unlink(in_folder(name).c_str());
        // The size of 576 lines belongs to DV in its 25-frame form; the other sizes are recorded
        // at 30.
        const bool pal = h == 576;
        send(x, "write", {sym(name.c_str()), lng(pal ? 25 : 30), sym(codec.c_str()), sym("high")});
        pxmtest::run_queue();
        std::string sent;
        // A line posted while the frames go in counts as a failure of the codec.
        const std::vector<std::string> posts = pxmtest::posts_of([&] {
            for (int n = 0; n < 3; ++n) {
                for (long y = 0; y < h; ++y)
                    for (long xx = 0; xx < w; ++xx) {
                        auto *c = reinterpret_cast<uint8_t *>(pxmtest::cell_at(in.get(), {static_cast<int32_t>(xx), static_cast<int32_t>(y)}));
                        // Broad, smooth areas, as lossy codecs keep them well.
                        c[0] = 255;
                        // A ramp over the width: at 64 pixels it runs from 0 to 63 * 255 / 64 =
                        // 251 in steps of about 4. The third colour is flat and goes 40, 100, 160
                        // over the frames, which tells them apart.
                        c[1] = static_cast<uint8_t>(xx * 255 / w);
                        c[2] = static_cast<uint8_t>(y * 255 / h);
                        c[3] = static_cast<uint8_t>(n * 60 + 40);
                    }
                pxm_object_method(x, gensym("matrix_calc"), inputs, outputs);
                // Only the last frame is compared, and with codecs that predict from earlier
                // frames it depends on those as well.
                if (n == 2) {
                    const std::vector<unsigned char> b = pxmtest::bytes_of(in.get());
                    sent.assign(b.begin(), b.end());
                }
            }
        });
        EXPECT_TRUE(posts.empty()) << ::testing::PrintToString(posts);
        const std::vector<t_atom> answer = typed(x, "stop", {});
        pxm_object_free(x);
        pxm_linklist_chuck(inputs);
        pxm_linklist_chuck(outputs);
        ASSERT_EQ(answer.size(), 2u);
        EXPECT_EQ(atom_getlong(&answer[1]), 1);
        const std::string file = in_folder(name);
        const std::string report = movietest::ffprobe(file);
        EXPECT_NE(report.find("nb_frames=3"), std::string::npos) << report;
        // ffmpeg decodes the last frame without a word.
        const std::string decoded = movietest::folder() + "/codec.argb", errors = movietest::folder() + "/codec.txt";
        // The filter counts frames from 0, so 2 is the third. The comma is escaped because ffmpeg
        // separates filters with it. The error stream is joined to the output, which run puts into
        // the errors file.
        movietest::run({"sh", "-c", "ffmpeg -nostdin -v error -y -i '" + file + "' -vf select='eq(n\\,2)' -frames:v 1 -f rawvideo -pix_fmt argb '" +
                                        decoded + "' 2>&1"},
                       errors);
        EXPECT_EQ(movietest::read_file(errors), "");
        const std::string got = movietest::read_file(decoded);
        ASSERT_EQ(got.size(), sent.size());
        // Skips each fourth byte, the alpha. At 64 x 48 that leaves 9216 of 12288 bytes, the
        // number the sum is divided by; a mean lets lossy codecs be off at single pixels.
        double sum = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (i % 4) sum += std::abs(static_cast<unsigned char>(got[i]) - static_cast<unsigned char>(sent[i]));
        EXPECT_LT(sum / (got.size() * 3 / 4), 8.0) << "the mean difference of a colour";
    }
}

}  // namespace
