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
#include "platform/movie/plat_movie.h"

namespace {

using namespace plat::movie;
using movietest::fw;
using movietest::max_difference;
using movietest::Opened;

// The tests set up the framework once and share the helper's short motion JPEG movie: ten frames
// at 30 a second, a third of a second in all.
class MovieTimeBase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(fw().initialize(2), kOk); }
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the movie's
    // path without checking it again.
    void SetUp() override { ASSERT_FALSE(movietest::mjpeg_movie().empty()); }
};

// Counts how often a callback ran. The framework holds a plain pointer to it, so it has to live
// for as long as the callback is armed.
struct Calls {
    int count = 0;
    // Being static, it fits a plain function pointer; the object to count in comes back through
    // refcon, which must therefore be the address of a Calls.
    static void fn(Callback, void *refcon) { ++static_cast<Calls *>(refcon)->count; }
};

TEST_F(MovieTimeBase, ALoopTurnsAtItsStopAndCallsBackOncePerArming) {
    Opened m(movietest::mjpeg_movie());
    ASSERT_EQ(m.err, kOk);
    const TimeValue d = fw().movie_duration(m.movie);
    // The loop covers the second quarter of the movie: with a duration of 200 units it runs from
    // 50 to 100.
    fw().timebase_set_start(m.movie, d / 4);
    fw().timebase_set_stop(m.movie, d / 2);
    fw().timebase_set_flags(m.movie, kLoopTimeBase);
    Callback cb = nullptr;
    ASSERT_EQ(fw().callback_new(m.movie, kCallbackAtExtremes, &cb), kOk);
    Calls calls;
    // One arming is good for one call. To be called at the next stop as well, the callback would
    // have to be armed again.
    ASSERT_EQ(fw().callback_call_me(cb, Calls::fn, &calls, kTriggerAtStop), kOk);
    fw().movie_set_time(m.movie, d / 4);
    // The loop covers a twelfth of a second, about 83 ms, which at rate 20 passes in roughly 4 ms.
    // Each sleep of 5 ms therefore crosses the stop at least once, and thirty of them would show
    // up a callback that fires more than once.
    fw().movie_set_rate(m.movie, 20 * kFixedOne);
    for (int i = 0; i < 30; ++i) {
        usleep(5000);
        // Callbacks run from inside the task, on the calling thread, so the plain counter needs no
        // lock.
        fw().movie_task(m.movie, 0);
        const TimeValue t = fw().movie_time(m.movie);
        // Both ends are checked on each pass, since a turn that came late would show a time past
        // the stop.
        EXPECT_GE(t, d / 4);
        EXPECT_LE(t, d / 2);
    }
    EXPECT_EQ(calls.count, 1) << "armed once, called once";
    EXPECT_GT(fw().movie_rate(m.movie), 0) << "a loop goes on";
    // The callback is disposed of while `calls` still exists, so nothing is left holding a pointer
    // to it when the test returns.
    fw().callback_dispose(cb);
}

TEST_F(MovieTimeBase, APalindromeTurnsBackAndAPlainTimeBaseStops) {
    Opened m(movietest::mjpeg_movie());
    ASSERT_EQ(m.err, kOk);
    const TimeValue d = fw().movie_duration(m.movie);
    fw().timebase_set_flags(m.movie, kPalindromeLoopTimeBase);
    // Two units before the end the movie needs only a moment to reach it, and the sleep of 30 ms
    // carries it well past.
    fw().movie_set_time(m.movie, d - 2);
    fw().movie_set_rate(m.movie, kFixedOne);
    usleep(30000);
    // The task is not called here: asking for the rate or the time is enough for the turn at the
    // end to take effect.
    EXPECT_LT(fw().movie_rate(m.movie), 0) << "running backwards after the end";
    EXPECT_LT(fw().movie_time(m.movie), d);

    // The rate is negative after the palindrome, so the time and the rate are both set again once
    // the flags are cleared.
    fw().timebase_set_flags(m.movie, 0);
    fw().movie_set_time(m.movie, d - 2);
    fw().movie_set_rate(m.movie, kFixedOne);
    usleep(30000);
    // Without a loop flag the time stays exactly at the end and the rate falls to 0, where the
    // palindrome had changed its sign.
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
    // The movie stays usable after its reference is gone, so the reference can be disposed of as
    // soon as the movie is open.
    fw().handle_dispose(ref);
    World w = nullptr;
    // The world has the movie's own size and no box is set, so the picture is drawn unscaled.
    ASSERT_EQ(fw().world_new(&w, k32ARGB, Rect16{0, 0, 240, 320}), kOk);
    fw().movie_set_world(m, w);
    fw().movie_set_time(m, 5 * fw().movie_timescale(m) / 30);
    ASSERT_EQ(fw().movie_task(m, 0), kOk);
    // Copies whole rows with their padding, stride times 240 bytes; the flag bit has to be masked
    // off the row length first.
    std::string pixels(static_cast<const char *>(fw().world_pixmap(w)->base),
                       static_cast<size_t>(fw().world_pixmap(w)->rowbytes & kRowBytesMask) * 240);
    // Takes the 320 * 4 = 1280 picture bytes from the start of each row and leaves out the
    // padding, because ffmpeg's frame has none. Row 2 starts at twice the stride, not at 2560,
    // whenever rows are padded.
    std::string rows;
    for (int y = 0; y < 240; ++y) rows.append(pixels, static_cast<size_t>(y) * (fw().world_pixmap(w)->rowbytes & kRowBytesMask), 320 * 4);
    EXPECT_LE(max_difference(rows, movietest::ffmpeg_frame(path, 5, "argb")), 2);
    Handle back = nullptr;
    FourCC backtype = 0;
    // The movie hands out a reference that the caller has to dispose of. Its kind is still a
    // handle, so asking it for a path fails.
    ASSERT_EQ(fw().movie_default_dataref(m, &back, &backtype), kOk);
    EXPECT_EQ(backtype, kHandleRef);
    std::string name;
    EXPECT_EQ(fw().dataref_path(back, backtype, &name), kErrInvalidDataRef) << "no file";
    fw().handle_dispose(back);
    fw().movie_dispose(m);
    fw().world_dispose(w);
}

TEST_F(MovieTimeBase, AddressesOpenThroughTheirOwnSchemeOnly) {
    // The movie's path is absolute, so joining it to the scheme gives an address with three
    // slashes and no host.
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
        // An address may be refused either when the reference is made or when the movie is opened;
        // the test accepts both. What counts is that no movie comes out of it.
        if (fw().dataref_from_url(url, &ref, &type) == kOk) {
            // The concat and subfile addresses end in the path of a real movie. Handing them to
            // FFmpeg as they are could open that movie, which is what this would catch.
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
    // The range is given as a start and a length, so this takes frames 4, 5 and 6, counted from 0,
    // and the copy's own time begins again at 0.
    ASSERT_EQ(fw().movie_copy(m.movie, 4 * frame, 3 * frame, &copy), kOk);
    EXPECT_EQ(fw().movie_duration(copy), 3 * frame);
    // The copy holds only the three samples of the range, not all ten with a window laid over
    // them.
    EXPECT_EQ(fw().media_sample_count(fw().track_media(fw().movie_track(copy, 1))), 3);
    World w = nullptr;
    ASSERT_EQ(fw().world_new(&w, k32ARGB, Rect16{0, 0, 240, 320}), kOk);
    fw().movie_set_world(copy, w);
    fw().movie_set_box(copy, Rect16{0, 0, 240, 320});
    // With a scale of 600 this is 21 in the copy, which is 80 + 21 = 101 in the movie: inside
    // frame 5, counted from 0, the frame compared below.
    fw().movie_set_time(copy, frame + 1);  // the copy's second sample, the movie's fifth
    ASSERT_EQ(fw().movie_task(copy, 0), kOk);
    const PixMap *pm = fw().world_pixmap(w);
    std::string rows;
    // Rows are gathered one by one, because the stride may be longer than the 1280 bytes of
    // picture.
    for (int y = 0; y < 240; ++y)
        rows.append(static_cast<const char *>(pm->base) + y * (pm->rowbytes & kRowBytesMask), 320 * 4);
    EXPECT_LE(max_difference(rows, movietest::ffmpeg_frame(movietest::mjpeg_movie(), 5, "argb")), 2);
    // The copy is a movie of its own and is disposed of separately from the one it came from, and
    // before the world it draws into.
    fw().movie_dispose(copy);
    fw().world_dispose(w);
}

TEST_F(MovieTimeBase, AConversionTakesItsDestinationsPlaceOnlyWhenItSucceeds) {
    const std::string folder = plat::private_temp_folder("rux-movie-convert");
    ASSERT_FALSE(folder.empty());
    const std::string good = movietest::made("still.png", {"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1"});
    ASSERT_FALSE(good.empty());
    // The name promises a picture but the content is text, so the conversion has to fail on what
    // it reads.
    std::ofstream(folder + "/bad.png", std::ios::binary) << "no picture";
    std::ofstream(folder + "/out.mov", std::ios::binary) << "kept";
    Handle dst = nullptr, src = nullptr;
    FourCC dt = 0, st = 0;
    ASSERT_EQ(fw().dataref_from_path(folder + "/out.mov", &dst, &dt), kOk);
    ASSERT_EQ(fw().dataref_from_path(folder + "/bad.png", &src, &st), kOk);
    // Which error comes back is left open; what matters is that the conversion fails and the old
    // destination survives.
    EXPECT_NE(fw().movie_convert_file(src, st, dst, dt, 0, 0, nullptr, nullptr), kOk);
    EXPECT_EQ(movietest::read_file(folder + "/out.mov"), "kept");
    std::vector<std::string> names;
    plat::folder_list(folder, names);
    // The two names are bad.png and out.mov. A third would be a half-written file left behind by
    // the failed conversion.
    EXPECT_EQ(names.size(), 2u) << "nothing left beside it";
    // The source is disposed of before its variable is used for the next one; the destination's
    // reference is still good after the failure and is used again.
    fw().handle_dispose(src);
    ASSERT_EQ(fw().dataref_from_path(good, &src, &st), kOk);
    // The same call with a readable picture replaces the existing out.mov.
    ASSERT_EQ(fw().movie_convert_file(src, st, dst, dt, 0, 0, nullptr, nullptr), kOk);
    // The old content was the word \"kept\", which is no movie, so a successful open shows that
    // the file was really replaced.
    Opened converted(folder + "/out.mov");
    EXPECT_EQ(converted.err, kOk);
    fw().handle_dispose(src);
    fw().handle_dispose(dst);
    plat::folder_remove_all(folder);
}

TEST_F(MovieTimeBase, ATimeCodeTrackTellsItsCodeAtAnyTime) {
    // The code starts at the last frame of a minute: at 25 frames a second the frames count from 0
    // to 24, so a single step has to carry through seconds into minutes.
    const std::string path = movietest::made("tc.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v",
                                                        "50", "-c:v", "mjpeg", "-timecode", "10:00:59:24"});
    ASSERT_FALSE(path.empty());
    Opened m(path);
    ASSERT_EQ(m.err, kOk);
    // The time code track is looked for by its media type, since its place among the tracks is not
    // taken for granted.
    Track tc = nullptr;
    // Tracks count from 1, so the loop includes the count itself.
    for (int32_t i = 1; i <= fw().movie_track_count(m.movie); ++i)
        if (fw().media_type(fw().track_media(fw().movie_track(m.movie, i))) == kTimecodeMedia) tc = fw().movie_track(m.movie, i);
    ASSERT_NE(tc, nullptr);
    TimeCodeDef def;
    TimeCodeRecord rec;
    ASSERT_EQ(fw().track_timecode(tc, 0, &def, &rec), kOk);
    EXPECT_EQ(def.frames_per_second, 25);
    // The start code has a colon before its frames, ffmpeg's way of writing a code that drops no
    // frames.
    EXPECT_EQ(def.flags & kTimeCodeDropFrame, 0);
    // Comparing the four parts as one vector shows the whole code when a test fails, not just the
    // part that differs.
    EXPECT_EQ(std::vector<int>({rec.hours, rec.minutes, rec.seconds, rec.frames}), std::vector<int>({10, 0, 59, 24}));
    // One frame on, the code rolls over into the next minute.
    ASSERT_EQ(fw().track_timecode(tc, fw().movie_timescale(m.movie) / 25, &def, &rec), kOk);
    // One frame is a 25th of a second. Frame 24 + 1 reaches 25 and goes back to 0, second 59
    // becomes 0, and the minute goes from 0 to 1.
    EXPECT_EQ(std::vector<int>({rec.hours, rec.minutes, rec.seconds, rec.frames}), std::vector<int>({10, 1, 0, 0}));
    // Asking a track of another media type is an error and does not give an empty code.
    EXPECT_EQ(fw().track_timecode(fw().movie_track(m.movie, 1), 0, &def, &rec), kErrInvalidMedia) << "the video track";
}

}  // namespace

// A file whose audio stream appears only while its packets are read (the header announces the
// video alone): the movie opens with the streams known at open, and nothing reads past them.
TEST_F(MovieTimeBase, AStreamFoundWhileReadingPacketsIsNotATrack) {
    // The whole file is kept in the source, so the test does not depend on what an installed
    // ffmpeg would write. The bytes contain zeros, so their length has to come from the size of
    // the array and not from a string function.
    static const char kBytes[] =
    "\x46\x4c\x56\x01\x01\x00\x00\x00\x09\x00\x00\x00\x00\x12\x00\x00\xb8\x00\x00\x00\x00\x00\x00\x00"
    "\x02\x00\x0a\x6f\x6e\x4d\x65\x74\x61\x44\x61\x74\x61\x08\x00\x00\x00\x08\x00\x08\x64\x75\x72\x61"
    "\x74\x69\x6f\x6e\x00\x3f\xd9\x99\x99\x99\x99\x99\x9a\x00\x05\x77\x69\x64\x74\x68\x00\x40\x40\x00"
    "\x00\x00\x00\x00\x00\x00\x06\x68\x65\x69\x67\x68\x74\x00\x40\x38\x00\x00\x00\x00\x00\x00\x00\x0d"
    "\x76\x69\x64\x65\x6f\x64\x61\x74\x61\x72\x61\x74\x65\x00\x40\x68\x6a\x00\x00\x00\x00\x00\x00\x09"
    "\x66\x72\x61\x6d\x65\x72\x61\x74\x65\x00\x40\x24\x00\x00\x00\x00\x00\x00\x00\x0c\x76\x69\x64\x65"
    "\x6f\x63\x6f\x64\x65\x63\x69\x64\x00\x40\x00\x00\x00\x00\x00\x00\x00\x00\x07\x65\x6e\x63\x6f\x64"
    "\x65\x72\x02\x00\x0d\x4c\x61\x76\x66\x35\x39\x2e\x32\x37\x2e\x31\x30\x30\x00\x08\x66\x69\x6c\x65"
    "\x73\x69\x7a\x65\x00\x40\x9b\x3c\x00\x00\x00\x00\x00\x00\x00\x09\x00\x00\x00\xc3\x09\x00\x04\x9e"
    "\x00\x00\x00\x00\x00\x00\x00\x12\x00\x00\x84\x00\x10\x0c\x11\x1e\x9a\x0e\x03\xca\x83\x00\xa6\xa8"
    "\x18\x01\xc5\x40\xc0\x0a\x83\x00\x1e\x08\x05\xe2\x52\xb0\x60\x19\xc2\x18\x94\x08\x22\x58\x1e\x03"
    "\xe3\xe5\x6a\xc1\x80\x0f\x00\xc2\xff\x89\x03\xe1\xf0\x30\x0e\x42\x58\x40\x53\x4b\xf0\x21\x97\x89"
    "\x41\x0c\x7c\x0c\x00\x7d\x2f\x2e\x06\x02\x20\x4b\x1f\x80\x70\x06\xef\xcb\xc1\x80\x8b\x2f\x12\x01"
    "\xa0\x7c\x4a\x06\x00\xf2\x4f\x40\x60\x1b\x7d\xe9\x3d\xef\x40\x60\x03\xa4\x93\x92\x48\x0c\x07\xae"
    "\x49\x18\x8e\x78\x07\x01\xe1\x01\xc1\xfb\x91\xf0\x30\x76\xc0\xc0\x0f\x83\x0b\xc6\x0d\x02\x82\x50"
    "\x30\x07\x40\xc1\x36\x03\x08\x1a\x0d\x33\xad\xa0\x38\x0f\x54\x08\x21\x0c\x7e\x24\x2a\x00\xe5\x63"
    "\xfb\x42\x10\x06\x4c\x12\x04\xad\xc5\x5e\x03\xe5\xe0\x80\x3f\x57\xf5\x02\x2a\xbb\xf2\xfa\x07\x6f"
    "\x54\x67\x9a\x74\x18\x30\x0c\x80\xc0\x0e\x83\x00\x28\x0c\x00\x98\x30\x0d\xc0\xe0\x02\xb0\x30\x0d"
    "\x20\x80\x01\xd0\x4a\x06\x01\xbc\x18\x05\xa0\x86\x0c\x02\x18\x41\x06\x01\x98\x03\xd4\xfe\xab\x06"
    "\x01\xcd\x58\x30\x02\xa0\xc0\x08\x03\x00\x1a\x0c\x00\xa0\x30\x02\x3e\xfe\xdc\xf0\xf8\x10\x00\x31"
    "\x57\xe0\x90\x3e\xf4\x50\xa8\xbc\x20\x80\x68\xfe\x01\xd0\x0f\x1f\x9f\x7d\x90\x30\x07\x40\xc1\x36"
    "\x03\x08\x1a\x0d\x33\xac\xf0\x38\x0f\x28\x0c\x01\xf0\xfc\x03\x81\x80\x12\x2e\x06\x01\x50\x18\x01"
    "\x71\xf0\x30\x22\xc0\x80\x0c\x03\x9a\xa0\x0e\x06\x01\xac\x03\x87\xc3\xe1\x2f\xe0\xc0\x48\x0f\xc1"
    "\x80\x6b\x94\x18\x08\x90\x41\x54\x07\x87\xdf\x12\x82\x10\x30\x02\x6a\xc4\xb0\x60\x03\x41\x80\x8a"
    "\x2f\x06\x03\xe4\x7e\x25\x78\x48\x06\x01\xc8\x03\x41\x80\x0f\x08\x01\x02\x0f\xfc\x01\xaa\x87\xc0"
    "\xd0\x05\x59\x03\x00\x74\x0c\x13\x60\x30\x81\xa0\xd3\x3a\xb3\x83\x80\xf5\xe0\xe0\xc3\x28\x38\x0f"
    "\x76\x0c\x21\x70\x30\xba\xe0\xd0\x08\x25\x83\x80\xf5\x61\x08\x4a\x2f\x2f\x82\x59\x78\xfb\xdf\x1f"
    "\x84\x0f\x8f\x44\x82\xfb\x07\x63\xea\x5e\x5c\x0c\x00\x68\xf9\x5a\x8a\xb2\xb2\xe5\x77\xdf\x8d\x5e"
    "\x5c\xdf\x7a\xbb\xfc\x18\x06\x10\x60\x1a\x81\x80\x6e\x06\x00\x38\x18\x00\xd0\x70\x01\x7c\x18\x01"
    "\x10\x0c\x06\x01\xcc\x49\x12\x01\x80\x0f\x06\x01\x94\x48\x07\x01\xef\x02\x10\x30\x0d\x60\x18\xab"
    "\xe0\xc0\x83\x83\x00\xe4\x3e\x04\x00\x60\x1c\xc1\x80\x10\x06\x01\xbc\x03\x20\x96\x5d\x77\xd7\xe1"
    "\x00\x10\x42\x00\xf8\x4b\x12\x87\xf3\x07\xe5\xc0\xa3\x55\xe5\x70\xb8\x49\x12\xd5\x00\x5b\xde\x41"
    "\xc0\x7a\x60\x60\x0a\x81\x80\x41\x06\x01\xc0\x18\x06\x61\xf0\x30\x0c\xa2\x58\x30\x02\x1f\x08\x6a"
    "\xc1\x80\x8b\xf0\x30\x01\xde\x12\x55\x09\x60\xc0\x0b\x8f\x7e\x0c\x00\x90\x30\x02\x22\x58\x07\x80"
    "\x6f\x84\xa5\x40\x1c\x24\x09\x73\xea\xfe\x5c\x3f\x06\x01\xb8\x21\xff\xca\x04\x8a\x01\xe2\x5d\x12"
    "\xc0\xf4\xa5\xe3\xc2\xe5\x40\x14\xe8\x0c\x00\xf8\x38\x1f\x62\x0c\x04\x40\x92\x0c\x04\xc8\x30\x3f"
    "\x20\xc0\x83\x03\x01\xea\x0c\x0d\x00\x30\x6f\x60\xa0\x06\x07\xd8\x0e\x03\x05\xf6\x0c\x0c\x20\x13"
    "\x06\x88\x08\xc4\x18\x04\x60\x60\x85\x01\x84\x73\x06\x98\x2d\x28\x18\x03\xa0\x60\x9b\x01\x84\x0d"
    "\x06\x99\xd6\x30\x1c\x07\xb1\x06\x01\x64\x7c\x0c\x00\x88\x30\x04\x40\xc0\x09\x45\x40\xc0\x15\x03"
    "\x00\x62\x10\x4b\xc1\x80\x73\x12\x80\x36\x0f\xc2\x08\x20\x83\x00\x39\x04\xb0\x82\x0c\x08\x38\x07"
    "\x80\x70\x94\xab\xea\x84\xb8\x10\xd5\x55\x2a\x3f\xdb\xf5\x3d\x54\xab\x33\x0f\x48\x83\x00\x58\x0c"
    "\x02\xb0\x30\x0e\x20\xc0\x0a\x03\x00\xa6\x0c\x00\x88\x30\x04\xc1\x0c\x21\x03\x00\x1e\x0c\x03\x00"
    "\x30\x01\xa0\xc0\x09\x0f\xc1\x80\x71\x12\x81\x80\x11\x08\x60\xc0\x2e\x09\x43\xf0\x60\x1a\xc1\x80"
    "\x72\x06\x00\x3f\xc1\x0c\x18\x01\xd0\x0c\x06\x01\xb4\x03\xe8\x30\x01\xa2\x5f\xc4\x92\xe2\xe0\x81"
    "\xf0\x0d\x08\x6a\xef\x80\x3e\x89\x42\x47\x81\x80\xf9\x1f\x67\x95\xef\xe0\x34\x1f\xaf\x89\x07\x00"
    "\x11\x81\xc0\x84\xb0\x60\x22\xc1\x04\x18\x0f\x60\x60\x7d\x80\xf0\x94\x0c\x07\xc8\x30\x3c\x20\xc0"
    "\xfe\x03\x02\xf6\x0a\x00\x60\x61\x01\x44\x0c\x17\xd0\x1a\xe0\x19\x06\x88\x09\xd8\x18\x05\x00\x60"
    "\x12\xc1\x80\x31\x12\x82\x10\x30\x0d\x80\xc0\x15\x83\x00\xb2\x0c\x03\x67\x81\x80\x97\x06\x01\xad"
    "\x58\x42\x54\x0c\x03\x90\x30\x01\xca\x82\x00\x30\x0d\xe3\xf8\x24\xab\x06\x00\x50\x03\xc4\x80\x60"
    "\x1c\xc7\xca\x81\x80\xf5\x06\x00\x4c\x20\x2b\x08\x63\xef\x84\x00\x0f\x05\x07\xd5\xf8\x7c\x10\x4b"
    "\xa8\xf6\x7c\x48\x12\xf5\x40\xfc\xb9\xd6\x40\xc0\x1d\x03\x04\xd8\x0c\x20\x68\x34\xce\xb7\xe0\xe0"
    "\x3d\x38\x30\x3c\x63\xf0\x60\xfa\x81\x80\x61\x06\x17\xd0\x1a\x00\x57\x10\x60\x11\xc1\x80\x2a\x56"
    "\x1a\xbc\x01\xe0\x1a\xaf\xc5\xe0\x1c\x0c\x03\x28\x30\x0c\x94\x18\x07\x10\x0c\x50\x5c\x0c\x00\x6f"
    "\x82\x1c\x9e\x12\x81\x80\x88\x12\xa6\x0f\x7d\xed\xdb\x47\x5e\xf3\x30\xfb\xb8\x30\x0a\x80\xc0\x0f"
    "\x80\x60\x30\x0a\xe0\xc0\x0b\x83\x00\x3a\x0c\x03\x48\x92\x24\x82\x08\x30\x02\xa2\x48\x40\x06\x00"
    "\x58\x18\x05\xb0\x60\x1b\xc1\x80\x0d\x12\x81\x80\x1c\x1f\x97\x03\x00\x1e\x01\xc0\xc0\x08\x09\x6a"
    "\x81\x80\x5a\x06\x00\x80\x18\x01\x92\xff\x03\x00\x1e\x5d\xf1\xf0\x92\xac\x03\x87\xc0\x1a\x01\xc0"
    "\xc0\x36\x89\x3f\x04\x1f\x17\x17\xca\x24\x89\x2a\x84\x8f\xff\xe3\xc5\x54\xb8\x33\x00\x00\x04\xa9"
    "\x09\x00\x00\x51\x00\x00\x64\x00\x00\x00\x00\x22\x00\x00\x84\x0c\x10\x0c\x31\x30\xb3\x89\x02\x50"
    "\x30\x1f\x23\xd8\x0a\x11\x1b\x00\xb2\x26\xba\x6d\x48\x2a\x16\xea\x52\x11\xe8\xec\x0b\x01\x43\x8a"
    "\xc7\xbb\x04\x65\x4d\x93\x05\x9c\x49\x12\xc1\x40\x07\xa8\x21\x03\x03\xf9\xc0\x32\x0c\x33\xf1\xc8"
    "\xa9\xa0\x3a\xb9\x61\x02\x80\x38\x05\xc1\x83\xfd\x3a\xa8\x78\xca\x95\x68\x45\x40\x00\x00\x00\x5c"
    "\x09\x00\x00\x63\x00\x00\xc8\x00\x00\x00\x00\x28\x00\x00\x84\x18\x10\x0c\x31\x30\xb3\x8f\x82\x10"
    "\x21\x8f\x41\x81\x78\x03\x4a\x28\x18\x11\xc1\x84\x03\xe9\x38\xf4\x0d\x8e\x84\x6e\x07\xa7\x7c\x3f"
    "\x83\xd6\x6f\x81\x83\x83\xe0\xb4\xbf\xea\xf6\x62\x85\x51\x3f\xbd\x94\x62\x16\x71\xf8\x43\x04\x21"
    "\xe0\x30\x21\x00\x6d\x4c\x03\x22\x37\x74\x0d\xf0\x99\x40\x8c\x3b\x11\xc3\x63\x94\x7d\x47\x8c\x4f"
    "\x83\x07\xfa\x74\xbb\xca\xb2\xea\x95\x77\x8d\x5f\xeb\x80\x00\x00\x00\x6e\x09\x00\x00\x6d\x00\x01"
    "\x2c\x00\x00\x00\x00\x22\x00\x00\x84\x24\x10\x0c\x31\x30\xb3\x97\x04\x21\xee\xfc\x18\x0f\x96\xb3"
    "\x8d\x36\x0c\x20\x19\x27\xc7\x40\x7c\x18\x30\x4d\xf2\x01\x14\x97\xca\xfc\x3d\xad\xdf\x34\x06\xae"
    "\x1a\x57\xff\xa9\x98\x3c\xf7\x93\xfa\x65\x65\x90\xe9\xc1\x67\x2f\x08\x60\x7b\x3c\x0c\x04\x3b\x7a"
    "\x3b\x6d\xac\x05\x4a\x72\x1f\x0e\xc0\xf5\x06\x0b\xf3\x15\xa1\x05\x22\x60\xbf\xea\xaa\x89\x99\x3e"
    "\xdf\x55\xc5\x37\xa8\x12\x39\x57\xbc\xa3\xfa\xa7\xf5\x37\xee\xc4\x07\x80\x00\x00\x00\x78";
    const std::string folder = plat::private_temp_folder("rux-movie-late");
    ASSERT_FALSE(folder.empty());
    // sizeof counts the zero that ends the literal, hence the - 1. Writing with a length is needed
    // because << would stop at the first zero byte. The stream closes at the end of the statement,
    // before the file is opened.
    std::ofstream(folder + "/late.flv", std::ios::binary).write(kBytes, sizeof(kBytes) - 1);
    {
        // The inner block ends the life of the opened movie before its folder is removed.
        Opened m(folder + "/late.flv");
        // A refusal would also be accepted; but if the open reports success, there has to be a
        // movie.
        if (m.err == kOk) EXPECT_NE(m.movie, nullptr);
    }
    plat::folder_remove_all(folder);
}
