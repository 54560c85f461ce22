// Editing the movie: the ranges cut, trimmed, scaled, appended and tightened, material from
// other movies, the matrix, the durations and undo; what is saved is read back by ffprobe and
// ffmpeg.
#include <gtest/gtest.h>

#include <cstring>

#include "movie_edit_util.h"

namespace {

using namespace movieedit;

// Sends edit messages to a movie object that holds a one-second movie and checks what they leave
// behind. Two tables compare durations and track counts read from the object; the later tests
// mostly save the edited movie and compare frame counts, packet times and decoded pictures with
// the source's. The arithmetic is shared: at 600 units a second a picture lasts 20 units and a
// unit holds 80 samples, so cutting 100 units drops 5 pictures and 8000 samples. Edits add up
// within an object, so the table rows start from a fresh Opened.
class MovieEdit : public qttest::Started {};

// One row: messages sent in order to a fresh movie of 600 units, and the duration they must leave,
// in the same units.
struct DurationCase {
    const char *name;
    std::vector<std::vector<t_atom>> messages;  // each: the message name, then its atoms
    long duration;
};

// Takes the first atom of a message as its selector and passes the rest as arguments, so a message
// must hold at least its name.
void run(void *x, const std::vector<std::vector<t_atom>> &messages) {
    for (const auto &m : messages) send(x, atom_getsym(&m[0])->name, std::vector<t_atom>(m.begin() + 1, m.end()));
}

// The expected values follow from 600. A cut of 100 to 200 leaves 500 whichever bound comes first;
// with "noshift" the hole stays and so does the length. "trim" keeps 100 units, stretched back to
// 600 with "scale", or ending at 200 when left in place. The third number of "scale" is the new
// end and not a length: 0, 300, 600 adds 300, while 300, 600, 200 would give 200 - 300 = -100 and
// is ignored.
TEST_F(MovieEdit, EachEditLeavesTheDurationItShould) {
    const DurationCase cases[] = {
        {"cut", {{sym("cut"), lng(100), lng(200)}}, 500},
        {"cut without shifting", {{sym("cut"), lng(100), sym("noshift"), lng(200)}}, 600},
        {"cut of everything", {{sym("cut")}}, 0},
        {"cut backwards", {{sym("cut"), lng(200), lng(100)}}, 500},
        {"trim", {{sym("trim"), lng(100), lng(200)}}, 100},
        {"trim scaled", {{sym("trim"), lng(100), lng(200), sym("scale")}}, 600},
        {"trim in place", {{sym("trim"), sym("noshift"), lng(100), lng(200)}}, 200},
        {"append of itself", {{sym("append")}}, 1200},
        {"prepend of a range", {{sym("prepend"), lng(0), lng(300)}}, 900},
        {"scale", {{sym("scale"), lng(0), lng(300), lng(600)}}, 900},
        {"tighten after a cut in place", {{sym("cut"), lng(100), lng(200), sym("noshift")}, {sym("tighten")}}, 500},
        {"duration cut", {{sym("duration"), lng(300), sym("noscale")}}, 300},
        {"duration scaled", {{sym("duration"), lng(300)}}, 300},
        {"undo of a cut", {{sym("cut"), lng(100), lng(200)}, {sym("undo")}}, 600},
        {"undo twice", {{sym("cut"), lng(100), lng(200)}, {sym("undo")}, {sym("undo")}}, 600},
        // An empty range and a length of nothing or less change nothing.
        {"scale of an empty range", {{sym("scale"), lng(300), lng(300), lng(400)}}, 600},
        {"scale to a length below 0", {{sym("scale"), lng(300), lng(600), lng(200)}}, 600},
        {"duration 0", {{sym("duration"), lng(0)}}, 600},
    };
    for (const DurationCase &c : cases) {
        SCOPED_TRACE(c.name);
        Opened m;
        ASSERT_TRUE(m.ok);
        // The expected durations are worked out from a start of 600, so a source of another length
        // stops the test here.
        ASSERT_EQ(getlong(m.get(), "duration"), 600);
        run(m.get(), c.messages);
        EXPECT_EQ(getlong(m.get(), "duration"), c.duration);
        EXPECT_EQ(getlong(m.get(), "loopend"), c.duration) << "the loop points follow the edit";
    }
}

// One row of track edits. Tracks count from 1: in this movie 1 is the picture and 2 the sound.
struct TrackCase {
    const char *name;
    std::vector<std::vector<t_atom>> messages;
    long track;           // the track looked at
    long track_duration;  // its duration after the edits
    long tracks;          // the movie's track count after them
    long duration;        // the movie's
};

// Edits of one track leave the other alone; pasting and scaled inserts of the movie.
TEST_F(MovieEdit, TrackEditsChangeTheirTrackOnly) {
    // A movie lasts as long as its longest track, so cutting track 1 to 500 leaves the movie at
    // 600, but scaling it to 900 makes the movie 900. After the source range come the destination
    // track, where -1 asks for a new one, and then the place. Pasting 300 units at 500 overwrites
    // and ends at 800; inserting 300 units between 100 and 200 squeezes them into 100, giving 700.
    // Copying sound into the picture track changes nothing.
    const TrackCase cases[] = {
        {"paste past the end", {{sym("paste"), lng(0), lng(300), lng(500)}}, 1, 800, 2, 800},
        {"insert scaled", {{sym("insert"), lng(0), lng(300), lng(100), lng(200)}}, 2, 700, 2, 700},
        {"cut of a track", {{sym("cut"), sym("track"), lng(1), lng(100), lng(200)}}, 1, 500, 2, 600},
        {"trim of a track", {{sym("trim"), sym("track"), lng(2), lng(100), lng(200)}}, 2, 100, 2, 600},
        {"scale of a track", {{sym("scale"), sym("track"), lng(1), lng(0), lng(300), lng(600)}}, 1, 900, 2, 900},
        {"append into a new track", {{sym("append"), sym("track"), lng(2), lng(0), lng(300), lng(-1)}}, 3, 300, 3, 600},
        {"prepend into its own track", {{sym("prepend"), sym("track"), lng(1), lng(0), lng(300), lng(1)}}, 1, 900, 2, 900},
        {"insert into a track", {{sym("insert"), sym("track"), lng(1), lng(0), lng(300), lng(1), lng(100), lng(200)}}, 1, 700, 2, 700},
        {"paste into a track", {{sym("paste"), sym("track"), lng(1), lng(0), lng(300), lng(1), lng(500)}}, 1, 800, 2, 800},
        {"copy into a track of another kind", {{sym("copy"), sym("track"), lng(2), lng(1)}}, 1, 600, 2, 600},
        {"tighten of a track", {{sym("cut"), sym("track"), lng(1), lng(100), lng(200), sym("noshift")}, {sym("tighten"), sym("track"), lng(1)}},
         1, 500, 2, 600},
    };
    for (const TrackCase &c : cases) {
        SCOPED_TRACE(c.name);
        Opened m;
        ASSERT_TRUE(m.ok);
        run(m.get(), c.messages);
        // The answer repeats the track number before the duration, so both are compared.
        EXPECT_EQ(words(m.get(), "gettrackduration", {lng(c.track)}),
                  (std::vector<std::string>{std::to_string(c.track), std::to_string(c.track_duration)}));
        EXPECT_EQ(atom_getlong(&typed(m.get(), "gettrackcount", {})[0]), c.tracks);
        EXPECT_EQ(getlong(m.get(), "duration"), c.duration);
    }
}

// Checks the edit in the saved file, where a wrong duration, a shifted picture or lost sound would
// show separately.
TEST_F(MovieEdit, ACutSavesTheFramesAndSamplesAroundIt) {
    Opened m;
    ASSERT_TRUE(m.ok);
    send(m.get(), "cut", {lng(100), lng(200)});
    const std::string file = save(m.get(), "cut.mov");
    ASSERT_FALSE(file.empty());
    // Pictures 5 to 9 start within 100 to 200, so 30 - 5 are left; the sound loses 100 * 80 of its
    // 48000 samples.
    EXPECT_EQ(probed(file, "video", "nb_frames"), "25");
    EXPECT_EQ(probed(file, "audio", "nb_frames"), "40000");
    // A difference of 0 asks for the same decoded pixels, which a second lossy encoding would be
    // unlikely to give.
    EXPECT_EQ(max_difference(frame(file, 5), frame(edit_movie(), 10)), 0) << "frame 5 is the source's frame 10";
    EXPECT_EQ(max_difference(frame(file, 4), frame(edit_movie(), 4)), 0);

    // In place: the range stays, as a gap in the pictures.
    Opened n;
    send(n.get(), "cut", {lng(100), lng(200), sym("noshift")});
    const std::string gap = save(n.get(), "gap.mov");
    ASSERT_FALSE(gap.empty());
    // Packet times are in the track's 1/600 s: picture 4 starts at 4 * 20 = 80, and the next one
    // kept is the source's picture 10, still at 200.
    const std::vector<long> times = movietest::ffprobe_packet_times(gap, "v");
    ASSERT_EQ(times.size(), 25u);
    EXPECT_EQ(times[4], 80);
    EXPECT_EQ(times[5], 200) << "nothing from 100 to 200";
    EXPECT_EQ(probed(gap, "audio", "nb_frames"), "48000") << "silence in the gap";
}

TEST_F(MovieEdit, AppendedAndScaledMaterialSavesAsItPlays) {
    Opened m;
    ASSERT_TRUE(m.ok);
    send(m.get(), "append");
    const std::string file = save(m.get(), "append.mov");
    ASSERT_FALSE(file.empty());
    // Both counts double, and picture 30 is the first of the appended copy, so it must equal
    // picture 0 of the same file.
    EXPECT_EQ(probed(file, "video", "nb_frames"), "60");
    EXPECT_EQ(probed(file, "audio", "nb_frames"), "96000");
    EXPECT_EQ(max_difference(frame(file, 30), frame(file, 0)), 0);

    // Half a second played over a whole one: each picture lasts twice as long.
    Opened s;
    send(s.get(), "scale", {lng(0), lng(300), lng(600)});
    const std::string slow = save(s.get(), "slow.mov");
    ASSERT_FALSE(slow.empty());
    const std::vector<long> times = movietest::ffprobe_packet_times(slow, "v");
    // Scaling changes times and not the number of pictures: the first 15 last 40 units instead of
    // 20, so picture 15 starts at 15 * 40 = 600. The sound has no such freedom and grows to 900 *
    // 80 = 72000 samples.
    ASSERT_EQ(times.size(), 30u);
    EXPECT_EQ(times[1], 40);
    EXPECT_EQ(times[15], 600) << "the unscaled half starts at the new time";
    EXPECT_EQ(probed(slow, "audio", "nb_frames"), "72000") << "the sound resampled to the new length";
}

// A second undo must not bring the cut back. If it did, the file would start with the source's
// picture 15 and have no picture 29.
TEST_F(MovieEdit, UndoBringsBackEveryFrame) {
    Opened m;
    ASSERT_TRUE(m.ok);
    send(m.get(), "cut", {lng(0), lng(300)});
    send(m.get(), "undo");
    const std::string once = save(m.get(), "undo1.mov");
    send(m.get(), "undo");
    const std::string twice = save(m.get(), "undo2.mov");
    ASSERT_FALSE(once.empty());
    ASSERT_FALSE(twice.empty());
    // Pictures 0 and 14 are the first and last of the range cut, 29 the last of the movie.
    for (int n : {0, 14, 29}) {
        EXPECT_EQ(max_difference(frame(once, n), frame(edit_movie(), n)), 0) << n;
        EXPECT_EQ(max_difference(frame(twice, n), frame(edit_movie(), n)), 0) << n;
    }
}

TEST_F(MovieEdit, MaterialComesFromOtherMovies) {
    {
        Opened m;
        ASSERT_TRUE(m.ok);
        // The arguments are the source file, its track 1 and destination -1, a new track.
        send(m.get(), "copy", {sym("u.mov"), sym("track"), lng(1), lng(-1)});
        EXPECT_EQ(atom_getlong(&typed(m.get(), "gettrackcount", {})[0]), 3) << "u.mov's first track added";
        EXPECT_EQ(words(m.get(), "gettrackdim", {lng(3)}), (std::vector<std::string>{"3", "320", "240"}));
        EXPECT_EQ(m->tempmovie, nullptr) << "the source is closed after the edit";
        // The new track lies in front: the picture is u.mov's, also after its file was closed.
        pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
        ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
        // Up to 2 per value is let through here, because this picture comes from the object's own
        // output and not from a saved file decoded by the ffmpeg program.
        EXPECT_LE(max_difference(cells(out.get()), frame(other_movie(), 0)), 2);
        const std::string file = save(m.get(), "copytrack.mov");
        ASSERT_FALSE(file.empty());
        const std::string report = movietest::ffprobe(file);
        size_t videos = 0;
        // The step of one after a match keeps find from returning the same place for ever.
        for (size_t at = 0; (at = report.find("codec_type=video", at)) != std::string::npos; ++at) ++videos;
        EXPECT_EQ(videos, 2u) << "both pictures saved";
    }
    {
        Opened m;
        send(m.get(), "copy", {sym("u.mov"), sym("track"), lng(1), lng(0)});
        EXPECT_EQ(atom_getlong(&typed(m.get(), "gettrackcount", {})[0]), 2) << "destination 0 names no track";
    }
    {
        Opened m;
        // Without "track" the whole movie is replaced, so the count stays at 2 while the pictures
        // become those of u.mov.
        send(m.get(), "copy", {sym("u.mov")});
        EXPECT_EQ(atom_getlong(&typed(m.get(), "gettrackcount", {})[0]), 2);
        const std::string file = save(m.get(), "copy.mov");
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(max_difference(frame(file, 12), frame(other_movie(), 12)), 0) << "every track replaced";
    }
    {
        Opened m;
        // Puts units 0 to 300 of u.mov at 150, in the middle of picture 7, which lasts from 140 to
        // 160. The picture is split: its second half plays from 450 to 460, and picture 8 follows
        // at 460. Within the insert, 430 is 280 units in, which is picture 14.
        send(m.get(), "insert", {sym("u.mov"), lng(0), lng(300), lng(150)});
        EXPECT_EQ(getlong(m.get(), "duration"), 900);
        const std::string file = save(m.get(), "insert.mov");
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(max_difference(frame_at(file, 140), frame(edit_movie(), 7)), 0);
        EXPECT_EQ(max_difference(frame_at(file, 150), frame(other_movie(), 0)), 0) << "u.mov's first half from 150 on";
        EXPECT_EQ(max_difference(frame_at(file, 430), frame(other_movie(), 14)), 0);
        EXPECT_EQ(max_difference(frame_at(file, 460), frame(edit_movie(), 8)), 0) << "the rest after it";
    }
}

TEST_F(MovieEdit, ASourceThatCannotBeHadChangesNothing) {
    Opened m;
    ASSERT_TRUE(m.ok);
    std::vector<std::string> posts = pxmtest::posts_of([&] { send(m.get(), "insert", {sym("nosuch.mov"), lng(0), lng(300)}); });
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.movie: can't find file nosuch.mov"), posts.end())
        << ::testing::PrintToString(posts);
    EXPECT_EQ(getlong(m.get(), "duration"), 600);
    // An unknown word is reported and skipped, so 0 and 300 still form the range and 600 + 300 =
    // 900.
    posts = pxmtest::posts_of([&] { send(m.get(), "insert", {sym("u.mov"), sym("foo"), lng(0), lng(300)}); });
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.movie: invalid argument: foo"), posts.end())
        << ::testing::PrintToString(posts);
    EXPECT_EQ(getlong(m.get(), "duration"), 900) << "the arguments after the bad one still count";
}

TEST_F(MovieEdit, TheMatrixGoesIntoTheFile) {
    Opened m;
    ASSERT_TRUE(m.ok);
    const std::vector<std::string> posts = pxmtest::posts_of([&] { send(m.get(), "mxform", {sym("foo")}); });
    // The octal escapes are the single bytes 0xD4 and 0xD5 around the name, so the match is on
    // bytes; saving this text as UTF-8 characters would break it.
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.movie: invalid argument \324foo\325"), posts.end())
        << ::testing::PrintToString(posts);
    // The nine numbers go row by row. The file stores the first two columns as 16.16 fixed point,
    // so 2 becomes 2 * 65536 = 131072, and the last column as 2.30, so 1 becomes 1073741824.
    send(m.get(), "mxform", {lng(2), lng(0), lng(0), lng(0), lng(2), lng(0), lng(0), lng(0), lng(1)});
    const std::string file = save(m.get(), "matrix.mov");
    ASSERT_FALSE(file.empty());
    const std::string report = movietest::ffprobe(file);
    EXPECT_NE(report.find("00000000:       131072           0           0"), std::string::npos) << report;
    EXPECT_NE(report.find("00000001:            0      131072           0"), std::string::npos);
    EXPECT_NE(report.find("00000002:            0           0  1073741824"), std::string::npos);
}

// With editmode 1 the times are in milliseconds. Converting 5000000 multiplies by 600 before
// dividing by 1000, and 3000000000 does not fit a signed 32-bit integer, so a narrow product would
// give a wrong range.
TEST_F(MovieEdit, TimesInEditUnitsAreConvertedWithoutOverflow) {
    Opened m;
    ASSERT_TRUE(m.ok);
    setlong(m.get(), "editmode", 1);
    // Five thousand seconds in milliseconds: far past the movie, which is cut whole.
    send(m.get(), "cut", {lng(0), lng(5000000)});
    EXPECT_EQ(getlong(m.get(), "duration"), 0);
    Opened n;
    setlong(n.get(), "editmode", 1);
    // 500 and 1000 milliseconds are units 300 and 600, so the second half goes; "duration" still
    // answers in units.
    send(n.get(), "cut", {lng(500), lng(1000)});
    EXPECT_EQ(getlong(n.get(), "duration"), 300);
    // (300 - 1) * 1000 / 600 is 498 after truncation, and plus 1 gives 499, not the 500 a direct
    // conversion would give.
    EXPECT_EQ(getlong(n.get(), "editduration"), 499) << "(duration - 1) in milliseconds, plus 1";
}

TEST_F(MovieEdit, PlayingFollowsTheEdits) {
    Opened m;
    ASSERT_TRUE(m.ok);
    send(m.get(), "cut", {lng(100), lng(200)});
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
    // After the cut, time 100 falls on the source's picture 10, which an unedited movie shows at
    // 200. Both pictures take the same way through the object, so no difference is allowed.
    setlong(m.get(), "time", 100);
    ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
    const std::string shown = cells(out.get());
    Opened n;
    pxmtest::Matrix ref = pxmtest::make_matrix("char", 4, {320, 240});
    setlong(n.get(), "time", 200);
    ASSERT_EQ(output(n.get(), ref.get()), PXM_ERR_NONE);
    EXPECT_EQ(max_difference(shown, cells(ref.get())), 0) << "time 100 shows what 200 showed";
}

}  // namespace
