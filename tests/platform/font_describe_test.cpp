// A thread that only lists faces gets, from the second time on, a description of each face kept
// in the user's cache folder instead of the opened face: the same names, flags, face count and
// vertical metrics. A file changed since, a thread that does not list, and a damaged cache all
// get the face opened as before.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_name.h"
#include "platform/plat_file.h"
#include "platform/fonts/plat_font_describe.h"

namespace {

const char *const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Library {
    FT_Library lib = nullptr;
    Library() { EXPECT_EQ(FT_Init_FreeType(&lib), 0); }
    ~Library() { FT_Done_FreeType(lib); }
};

// A private cache folder for the test, and the cache held in memory forgotten before and after.
class CacheFolder {
public:
    CacheFolder() : folder_(plat::private_temp_folder("rux-font-cache")) {
        const char *old = std::getenv("XDG_CACHE_HOME");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("XDG_CACHE_HOME", folder_.c_str(), 1);
        plat::font_descriptions_forget();
    }
    ~CacheFolder() {
        plat::font_describe_only(false);
        if (had_)
            setenv("XDG_CACHE_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        plat::font_descriptions_forget();
        plat::folder_remove_all(folder_);
    }
    std::string file() const { return folder_ + "/ruxrt/font-faces"; }
    const std::string &folder() const { return folder_; }

private:
    std::string folder_, old_;
    bool had_ = false;
};

// What a listing reads of a face.
std::vector<std::string> listed(FT_Face face) {
    return {face->family_name ? face->family_name : "", face->style_name ? face->style_name : "",
            std::to_string(face->num_faces),
            std::to_string(face->face_flags & ~static_cast<long>(FT_FACE_FLAG_EXTERNAL_STREAM)),
            std::to_string(face->ascender), std::to_string(face->descender), std::to_string(face->units_per_EM)};
}

// Opens the face as a listing thread would, and says whether it was only described.
std::vector<std::string> list_face(FT_Library lib, const std::string &path, bool *described) {
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0) << path;
    if (!face) return {};
    *described = face->glyph == nullptr;  // an opened face has its glyph slot
    std::vector<std::string> l = listed(face);
    EXPECT_EQ(FT_Done_Face(face), 0);
    return l;
}

TEST(FontDescribe, AListingThreadGetsTheDescriptionFromTheSecondTimeOn) {
    CacheFolder cache;
    Library l;
    bool described = true;
    plat::font_describe_only(true);
    const std::vector<std::string> opened = list_face(l.lib, kFont, &described);
    EXPECT_FALSE(described) << "nothing kept yet: the face is opened";
    plat::font_describe_only(false);  // writes what was learnt
    struct stat st {};
    ASSERT_EQ(stat(cache.file().c_str(), &st), 0) << "the descriptions are kept";

    plat::font_descriptions_forget();  // read back from the file
    plat::font_describe_only(true);
    EXPECT_EQ(list_face(l.lib, kFont, &described), opened);
    EXPECT_TRUE(described);
    plat::font_describe_only(false);

    // A thread that does not list gets the face opened, described or not.
    std::thread other([&] {
        bool d = true;
        EXPECT_EQ(list_face(l.lib, kFont, &d), opened);
        EXPECT_FALSE(d);
    });
    other.join();
}

TEST(FontDescribe, AFileChangedSinceIsOpenedAgainAndDescribedAnew) {
    CacheFolder cache;
    Library l;
    const std::string copy = cache.folder() + "/copy.ttf";
    {
        std::ifstream in(kFont, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    bool described = true;
    plat::font_describe_only(true);
    const std::vector<std::string> first = list_face(l.lib, copy, &described);
    EXPECT_FALSE(described);
    EXPECT_EQ(list_face(l.lib, copy, &described), first);
    EXPECT_TRUE(described);
    std::ofstream(copy, std::ios::binary | std::ios::app) << '\0';  // another size and time
    EXPECT_EQ(list_face(l.lib, copy, &described), first);
    EXPECT_FALSE(described) << "a changed file is opened again";
    plat::font_describe_only(false);
}

TEST(FontDescribe, ADamagedCacheIsLeftOutLineByLineAndWrittenAgain) {
    CacheFolder cache;
    Library l;
    ASSERT_EQ(mkdir((cache.folder() + "/ruxrt").c_str(), 0700), 0);
    {
        std::ofstream out(cache.file());
        out << "garbage\n"
            << "1\t2\t3\n"
            << "x\t0\t1\t1\t1\t1\t1\tFam\tStyle\t0\t" << kFont << "\n"
            << "1\t0\t1\t1\t1\t1\t1\tFam\tStyle\t0\trelative/path.ttf\n"
            << "99999999999999999999999\t0\t1\t1\t1\t1\t1\tFam\tStyle\t0\t" << kFont << "\n"
            << "1\t0\t0\t1\t1\t1\t1\tFam\tStyle\t0\t" << kFont << "\n"
            << "1\t0\t1\t1\t1\t1\t1\tFam\tStyle\t-1\t" << kFont << "\n"
            << std::string(300, '\t') << "\n";
    }
    bool described = true;
    plat::font_describe_only(true);
    const std::vector<std::string> opened = list_face(l.lib, kFont, &described);
    EXPECT_FALSE(described) << "no damaged line describes the face";
    EXPECT_EQ(opened[0], "DejaVu Sans");
    plat::font_describe_only(false);
    plat::font_descriptions_forget();
    plat::font_describe_only(true);
    EXPECT_EQ(list_face(l.lib, kFont, &described), opened);
    EXPECT_TRUE(described) << "the file was written whole again";
    plat::font_describe_only(false);
}

}  // namespace

namespace {

// The file's size and time as the cache keeps them.
std::string stamp(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return std::to_string(st.st_size) + "\t" +
           std::to_string(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
}

// Whether face 0 of the file is described from a cache holding only the line given.
bool described_from(const CacheFolder &cache, const std::string &path, const std::string &line) {
    mkdir((cache.folder() + "/ruxrt").c_str(), 0700);
    std::ofstream(cache.file(), std::ios::trunc) << stamp(path) << "\t" << line << "\t0\t" << path << "\n";
    plat::font_descriptions_forget();
    plat::font_describe_only(true);
    FT_Face face = nullptr;
    const bool described = plat::font_describe(path.c_str(), 0, &face);
    if (face) FT_Done_Face(face);
    plat::font_describe_only(false);
    return described;
}

TEST(FontDescribe, ADescriptionNoFaceOfTheFileCouldHaveIsNotBelieved) {
    CacheFolder cache;
    // A collection's header: its tag, version and face count (3); nothing else is read.
    const std::string collection = cache.folder() + "/three.ttc";
    {
        std::ofstream out(collection, std::ios::binary);
        const unsigned char header[12] = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 3};
        out.write(reinterpret_cast<const char *>(header), sizeof header);
    }
    struct Case {
        std::string path, line;
        bool described;
    } cases[] = {
        {kFont, "1\t2649\t1901\t-483\t2048\tDejaVu Sans\tBook", true},
        // A listing opens as many faces as the first one counts: two thousand million of a
        // one-face file would keep it opening faces for hours.
        {kFont, "2000000000\t2649\t1901\t-483\t2048\tDejaVu Sans\tBook", false},
        {kFont, "2\t2649\t1901\t-483\t2048\tDejaVu Sans\tBook", false},
        {collection, "3\t2649\t1901\t-483\t2048\tThree\tRegular", true},
        {collection, "4\t2649\t1901\t-483\t2048\tThree\tRegular", false},
        // Metrics outside what a face record holds.
        {kFont, "1\t2649\t40000\t-483\t2048\tDejaVu Sans\tBook", false},
        {kFont, "1\t2649\t1901\t-40000\t2048\tDejaVu Sans\tBook", false},
        {kFont, "1\t2649\t1901\t-483\t70000\tDejaVu Sans\tBook", false},
        {kFont, "1\t2649\t1901\t-483\t-1\tDejaVu Sans\tBook", false},
    };
    for (const Case &c : cases) EXPECT_EQ(described_from(cache, c.path, c.line), c.described) << c.path << ": " << c.line;
}

TEST(FontDescribe, FacesOfFilesThatAreGoneAreNotWrittenAgain) {
    CacheFolder cache;
    Library l;
    const std::string gone = cache.folder() + "/gone.ttf";
    ASSERT_EQ(mkdir((cache.folder() + "/ruxrt").c_str(), 0700), 0);
    std::ofstream(cache.file()) << "1\t0\t1\t1\t1\t1\t1\tGone\tRegular\t0\t" << gone << "\n";
    bool described = true;
    plat::font_describe_only(true);
    list_face(l.lib, kFont, &described);  // something new is learnt, so the cache is written
    plat::font_describe_only(false);
    std::ifstream in(cache.file());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(kFont), std::string::npos) << text;
    EXPECT_EQ(text.find(gone), std::string::npos) << text;
}

}  // namespace

namespace {

// A cache that is a named pipe, and one larger than any real cache, each starting with a line
// that describes the font under other names: neither is read (a pipe would keep start-up
// waiting for a writer, a file without line ends would be read whole), the face is opened, and
// the cache is written anew as a plain file that describes it from then on.
TEST(FontDescribe, ACacheThatIsAPipeOrTooLargeIsNotReadAndIsWrittenAnew) {
    Library l;
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a file larger than any cache");
        CacheFolder cache;
        ASSERT_EQ(mkdir((cache.folder() + "/ruxrt").c_str(), 0700), 0);
        const std::string line = stamp(kFont) + "\t1\t0\t2649\t-483\t2048\tNot\tRead\t0\t" + kFont + "\n";
        std::atomic<bool> done{false};
        std::thread writer;
        if (pipe) {
            ASSERT_EQ(mkfifo(cache.file().c_str(), 0600), 0);
            // Anything that opens the pipe to read it gets the line, and then its end. (A reader
            // that only looks at it and closes it again may leave this writer a broken pipe.)
            writer = std::thread([&] {
                sigset_t pipes;
                sigemptyset(&pipes);
                sigaddset(&pipes, SIGPIPE);
                pthread_sigmask(SIG_BLOCK, &pipes, nullptr);
                while (!done) {
                    const int fd = ::open(cache.file().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    struct stat st {};
                    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
                        const ssize_t written = ::write(fd, line.data(), line.size());
                        (void)written;
                    }
                    if (fd >= 0) ::close(fd);
                    ::usleep(1000);
                }
            });
        } else {
            std::ofstream(cache.file()) << line;
            ASSERT_EQ(::truncate(cache.file().c_str(), static_cast<off_t>(plat::kFontCacheLimit + 1)), 0);
        }
        bool described = true;
        plat::font_describe_only(true);
        const std::vector<std::string> opened = list_face(l.lib, kFont, &described);
        EXPECT_FALSE(described) << "the cache is not read";
        EXPECT_EQ(opened[0], "DejaVu Sans");
        done = true;
        if (writer.joinable()) writer.join();
        plat::font_describe_only(false);  // written anew
        struct stat st {};
        ASSERT_EQ(lstat(cache.file().c_str(), &st), 0);
        // (Were the pipe left in place, reading it again would wait for ever.)
        ASSERT_TRUE(S_ISREG(st.st_mode)) << "the cache is written anew";
        EXPECT_LT(static_cast<uint64_t>(st.st_size), uint64_t(1) << 20);
        plat::font_descriptions_forget();
        plat::font_describe_only(true);
        EXPECT_EQ(list_face(l.lib, kFont, &described), opened);
        EXPECT_TRUE(described) << "the new cache describes the face";
        plat::font_describe_only(false);
    }
}

}  // namespace
