// The movie object reading a movie and telling about it: the typed read's answer, time scale,
// frame count, frames a second, size, loop end, edit units, time codes, volume, the name and path
// of its file (renaming it), unique frames, and the constructor's and "newmovie"'s sizes.
#include <sys/stat.h>

#include <fstream>

#include "movie_object_util.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_post.h"

namespace {

using namespace movieobj;

class MovieInfo : public qttest::Started {
protected:
    void SetUp() override {
        ASSERT_FALSE(test_movie().empty()) << "ffmpeg could not make the test movie";
        ASSERT_NE(movies_path(), 0);
    }
};

TEST_F(MovieInfo, ReadingTheTestMovieAnswersItsFacts) {
    Object m;
    ASSERT_NE(m.get(), nullptr);
    // The answer pairs the name with 1 for success; the other tests look at the second part only.
    EXPECT_EQ(read(m.get(), "t.mov"), (std::pair<std::string, long>{"t.mov", 1}));
    EXPECT_EQ(getlong(m.get(), "timescale"), 600);
    EXPECT_EQ(getlong(m.get(), "framecount"), 60);
    // 60 frames over 1200 units at 600 units a second are 60 frames in 2 seconds, so 30 a second
    // and 20 units a frame. Many numbers below follow from this.
    EXPECT_FLOAT_EQ(getfloat(m.get(), "fps"), 30.0f);
    const std::vector<t_atom> dim = getatoms(m.get(), "movie_dim");
    ASSERT_EQ(dim.size(), 2u);
    EXPECT_EQ(atom_getlong(&dim[0]), 320);
    EXPECT_EQ(atom_getlong(&dim[1]), 240);
    // A freshly read movie loops over its whole length, from 0 to 1200.
    EXPECT_EQ(getlong(m.get(), "loopend"), 1200);
    EXPECT_EQ(getlong(m.get(), "loopstart"), 0);
    EXPECT_EQ(getsym(m.get(), "moviename"), "t.mov");
    // The movie was read by its bare name, yet the path answers with the full one.
    EXPECT_EQ(getsym(m.get(), "moviepath"), test_movie());
}

TEST_F(MovieInfo, EditUnitsAreMillisecondsFramesOrSteps) {
    Object m;
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    setlong(m.get(), "time", 600);
    EXPECT_EQ(getlong(m.get(), "time"), 600);
    // Time 600 seen through modes 0 to 3: 600 units as they are, 600 * 1000 / 600 = 1000
    // milliseconds, and 600 / 20 = 30 for both frames and steps.
    const long expected[] = {600, 1000, 30, 30};
    for (long mode = 0; mode < 4; ++mode) {
        // Changing the mode changes only how the position is told, so one time set before the loop
        // serves all four modes.
        setlong(m.get(), "editmode", mode);
        EXPECT_EQ(getlong(m.get(), "edittime"), expected[mode]) << "editmode " << mode;
    }
    // And back: 500 milliseconds are 300 units.
    setlong(m.get(), "editmode", 1);
    setlong(m.get(), "edittime", 500);
    EXPECT_EQ(getlong(m.get(), "time"), 300);
    setlong(m.get(), "editmode", 3);
    // Mode 3 counts in steps of one frame: 12 * 20 = 240 units.
    setlong(m.get(), "edittime", 12);
    EXPECT_EQ(getlong(m.get(), "time"), 240);
}

TEST_F(MovieInfo, TheTimeCodeTrackTellsItsCodeAndRate) {
    Object m;
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    const std::vector<t_atom> code = getatoms(m.get(), "timecode");
    ASSERT_EQ(code.size(), 4u);
    // Hours, minutes, seconds and frames at the movie's start, each as a plain number without
    // leading zeros.
    EXPECT_EQ(text_of(code[0]) + ":" + text_of(code[1]) + ":" + text_of(code[2]) + ":" + text_of(code[3]), "1:2:3:4");
    const std::vector<t_atom> info = getatoms(m.get(), "timecodeinfo");
    ASSERT_EQ(info.size(), 4u);
    EXPECT_EQ(text_of(info[0]), "nondrop");
    EXPECT_EQ(text_of(info[1]), "timer");
    EXPECT_FLOAT_EQ(atom_getfloat(&info[2]), 30.0f);
    EXPECT_EQ(atom_getlong(&info[3]), 30);
    // A second later the code is a second on.
    setlong(m.get(), "time", 600);
    const std::vector<t_atom> later = getatoms(m.get(), "timecode");
    ASSERT_EQ(later.size(), 4u);
    // 600 units are one second, so the seconds go from 3 to 4 while the frames stay at 4.
    EXPECT_EQ(atom_getlong(&later[2]), 4);
    EXPECT_EQ(atom_getlong(&later[3]), 4);
}

TEST_F(MovieInfo, VolumeIsClippedAndKeptWithoutAMovie) {
    Object m;
    // The range is -1 to 1 and not 0 to 1, so -7 below ends at -1 and a negative volume survives.
    setfloat(m.get(), "vol", 3.0f);
    EXPECT_FLOAT_EQ(getfloat(m.get(), "vol"), 1.0f) << "kept without a movie";
    setfloat(m.get(), "vol", -7.0f);
    EXPECT_FLOAT_EQ(getfloat(m.get(), "vol"), -1.0f);
    // Without a movie the setter answers an error through the attribute object.
    t_object *attr = object_attr_get(m.get(), gensym("vol"));
    ASSERT_NE(attr, nullptr);
    t_atom a = pxmtest::afloat(0.5f);
    // Asks the attribute for its set function and calls it directly, because only its return value
    // shows the error.
    auto setter = reinterpret_cast<void *(*)(void *, void *, long, t_atom *)>(object_method(attr, gensym("getmethod"), gensym("set")));
    ASSERT_NE(setter, nullptr);
    // The error code travels in the returned pointer, hence the cast to an integer.
    EXPECT_EQ(reinterpret_cast<intptr_t>(setter(m.get(), attr, 1, &a)), PXM_ERR_GENERIC);
    // The error does not mean that the value was refused: 0.5 is stored all the same.
    EXPECT_FLOAT_EQ(getfloat(m.get(), "vol"), 0.5f);
}

TEST_F(MovieInfo, ReadOnlyFactsAreRefusedWithAndWithoutAMovie) {
    // The refusal must not depend on an open movie, so the same names are tried on an empty object
    // and on one with a movie.
    for (bool open : {false, true}) {
        Object m;
        if (open) {
            ASSERT_EQ(read(m.get(), "t.mov").second, 1);
        }
        for (const char *name : {"framecount", "timescale", "moviepath", "fps", "movie_dim", "timecode"}) {
            const std::vector<t_atom> before = getatoms(m.get(), name);
            t_atom v = lng(5);
            // There are two ways in. A message can only show its refusal by raising the error
            // count, so the count is taken just before; setting the value through the object
            // returns an error itself.
            const long errors = errorcount_get();
            typedmess(reinterpret_cast<t_object *>(m.get()), gensym(name), 1, &v);
            EXPECT_GT(errorcount_get(), errors) << name << " by message";
            EXPECT_NE(object_attr_setvalueof(m.get(), gensym(name), 1, &v), RUX_ERR_NONE) << name;
            const std::vector<t_atom> after = getatoms(m.get(), name);
            // Fatal, since the loop after it indexes both lists by the length of the second.
            // Comparing as text lets one loop serve numbers and names alike.
            ASSERT_EQ(after.size(), before.size()) << name;
            for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(text_of(after[i]), text_of(before[i])) << name;
        }
        // Without a movie the facts answer 0 and an empty path; with one they are still the
        // movie's own, not the 5 that was sent.
        EXPECT_EQ(getlong(m.get(), "framecount"), open ? 60 : 0);
        EXPECT_EQ(getsym(m.get(), "moviepath"), open ? test_movie() : "");
    }
}

TEST_F(MovieInfo, AnMpegOneMovieAnswersItsPublishedRate) {
    // One second of 25 frames. The rate differs from the 30 of the usual test movie, so an answer
    // fixed at 30 would fail here.
    const std::string mpg = movietest::made("m.mpg", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-frames:v",
                                                      "25", "-c:v", "mpeg1video"});
    ASSERT_FALSE(mpg.empty());
    Object m;
    ASSERT_EQ(read(m.get(), "m.mpg").second, 1);
    EXPECT_FLOAT_EQ(getfloat(m.get(), "fps"), 25.0f);
}

TEST_F(MovieInfo, UniqueOutputsOneMatrixPerSample) {
    Object m;
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    // With this on, a call gives a matrix only when the current sample differs from the last one
    // put out; otherwise it answers PXM_ERR_SUPPRESS.
    setlong(m.get(), "unique", 1);
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
    EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
    EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_SUPPRESS) << "the same sample";
    // A sample lasts 20 units, so time 5 lies in the first one, which covers 0 to 19. What counts
    // is the sample, not a change of time.
    setlong(m.get(), "time", 5);  // still inside the first sample
    EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_SUPPRESS);
    // 40 / 20 = 2, the third sample, which has not been put out yet.
    setlong(m.get(), "time", 40);
    EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_NONE) << "another sample";
    EXPECT_EQ(output(m.get(), out.get()), PXM_ERR_SUPPRESS);
}

TEST_F(MovieInfo, ANewNameRenamesTheFileAndThePathFollows) {
    // Renaming touches the disk, so a copy in the movies' folder is used and t.mov stays for the
    // other tests.
    const std::string copy = movietest::folder() + "/rename-me.mov";
    std::ofstream(copy, std::ios::binary) << movietest::read_file(test_movie());
    Object m;
    ASSERT_EQ(read(m.get(), "rename-me.mov").second, 1);
    // Setting the attribute renames the file itself while the movie is open, and both name and
    // path must then answer with the new one.
    setsym(m.get(), "moviename", "renamed.mov");
    struct stat st;
    EXPECT_NE(stat(copy.c_str(), &st), 0) << "the old name is gone";
    EXPECT_EQ(stat((movietest::folder() + "/renamed.mov").c_str(), &st), 0);
    EXPECT_EQ(getsym(m.get(), "moviename"), "renamed.mov");
    EXPECT_EQ(getsym(m.get(), "moviepath"), movietest::folder() + "/renamed.mov");
    // A name that is taken, or one that leads elsewhere, renames nothing.
    const std::string taken = movietest::folder() + "/taken.mov";
    std::ofstream(taken, std::ios::binary) << "taken";
    // Each refusal has to post something and leave the name as it was. The first name would
    // overwrite another file, the second would move the movie out of its folder.
    for (const char *name : {"taken.mov", "../elsewhere.mov"}) {
        const std::vector<std::string> posts = pxmtest::posts_of([&] { setsym(m.get(), "moviename", name); });
        EXPECT_FALSE(posts.empty()) << name;
        EXPECT_EQ(getsym(m.get(), "moviename"), "renamed.mov") << name;
    }
    // The bytes are checked as well, since a rename onto an existing file would replace it without
    // an error on POSIX systems.
    EXPECT_EQ(movietest::read_file(taken), "taken");
    ::unlink(taken.c_str());
    ::unlink((movietest::folder() + "/renamed.mov").c_str());
}

TEST_F(MovieInfo, KillDeletesTheMoviesFile) {
    // A copy again, because the message deletes the file behind the movie. The object must also
    // let go of the movie, so its pointer is null afterwards.
    const std::string copy = movietest::folder() + "/kill-me.mov";
    std::ofstream(copy, std::ios::binary) << movietest::read_file(test_movie());
    Object m;
    ASSERT_EQ(read(m.get(), "kill-me.mov").second, 1);
    send(m.get(), "kill");
    struct stat st;
    EXPECT_NE(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(m->movie, nullptr);
}

TEST_F(MovieInfo, SizesOfTheConstructorAndOfNewMovies) {
    // Sizes below 1 are raised to 1 in the constructor, both the zero and the negative one.
    // "newmovie" is stricter: a width of 0 makes no movie at all.
    Object small(0, -5);
    ASSERT_NE(small.get(), nullptr);
    EXPECT_EQ(small->width, 1);
    EXPECT_EQ(small->height, 1);
    Object m;
    send(m.get(), "newmovie", {lng(0), lng(100)});
    EXPECT_EQ(m->movie, nullptr) << "a width of 0 makes nothing";
    // Without arguments the new movie is 320 by 240.
    send(m.get(), "newmovie");
    ASSERT_NE(m->movie, nullptr);
    const std::vector<t_atom> dim = getatoms(m.get(), "moviedim");
    ASSERT_EQ(dim.size(), 2u);
    EXPECT_EQ(atom_getlong(&dim[0]), 320);
    EXPECT_EQ(atom_getlong(&dim[1]), 240);
    // The third argument is the time scale. The message is sent while a movie is already open, and
    // the new one takes its place.
    send(m.get(), "newmovie", {lng(64), lng(48), lng(1000)});
    EXPECT_EQ(getlong(m.get(), "timescale"), 1000);
}

}  // namespace

namespace {

// The messages of the class, in the order of its table.
TEST_F(MovieInfo, TheClassHasItsMessagesInTheTablesOrder) {
    t_class *c = pxm::qt_movie_class();
    ASSERT_NE(c, nullptr);
    std::vector<std::string> names;
    // Starts at the second entry of the table and stops at the entry without a symbol, which ends
    // it.
    for (const t_messlist *m = c->messlist + 1; m->sym; ++m) names.push_back(m->sym->name);
    const std::vector<std::string> order = {
        "matrix_calc", "dispose", "start", "stop", "jump", "jump_true", "frame", "frame_true", "loadram", "unloadram",
        "kill", "newmovie", "notify", "mreset", "clear", "open", "ismovie", "dim", "attach", "read", "asyncread",
        "import", "importfile", "asyncimport", "gettrackcount", "gettrackcodec", "tracklayer", "addtrack", "deletetrack",
        "tempmovie_read", "tempmovie_close", "copy", "insert", "paste", "trim", "cut", "scale", "tighten", "prepend",
        "append", "copytrack", "appendtrack", "copymovie", "appendmovie", "mxform", "trackmatrix", "moviematrix", "undo",
        "toscrap", "toscrapmovie", "toscraptrack", "tempscrap_open", "checkurl", "tempurl_open", "flash_var",
        "getflash_var", "mouse", "keypress",
        "addfxtrack", "deletefxtrack", "addbgtrack", "deletebgtrack", "exportaudio", "dspstate_notify",
        "spigot_connected", "gettrackvol", "gettracktreble", "trackvol", "tracktreble", "getvrframes", "getvrnodelist"};
    // Where the last name was found. Each search begins there, so a name that stands earlier in
    // the table than its predecessor in the list is not found, while further messages in between
    // are allowed.
    size_t at = 0;
    for (const std::string &name : order) {
        auto it = std::find(names.begin() + static_cast<long>(at), names.end(), name);
        // Fatal, because after a miss there is no position from which the next search could go on.
        ASSERT_NE(it, names.end()) << name << " missing or out of order";
        at = static_cast<size_t>(it - names.begin());
    }
    // Every attribute of the table is there.
    for (const char *attr : {"time", "loop", "autostart", "preroll", "interp", "rate", "loopstart", "loopend",
                             "loopreport", "looppoints", "use_movie_loop", "usemovieloop", "framereport", "vol",
                             "autosave", "poster", "movie_name", "moviename", "moviepath", "adapt", "srcrect",
                             "dstrect", "usesrcrect", "usedstrect", "highquality", "singlefield", "deinterlace",
                             "colormode", "window", "editmode", "edittime", "unique", "timecodevis", "timecodeinfo",
                             "timecode", "timescale", "framecount", "fps", "movierate", "movie_dim", "moviedim",
                             "optimize", "soc", "vrtilt", "vrpan", "vrfov", "vrnode", "vrcorrection", "vrquality",
                             "duration", "editduration", "id3artist", "id3album", "id3name", "id3comment", "id3date",
                             "id3track", "id3url", "id3encoder"})
        EXPECT_NE(pxm_class_attr_get(c, gensym(attr)), nullptr) << attr;
}

}  // namespace
