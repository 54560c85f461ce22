// The movie object's tracks: queries of the movie's and of other movies' tracks, settings of
// one track or all, added and deleted tracks, the sound controls, the text items and the
// background track.
#include <gtest/gtest.h>

#include "movie_edit_util.h"

namespace {

using namespace movieedit;

// Adds nothing to the base fixture: each test opens its own movies. The usual one has a 320 by 240
// video track as number 1 and a 48 kHz sound track as number 2, and lasts 600 units.
class MovieTrack : public qttest::Started {};

struct QueryCase {
    const char *message;
    std::vector<t_atom> args;
    std::vector<std::string> answer;  // empty: 'EROR', no answer
};

TEST_F(MovieTrack, QueriesAnswerWhatTheTracksHold) {
    Opened m;
    ASSERT_TRUE(m.ok);
    // Answers about a track repeat its number first. A clip or graphics mode that is not set reads
    // as -1 in all four places. The colour 0.500008 is 32768 / 65535, a 16-bit component brought
    // to the range 0 to 1.
    const QueryCase cases[] = {
        {"gettrackcount", {}, {"2"}},
        {"gettrackname", {lng(1)}, {"1", "\324unnamed video\325"}},
        {"gettracktype", {lng(2)}, {"2", "sound"}},
        {"gettracktypecode", {lng(1)}, {"1", "vide"}},
        {"gettrackinfo", {lng(2)}, {"2", "\324unnamed sound\325", "sound", "1", "0"}},
        {"gettrackdim", {lng(1)}, {"1", "320", "240"}},
        {"gettrackclip", {lng(1)}, {"1", "-1", "-1", "-1", "-1"}},
        {"gettrackgmode", {lng(2)}, {"2", "-1", "-1", "-1", "-1"}},
        {"gettrackgmode", {lng(1)}, {"1", "64", "0.500008", "0.500008", "0.500008"}},
        {"gettrackcodec", {lng(1)}, {"1", "Photo - JPEG"}},
        {"gettrackcodec", {lng(2)}, {"2", "16-bit Big Endian"}},
        {"gettracktimescale", {lng(2)}, {"2", "48000"}},
        {"gettrackduration", {lng(1)}, {"1", "600"}},
        {"gettrackoffset", {lng(1)}, {"1", "0"}},
        {"gettrackvol", {lng(2)}, {"2", "1"}},
        {"gettrackpan", {lng(1)}, {}},  // not a sound track
        {"gettrackname", {lng(3)}, {}},  // no such track
        {"gettrackname", {}, {}},
    };
    for (const QueryCase &c : cases) {
        // Names the failing query with its first argument; the check for an empty list is needed
        // because some queries have none.
        SCOPED_TRACE(std::string(c.message) + " " + (c.args.empty() ? "" : text_of(c.args[0])));
        EXPECT_EQ(words(m.get(), c.message, c.args), c.answer);
    }
}

TEST_F(MovieTrack, AMovieNamedInAQueryIsReadUntilTheNextQuery) {
    Object m;
    // Lets the movies below be found by file name alone.
    movies_path();
    other_movie();
    // The object has no movie of its own, so these answers can come only from the file named in
    // the query.
    EXPECT_EQ(words(m.get(), "gettrackcount", {sym("u.mov")}), (std::vector<std::string>{"2"}));
    ASSERT_NE(m->tempmovie, nullptr) << "u.mov stays open after the count";
    // A query without a name still goes to the movie left open by the one before, and closes it
    // afterwards.
    EXPECT_EQ(words(m.get(), "gettracktype", {lng(2)}), (std::vector<std::string>{"2", "sound"}));
    EXPECT_EQ(m->tempmovie, nullptr) << "and is closed by the next query";
    EXPECT_TRUE(words(m.get(), "gettracktype", {lng(2)}).empty()) << "no movie left to ask";
    // The file name goes before the track number, and the answer leaves the name out.
    EXPECT_EQ(words(m.get(), "gettrackdim", {sym("u.mov"), lng(1)}), (std::vector<std::string>{"1", "320", "240"}));
    // A file that cannot be found gives no answer, even though the query before had named a good
    // one.
    EXPECT_TRUE(words(m.get(), "gettrackdim", {sym("nosuch.mov"), lng(1)}).empty());
}

TEST_F(MovieTrack, SettingsChangeOneTrackOrEvery) {
    Opened m;
    ASSERT_TRUE(m.ok);
    // The mode and colour are read from the media itself, so the check does not depend on the
    // object's own query.
    plat::movie::Media video = pxm::qt().track_media(pxm::qt().movie_track(m->movie, 1));
    // Only red is given: 1.0 becomes 65535, while the missing green and blue take one half, 0.5 *
    // 65535 cut to 32767.
    send(m.get(), "trackgmode", {lng(1), lng(36), pxmtest::afloat(1.0f)});
    uint16_t op[3] = {};
    EXPECT_EQ(pxm::qt().media_graphics_mode(video, op), 36);
    EXPECT_EQ(op[0], 65535);
    EXPECT_EQ(op[1], 32767);
    EXPECT_EQ(op[2], 32767);
    // Without any colour all three parts take the default, so red falls from 65535 to 32767.
    send(m.get(), "trackopcolor", {lng(1)});
    EXPECT_EQ(pxm::qt().media_graphics_mode(video, op), 36) << "the mode stays";
    EXPECT_EQ(op[0], 32767);

    // 2.0 is held to the upper limit of 1, while a negative volume is kept as it is. The video
    // track takes a volume too.
    for (const auto &c : std::vector<std::pair<float, std::string>>{{2.0f, "1"}, {-0.5f, "-0.5"}}) {
        send(m.get(), "trackvol", {lng(1), pxmtest::afloat(c.first)});
        EXPECT_EQ(words(m.get(), "gettrackvol", {lng(1)}), (std::vector<std::string>{"1", c.second}));
    }
    send(m.get(), "trackpan", {lng(2), pxmtest::afloat(0.5f)});
    EXPECT_EQ(words(m.get(), "gettrackpan", {lng(2)}), (std::vector<std::string>{"2", "0.5"}));
    send(m.get(), "trackbass", {lng(2), pxmtest::afloat(1.0f)});
    EXPECT_EQ(words(m.get(), "gettrackbass", {lng(2)}), (std::vector<std::string>{"2", "1"}));

    send(m.get(), "trackclip", {lng(1), lng(10), lng(20), lng(110), lng(220)});
    EXPECT_EQ(words(m.get(), "gettrackclip", {lng(1)}), (std::vector<std::string>{"1", "10", "20", "110", "220"}));
    // Four zeros remove the clip, which then reads as -1 again, not as an empty rectangle.
    send(m.get(), "trackclip", {lng(1), lng(0), lng(0), lng(0), lng(0)});
    EXPECT_EQ(words(m.get(), "gettrackclip", {lng(1)}), (std::vector<std::string>{"1", "-1", "-1", "-1", "-1"}));

    send(m.get(), "trackname", {lng(1), sym("pictures")});
    EXPECT_EQ(words(m.get(), "gettrackname", {lng(1)}), (std::vector<std::string>{"1", "pictures"}));
    // A number without a track changes nothing, so track 1 keeps its layer 0.
    send(m.get(), "tracklayer", {lng(9), lng(3)});
    EXPECT_EQ(words(m.get(), "gettracklayer", {lng(1)}), (std::vector<std::string>{"1", "0"})) << "no track 9";

    // -1 in place of a number means every track, so both have to read as disabled.
    send(m.get(), "trackenabled", {lng(-1), lng(0)});
    EXPECT_EQ(words(m.get(), "gettrackenabled", {lng(1)}), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(words(m.get(), "gettrackenabled", {lng(2)}), (std::vector<std::string>{"2", "0"}));
    send(m.get(), "trackduration", {lng(2), lng(300), sym("noscale")});
    EXPECT_EQ(words(m.get(), "gettrackduration", {lng(2)}), (std::vector<std::string>{"2", "300"}));
}

TEST_F(MovieTrack, TracksAreAddedAndDeleted) {
    Opened m;
    ASSERT_TRUE(m.ok);
    // The arguments are type, name and timescale. No size is given, so the track takes the movie's
    // 320 by 240, and it is numbered after the existing ones.
    send(m.get(), "addtrack", {sym("video"), sym("v"), lng(30)});
    EXPECT_EQ(words(m.get(), "gettrackcount", {}), (std::vector<std::string>{"3"}));
    EXPECT_EQ(words(m.get(), "gettrackdim", {lng(3)}), (std::vector<std::string>{"3", "320", "240"}));
    EXPECT_EQ(words(m.get(), "gettrackname", {lng(3)}), (std::vector<std::string>{"3", "v"}));
    EXPECT_EQ(words(m.get(), "gettracktimescale", {lng(3)}), (std::vector<std::string>{"3", "30"}));
    // Neither samples nor a sample description yet: no codec to name.
    EXPECT_TRUE(words(m.get(), "gettrackcodec", {lng(3)}).empty());
    const std::vector<std::string> posts = pxmtest::posts_of([&] { send(m.get(), "addtrack", {sym("foo")}); });
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.movie: bad track type"), posts.end())
        << ::testing::PrintToString(posts);
    // The count of 3 below also shows that the refused type "foo" has left no track behind. Unlike
    // in the settings, -1 does not mean every track here.
    send(m.get(), "deletetrack", {lng(-1)});
    EXPECT_EQ(words(m.get(), "gettrackcount", {}), (std::vector<std::string>{"3"})) << "-1 deletes nothing";
    // The higher number goes first, so that deleting it cannot change the number of the one still
    // to be deleted.
    send(m.get(), "deletetrack", {lng(3)});
    send(m.get(), "deletetrack", {lng(2)});
    EXPECT_EQ(words(m.get(), "gettrackcount", {}), (std::vector<std::string>{"1"}));
}

TEST_F(MovieTrack, TextItemsAreTheFilesMetadata) {
    // Without a movie there is nowhere to keep a text: reading gives an empty one, and setting is
    // ignored.
    Object none;
    EXPECT_EQ(getsym(none.get(), "id3artist"), "");
    setsym(none.get(), "id3artist", "A");
    EXPECT_EQ(getsym(none.get(), "id3artist"), "") << "nothing set without a movie";

    Opened m;
    ASSERT_TRUE(m.ok);
    setsym(m.get(), "id3artist", "A");
    setsym(m.get(), "id3name", "N");
    setsym(m.get(), "id3track", "7");
    setlong(m.get(), "id3comment", 5);
    EXPECT_EQ(getsym(m.get(), "id3comment"), "") << "a value that is no text sets nothing";
    // Longer texts are cut at 255 bytes where a character ends.
    std::string long_text;
    // Each character takes two bytes, 400 in all. A cut at 255 would split the 128th character, so
    // 127 whole ones remain, 254 bytes.
    for (int i = 0; i < 200; ++i) long_text += "\xc3\xa9";
    setsym(m.get(), "id3album", long_text.c_str());
    EXPECT_EQ(getsym(m.get(), "id3album"), long_text.substr(0, 254));
    // The texts are checked in the saved file by another program, which shows that they reach the
    // file and not just the object.
    const std::string file = save(m.get(), "id3.mov");
    ASSERT_FALSE(file.empty());
    const std::string report = movietest::ffprobe(file);
    EXPECT_NE(report.find("TAG:artist=A"), std::string::npos) << report;
    EXPECT_NE(report.find("TAG:title=N"), std::string::npos);
    EXPECT_NE(report.find("TAG:track=7"), std::string::npos) << "the items the muxer leaves out are appended";

    const std::string album = movietest::made("album.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30", "-t", "0.2",
                                                            "-c:v", "mjpeg", "-metadata", "album=B"});
    ASSERT_FALSE(album.empty());
    Object a;
    setlong(a.get(), "autostart", 0);
    ASSERT_EQ(read(a.get(), "album.mov").second, 1);
    EXPECT_EQ(getsym(a.get(), "id3album"), "B");
}

TEST_F(MovieTrack, ABackgroundLiesBehindEveryTrack) {
    Opened m;
    ASSERT_TRUE(m.ok);
    send(m.get(), "addbgtrack", {lng(1), lng(0), lng(0)});
    // Layers with higher numbers lie further back, and 32767 is the highest a 16-bit layer can
    // have. The 1 before it means the track is enabled.
    EXPECT_EQ(words(m.get(), "gettrackinfo", {lng(3)}), (std::vector<std::string>{"3", "___bgcolor_track", "video", "1", "32767"}));
    EXPECT_EQ(words(m.get(), "gettrackduration", {lng(3)}), (std::vector<std::string>{"3", "600"}));
    // With the picture track off, nothing covers the background, so its colour is what the output
    // shows.
    send(m.get(), "trackenabled", {lng(1), lng(0)});
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
    ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
    // The planes are alpha, red, green and blue, so the first two are full and the others empty.
    for (int32_t plane : {0, 1, 2, 3})
        EXPECT_EQ(pxmtest::get<uint8_t>(out.get(), {100, 100}, plane), plane < 2 ? 255 : 0) << "opaque red, plane " << plane;
    send(m.get(), "addbgtrack", {lng(0), lng(1), lng(0)});
    EXPECT_EQ(words(m.get(), "gettrackcount", {}), (std::vector<std::string>{"3"})) << "the second replaces the first";
    send(m.get(), "undo");
    // Both backgrounds carry the same name, so this shows that one is there, not which colour it
    // has.
    EXPECT_EQ(words(m.get(), "gettrackname", {lng(3)}), (std::vector<std::string>{"3", "___bgcolor_track"}));
    send(m.get(), "deletebgtrack");
    send(m.get(), "undo");
    send(m.get(), "undo");
    EXPECT_EQ(words(m.get(), "gettrackcount", {}), (std::vector<std::string>{"3"})) << "undo brings back what was deleted";
    Opened n;
    send(n.get(), "addbgtrack", {lng(1), lng(0), lng(0)});
    // This movie had no background before, so undoing leaves its two own tracks.
    send(n.get(), "undo");
    EXPECT_EQ(words(n.get(), "gettrackcount", {}), (std::vector<std::string>{"2"})) << "undo removes it";
    Opened empty;
    // Takes away the movie's whole length but leaves its tracks, which is why the count below is
    // 2.
    send(empty.get(), "cut");
    ASSERT_EQ(getlong(empty.get(), "duration"), 0);
    send(empty.get(), "addbgtrack", {lng(1), lng(0), lng(0)});
    EXPECT_EQ(words(empty.get(), "gettrackcount", {}), (std::vector<std::string>{"2"})) << "nothing behind a movie of no length";
}

}  // namespace
