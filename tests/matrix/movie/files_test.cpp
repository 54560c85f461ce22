// Movie files made from names and closed with their movie, temporary files in the private
// temporary folder, and the exchange that puts a flattened movie in the place of the original.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

#include "movie_test_util.h"
#include "qt_double.h"

#include "common/movie_files.h"
#include "pxm_qt_utils.h"
#include "matrix/movie/pxm_qt_framework.h"
#include "matrix/movie/pxm_qt_utils_internal.h"
#include "platform/plat_file.h"
#include "rux_path.h"
#include "rux_symbol.h"

namespace {

namespace mv = plat::movie;

// Checks against real files on disk that creating, closing and exchanging movie files never costs
// a user data, and that temporary files get new names in a private folder. Each test starts with
// an empty folder of its own, which TearDown removes with its contents; files made in the general
// temporary folder lie outside that clean-up. The calls under test hand back opaque handles, so
// path_of turns them into paths that can be matched, read or unlinked, and the handles are
// disposed afterwards.
class MovieFiles : public qttest::Started {
protected:
    void SetUp() override {
        folder = plat::private_temp_folder("pxm-movie-files");
        // Paths are built as folder + "/name", so an empty folder would aim the tests at the root
        // directory. A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { plat::folder_remove_all(folder); }
    std::string folder;

    // Drops one trailing slash so that callers can append "/" and a name themselves. The path call
    // is checked with EXPECT because ASSERT only works in functions that return void.
    static std::string temp_folder() {
        char name[MAX_PATH_CHARS];
        EXPECT_EQ(path_topathname(path_gettempfolder(), "", name), 0);
        std::string s = name;
        if (!s.empty() && s.back() == '/') s.pop_back();
        return s;
    }
    static std::string path_of(t_pxm_qt_handle ref) {
        std::string p;
        EXPECT_EQ(pxm::qt().dataref_path(pxm::qt_of(ref), mv::kAliasRef, &p), mv::kOk);
        return p;
    }
};

TEST_F(MovieFiles, AMovieWithAVideoTrackClosedIsAFileFfprobeReads) {
    t_symbol *name = gensym((folder + "/made.mov").c_str());
    short path = 0;
    t_pxm_qt_storage storage = 0;
    t_pxm_qt_movie movie = pxm_qt_utils_moviefile_create(&name, &path, 0, &storage);
    ASSERT_NE(movie, nullptr);
    // The full path went in through name; the call splits it, leaving the file name in the symbol
    // and the folder in path.
    EXPECT_EQ(name, gensym("made.mov")) << "the name becomes the file name";
    char where[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(path, "", where), 0);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(std::string(where).rfind(folder, 0), 0u) << where;
    // Top, left, bottom, right: 240 is the height and 320 the width, as the probe below confirms.
    const t_pxm_qt_rect rect = {0, 0, 240, 320};
    ASSERT_NE(pxm_qt_utils_trackmedia_add(movie, mv::kVideoMedia, &rect, 0, 600), nullptr);
    EXPECT_EQ(pxm_qt_utils_moviefile_close(movie, storage), 0);
    const std::string probe = movietest::ffprobe(folder + "/made.mov");
    EXPECT_NE(probe.find("codec_type=video"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=320"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=240"), std::string::npos) << probe;
    // A close that lacks the movie or the storage answers 0, just as a real close does, so the
    // result does not tell them apart.
    EXPECT_EQ(pxm_qt_utils_moviefile_close(nullptr, storage), 0);
    EXPECT_EQ(pxm_qt_utils_moviefile_close(movie, 0), 0);
}

// Making a movie file leaves an existing file as it is until the movie is closed into it: a
// recording that fails or is never closed destroys nothing.
TEST_F(MovieFiles, AnExistingFileSurvivesARecordingThatIsNotClosed) {
    const std::string target = folder + "/precious.mov";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a movie is made over it.
    std::ofstream(target) << "precious";
    t_symbol *name = gensym(target.c_str());
    short path = 0;
    t_pxm_qt_storage storage = 0;
    t_pxm_qt_movie movie = pxm_qtutils_moviefile_create(&name, &path, 0, &storage);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movietest::read_file(target), "precious");
    // Abandoned: the movie is disposed, its file closed without it.
    pxm::qt().movie_dispose(pxm::qt_of(movie));
    EXPECT_EQ(pxm::qt().moviefile_close(storage), mv::kOk);
    EXPECT_EQ(movietest::read_file(target), "precious");
    std::vector<std::string> names;
    plat::folder_list(folder, names);
    // The listing shows that the abandoned recording left no working file beside the original.
    EXPECT_EQ(names, std::vector<std::string>{"precious.mov"});

    // The older close takes the storage as a 16-bit number.
    name = gensym(target.c_str());
    // The symbol had to be set to the full path again, because creating a movie file replaces it
    // with the bare file name.
    movie = pxm_qt_utils_moviefile_create(&name, &path, 0, &storage);
    ASSERT_NE(movie, nullptr);
    // Must hold before the cast below: a larger number would be cut to 16 bits and name some other
    // storage.
    ASSERT_LE(storage, 32767);
    EXPECT_EQ(pxm_qtutils_moviefile_close(movie, static_cast<short>(storage)), 0);
    EXPECT_NE(movietest::read_file(target), "precious") << "closed with its movie, the file is the movie";
}

TEST_F(MovieFiles, ACancelledDialogMakesNoMovie) {
    // Without a display the save dialog cannot be shown, as when it is cancelled.
    t_symbol *name = gensym("");
    short path = 0;
    t_pxm_qt_storage storage = 0;
    // An empty name asks for the dialog, whereas a null name pointer or a null path pointer, tried
    // below, is refused outright.
    EXPECT_EQ(pxm_qt_utils_moviefile_create(&name, &path, 0, &storage), nullptr);
    EXPECT_EQ(storage, 0);
    EXPECT_EQ(pxm_qt_utils_moviefile_create(nullptr, &path, 0, &storage), nullptr);
    t_symbol *bare = gensym("x.mov");
    EXPECT_EQ(pxm_qt_utils_moviefile_create(&bare, nullptr, 0, &storage), nullptr);
}

TEST_F(MovieFiles, TemporaryMoviesLieInThePrivateFolderUnderNewNames) {
    const std::string temp = temp_folder();
    struct stat st;
    ASSERT_EQ(::stat(temp.c_str(), &st), 0);
    // The mask leaves only the permission bits; 0700 lets nobody but the owner list, enter or
    // write the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    t_symbol *name = gensym("");
    short path = 0;
    t_pxm_qt_storage storage = 0;
    // Here an empty name means "make one up", not "ask the user" as it does for ordinary movie
    // files.
    t_pxm_qt_movie movie = pxm_qt_utils_tempmoviefile_create(&name, &path, 0, &storage);
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(std::regex_match(name->name, std::regex("temp[0-9A-F]+\\.mov"))) << name->name;
    EXPECT_EQ(path, path_gettempfolder());
    EXPECT_TRUE(plat::file_stat(temp + "/" + name->name).exists) << "made at once, exclusively";
    t_symbol *second = gensym("");
    t_pxm_qt_storage storage2 = 0;
    // The path result is optional in this call, unlike in pxm_qt_utils_moviefile_create, which
    // refuses a null one.
    t_pxm_qt_movie movie2 = pxm_qt_utils_tempmoviefile_create(&second, nullptr, 0, &storage2);
    ASSERT_NE(movie2, nullptr);
    // Equal text gives the same symbol, so comparing the pointers compares the names.
    EXPECT_NE(second, name);
    EXPECT_EQ(pxm_qt_utils_moviefile_close(movie, storage), 0);
    EXPECT_EQ(pxm_qt_utils_moviefile_close(movie2, storage2), 0);
    EXPECT_FALSE(movietest::ffprobe(temp + "/" + name->name).empty());

    // A name already there is not taken over.
    t_symbol *named = gensym("pxmtest-taken.mov");
    t_pxm_qt_movie first = pxm_qt_utils_tempmoviefile_create(&named, &path, 0, &storage);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(path, path_getdefault());
    t_symbol *again = gensym("pxmtest-taken.mov");
    EXPECT_EQ(pxm_qt_utils_tempmoviefile_create(&again, &path, 0, &storage2), nullptr);
    EXPECT_EQ(pxm_qt_utils_moviefile_close(first, storage), 0);
    ::unlink((temp + "/pxmtest-taken.mov").c_str());
}

TEST_F(MovieFiles, TemporaryFilesStayInThePrivateFolder) {
    t_pxm_qt_handle ref = nullptr;
    uint32_t type = 0;
    // This call answers 1 for success and 0 for failure, the reverse of the error codes used by
    // most calls here.
    ASSERT_EQ(pxm_qt_utils_tempfile(nullptr, &ref, &type), 1);
    const std::string made = path_of(ref);
    EXPECT_TRUE(std::regex_match(made, std::regex(".*/tmp_u[0-9]+\\.mov"))) << made;
    // The slash is part of the prefix, so a sibling such as "/x/tmp2/" does not pass for "/x/tmp".
    EXPECT_EQ(made.rfind(temp_folder() + "/", 0), 0u) << made;
    pxm::qt().handle_dispose(pxm::qt_of(ref));
    ::unlink(made.c_str());
    // These names would leave the folder, reach into a subfolder or name no file. Only a null name
    // asks for a generated one; an empty string is refused.
    for (const char *bad : {"../escape.mov", "a/b.mov", "..", ""}) {
        EXPECT_EQ(pxm_qt_utils_tempfile(bad, &ref, &type), 0) << bad;
        // On the first pass ref still holds the handle disposed above, so null shows that a
        // refused call clears its result.
        EXPECT_EQ(ref, nullptr);
    }
    EXPECT_EQ(pxm_qt_utils_tempfile("x.mov", nullptr, &type), 0);
}

TEST_F(MovieFiles, TemporaryReferencesTakeTheNextFreeNumber) {
    t_pxm_qt_handle file = nullptr;
    uint32_t type = 0;
    ASSERT_EQ(pxm_qt_utils_tempfile(nullptr, &file, &type), 1);
    t_pxm_qt_handle a = nullptr, b = nullptr;
    ASSERT_EQ(pxm_qt_tempdataref_new(&a, file), 0);
    // The second search meets the name that a has taken and must step past it. ASSERT inside the
    // lambda leaves only the lambda, so b may still be null afterwards; the clean-up loop allows
    // for that.
    std::vector<std::string> posts = pxmtest::posts_of([&] { ASSERT_EQ(pxm_qt_tempdataref_new(&b, file), 0); });
    const std::string pa = path_of(a), pb = path_of(b);
    EXPECT_TRUE(std::regex_match(pa, std::regex(".*/mtf_[0-9]+\\.tmp"))) << pa;
    EXPECT_NE(pa, pb);
    EXPECT_FALSE(posts.empty());
    // The number of posts is left open, since it depends on which numbered files already lie in
    // the folder.
    for (const std::string &p : posts) EXPECT_EQ(p, "dupFNErr");
    t_pxm_qt_handle none = nullptr;
    EXPECT_EQ(pxm_qt_tempdataref_new(&none, nullptr), -1) << "no file named";
    EXPECT_EQ(none, nullptr);
    for (t_pxm_qt_handle h : {file, a, b}) {
        if (!h) continue;
        ::unlink(path_of(h).c_str());
        pxm::qt().handle_dispose(pxm::qt_of(h));
    }
}

// A folder that cannot be written does not make the search for a free name go on for ever.
TEST_F(MovieFiles, AnUnwritableTemporaryFolderEndsTheSearchAtOnce) {
    // Made with the real framework, before the double takes over, because the call under test
    // needs a valid file reference.
    t_pxm_qt_handle file = nullptr;
    uint32_t type = 0;
    ASSERT_EQ(pxm_qt_utils_tempfile(nullptr, &file, &type), 1);
    qttest::Double unwritable;
    unwritable.new_file_error = mv::kErrOpenForWrite;
    t_pxm_qt_handle out = nullptr;
    long result = 0;
    std::vector<std::string> posts;
    {
        // The double is in use for this block only; the clean-up below needs the real framework to
        // resolve and dispose the handle.
        qttest::Use use(unwritable);
        posts = pxmtest::posts_of([&] { result = pxm_qt_tempdataref_new(&out, file); });
    }
    EXPECT_EQ(result, mv::kErrOpenForWrite);
    EXPECT_EQ(out, nullptr);
    // Exactly one post: a taken name moves the search to the next number, but this error ends it.
    EXPECT_EQ(posts, std::vector<std::string>{"opWrErr"});
    ::unlink(path_of(file).c_str());
    pxm::qt().handle_dispose(pxm::qt_of(file));
}

// The flat file takes file A's place, A's permissions kept, and is deleted only once it has.
TEST_F(MovieFiles, TheExchangeLosesTheFlatFileOnlyAfterItTookThePlace) {
    const std::string a = folder + "/a.mov", flat = folder + "/flat.mov";
    std::ofstream(a) << "original";
    // Set on file A alone, so that permissions carried over from the flat file would normally
    // show.
    ASSERT_EQ(::chmod(a.c_str(), 0600), 0);
    std::ofstream(flat) << "flattened";
    t_pxm_qt_handle ra = nullptr, rf = nullptr;
    mv::Handle h = nullptr;
    ASSERT_EQ(pxm::qt().dataref_from_path(a, &h, nullptr), mv::kOk);
    // Saved at once, because the next call reuses h for the flat file's reference.
    ra = pxm::pxm_of(h);
    ASSERT_EQ(pxm::qt().dataref_from_path(flat, &h, nullptr), mv::kOk);
    rf = pxm::pxm_of(h);
    EXPECT_EQ(pxm_qt_utils_file_exchange(nullptr, ra, mv::kAliasRef, rf, mv::kAliasRef), 0);
    EXPECT_EQ(movietest::read_file(a), "flattened");
    struct stat st {};
    EXPECT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "file A keeps its permissions";
    EXPECT_FALSE(plat::file_stat(flat).exists);

    // File A's place cannot be taken (a folder is in the way): the writers' check names it, the
    // exchange says it failed, and the flat file stays.
    std::ofstream(flat) << "flattened again";
    ::unlink(a.c_str());
    ASSERT_EQ(::mkdir(a.c_str(), 0700), 0);
    // The entry inside keeps the folder from being empty, so it can be neither replaced by a
    // rename nor removed by a plain rmdir.
    ASSERT_EQ(::mkdir((a + "/inside").c_str(), 0700), 0);
    std::vector<std::string> posts = pxmtest::posts_of(
        [&] { EXPECT_EQ(pxm_qt_utils_file_exchange(nullptr, ra, mv::kAliasRef, rf, mv::kAliasRef), 0); });
    // Stops the test before the posts are indexed if there are fewer than two.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_NE(posts[0].find(a + ": can't write: it is a folder"), std::string::npos) << posts[0];
    EXPECT_NE(posts[1].find("exchanging file contents"), std::string::npos) << posts[1];
    EXPECT_EQ(movietest::read_file(flat), "flattened again");

    // A reference that names no file: nothing is touched.
    posts = pxmtest::posts_of(
        [&] { EXPECT_EQ(pxm_qt_utils_file_exchange(nullptr, nullptr, mv::kAliasRef, rf, mv::kAliasRef), PXM_ERR_GENERIC); });
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].find("getting path string for file A data reference"), std::string::npos) << posts[0];
    EXPECT_TRUE(plat::file_stat(flat).exists);
    pxm::qt().handle_dispose(pxm::qt_of(ra));
    pxm::qt().handle_dispose(pxm::qt_of(rf));
}

}  // namespace
