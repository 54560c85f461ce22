// The movie framework's start and quit, each test in a process of its own with the framework
// chosen before the library starts: the start at the first idle tick, a missing framework
// leaving the library without objects, the quit task, and the version probe of the first movie
// object with the optional entry points it binds.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pxm_test_util.h"
#include "qt_double.h"

#include "pxm_object.h"
#include "pxm_qt_codec.h"
#include "matrix/core/objects/pxm_library_internal.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/pxm_qt_start.h"
#include "rux_quittask.h"
#include "rux_symbol.h"

namespace {

namespace mv = plat::movie;

// Follows the movie framework from start to quit with a double standing in for it, whose counters
// show which calls reached it. A test sets up the double, puts it in place through Use, starts the
// library, and then triggers the framework by an idle tick or by creating an object. The double's
// result, version and missing entry points have to be set before the step that reads them. The
// start state and the version record belong to the process, which is why the tests do not share
// one.
class MovieStartIsolated : public ::testing::Test {
protected:
    qttest::Double dbl;
    // Declared after dbl, so it is destroyed first and the double is still alive when it is taken
    // out of use.
    std::unique_ptr<qttest::Use> use;
    // Starts the library with the double in place (for the rest of the test) and runs the idle
    // ticks; the posts of the deferred movie start.
    std::vector<std::string> start() {
        use = std::make_unique<qttest::Use>(dbl);
        pxmtest::library_started();
        return pxmtest::posts_of([] { pxmtest::run_queue(); });
    }
    void *movie() { return pxm_object_new(gensym("pxm_qt_movie"), 320L, 240L); }
};

// The library starts here before the double is in place, which works because starting only leaves
// the movie start pending. The framework is first touched in run_queue.
TEST_F(MovieStartIsolated, TheFrameworkStartsOnceAtTheNextIdleTick) {
    pxmtest::library_started();
    {
        qttest::Use use(dbl);
        EXPECT_TRUE(pxm::movie_start_pending());
        EXPECT_FALSE(pxm::qt_framework_up());
        pxmtest::run_queue();
        EXPECT_TRUE(pxm::qt_framework_up());
        EXPECT_EQ(dbl.initialized, 1);
        EXPECT_EQ(dbl.entered, 1);
        // Neither a second run of the queue nor a new object may initialize the framework again.
        pxmtest::run_queue();
        void *x = pxm_object_new(gensym("pxm_linklist"));
        EXPECT_NE(x, nullptr);
        pxm_object_free(x);
        EXPECT_EQ(dbl.initialized, 1) << "once";
        // Run inside the block, while the double is still in place, so that the exit and terminate
        // calls reach it and are counted.
        quittask_runall();
    }
    EXPECT_EQ(dbl.exited, 1);
    EXPECT_EQ(dbl.terminated, 1);
    EXPECT_FALSE(pxm::qt_framework_up());
    EXPECT_EQ(pxm_qt_codec_sym2type(gensym("jpeg")), 0u) << "the tables are gone";
    EXPECT_EQ(pxm::qt_movie_selectors(), nullptr) << "the movie class's quit task ran too";
}

// Creating an object cannot wait for the idle tick, so it performs the pending start itself. This
// holds for a plain list object as well as for movies.
TEST_F(MovieStartIsolated, AnObjectAskedForBeforeTheTickStartsTheFrameworkAtOnce) {
    qttest::Use use(dbl);
    pxmtest::library_started();
    void *x = pxm_object_new(gensym("pxm_linklist"));
    EXPECT_NE(x, nullptr);
    pxm_object_free(x);
    EXPECT_EQ(dbl.initialized, 1);
    EXPECT_TRUE(pxm::qt_framework_up());
    pxmtest::run_queue();
    EXPECT_EQ(dbl.initialized, 1) << "the deferred start returns at once";
}

TEST_F(MovieStartIsolated, WithoutTheFrameworkTheLibraryMakesNoObjects) {
    // Set before start(), since the idle tick run there reads the result.
    dbl.init_result = -1;
    const std::vector<std::string> posts = start();
    EXPECT_EQ(posts, (std::vector<std::string>{"Quicktime not installed.",
                                               "Pixmo requires Quicktime to be installed to run.",
                                               "Please download from https://ffmpeg.org/download.html and install."}));
    EXPECT_TRUE(pxm::qt_failed());
    EXPECT_FALSE(pxm::qt_framework_up());
    // The failure blocks the whole library: the list class, which plays no movie, is refused just
    // like the movie class.
    EXPECT_EQ(pxm_object_new(gensym("pxm_linklist")), nullptr);
    EXPECT_EQ(pxm_object_new(gensym("pxm_qt_movie")), nullptr);
    EXPECT_EQ(dbl.entered, 0);
    EXPECT_FALSE(pxm::startup_record().movie_start_started_java) << "no Java bridge either";
    // Plug-ins still find the codec symbols; the tables were never built.
    EXPECT_EQ(_pxm_sym_codec_jpeg, gensym("jpeg"));
    // The two lookups answer differently without tables: the type lookup gives 0, the audio codec
    // lookup gives the code NONE.
    EXPECT_EQ(pxm_qt_codec_sym2type(gensym("jpeg")), 0u);
    EXPECT_EQ(pxm_qt_codec_sym2acodec(gensym("ima")), mv::fourcc('N', 'O', 'N', 'E'));
    // A framework that failed to initialize must not be terminated, so the count stays at 0.
    quittask_runall();
    EXPECT_EQ(dbl.terminated, 0) << "the quit task is there and does nothing";
}

TEST_F(MovieStartIsolated, TheFirstMovieProbesTheVersionAndBindsTheEntryPoints) {
    start();
    // Starting the framework does not probe the version; creating the first movie does.
    EXPECT_FALSE(pxm::qt_version().checked);
    std::vector<std::string> posts;
    void *m = nullptr;
    posts = pxmtest::posts_of([&] { m = movie(); });
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(posts.empty());
    const pxm::QtVersion &v = pxm::qt_version();
    EXPECT_TRUE(v.checked);
    EXPECT_TRUE(v.v60 && v.v64 && v.v65 && v.v7);
    // Bound from the framework in use, not from a library found by name.
    const char *names[8] = {"MediaContainsDisplayOffsets",     "MovieAudioExtractionBegin",
                            "MovieAudioExtractionEnd",         "MovieAudioExtractionFillBuffer",
                            "MovieAudioExtractionGetProperty", "MovieAudioExtractionGetPropertyInfo",
                            "MovieAudioExtractionSetProperty", "GetMediaDisplayDuration"};
    // The order of names is the order of the entries array, so a change to one needs the same
    // change to the other. Comparing with the double's own pointers shows where each entry came
    // from.
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(v.entries[i], nullptr) << names[i];
        EXPECT_EQ(v.entries[i], dbl.extension(names[i])) << names[i];
    }
    EXPECT_EQ(dbl.entered, 2) << "the library and the movie enter the movie services";
    pxm_object_free(m);
    // Freeing the movie undoes its own entry; the one made by the library's start stays open until
    // quit.
    EXPECT_EQ(dbl.exited, 1);
}

// At 6.5 the client layer is found, yet all entry points stay null. They go with version 7, so
// their absence is normal here and posts no warning.
TEST_F(MovieStartIsolated, Version65BindsNothingAndWarnsNothing) {
    dbl.version_value = 0x06500000;
    start();
    std::vector<std::string> posts = pxmtest::posts_of([&] { pxm_object_free(movie()); });
    EXPECT_TRUE(posts.empty());
    const pxm::QtVersion &v = pxm::qt_version();
    EXPECT_TRUE(v.v60 && v.v64 && v.v65);
    EXPECT_FALSE(v.v7);
    EXPECT_TRUE(v.library);
    EXPECT_TRUE(std::none_of(std::begin(v.entries), std::end(v.entries), [](void *e) { return e != nullptr; }));
}

TEST_F(MovieStartIsolated, AMissingEntryPointWarnsOnceAtTheFirstMovie) {
    // One missing name out of the eight is enough to clear v7, although the version itself reports
    // 7.
    dbl.missing_entries = {"GetMediaDisplayDuration"};
    start();
    const std::vector<std::string> first = pxmtest::posts_of([&] { pxm_object_free(movie()); });
    EXPECT_EQ(first, (std::vector<std::string>{
                         "warning: Pixmo thinks QT 7 is installed, but cannot load some QT 7 functions",
                         "spigot~ and other QT 7 specific Pixmo features will be disabled.",
                         "check /WINDOWS/system32 for an out of date qtmlclient.dll, or try reinstalling QT"}));
    EXPECT_FALSE(pxm::qt_version().v7);
    // The second movie finds the version already checked, so neither the probe nor its warning is
    // repeated.
    EXPECT_TRUE(pxmtest::posts_of([&] { pxm_object_free(movie()); }).empty()) << "once";
}

TEST_F(MovieStartIsolated, OlderVersionsSetOnlyTheirFlags) {
    struct {
        int32_t version;
        // The 6.4 flag needs more than the number 6.4: 0x06400000 leaves it clear and 0x06408000
        // sets it. The 6.0 flag is already set at 0x06000000, with the low half zero.
        bool v60, v64, v65;
    } cases[] = {{0x05000000, false, false, false}, {0x06000000, true, false, false}, {0x06400000, true, false, false},
                 {0x06408000, true, true, false}};
    for (const auto &c : cases) {
        dbl.version_value = c.version;
        // The probe's result is kept in the process, so it is reset here; otherwise flags from the
        // case before could show up in this one.
        pxm::qt_version() = pxm::QtVersion{};
        {
            // The probe is called directly, without starting the library or making a movie. Its
            // flags are read after the double is out of use, since they live in the library's
            // record.
            qttest::Use use(dbl);
            pxm::pxm_qt_movie_checkversion();
        }
        const pxm::QtVersion &v = pxm::qt_version();
        EXPECT_EQ(v.v60, c.v60) << std::hex << c.version;
        EXPECT_EQ(v.v64, c.v64) << std::hex << c.version;
        EXPECT_EQ(v.v65, c.v65) << std::hex << c.version;
        EXPECT_FALSE(v.v7);
        EXPECT_EQ(v.library, c.v64) << "the newer client layer is looked for from 6.4 on";
    }
}

}  // namespace
