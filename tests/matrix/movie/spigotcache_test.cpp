// The audio cache: where its folder lies for each location, the record file's name, the log
// with one entry per record file in order of use, and the purge by size that deletes only the
// cache's own files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "matrix/core/pxm_settings.h"
#include "matrix/movie/cache/pxm_qt_spigotcache.h"
#include "movie_test_util.h"
#include "platform/plat_file.h"
#include "rux_atom.h"
#include "rux_path.h"
#include "rux_symbol.h"

namespace {

namespace fs = std::filesystem;

// Runs the audio cache inside a private folder made for the test. SetUp points XDG_CACHE_HOME into
// that folder and notes the cache's location and size limit, which outlive a test, and TearDown
// puts them back. A test picks a location, asks the cache for its folder, fills it with small
// records and sparse audio files and registers the records. It then purges or clears, and judges
// by the files left on disk and the entries left in spigot_log.xml.
class SpigotCache : public qttest::Started {
protected:
    void SetUp() override {
        root = plat::private_temp_folder("pxm-cache");
        ASSERT_FALSE(root.empty());
        const char *old = std::getenv("XDG_CACHE_HOME");
        // The flag keeps an unset variable apart from an empty one, so TearDown knows whether to
        // set or unset it. The value is copied before setenv, which may invalidate the pointer
        // getenv returned.
        had_xdg = old != nullptr;
        if (old) old_xdg = old;
        setenv("XDG_CACHE_HOME", (root + "/xdg").c_str(), 1);
        fs::create_directories(root + "/xdg");
        saved_location = pxm::spigot_cache_get();
        saved_size = pxm::settings().spigot_cachesize.load();
    }
    void TearDown() override {
        pxm::spigot_cache_set(saved_location);
        pxm::settings().spigot_cachesize.store(saved_size);
        if (had_xdg) setenv("XDG_CACHE_HOME", old_xdg.c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
        plat::folder_remove_all(root);
    }
    // An integer literal such as 0 or 1 picks this overload, since int to long is a standard
    // conversion and ranks above building a string.
    static void location(long v) {
        t_atom a;
        atom_setlong(&a, v);
        pxm::spigot_cache_set(a);
    }
    static void location(const std::string &folder) {
        t_atom a;
        atom_setsym(&a, gensym(folder.c_str()));
        pxm::spigot_cache_set(a);
    }
    // Replaces whatever the file held. The stream closes on return, so the text can be read back
    // by the next statement.
    static void write(const std::string &path, const std::string &text) {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << text;
    }
    // A file that cannot be opened reads as an empty string, so log_paths gives an empty list when
    // there is no log.
    static std::string read(const std::string &path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // A record file naming the movie and its audio file, and the audio file of `bytes` (sparse).
    static void record(const std::string &rec, const std::string &movie, const std::string &audio, off_t bytes) {
        // The paths enter the XML unescaped, so callers keep to names without quotes, ampersands
        // or angle brackets.
        write(rec, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spigot-data lastaccess=\"1\">\n<sourcemovie path=\"" +
                       movie + "\" movieduration=\"1\" audioduration=\"1\" moddate=\"0\" />\n<audiofile path=\"" +
                       audio + "\" moddate=\"0\" />\n</spigot-data>\n");
        // The file is first created empty and then stretched by truncate, which leaves a hole: its
        // size is the full byte count while it takes hardly any disk space.
        write(audio, "");
        ASSERT_EQ(::truncate(audio.c_str(), bytes), 0);
    }
    // The record paths of the log, in order.
    static std::vector<std::string> log_paths(const std::string &folder) {
        std::vector<std::string> out;
        const std::string text = read(folder + "/spigot_log.xml");
        size_t at = 0;
        while ((at = text.find("path=\"", at)) != std::string::npos) {
            // Steps over the six characters of path=" to the value. With a match at 10 and the
            // value /a.xml, the value starts at 16, its closing quote is at 22, and substr takes 6
            // characters. The next search starts from 16, so the same match is not found twice.
            at += 6;
            out.push_back(text.substr(at, text.find('"', at) - at));
        }
        return out;
    }
    static bool exists(const std::string &p) { return fs::exists(p); }
    std::string root;
    bool had_xdg = false;
    std::string old_xdg;
    t_atom saved_location{};
    int32_t saved_size = -1;
};

TEST_F(SpigotCache, EachLocationHasItsFolder) {
    location(0);
    EXPECT_EQ(pxm::pxm_qt_spigotcache_getfolder(0), 0);
    EXPECT_FALSE(exists(root + "/xdg/Orvane")) << "no folder is made for location 0";
    location(1);
    EXPECT_EQ(pxm::pxm_qt_spigotcache_folder(0), root + "/xdg/Orvane/spigot-cache");
    EXPECT_NE(pxm::pxm_qt_spigotcache_getfolder(0), 0);
    EXPECT_TRUE(fs::is_directory(root + "/xdg/Orvane/spigot-cache"));
    // The base folder has to exist before it is set as the location, because a missing one falls
    // back to the default folder, as the end of this test shows.
    fs::create_directories(root + "/base");
    // The location may name the base or the cache folder itself, with or without a final slash.
    // None of the three may lead to a second spigot-cache inside the first.
    for (const std::string &name : {root + "/base", root + "/base/spigot-cache", root + "/base/spigot-cache/"}) {
        SCOPED_TRACE(name);
        location(name);
        EXPECT_EQ(pxm::pxm_qt_spigotcache_folder(0), root + "/base/spigot-cache");
    }
    location(root + "/missing");
    EXPECT_EQ(pxm::pxm_qt_spigotcache_folder(0), root + "/xdg/Orvane/spigot-cache") << "an unknown folder falls back";
}

TEST_F(SpigotCache, TheWriteTestTouchesNoFileOfTheUser) {
    // A write test that used this fixed name for its own trial file would overwrite or delete the
    // user's file.
    write(root + "/trashme.txt", "mine");
    EXPECT_EQ(pxm::pxm_qt_spigotcache_checkwrite(root.c_str()), 0);
    EXPECT_EQ(read(root + "/trashme.txt"), "mine");
    // The two entries are the xdg folder made in SetUp and trashme.txt.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2) << "nothing left behind";
    EXPECT_NE(pxm::pxm_qt_spigotcache_checkwrite((root + "/trashme.txt").c_str()), 0) << "a file is no folder";
    EXPECT_NE(pxm::pxm_qt_spigotcache_checkwrite((root + "/none").c_str()), 0);
}

TEST_F(SpigotCache, RecordFilesLieBesideWritableMoviesElseInTheCache) {
    location(1);
    const std::string movie = root + "/film.mov";
    // The movie file is not created here: a writable folder is enough for the record to go beside
    // it.
    EXPECT_EQ(pxm::pxm_qt_spigotcache_recordname(gensym(movie.c_str()), gensym("film.mov")), movie + ".xml");
    EXPECT_EQ(pxm::pxm_qt_spigotcache_recordname(gensym("/nonexistent/a/film.mov"), gensym("http://host/dir/film.mov")),
              root + "/xdg/Orvane/spigot-cache/film.mov.xml")
        << "the requested name's last component";
    EXPECT_EQ(pxm::pxm_qt_spigotcache_recordname(gensym(""), gensym("x")), "");
}

TEST_F(SpigotCache, RegisteringKeepsOneEntryPerRecordNewestLast) {
    location(0);  // the log goes to location 1's folder
    const std::string log_folder = root + "/xdg/Orvane/spigot-cache";
    // Registering a, b, a must move a to the end and not add a third entry, so the log reads b, a.
    // The record files do not exist on disk, and registering keeps their entries all the same.
    for (const char *r : {"/a.xml", "/b.xml", "/a.xml"}) pxm::pxm_qt_spigotcache_register(gensym((root + r).c_str()));
    EXPECT_EQ(log_paths(log_folder), (std::vector<std::string>{root + "/b.xml", root + "/a.xml"}));
}

TEST_F(SpigotCache, PurgeDeletesTheOldestAudioUntilTheCacheFits) {
    location(1);
    const std::string cache = pxm::pxm_qt_spigotcache_folder(0);
    ASSERT_FALSE(cache.empty());
    const short folder = pxm::pxm_qt_spigotcache_getfolder(0);
    // Three audio files of 2 MiB, registered oldest first; one record whose file went by hand.
    for (const char *n : {"one", "two", "three"}) {
        record(cache + "/" + n + ".xml", root + "/" + n + ".mov", cache + "/" + n + ".aif", 2 << 20);
        pxm::pxm_qt_spigotcache_register(gensym((cache + "/" + n + ".xml").c_str()));
    }
    // No such record is written, so this entry points at nothing and the purge has to drop it.
    pxm::pxm_qt_spigotcache_register(gensym((cache + "/gone.xml").c_str()));
    // A record beside a movie naming somebody else's file: never deleted.
    fs::create_directories(root + "/elsewhere");
    record(root + "/m.mov.xml", root + "/m.mov", root + "/elsewhere/precious.wav", 2 << 20);
    pxm::pxm_qt_spigotcache_register(gensym((root + "/m.mov.xml").c_str()));

    // A limit of -1 means no limit, so the purge leaves even the oldest file.
    pxm::settings().spigot_cachesize.store(-1);
    pxm::pxm_qt_spigotcache_purge(folder);
    EXPECT_TRUE(exists(cache + "/one.aif")) << "no size, no purge";

    // The result fits a total that counts the foreign file too: four files of 2 MiB make 8 MiB,
    // deleting one.aif leaves 6, deleting two.aif leaves 4, which is under 5. Without precious.wav
    // in the sum, 4 MiB would remain after the first deletion and two.aif could stay.
    pxm::settings().spigot_cachesize.store(5);
    pxm::pxm_qt_spigotcache_purge(folder);
    EXPECT_FALSE(exists(cache + "/one.aif"));
    // The record goes together with its audio file, and the log check below shows that its entry
    // goes too.
    EXPECT_FALSE(exists(cache + "/one.xml"));
    EXPECT_FALSE(exists(cache + "/two.aif"));
    EXPECT_TRUE(exists(cache + "/three.aif"));
    EXPECT_EQ(log_paths(cache), (std::vector<std::string>{cache + "/three.xml", root + "/m.mov.xml"}))
        << "the hand-deleted record lost its entry";

    // With a limit of 0 even the newest cache file goes. The 2 MiB of precious.wav still exceed
    // the limit, so the purge must also come to an end when nothing more may be deleted.
    pxm::settings().spigot_cachesize.store(0);
    pxm::pxm_qt_spigotcache_purge(folder);
    EXPECT_FALSE(exists(cache + "/three.aif"));
    EXPECT_TRUE(exists(root + "/elsewhere/precious.wav")) << "only the cache's own files go";
    EXPECT_TRUE(exists(root + "/m.mov.xml"));
}

// Guards the width of the sum. Two files of 3 GiB are 6,442,450,944 bytes; cut to 32 bits that is
// 2,147,483,648, about 2,147 MB, which would seem to fit in 5,000 and delete nothing. After
// big1.aif goes, the remaining 3,221,225,472 bytes do fit.
TEST_F(SpigotCache, TheTotalCountsPastFourGigabytes) {
    location(1);
    const std::string cache = pxm::pxm_qt_spigotcache_folder(0);
    const short folder = pxm::pxm_qt_spigotcache_getfolder(0);
    // Two sparse files of 3 GiB: 6 GiB is more than 5,000 MB, so the older one goes.
    for (const char *n : {"big1", "big2"}) {
        // The shift is done in off_t because 3 << 30 does not fit a 32-bit int.
        record(cache + "/" + n + ".xml", root + "/" + n + ".mov", cache + "/" + n + ".aif", off_t{3} << 30);
        pxm::pxm_qt_spigotcache_register(gensym((cache + "/" + n + ".xml").c_str()));
    }
    pxm::settings().spigot_cachesize.store(5000);
    pxm::pxm_qt_spigotcache_purge(folder);
    EXPECT_FALSE(exists(cache + "/big1.aif"));
    EXPECT_TRUE(exists(cache + "/big2.aif"));
}

TEST_F(SpigotCache, ClearingDeletesTheCachesFiles) {
    location(1);
    const std::string cache = pxm::pxm_qt_spigotcache_folder(0);
    for (const char *n : {"a.aif", "b.xml", "spigot_log.xml"}) write(cache + "/" + n, "x");
    pxm::pxm_qt_spigotcache_clear();
    // The log is deleted along with the audio and the record, but the folder itself stays:
    // directory_iterator would throw on a missing one.
    EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 0);
}

// Each listing deletes the next file, stepping over the entries that could not be deleted before
// (a folder inside, listed first); clearing ends with only those left.
TEST_F(SpigotCache, ClearingStepsOverWhatCannotBeDeleted) {
    location(1);
    const std::string cache = pxm::pxm_qt_spigotcache_folder(0);
    const short folder = pxm::pxm_qt_spigotcache_getfolder(0);
    ASSERT_NE(folder, 0);
    fs::create_directory(cache + "/a_kept");
    for (const char *n : {"b.aif", "c.xml"}) write(cache + "/" + n, "x");
    // Declared outside the loop because the count carries over from pass to pass and tells the
    // next one how many entries to step over.
    int32_t failed = 0;
    // Pass one meets a_kept, counts it as failed and deletes b.aif. Pass two steps over one entry
    // and deletes c.xml. Pass three finds nothing past a_kept and returns 0, the sign to stop.
    const std::vector<std::pair<long, const char *>> passes = {{1, "b.aif"}, {1, "c.xml"}, {0, nullptr}};
    for (const auto &[deleted, gone] : passes) {
        // Each pass opens a new listing, so the entries are counted from the start again after a
        // deletion.
        t_folderiter *listing = path_openfolder(folder);
        ASSERT_NE(listing, nullptr);
        EXPECT_EQ(pxm::pxm_qt_spigotcache_deletenext(listing, &failed, folder), deleted);
        path_closefolder(listing);
        if (gone) EXPECT_FALSE(fs::exists(cache + "/" + gone)) << gone;
        EXPECT_EQ(failed, 1) << "the folder, once";
    }
    write(cache + "/d.aif", "x");
    pxm::pxm_qt_spigotcache_clear();
    EXPECT_FALSE(fs::exists(cache + "/d.aif"));
    EXPECT_TRUE(fs::is_directory(cache + "/a_kept"));
}

}  // namespace
