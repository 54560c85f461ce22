// The movie framework's FFmpeg back end beside reading files: time bases that loop, turn back or
// stop with callbacks at their extremes run by the task; movies from bytes in memory and from
// addresses; copies of a range; converting a file into a movie file; time codes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/movie_files.h"
#include "platform/movie_opened.h"
#include "platform/plat_file.h"
#include "platform/plat_movie.h"

namespace {

using namespace plat::movie;
using movietest::fw;
using movietest::max_difference;
using movietest::Opened;

class MovieTimeBase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(fw().initialize(2), kOk); }
    void SetUp() override { ASSERT_FALSE(movietest::mjpeg_movie().empty()); }
};

struct Calls {
    int count = 0;
    static void fn(Callback, void *refcon) { ++static_cast<Calls *>(refcon)->count; }
};

TEST_F(MovieTimeBase, ALoopTurnsAtItsStopAndCallsBackOncePerArming) {
    Opened m(movietest::mjpeg_movie());
    ASSERT_EQ(m.err, kOk);
    const TimeValue d = fw().movie_duration(m.movie);
    fw().timebase_set_start(m.movie, d / 4);
    fw().timebase_set_stop(m.movie, d / 2);
    fw().timebase_set_flags(m.movie, kLoopTimeBase);
    Callback cb = nullptr;
    ASSERT_EQ(fw().callback_new(m.movie, kCallbackAtExtremes, &cb), kOk);
    Calls calls;
    ASSERT_EQ(fw().callback_call_me(cb, Calls::fn, &calls, kTriggerAtStop), kOk);
    fw().movie_set_time(m.movie, d / 4);
    fw().movie_set_rate(m.movie, 20 * kFixedOne);
    for (int i = 0; i < 30; ++i) {
        usleep(5000);
        fw().movie_task(m.movie, 0);
        const TimeValue t = fw().movie_time(m.movie);
        EXPECT_GE(t, d / 4);
        EXPECT_LE(t, d / 2);
    }
    EXPECT_EQ(calls.count, 1) << "armed once, called once";
    EXPECT_GT(fw().movie_rate(m.movie), 0) << "a loop goes on";
    fw().callback_dispose(cb);
}

TEST_F(MovieTimeBase, APalindromeTurnsBackAndAPlainTimeBaseStops) {
    Opened m(movietest::mjpeg_movie());
    ASSERT_EQ(m.err, kOk);
    const TimeValue d = fw().movie_duration(m.movie);
    fw().timebase_set_flags(m.movie, kPalindromeLoopTimeBase);
    fw().movie_set_time(m.movie, d - 2);
    fw().movie_set_rate(m.movie, kFixedOne);
    usleep(30000);
    EXPECT_LT(fw().movie_rate(m.movie), 0) << "running backwards after the end";
    EXPECT_LT(fw().movie_time(m.movie), d);

    fw().timebase_set_flags(m.movie, 0);
    fw().movie_set_time(m.movie, d - 2);
    fw().movie_set_rate(m.movie, kFixedOne);
    usleep(30000);
    EXPECT_EQ(fw().movie_time(m.movie), d);
    EXPECT_EQ(fw().movie_rate(m.movie), 0) << "stopped at the end";
}

TEST_F(MovieTimeBase, BytesInMemoryPlayAsTheFileDoes) {
    const std::string path = movietest::mjpeg_movie();
    const std::string bytes = movietest::read_file(path);
    Handle data = nullptr, ref = nullptr;
    FourCC type = 0;
    ASSERT_EQ(fw().handle_new(bytes.data(), bytes.size(), &data), kOk);
    EXPECT_EQ(fw().handle_size(data), bytes.size());
    ASSERT_EQ(fw().dataref_from_handle(data, &ref, &type), kOk);
    EXPECT_EQ(type, kHandleRef);
    fw().handle_dispose(data);  // the reference keeps the bytes
    Movie m = nullptr;
    int16_t resid = 0;
    ASSERT_EQ(fw().movie_open(ref, type, kMovieActive, &m, &resid), kOk);
    fw().handle_dispose(ref);
    World w = nullptr;
    ASSERT_EQ(fw().world_new(&w, k32ARGB, Rect16{0, 0, 240, 320}), kOk);
    fw().movie_set_world(m, w);
    fw().movie_set_time(m, 5 * fw().movie_timescale(m) / 30);
    ASSERT_EQ(fw().movie_task(m, 0), kOk);
    std::string pixels(static_cast<const char *>(fw().world_pixmap(w)->base),
                       static_cast<size_t>(fw().world_pixmap(w)->rowbytes & kRowBytesMask) * 240);
    std::string rows;
    for (int y = 0; y < 240; ++y) rows.append(pixels, static_cast<size_t>(y) * (fw().world_pixmap(w)->rowbytes & kRowBytesMask), 320 * 4);
    EXPECT_LE(max_difference(rows, movietest::ffmpeg_frame(path, 5, "argb")), 2);
    Handle back = nullptr;
    FourCC backtype = 0;
    ASSERT_EQ(fw().movie_default_dataref(m, &back, &backtype), kOk);
    EXPECT_EQ(backtype, kHandleRef);
    std::string name;
    EXPECT_EQ(fw().dataref_path(back, backtype, &name), kErrInvalidDataRef) << "no file";
    fw().handle_dispose(back);
    fw().movie_dispose(m);
    fw().world_dispose(w);
}

TEST_F(MovieTimeBase, AddressesOpenThroughTheirOwnSchemeOnly) {
    for (const std::string &url : {std::string("file://") + movietest::mjpeg_movie()}) {
        Handle ref = nullptr;
        FourCC type = 0;
        ASSERT_EQ(fw().dataref_from_url(url, &ref, &type), kOk);
        Movie m = nullptr;
        EXPECT_EQ(fw().movie_open(ref, type, kMovieActive, &m, nullptr), kOk) << url;
        fw().movie_dispose(m);
        fw().handle_dispose(ref);
    }
    // Schemes without a protocol of their own here, and addresses that are no addresses.
    for (const std::string &url : {std::string("gopher://host/x.mov"), std::string("concat:") + movietest::mjpeg_movie(),
                                   std::string("subfile,,start,0,end,0,,:") + movietest::mjpeg_movie()}) {
        Handle ref = nullptr;
        FourCC type = 0;
        Movie m = nullptr;
        if (fw().dataref_from_url(url, &ref, &type) == kOk) {
            EXPECT_NE(fw().movie_open(ref, type, kMovieActive, &m, nullptr), kOk) << url;
            fw().handle_dispose(ref);
        }
        EXPECT_EQ(m, nullptr) << url;
    }
}

TEST_F(MovieTimeBase, ACopyOfARangeStartsAtItsFirstSample) {
    Opened m(movietest::mjpeg_movie());
    ASSERT_EQ(m.err, kOk);
    const TimeScale scale = fw().movie_timescale(m.movie);
    const TimeValue frame = scale / 30;
    Movie copy = nullptr;
    ASSERT_EQ(fw().movie_copy(m.movie, 4 * frame, 3 * frame, &copy), kOk);
    EXPECT_EQ(fw().movie_duration(copy), 3 * frame);
    EXPECT_EQ(fw().media_sample_count(fw().track_media(fw().movie_track(copy, 1))), 3);
    World w = nullptr;
    ASSERT_EQ(fw().world_new(&w, k32ARGB, Rect16{0, 0, 240, 320}), kOk);
    fw().movie_set_world(copy, w);
    fw().movie_set_box(copy, Rect16{0, 0, 240, 320});
    fw().movie_set_time(copy, frame + 1);  // the copy's second sample, the movie's fifth
    ASSERT_EQ(fw().movie_task(copy, 0), kOk);
    const PixMap *pm = fw().world_pixmap(w);
    std::string rows;
    for (int y = 0; y < 240; ++y)
        rows.append(static_cast<const char *>(pm->base) + y * (pm->rowbytes & kRowBytesMask), 320 * 4);
    EXPECT_LE(max_difference(rows, movietest::ffmpeg_frame(movietest::mjpeg_movie(), 5, "argb")), 2);
    fw().movie_dispose(copy);
    fw().world_dispose(w);
}

TEST_F(MovieTimeBase, AConversionTakesItsDestinationsPlaceOnlyWhenItSucceeds) {
    const std::string folder = plat::private_temp_folder("rux-movie-convert");
    ASSERT_FALSE(folder.empty());
    const std::string good = movietest::made("still.png", {"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1"});
    ASSERT_FALSE(good.empty());
    std::ofstream(folder + "/bad.png", std::ios::binary) << "no picture";
    std::ofstream(folder + "/out.mov", std::ios::binary) << "kept";
    Handle dst = nullptr, src = nullptr;
    FourCC dt = 0, st = 0;
    ASSERT_EQ(fw().dataref_from_path(folder + "/out.mov", &dst, &dt), kOk);
    ASSERT_EQ(fw().dataref_from_path(folder + "/bad.png", &src, &st), kOk);
    EXPECT_NE(fw().movie_convert_file(src, st, dst, dt, 0, 0, nullptr, nullptr), kOk);
    EXPECT_EQ(movietest::read_file(folder + "/out.mov"), "kept");
    std::vector<std::string> names;
    plat::folder_list(folder, names);
    EXPECT_EQ(names.size(), 2u) << "nothing left beside it";
    fw().handle_dispose(src);
    ASSERT_EQ(fw().dataref_from_path(good, &src, &st), kOk);
    ASSERT_EQ(fw().movie_convert_file(src, st, dst, dt, 0, 0, nullptr, nullptr), kOk);
    Opened converted(folder + "/out.mov");
    EXPECT_EQ(converted.err, kOk);
    fw().handle_dispose(src);
    fw().handle_dispose(dst);
    plat::folder_remove_all(folder);
}

TEST_F(MovieTimeBase, ATimeCodeTrackTellsItsCodeAtAnyTime) {
    const std::string path = movietest::made("tc.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v",
                                                        "50", "-c:v", "mjpeg", "-timecode", "10:00:59:24"});
    ASSERT_FALSE(path.empty());
    Opened m(path);
    ASSERT_EQ(m.err, kOk);
    Track tc = nullptr;
    for (int32_t i = 1; i <= fw().movie_track_count(m.movie); ++i)
        if (fw().media_type(fw().track_media(fw().movie_track(m.movie, i))) == kTimecodeMedia) tc = fw().movie_track(m.movie, i);
    ASSERT_NE(tc, nullptr);
    TimeCodeDef def;
    TimeCodeRecord rec;
    ASSERT_EQ(fw().track_timecode(tc, 0, &def, &rec), kOk);
    EXPECT_EQ(def.frames_per_second, 25);
    EXPECT_EQ(def.flags & kTimeCodeDropFrame, 0);
    EXPECT_EQ(std::vector<int>({rec.hours, rec.minutes, rec.seconds, rec.frames}), std::vector<int>({10, 0, 59, 24}));
    // One frame on, the code rolls over into the next minute.
    ASSERT_EQ(fw().track_timecode(tc, fw().movie_timescale(m.movie) / 25, &def, &rec), kOk);
    EXPECT_EQ(std::vector<int>({rec.hours, rec.minutes, rec.seconds, rec.frames}), std::vector<int>({10, 1, 0, 0}));
    EXPECT_EQ(fw().track_timecode(fw().movie_track(m.movie, 1), 0, &def, &rec), kErrInvalidMedia) << "the video track";
}

}  // namespace
