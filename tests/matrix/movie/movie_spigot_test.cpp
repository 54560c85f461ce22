// Sound output to the audio engine, against a test spigot~ and file player that speak only the
// messages the movie relies on: the movie's sound extracted into an AIFF-C file once and reused,
// one movie a spigot~, the player opening the file and confirming the cues, the movie standing
// still while the player plays and times it, "done", and the DSP switching "soc" off and on.
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "matrix/core/pxm_settings.h"
#include "matrix/movie/pxm_qt_start.h"
#include "movie_object_util.h"
#include "platform/movie/plat_movie_records.h"
#include "rux_notify.h"
#include "rux_sysmem.h"

namespace {

using namespace movieobj;

// The test player: it notes every message as text and is valid while a file is open.
struct t_player {
    // The object header has to be the first member, because the library works on an instance
    // through a pointer to its header.
    t_object ob;
};
// One list serves the whole process, so SetUp empties it, and a test empties it again before the
// step whose messages it wants to look at alone.
std::vector<std::string> &heard() {
    static std::vector<std::string> h;
    return h;
}
// Set by "open" and cleared by "fclose", this is what "getvalid" answers. The file itself is not
// looked at, so an "open" of any path succeeds.
bool &player_open() {
    static bool open = false;
    return open;
}

// Serves several messages, so the name is taken from s. Name and arguments are joined by single
// spaces: "preload" with 3, 0, 2000 and 1 is noted as "preload 3 0 2000 1", the form the tests
// search for.
void *player_gimme(t_player *, t_symbol *s, long ac, t_atom *av) {
    std::string line = s->name;
    for (long i = 0; i < ac; ++i) line += " " + text_of(av[i]);
    heard().push_back(line);
    if (std::string(s->name) == "open") player_open() = true;
    if (std::string(s->name) == "fclose") player_open() = false;
    return nullptr;
}
// The answer travels as a pointer-sized integer, 1 or 0, because methods return a pointer.
void *player_getvalid(t_player *) { return reinterpret_cast<void *>(static_cast<intptr_t>(player_open() ? 1 : 0)); }

// The test spigot~: it names the player and gives two times in milliseconds.
struct t_spigot {
    t_object ob;
};
// The time is read through the pointer, so a test moves the player by assigning to the float
// behind it.
struct Vector {
    void *unused;
    float *value;
};
// The player's position is the sum of both, 750 ms at first. The values outlive a test, so one
// that changes them has to put them back.
float g_first = 500, g_second = 250;
Vector g_a{nullptr, &g_first}, g_b{nullptr, &g_second};
// Has to be the name under which SetUp registers the player, or the movie would find no player
// behind the spigot~.
void *spigot_sfplayname(t_spigot *) { return gensym("spigottest_player"); }
// Hands out the addresses of globals through its two out-parameters, so the pointers stay good
// after the call.
void *spigot_timingvectors(t_spigot *, Vector **a, Vector **b) {
    *a = &g_a;
    *b = &g_b;
    return nullptr;
}

// Neither class gets a constructor or destructor, as SetUp makes the instances with object_alloc.
// The size has to be that of the struct whose handlers are added.
t_class *make_class(const char *name, size_t size, bool player) {
    t_class *c = pxm_class_new(name, nullptr, nullptr, static_cast<long>(size), A_CANT, 0);
    if (player) {
        // All of these share one handler, which notes them. A message missing from this list would
        // not reach heard(), so a test searching for it would fail.
        for (const char *m : {"open", "fclose", "preload", "loopone", "looppalin", "int", "list", "speedgimme"})
            pxm_class_addmethod(c, reinterpret_cast<t_method>(player_gimme), m, A_GIMME, 0);
        // A_CANT marks a method called from C with plain arguments. It stays out of heard(), so
        // asking whether the player is valid does not disturb the notes.
        pxm_class_addmethod(c, reinterpret_cast<t_method>(player_getvalid), "getvalid", A_CANT, 0);
    } else {
        pxm_class_addmethod(c, reinterpret_cast<t_method>(spigot_sfplayname), "sfplayname", A_CANT, 0);
        pxm_class_addmethod(c, reinterpret_cast<t_method>(spigot_timingvectors), "timingvectors", A_CANT, 0);
    }
    pxm_class_register(c);
    return c;
}

// Two seconds of pictures with a 48 kHz sine in 16-bit PCM.
std::string sine_movie() {
    // The track timescale of 600 fixes the numbers the tests expect: two seconds are 1200 units,
    // and 750 ms are 450. The sine source gives one channel, while the extracted file is expected
    // to have two.
    return movietest::made("spigot-sine.mov", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30", "-f", "lavfi", "-i",
                                               "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v", "mjpeg",
                                               "-c:a", "pcm_s16le", "-video_track_timescale", "600"});
}

// Each test gets its own copy of the sine movie, a registered player and a spigot~ published as
// "spigot_sp". A movie joins them by setting "soc" to "sp": it extracts its sound, reports
// "socexport", has the player open the file and preload the cues, and lets the player drive once
// both cues are confirmed.
class MovieSpigot : public qttest::Started {
protected:
    // The base class comes first, as the library has to run before classes can be registered in
    // it. The local statics register each class once, even if the suite is set up again in the
    // same process.
    static void SetUpTestSuite() {
        qttest::Started::SetUpTestSuite();
        static t_class *pc = make_class("spigottest_player_class", sizeof(t_player), true);
        static t_class *sc = make_class("spigottest_spigot_class", sizeof(t_spigot), false);
        player_class = pc;
        spigot_class = sc;
    }
    void SetUp() override {
        { Object probe; }  // the first movie object checks the framework's version
        // Extraction and the player belong to the newer client layer. One test switches v7 off
        // itself to check the other way.
        ASSERT_TRUE(pxm::qt_version().v7);
        ASSERT_FALSE(sine_movie().empty());
        // The test's name in the path gives each test its own audio file beside the movie, so that
        // none reuses what another extracted.
        movie = movietest::folder() + "/spigot-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".mov";
        std::ofstream(movie, std::ios::binary) << movietest::read_file(sine_movie());
        // The cache location is shared by the process, so the old value is kept here for TearDown
        // to put back.
        saved_location = pxm::spigot_cache_get();
        t_atom beside;
        // With 0 the audio file is written beside the movie, which is why the tests look for the
        // movie's path with ".aif" added.
        atom_setlong(&beside, 0);
        pxm::spigot_cache_set(beside);
        heard().clear();
        player_open() = false;
        player = object_alloc(player_class);
        // The registered name is how the movie gets from the spigot~'s answer to this object, and
        // the registration lets the player notify it.
        object_register(gensym("box"), gensym("spigottest_player"), player);
        spigot = object_alloc(spigot_class);
        // The spigot~ publishes itself in its connection record.
        auto *rec = reinterpret_cast<void **>(sysmem_newptrclear(2 * sizeof(void *)));
        // The first slot holds the spigot~, the second the movie that has claimed it. The second
        // starts out null, which means free.
        rec[0] = spigot;
        gensym("spigot_sp")->thing = rec;
    }
    // Runs after the test body, whose movie objects are destroyed by then, so a claim they gave up
    // is already out of the record.
    void TearDown() override {
        auto *rec = static_cast<void **>(gensym("spigot_sp")->thing);
        if (rec) {
            // The spigot~ leaves the record before it is freed. The memory goes only when the
            // second slot is empty too, because a movie still in it would go on using the record.
            rec[0] = nullptr;
            if (!rec[1]) {
                gensym("spigot_sp")->thing = nullptr;
                sysmem_freeptr(rec);
            }
        }
        object_unregister(player);
        object_free(player);
        object_free(spigot);
        pxm::spigot_cache_set(saved_location);
        // Not every test makes all three files; unlink simply fails for one that is absent.
        for (const char *suffix : {"", ".aif", ".xml"}) ::unlink((movie + suffix).c_str());
    }
    // Reads the movie and names the spigot~; waits for the sound's report.
    std::vector<std::vector<std::string>> connect(Object &m, Notes &notes) {
        // EXPECT is used here since the fatal ASSERT forms need a function that returns void.
        // Callers therefore assert on the number of reports returned.
        EXPECT_EQ(read(m.get(), movie).second, 1);
        setsym(m.get(), "soc", "sp");
        // The report comes some time after "soc" is set, so the file and the player's messages may
        // be looked at only after this wait.
        EXPECT_TRUE(run_until([&] { return !notes.typed("socexport").empty(); }, 20000));
        return notes.typed("socexport");
    }
    // Without looping, the movie connected and both cues confirmed: the player plays and drives
    // the movie. The player's messages heard are those from the cues on.
    void drive(Object &m, Notes &notes) {
        // An ASSERT that fails in here leaves just this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        setlong(m.get(), "loop", 0);
        ASSERT_EQ(connect(m, notes).size(), 1u);
        heard().clear();
        for (long cue : {2L, 3L}) confirm(cue);
    }
    // The player tells that it has the cue.
    void confirm(long cue) {
        t_atom a[2];
        // The confirmation is the word "cue" and its number, packed into an atomarray and sent as
        // the data of a "typedmess" notification from the player.
        atom_setsym(a, gensym("cue"));
        atom_setlong(a + 1, cue);
        void *array = object_new(gensym("nobox"), gensym("atomarray"), 2L, a);
        object_notify(player, gensym("typedmess"), array);
        // The array still belongs to this function, so a receiver has to take the numbers out
        // during the notification.
        object_free(array);
    }
    static ino_t inode(const std::string &p) {
        struct stat st;
        // 0 stands for a file that is not there, so a test has to rule it out before comparing two
        // results.
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    static t_class *player_class;
    static t_class *spigot_class;
    std::string movie;
    void *player = nullptr;
    void *spigot = nullptr;
    t_atom saved_location{};
};
t_class *MovieSpigot::player_class = nullptr;
t_class *MovieSpigot::spigot_class = nullptr;

TEST_F(MovieSpigot, TheSoundIsExtractedOnceIntoAFloatAiffFileAsLongAsTheMovie) {
    Object m;
    Notes notes(m.get());
    EXPECT_EQ(connect(m, notes), (std::vector<std::vector<std::string>>{{movie + ".aif", "1"}}));
    const std::string probe = movietest::ffprobe(movie + ".aif");
    EXPECT_NE(probe.find("codec_name=pcm_f32be"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=48000"), std::string::npos) << probe;
    EXPECT_NE(probe.find("duration=2.000000"), std::string::npos) << probe;
    // The samples are the tool's own decoding of the sound.
    const std::string raw = movietest::folder() + "/spigot-sine.f32be";
    // The reference is raw two-channel, big-endian 32-bit float without a header, the same layout
    // as the sound data in the AIFF-C file, so the bytes can be compared directly.
    ASSERT_EQ(movietest::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", movie, "-vn", "-ac", "2", "-f", "f32be",
                              "-c:a", "pcm_f32be", raw}),
              0);
    const std::string want = movietest::read_file(raw);
    const std::string file = movietest::read_file(movie + ".aif");
    // Guards the subtraction below, which would wrap round if the file were shorter. Two seconds
    // come to 2 * 48000 * 2 * 4 = 768000 bytes.
    ASSERT_GE(file.size(), want.size());
    EXPECT_TRUE(file.compare(file.size() - want.size(), want.size(), want) == 0) << "the samples end the file";
    // The player opened the file and has the two cues of the whole movie.
    EXPECT_NE(std::find(heard().begin(), heard().end(), "open " + movie + ".aif"), heard().end());
    // Cue 3 runs from 0 to 2000 ms, the two seconds of the movie.
    EXPECT_NE(std::find(heard().begin(), heard().end(), "preload 3 0 2000 1"), heard().end())
        << ::testing::PrintToString(heard());
    // A second report still waiting in the queue would be delivered here and counted below.
    pxmtest::run_queue();
    EXPECT_EQ(notes.typed("socexport").size(), 1u) << "reported once";
}

TEST_F(MovieSpigot, ReadingAgainReusesTheFileAndTouchingTheMovieExtractsAgain) {
    Object m;
    Notes notes(m.get());
    ASSERT_EQ(connect(m, notes).size(), 1u);
    const ino_t first = inode(movie + ".aif");
    ASSERT_NE(first, 0u);
    // "soc" keeps its value over a read, so the movie connects again without being told to.
    ASSERT_EQ(read(m.get(), movie).second, 1);
    ASSERT_TRUE(run_until([&] { return notes.typed("socexport").size() == 2; }));
    EXPECT_EQ(notes.typed("socexport")[1], (std::vector<std::string>{movie + ".aif", "1"}));
    EXPECT_EQ(inode(movie + ".aif"), first) << "the file was reused";
    // The time only has to differ from the one SetUp's copy got; the movie's bytes stay the same.
    struct utimbuf later {
        2000000000, 2000000000
    };
    ASSERT_EQ(::utime(movie.c_str(), &later), 0);
    ASSERT_EQ(read(m.get(), movie).second, 1);
    ASSERT_TRUE(run_until([&] { return notes.typed("socexport").size() == 3; }, 20000));
    // A file rewritten in place would have kept its inode number.
    EXPECT_NE(inode(movie + ".aif"), first) << "a new file took the old one's place";
}

TEST_F(MovieSpigot, AnExtractionGivenUpKeepsTheOldAudioFile) {
    std::ofstream(movie + ".aif", std::ios::binary) << "old audio";
    {
        Object m;
        ASSERT_EQ(read(m.get(), movie).second, 1);
        setsym(m.get(), "soc", "sp");
        // Shows that the connection was under way; without it the old file would survive for the
        // wrong reason.
        ASSERT_NE(m->sound, nullptr);
    }  // freed before the first chunk: the extraction is given up
    // Work left in the queue for the freed movie would run now and could still touch the file.
    pxmtest::run_queue();
    EXPECT_EQ(movietest::read_file(movie + ".aif"), "old audio");
    // The folder is shared, so a temporary file left by an earlier test would be counted too.
    int temporaries = 0;
    for (const auto &e : std::filesystem::directory_iterator(movietest::folder()))
        temporaries += e.path().filename().string().find(".tmp") != std::string::npos;
    EXPECT_EQ(temporaries, 0);
}

TEST_F(MovieSpigot, OneMovieASpigot) {
    Object m;
    Notes notes(m.get());
    ASSERT_EQ(connect(m, notes).size(), 1u);
    // It reads the same file as the first movie, so the refusal below is about the spigot~ and not
    // about the sound.
    Object other;
    ASSERT_EQ(read(other.get(), movie).second, 1);
    const auto posts = pxmtest::posts_of([&] { setsym(other.get(), "soc", "sp"); });
    EXPECT_NE(std::find(posts.begin(), posts.end(),
                        "pxm.qt.movie: only 1 instance of pxm.qt.movie can connect to spigot~ sp at a time"),
              posts.end())
        << ::testing::PrintToString(posts);
    EXPECT_EQ(getsym(other.get(), "soc"), "");
    EXPECT_EQ(getsym(m.get(), "soc"), "sp");
}

TEST_F(MovieSpigot, ThePlayerDrivesTheMovieAfterBothCuesAndDoneMovesItToItsEnd) {
    Object m;
    Notes notes(m.get());
    ASSERT_NO_FATAL_FAILURE(drive(m, notes));
    // "int 2" starts the first cue, and "speedgimme 1" passes on the movie's rate.
    EXPECT_NE(std::find(heard().begin(), heard().end(), "int 2"), heard().end()) << ::testing::PrintToString(heard());
    EXPECT_NE(std::find(heard().begin(), heard().end(), "speedgimme 1"), heard().end())
        << ::testing::PrintToString(heard());
    EXPECT_EQ(plat::movie::movie_framework().movie_rate(m->movie), 0) << "the movie itself stands still";
    EXPECT_EQ(getlong(m.get(), "time"), 450) << "(500 + 250) ms at 600 units a second";
    auto frame = pxmtest::make_matrix("char", 4, {160, 120});
    // Asking for "time" only computes the player's position. Output is the step that moves the
    // movie there, so the movie's own time is checked after it.
    EXPECT_EQ(output(m.get(), frame.get()), PXM_ERR_NONE);
    EXPECT_EQ(plat::movie::movie_framework().movie_time(m->movie), 450) << "the frame output follows the player";
    // With "done" the movie goes to its end, 1200 units, and the spigot~'s vectors, still at 750
    // ms, no longer count.
    object_notify(player, gensym("done"), nullptr);
    EXPECT_EQ(plat::movie::movie_framework().movie_time(m->movie), plat::movie::movie_framework().movie_duration(m->movie));
    EXPECT_EQ(getlong(m.get(), "time"), plat::movie::movie_framework().movie_duration(m->movie))
        << "the movie keeps its own time again";
}

// The cues are confirmed as 2 and 3, one after the other in either order: the same cue twice, or
// another number, is an error, and the player is not started.
TEST_F(MovieSpigot, CuesOutOfOrderAreAnError) {
    const char *const error = "pxm.qt.movie: error parsing spigot~ cue data";
    for (std::vector<long> cues : {std::vector<long>{2, 2}, std::vector<long>{5}, std::vector<long>{3, 4}}) {
        // A new movie in each round starts with no cue confirmed, and its destruction gives the
        // spigot~ back for the next round.
        Object m;
        Notes notes(m.get());
        setlong(m.get(), "loop", 0);
        ASSERT_EQ(connect(m, notes).size(), 1u);
        heard().clear();
        const auto posts = pxmtest::posts_of([&] {
            // With 2, 2 the repeated cue fails; 5 fails at once; with 3, 4 the first is accepted
            // and the second fails. Each row therefore posts one error.
            for (long cue : cues) confirm(cue);
        });
        EXPECT_EQ(std::count(posts.begin(), posts.end(), error), 1) << ::testing::PrintToString(posts);
        EXPECT_EQ(std::find(heard().begin(), heard().end(), "int 2"), heard().end()) << ::testing::PrintToString(heard());
    }
}

// Without the newer client layer the movie's sound media play through what the spigot~ publishes
// under its name, and through nothing of it once "soc" is empty again.
TEST_F(MovieSpigot, WithoutTheNewerClientTheSoundMediaTakeTheSpigotsOutput) {
    // The whole record is saved and put back after the inner block, so the movie is created, used
    // and destroyed with v7 off.
    const pxm::QtVersion saved = pxm::qt_version();
    pxm::qt_version().v7 = false;
    {
        Object m;
        ASSERT_EQ(read(m.get(), movie).second, 1);
        ASSERT_EQ(m->soundcount, 1u);
        auto *sound = static_cast<plat::movie::MediaRec *>(m->soundmedia[0]);
        setsym(m.get(), "soc", "sp");
        // The medium is handed the connection record itself, not the spigot~ inside it.
        EXPECT_EQ(sound->soundoutput, gensym("spigot_sp")->thing);
        EXPECT_NE(sound->soundoutput, nullptr);
        setsym(m.get(), "soc", "");
        EXPECT_EQ(sound->soundoutput, nullptr);
    }
    pxm::qt_version() = saved;
}

TEST_F(MovieSpigot, EdittimeFollowsThePlayerInEveryEditMode) {
    Object m;
    Notes notes(m.get());
    ASSERT_NO_FATAL_FAILURE(drive(m, notes));
    ASSERT_EQ(plat::movie::movie_framework().movie_rate(m->movie), 0);
    // If the two times were equal, the checks below would pass even with the movie's own time.
    ASSERT_NE(plat::movie::movie_framework().movie_time(m->movie), 450) << "the movie's own time is another";
    // The player is at 500 + 250 ms: 450 units at 600 a second, frame 22 at 30 a second.
    struct Case {
        long mode, expected;
    };
    // Mode 0 answers in movie units, 0.75 * 600 = 450; mode 1 in milliseconds, 750; mode 2 in
    // frames, 0.75 * 30 = 22.5, cut to 22.
    for (const Case &c : {Case{0, 450}, Case{1, 750}, Case{2, 22}}) {
        setlong(m.get(), "editmode", c.mode);
        EXPECT_EQ(getlong(m.get(), "edittime"), c.expected) << "editmode " << c.mode;
    }
    // The edit mode is still 2 from the last round: 1000 + 250 ms are 37.5 frames, cut to 37. The
    // player's time is thus read afresh for each question.
    g_first = 1000;
    EXPECT_EQ(getlong(m.get(), "edittime"), 37) << "1250 ms, asked again";
    g_first = 500;
    object_notify(player, gensym("done"), nullptr);
    setlong(m.get(), "editmode", 1);
    EXPECT_EQ(getlong(m.get(), "edittime"), 2000) << "handed back at its end, the movie's own time";
}

TEST_F(MovieSpigot, StopWhileThePlayerDrivesStopsThePlayer) {
    Object m;
    Notes notes(m.get());
    ASSERT_NO_FATAL_FAILURE(drive(m, notes));
    ASSERT_EQ(plat::movie::movie_framework().movie_rate(m->movie), 0);
    // Driving has already sent a "speedgimme", so the list is emptied to leave what "stop" causes.
    heard().clear();
    send(m.get(), "stop");
    pxmtest::run_queue();
    EXPECT_NE(std::find(heard().begin(), heard().end(), "speedgimme 0"), heard().end())
        << ::testing::PrintToString(heard());
}

TEST_F(MovieSpigot, TheDspGoingOffEmptiesSocAndComingOnRestoresIt) {
    Object m;
    Notes notes(m.get());
    ASSERT_EQ(connect(m, notes).size(), 1u);
    // The switch takes effect through the queue, so it has to run before "soc" is looked at. The
    // state is passed as a long, the type the method reads.
    pxm_object_method(m.get(), gensym("dspstate_notify"), 0L);
    pxmtest::run_queue();
    EXPECT_EQ(m->soc, _pxm_sym_nothing);
    // The name is kept apart from the emptied "soc", which is how it can return when the DSP comes
    // on.
    EXPECT_EQ(m->socremembered, gensym("sp"));
    EXPECT_EQ(static_cast<void **>(gensym("spigot_sp")->thing)[1], m.get()) << "the record stays claimed";
    pxm_object_method(m.get(), gensym("dspstate_notify"), 1L);
    pxmtest::run_queue();
    EXPECT_EQ(m->soc, gensym("sp"));
}

}  // namespace

namespace {

// The sound extracted matches the tool's decoding from its first sample, whatever the sound's
// coding (coders that delay their output, a rate other than the tool's default).
TEST_F(MovieSpigot, TheExtractedSoundStartsWithTheMoviesFirstSample) {
    struct Case {
        const char *name;
        std::vector<std::string> coding;
    };
    // AAC and MP3 encoders put extra samples before the sound. If the extraction kept them,
    // everything would be shifted and the comparison would fail. The third case checks a low rate
    // and a single channel.
    const Case cases[] = {
        {"aac", {"-c:a", "aac"}},
        {"mp3", {"-c:a", "libmp3lame"}},
        {"mono22k", {"-c:a", "pcm_s16be", "-ar", "22050", "-ac", "1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30", "-f", "lavfi", "-i",
                                         "sine=frequency=440:sample_rate=44100", "-t", "2", "-c:v", "mjpeg"};
        args.insert(args.end(), c.coding.begin(), c.coding.end());
        const std::string source = movietest::made(std::string("spigot-") + c.name + ".mov", args);
        ASSERT_FALSE(source.empty());
        // Each round overwrites the same path, so the audio file of the round before has to be
        // gone, which the unlink at the end of the loop sees to.
        std::ofstream(movie, std::ios::binary | std::ios::trunc) << movietest::read_file(source);
        Object m;
        Notes notes(m.get());
        ASSERT_EQ(connect(m, notes), (std::vector<std::vector<std::string>>{{movie + ".aif", "1"}}));
        const std::string raw = movietest::folder() + "/spigot-first.f32be";
        ASSERT_EQ(movietest::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", movie, "-vn", "-ac", "2", "-f", "f32be",
                                  "-c:a", "pcm_f32be", raw}),
                  0);
        const std::string want = movietest::read_file(raw);
        const std::string file = movietest::read_file(movie + ".aif");
        // The sound data is the file's last bytes: two seconds of it.
        const size_t frames = 2 * static_cast<size_t>(c.name == std::string("mono22k") ? 22050 : 44100);
        ASSERT_GE(file.size(), frames * 8);
        // Only the beginning is compared, so the reference may differ from two seconds in length,
        // as coded sound can.
        ASSERT_GE(want.size(), 2048u * 8);
        const std::string got = file.substr(file.size() - frames * 8, 2048 * 8);
        double worst = 0;
        for (size_t i = 0; i < 2048 * 2; ++i) {
            uint8_t a[4], b[4];
            std::memcpy(a, got.data() + i * 4, 4);
            std::memcpy(b, want.data() + i * 4, 4);
            // The samples are big-endian, so their bytes are turned round for a little-endian host
            // before being read as floats.
            std::reverse(a, a + 4);
            std::reverse(b, b + 4);
            float fa, fb;
            std::memcpy(&fa, a, 4);
            std::memcpy(&fb, b, 4);
            // The largest difference over both channels counts, so a single wrong sample among the
            // 4096 is enough to fail.
            worst = std::max(worst, static_cast<double>(std::fabs(fa - fb)));
        }
        EXPECT_LE(worst, 1e-4) << "the first 2,048 frames";
        for (const char *suffix : {".aif", ".xml"}) ::unlink((movie + suffix).c_str());
    }
}

}  // namespace
