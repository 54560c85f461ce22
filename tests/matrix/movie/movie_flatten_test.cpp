// Flattening the open movie into a file: the flags asked for reach the file, the open movie stays
// as it was, the result is notified on the main thread, a movie that is no disk file cannot be
// flattened in place, in place the movie comes back from its flattened file, and a flatten that
// fails leaves an existing file as it was.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "movie_object_util.h"
#include "rux_path.h"

namespace {

using namespace movieobj;

class MovieFlatten : public qttest::Started {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests below use the
        // test movie and its folder without asking again.
        ASSERT_FALSE(test_movie().empty());
        ASSERT_NE(movies_path(), 0);
    }
    // Waits for the flatten's report: its words.
    static std::vector<std::vector<std::string>> result(Notes &notes) {
        // A helper that returns a value cannot use ASSERT, so a wait that runs out is recorded
        // here and an empty list goes back. The callers compare the whole list, so {{"1"}} also
        // means that just one report of one word was heard.
        EXPECT_TRUE(run_until([&] { return !notes.typed("flatten").empty(); }));
        return notes.typed("flatten");
    }
    // Compares where the two tags first occur in the raw bytes, without parsing the file. A
    // missing tag counts as npos, the largest size_t, so the expectations are needed to tell it
    // from a real order.
    static bool moov_first(const std::string &bytes) {
        const size_t moov = bytes.find("moov"), mdat = bytes.find("mdat");
        EXPECT_NE(moov, std::string::npos);
        EXPECT_NE(mdat, std::string::npos);
        return moov < mdat;
    }
};

TEST_F(MovieFlatten, WritesTheNamedFileWithItsFlagsAndLeavesTheOpenMovie) {
    struct Case {
        const char *name;
        std::vector<const char *> keywords;
        bool faststart;
    };
    // The header comes first exactly where "faststart" is among the keywords, and "compress"
    // beside it must not undo that. The target is sent first, the keywords after it.
    for (const Case &c : {Case{"plain.mov", {}, false}, Case{"out.mov", {"faststart"}, true},
                          Case{"both.mov", {"compress", "faststart"}, true}}) {
        SCOPED_TRACE(c.name);
        Object m;
        Notes notes(m.get());
        // Keeps the movie from playing once it is read, so the time set to 120 can still be
        // compared after the wait.
        setlong(m.get(), "autostart", 0);
        ASSERT_EQ(read(m.get(), "t.mov").second, 1);
        setlong(m.get(), "time", 120);
        // The pointer is kept to show that the very same movie stays open, not an equal one opened
        // again.
        const auto before = m->movie;
        const std::string target = in_folder(c.name);
        std::vector<t_atom> args = {sym(target.c_str())};
        for (const char *k : c.keywords) args.push_back(sym(k));
        send(m.get(), "flatten", args);
        EXPECT_EQ(result(notes), (std::vector<std::vector<std::string>>{{"1"}}));
        for (const auto &n : notes.heard)
            if (n.message == "typedmess") EXPECT_TRUE(n.main_thread);
        EXPECT_EQ(m->movie, before);
        EXPECT_EQ(getlong(m.get(), "time"), 120);
        // The swap test below polls this bit to learn that the thread has finished; once the
        // report is heard it must be clear.
        EXPECT_EQ(m->status & 0x10000, 0);
        EXPECT_EQ(moov_first(movietest::read_file(target)), c.faststart);
        EXPECT_NE(movietest::ffprobe(target).find("nb_frames=60"), std::string::npos);
        ::unlink(target.c_str());
    }
}

TEST_F(MovieFlatten, WithoutAMovieOrATargetItReportsFailure) {
    Object m;
    Notes notes(m.get());
    // The failure is still reported, so a patch waiting for an answer gets one, and no empty
    // target is left behind.
    send(m.get(), "flatten", {sym(in_folder("none.mov").c_str())});
    EXPECT_EQ(result(notes), (std::vector<std::vector<std::string>>{{"0"}}));
    struct stat st;
    EXPECT_NE(stat(in_folder("none.mov").c_str(), &st), 0);
}

TEST_F(MovieFlatten, AMovieFromAnAddressCannotBeFlattenedInPlace) {
    Object m;
    Notes notes(m.get());
    // The same file on disk as in the other tests, but opened through an address; that alone makes
    // the flatten in place refuse it.
    const std::string url = "file://" + test_movie();
    ASSERT_EQ(read(m.get(), url).second, 1);
    // Other tests read this shared movie too, so its bytes are compared in full after the refusal.
    const std::string bytes = movietest::read_file(test_movie());
    std::vector<std::string> posts;
    posts = pxmtest::posts_of([&] { send(m.get(), "flatten", {sym("inplace")}); });
    EXPECT_NE(std::find(posts.begin(), posts.end(), "pxm.qt.movie: can't flatten non-disk file in place"), posts.end())
        << ::testing::PrintToString(posts);
    EXPECT_EQ(result(notes), (std::vector<std::vector<std::string>>{{"0"}}));
    EXPECT_EQ(movietest::read_file(test_movie()), bytes);
}

TEST_F(MovieFlatten, InPlaceTheMovieComesBackFromItsFlattenedFile) {
    const std::string path = in_folder("inplace.mov");
    // Flattening in place rewrites the file it is given, so the test works on a copy.
    write_file(path, movietest::read_file(test_movie()));
    // The copy has to start with its header behind the samples, or finding it in front later would
    // prove nothing.
    ASSERT_FALSE(moov_first(movietest::read_file(path)));
    Object m;
    Notes notes(m.get());
    setlong(m.get(), "autostart", 0);
    ASSERT_EQ(read(m.get(), path).second, 1);
    // The swap closes and reopens the movie; the time of 240 has to be carried over to the
    // reopened one.
    setlong(m.get(), "time", 240);
    send(m.get(), "flatten", {sym("inplace"), sym("faststart")});
    EXPECT_EQ(result(notes), (std::vector<std::vector<std::string>>{{"1"}}));
    ASSERT_NE(m->movie, nullptr);
    EXPECT_EQ(getlong(m.get(), "framecount"), 60);
    EXPECT_EQ(getlong(m.get(), "time"), 240);
    EXPECT_TRUE(moov_first(movietest::read_file(path)));
    m.free();
    ::unlink(path.c_str());
}

TEST_F(MovieFlatten, AFailingFlattenLeavesAnExistingFileByteForByte) {
    // The movie's samples vanish after it was opened: writing fails partway.
    const std::string source = in_folder("vanishing.mov");
    const std::string original = movietest::read_file(test_movie());
    write_file(source, original);
    const std::string target = in_folder("kept.mov");
    const std::string kept = "an existing file that must survive";
    write_file(target, kept);
    Object m;
    Notes notes(m.get());
    ASSERT_EQ(read(m.get(), source).second, 1);
    // The cut must come after the read, which needs the whole file, and before the flatten, which
    // needs the samples.
    ASSERT_EQ(::truncate(source.c_str(), static_cast<off_t>(original.size() / 2)), 0);
    send(m.get(), "flatten", {sym(target.c_str())});
    EXPECT_EQ(result(notes), (std::vector<std::vector<std::string>>{{"0"}}));
    EXPECT_EQ(movietest::read_file(target), kept);
    // The list is compared whole, so a leftover with the target's name inside its own would show
    // as a second entry.
    EXPECT_EQ(names_with("kept.mov"), std::vector<std::string>{"kept.mov"}) << "no temporary file is left";
    m.free();
    ::unlink(source.c_str());
    ::unlink(target.c_str());
}

TEST_F(MovieFlatten, InPlaceAFailedSwapReopensTheOldFileAndReportsFailure) {
    const std::string path = in_folder("swapfails.mov");
    const std::string original = movietest::read_file(test_movie());
    write_file(path, original);
    Object m;
    Notes notes(m.get());
    setlong(m.get(), "autostart", 0);
    ASSERT_EQ(read(m.get(), path).second, 1);
    setlong(m.get(), "time", 240);
    char folder[MAX_PATH_CHARS] = {};
    ASSERT_EQ(path_topathname(path_gettempfolder(), "", folder), 0);
    // Lists the names in the temporary folder that begin with "mtf_"; rfind with position 0
    // matches at the start only. If the folder cannot be opened the list is empty, and the count
    // of removed files below fails the test.
    auto temporaries = [&] {
        std::vector<std::string> found;
        if (DIR *d = opendir(folder)) {
            while (dirent *e = readdir(d))
                if (std::string(e->d_name).rfind("mtf_", 0) == 0) found.push_back(e->d_name);
            closedir(d);
        }
        return found;
    };
    // Taken before the flatten starts, so that files already lying in the shared folder are not
    // deleted below.
    const std::vector<std::string> before = temporaries();
    send(m.get(), "flatten", {sym("inplace")});
    // The thread has written the temporary file; before the completion runs, it vanishes.
    for (int i = 0; i < 2500 && (m->status & 0x10000); ++i) systhread_sleep(2);
    // The loop above only sleeps and does not call run_until: serving the main thread's queue
    // there could run the completion before the file is removed. It gives up after 2500 naps,
    // which this check then catches.
    ASSERT_EQ(m->status & 0x10000, 0);
    int removed = 0;
    for (const std::string &name : temporaries())
        if (std::find(before.begin(), before.end(), name) == before.end())
            removed += ::unlink((std::string(folder) + "/" + name).c_str()) == 0;
    // Each successful unlink adds one. Exactly one new file must go: with none removed the swap
    // would succeed, and the test would not reach the failure it is about.
    ASSERT_EQ(removed, 1);
    std::vector<std::vector<std::string>> reported;
    // The wait runs inside the capture because the completion, and with it the error post, happens
    // while result waits.
    const auto posts = pxmtest::posts_of([&] { reported = result(notes); });
    EXPECT_EQ(reported, (std::vector<std::vector<std::string>>{{"0"}}));
    EXPECT_NE(std::find_if(posts.begin(), posts.end(),
                           [](const std::string &p) { return p.find("exchanging file contents") != std::string::npos; }),
              posts.end())
        << ::testing::PrintToString(posts);
    ASSERT_NE(m->movie, nullptr) << "the old file is open again";
    EXPECT_EQ(getlong(m.get(), "time"), 240);
    EXPECT_EQ(movietest::read_file(path), original);
    m.free();
    ::unlink(path.c_str());
}

TEST_F(MovieFlatten, FreeingTheObjectWaitsForItsFlatten) {
    const std::string target = in_folder("freed.mov");
    {
        // The block ends without waiting for a report, so the object's destructor meets a flatten
        // that may still be writing.
        Object m;
        ASSERT_EQ(read(m.get(), "t.mov").second, 1);
        send(m.get(), "flatten", {sym(target.c_str())});
    }
    // The file is complete: the thread ended before the object went.
    EXPECT_NE(movietest::ffprobe(target).find("nb_frames=60"), std::string::npos);
    // Runs what the flatten may have left in the queue while its object is already gone.
    pxmtest::run_queue();
    ::unlink(target.c_str());
}

}  // namespace
