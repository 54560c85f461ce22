// File operations: names of files in folders, information and dates, copying, renaming,
// deleting, opening and creating, folder iteration and temporary copies.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "rux.h"
#include "tests/system/paths/path_test_util.h"
#include "../../kernel/kernel_test_util.h"

namespace {

using ruxtest::read_all;
using ruxtest::TempTree;

// Exercises the path functions on real files in temporary folders, where a folder is passed as a
// short id together with a name. Each FileOps test starts with a fresh tree holding dir/a.txt and
// dir/sub/b.ruxpat, and reaches it through dir_. Most calls answer 0 or -1, and the tests also
// look at the disk or at the output arguments, because a refused call must leave files alone and,
// in several cases, clear its output. Within a test the order matters, as later steps use files
// that earlier ones made, renamed or deleted.
const t_fourcc kFold = FOURCC('f', 'o', 'l', 'd');
const t_fourcc kText = FOURCC('T', 'E', 'X', 'T');
const t_fourcc kJson = FOURCC('J', 'S', 'O', 'N');

class FileOps : public ::testing::Test {
protected:
    void SetUp() override {
        tree_.folder("dir/sub");
        tree_.file("dir/a.txt", "alpha");
        tree_.file("dir/sub/b.ruxpat", "{}");
        // The id can be asked for only once the folder exists; the 0 it replaces means something
        // else in several calls below, where a name is given without a folder.
        dir_ = tree_.id("dir");
    }
    TempTree tree_;
    short dir_ = 0;
};

TEST_F(FileOps, FullNamesOfFilesAndFolders) {
    char full[MAX_PATH_CHARS];
    // An empty name stands for the folder itself, and the result has no trailing slash.
    EXPECT_EQ(path_topathname(dir_, "", full), 0);
    EXPECT_EQ(std::string(full), tree_.at("dir"));
    EXPECT_EQ(path_topathname(dir_, "a.txt", full), 0);
    EXPECT_EQ(std::string(full), tree_.at("dir/a.txt"));
    EXPECT_EQ(path_topathname(dir_, "sub/b.ruxpat", full), 0);
    EXPECT_EQ(std::string(full), tree_.at("dir/sub/b.ruxpat"));
    EXPECT_EQ(path_topathname(dir_, "missing.txt", full), -1);
    // The failed lookup empties the buffer, so the path from the previous call cannot be taken for
    // an answer.
    EXPECT_STREQ(full, "");
    EXPECT_EQ(path_topotentialname(dir_, "missing.txt", full, 0), 0);
    EXPECT_EQ(std::string(full), tree_.at("dir/missing.txt"));
    // The last argument decides whether the file must exist: with 0 the name is only put together,
    // with 1 a missing file fails.
    EXPECT_EQ(path_topotentialname(dir_, "missing.txt", full, 1), -1);
    // Neither 12 nor -30000 is the id of a folder here, so the call fails although the name itself
    // is ordinary.
    EXPECT_EQ(path_topathname(12, "a.txt", full), -1);
    EXPECT_EQ(path_topathname(-30000, "a.txt", full), -1);
}

TEST_F(FileOps, FromFullNames) {
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    EXPECT_EQ(path_frompathname(tree_.at("dir/a.txt").c_str(), &path, name), 0);
    EXPECT_EQ(path, dir_);
    EXPECT_STREQ(name, "a.txt");
    // A path that names a folder gives that folder's own id and an empty name, not its parent and
    // "sub"; a trailing slash makes no difference.
    EXPECT_EQ(path_frompathname(tree_.at("dir/sub").c_str(), &path, name), 0);
    EXPECT_EQ(path, tree_.id("dir/sub"));
    EXPECT_STREQ(name, "");
    EXPECT_EQ(path_frompathname(tree_.at("dir/sub/").c_str(), &path, name), 0);
    EXPECT_EQ(path, tree_.id("dir/sub"));
    // The "." and ".." steps are resolved before the split, so this ends at the same id and name
    // as dir/a.txt.
    EXPECT_EQ(path_frompathname(tree_.at("dir/./sub/../a.txt").c_str(), &path, name), 0);
    EXPECT_EQ(path, dir_);
    EXPECT_STREQ(name, "a.txt");
    EXPECT_EQ(path_frompathname(tree_.at("dir/nope.txt").c_str(), &path, name), -1);
    // The potential form lets the last part be missing, but the folder before it must exist:
    // nope.txt passes in dir and fails in nodir.
    EXPECT_EQ(path_frompotentialpathname(tree_.at("dir/nope.txt").c_str(), &path, name), 0);
    EXPECT_EQ(path, dir_);
    EXPECT_STREQ(name, "nope.txt");
    EXPECT_EQ(path_frompotentialpathname(tree_.at("nodir/nope.txt").c_str(), &path, name), -1);
    // Drive letters and server names are not found.
    for (const char *volume : {"C:/dir/a.txt", "C:\\Windows", "\\\\server\\share\\x"})
        EXPECT_EQ(path_frompathname(volume, &path, name), -1) << volume;
    // A name longer than the path buffers hold names nothing.
    EXPECT_EQ(path_frompathname((tree_.at("dir") + "/" + std::string(3000, 'x')).c_str(), &path, name), -1);
}

// A colon must not be read as the end of a volume name, although "C:/dir/a.txt" is refused above.
// Splitting a path, testing for existence and opening each have to accept it.
TEST_F(FileOps, ColonsAreOrdinaryCharactersInFileNames) {
    tree_.file("dir/my:file.txt", "colon");
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    EXPECT_EQ(path_frompathname(tree_.at("dir/my:file.txt").c_str(), &path, name), 0);
    EXPECT_EQ(path, dir_);
    EXPECT_STREQ(name, "my:file.txt");
    EXPECT_EQ(path_nameexists(dir_, "my:file.txt"), 1);
    t_sysfile *f = nullptr;
    ASSERT_EQ(path_opensysfile("my:file.txt", dir_, &f, PATH_READ_PERM), 0);
    sysfile_close(f);
}

TEST_F(FileOps, UnicodeNamesRoundTrip) {
    tree_.file("dir/caf\xC3\xA9.txt", "x");
    unsigned short *wide = nullptr;
    long length = 0;
    ASSERT_EQ(path_topotentialunicodename(dir_, "caf\xC3\xA9.txt", &wide, &length, 0), 0);
    std::string expected = tree_.at("dir/caf\xC3\xA9.txt");
    // The two UTF-8 bytes C3 A9 become a single 16-bit unit, hence one less than the byte count;
    // this holds as long as the rest of the path is ASCII.
    EXPECT_EQ(length, static_cast<long>(expected.size()) - 1);  // é is one unit
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    EXPECT_EQ(path_fromunicodepathname(wide, &path, name, 1), 0);
    EXPECT_EQ(path, dir_);
    EXPECT_STREQ(name, "caf\xC3\xA9.txt");
    // The wide string is allocated by the call and released by the caller, after its last use in
    // the conversion back.
    sysmem_freeptr(wide);
    EXPECT_EQ(path_topotentialunicodename(dir_, "x", nullptr, &length, 0), -1);
    EXPECT_EQ(path_topotentialunicodename(44, "x", &wide, &length, 0), -1);
}

TEST_F(FileOps, ExistenceSubfoldersAndNewFolders) {
    EXPECT_EQ(path_nameexists(dir_, "a.txt"), 1);
    EXPECT_EQ(path_nameexists(dir_, "sub"), 1);
    EXPECT_EQ(path_nameexists(dir_, "zz"), 0);
    // With id 0 the full path alone decides where to look.
    EXPECT_EQ(path_nameexists(0, tree_.at("dir/a.txt").c_str()), 1);
    short sub = 0;
    EXPECT_EQ(path_getpath(dir_, "sub", &sub), 0);
    EXPECT_EQ(sub, tree_.id("dir/sub"));
    // Only folders have ids, so a name that belongs to a file fails.
    EXPECT_EQ(path_getpath(dir_, "a.txt", &sub), -1);
    short made = 0;
    EXPECT_EQ(path_createfolder(dir_, "new", &made), 0);
    EXPECT_TRUE(plat::file_stat(tree_.at("dir/new")).folder);
    EXPECT_EQ(made, tree_.id("dir/new"));
    short again = 0;
    // Creating a folder that already exists counts as success and gives the same id, but a file
    // holding the name makes the call fail.
    EXPECT_EQ(path_createfolder(dir_, "new", &again), 0);
    EXPECT_EQ(again, made);
    EXPECT_EQ(path_createfolder(dir_, "a.txt", &again), -1);
}

TEST_F(FileOps, FileInformation) {
    struct Case {
        const char *name;
        short result;
        t_fourcc type;
        int32_t flags;
    } cases[] = {
        {"sub", 0, kFold, PATH_FILEINFO_FOLDER},
        {"a.txt", 0, kText, 0},
        {"sub/b.ruxpat", 0, kJson, 0},
        {"missing", -1, 0, 0},
    };
    // An extension without a known type is no error: the call below succeeds and reports type 0.
    tree_.file("dir/unknown.zzz", "?");
    for (const Case &c : cases) {
        t_fileinfo info{};
        // A marker value: finding it unchanged afterwards shows that path_fileinfo does not write
        // the creator field.
        info.creator = FOURCC('k', 'e', 'e', 'p');
        EXPECT_EQ(path_fileinfo(c.name, dir_, &info), c.result) << c.name;
        // A failed lookup promises nothing about the fields, so only its result is checked.
        if (c.result) continue;
        EXPECT_EQ(info.type, c.type) << c.name;
        EXPECT_EQ(info.flags, c.flags) << c.name;
        EXPECT_EQ(info.creator, FOURCC('k', 'e', 'e', 'p'));
    }
    t_fileinfo info{};
    EXPECT_EQ(path_fileinfo("unknown.zzz", dir_, &info), 0);
    EXPECT_EQ(info.type, 0u);
    EXPECT_EQ(path_extendedfileinfo("a.txt", 11, &info, nullptr, 0, 0), -1);  // no collective
    EXPECT_EQ(path_setfileinfo("a.txt", dir_, &info), 0);
    EXPECT_EQ(path_setfileinfo("missing", dir_, &info), -1);
}

TEST_F(FileOps, DatesCountSecondsFrom1904) {
    struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimes(tree_.at("dir/a.txt").c_str(), times), 0);
    uint32_t date = 0;
    EXPECT_EQ(path_getfilemoddate("a.txt", dir_, &date), 0);
    // 2082844800 is the number of seconds from 1904 to 1970, added to the Unix time. The sum,
    // 3082844800, fits an unsigned 32-bit value but not a signed one.
    EXPECT_EQ(date, 1000000000u + 2082844800u);
    EXPECT_EQ(path_getfilecreationdate("a.txt", dir_, &date), 0);
    uint32_t now = static_cast<uint32_t>(std::time(nullptr) + 2082844800LL);
    EXPECT_LE(date, now + 5);
    EXPECT_EQ(path_getmoddate(dir_, &date), 0);
    // SetUp has just added entries to the folder, so its date must be recent; the margins of 600
    // and 5 seconds allow for slow runs and rounding.
    EXPECT_GE(date, now - 600);
    EXPECT_LE(date, now + 5);
    // A nonzero start value makes it visible that a failed call sets the date to 0.
    date = 7;
    EXPECT_EQ(path_getfilemoddate("missing", dir_, &date), -1);
    EXPECT_EQ(date, 0u);
    date = 7;
    EXPECT_EQ(path_getmoddate(99, &date), -1);
    EXPECT_EQ(date, 0u);
}

TEST_F(FileOps, CopyRenameDelete) {
    // The old content is longer than "alpha", so a copy that only wrote over the start would leave
    // a tail behind.
    tree_.file("dir/old.txt", "a longer old content");
    EXPECT_EQ(path_copyfile(dir_, "a.txt", dir_, "old.txt"), 0);
    EXPECT_EQ(read_all(tree_.at("dir/old.txt")), "alpha");
    EXPECT_EQ(path_copyfile(dir_, "missing", dir_, "x.txt"), -1);
    EXPECT_EQ(path_copyfile(dir_, "a.txt", tree_.id("dir/sub"), "copy.txt"), 0);
    EXPECT_EQ(read_all(tree_.at("dir/sub/copy.txt")), "alpha");

    EXPECT_EQ(path_renamefile("old.txt", dir_, "renamed.txt"), 0);
    EXPECT_EQ(path_nameexists(dir_, "old.txt"), 0);
    EXPECT_EQ(read_all(tree_.at("dir/renamed.txt")), "alpha");
    tree_.file("dir/other.txt", "other");
    // An existing file is not replaced by a rename.
    EXPECT_EQ(path_renamefile("renamed.txt", dir_, "other.txt"), -1);
    EXPECT_EQ(read_all(tree_.at("dir/other.txt")), "other");
    EXPECT_EQ(read_all(tree_.at("dir/renamed.txt")), "alpha");
    // The new name must be a plain name in the same folder: a path into a subfolder and ".." are
    // both refused, so a rename cannot move a file.
    EXPECT_EQ(path_renamefile("renamed.txt", dir_, "sub/moved.txt"), -1);
    EXPECT_EQ(path_renamefile("renamed.txt", dir_, ".."), -1);
    EXPECT_EQ(path_renamefile("missing", dir_, "x"), -1);

    EXPECT_EQ(path_deletefile("renamed.txt", dir_), 0);
    EXPECT_EQ(path_nameexists(dir_, "renamed.txt"), 0);
    // A second delete fails because the file is gone, and the next line shows that a folder is
    // refused too.
    EXPECT_EQ(path_deletefile("renamed.txt", dir_), -1);
    EXPECT_EQ(path_deletefile("sub", dir_), -1);
}

// Unlike path_renamefile, this call does replace an existing destination. The shorter new content
// must be all that remains of it.
TEST_F(FileOps, RenameByCopyReplacesTheDestinationWhole) {
    tree_.file("dir/target.pat", "an old and much longer content");
    tree_.file("dir/target.tmp", "new");
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(path_renamebycopy("target.tmp", "target.pat", dir_, FOURCC('r', 'u', 'x', 'b')), 0);
    EXPECT_EQ(read_all(tree_.at("dir/target.pat")), "new");
    // Equal names succeed with nothing to do; no file called "same" even exists.
    EXPECT_EQ(path_renamebycopy("same", "same", dir_, 0), 0);
    EXPECT_EQ(path_renamebycopy("gone.tmp", "target.pat", dir_, 0), -1);
    // Error 2 is the system's "no such file" code. The destination must survive this failure,
    // which the last check confirms.
    EXPECT_TRUE(console.contains("gone.tmp: error 2 renaming file"));
    EXPECT_EQ(read_all(tree_.at("dir/target.pat")), "new");
}

TEST_F(FileOps, CopyFolder) {
    short made = 0;
    tree_.folder("out");
    EXPECT_EQ(path_copyfolder(dir_, tree_.id("out"), "flat", 0, &made), 0);
    EXPECT_EQ(made, tree_.id("out/flat"));
    EXPECT_EQ(read_all(tree_.at("out/flat/a.txt")), "alpha");
    // With 0 as the fourth argument only the files directly in the folder are copied; with 1 the
    // subfolders follow.
    EXPECT_FALSE(plat::file_stat(tree_.at("out/flat/sub")).exists);
    EXPECT_EQ(path_copyfolder(dir_, tree_.id("out"), "deep", 1, &made), 0);
    EXPECT_EQ(read_all(tree_.at("out/deep/sub/b.ruxpat")), "{}");
}

TEST_F(FileOps, CopyingAFolderIntoItselfEnds) {
    short made = 0;
    // The destination lies inside the source, so a copy that kept meeting its own output would
    // never end. The new folder "again" must therefore not be copied into itself.
    EXPECT_EQ(path_copyfolder(dir_, dir_, "again", 1, &made), 0);
    EXPECT_EQ(read_all(tree_.at("dir/again/sub/b.ruxpat")), "{}");
    EXPECT_FALSE(plat::file_stat(tree_.at("dir/again/again")).exists);
}

TEST_F(FileOps, OpenAndCreate) {
    t_sysfile *f = nullptr;
    // Opening never creates a file, even with write permission; the handle stays null and the disk
    // is unchanged.
    EXPECT_EQ(path_opensysfile("missing.txt", dir_, &f, PATH_RW_PERM), -1);
    EXPECT_EQ(f, nullptr);
    EXPECT_FALSE(plat::file_stat(tree_.at("dir/missing.txt")).exists);
    EXPECT_EQ(path_opensysfile("sub", dir_, &f, PATH_READ_PERM), -1);
    EXPECT_EQ(path_opensysfile("a.txt", 20, &f, PATH_READ_PERM), -1);

    ASSERT_EQ(path_opensysfile("a.txt", dir_, &f, PATH_READ_PERM), 0);
    char buffer[16];
    // The count goes in as the room in the buffer, 16, and comes back as the bytes read, 5. The
    // buffer is not zero-terminated, so the string is built with that count.
    t_ptr_size count = sizeof(buffer);
    sysfile_read(f, &count, buffer);
    EXPECT_EQ(std::string(buffer, count), "alpha");
    count = 1;
    EXPECT_NE(sysfile_write(f, &count, "x"), 0);  // opened for reading only
    sysfile_close(f);

    // Creating an existing file keeps its contents.
    ASSERT_EQ(path_createsysfile("a.txt", dir_, kText, &f), 0);
    t_ptr_size eof = 0;
    sysfile_geteof(f, &eof);
    EXPECT_EQ(eof, 5u);
    sysfile_close(f);
    ASSERT_EQ(path_createsysfile("fresh.txt", dir_, kText, &f), 0);
    count = 3;
    sysfile_write(f, &count, "new");
    sysfile_close(f);
    EXPECT_EQ(read_all(tree_.at("dir/fresh.txt")), "new");
    // Only the file is created, not a folder missing on the way to it.
    EXPECT_EQ(path_createsysfile("nodir/fresh.txt", dir_, kText, &f), -1);
}

TEST_F(FileOps, CreateWithAFullNameInTheDefaultPath) {
    ruxtest::DefaultPathGuard guard;
    path_setdefaultsingle(tree_.id("dir/sub"));
    t_sysfile *f = nullptr;
    // A full name overrides the default path: the file lands in dir although dir/sub is the
    // default. The bare name further down, also with id 0, goes to dir/sub.
    ASSERT_EQ(path_createsysfile(tree_.at("dir/elsewhere.txt").c_str(), 0, kText, &f), 0);
    sysfile_close(f);
    EXPECT_TRUE(plat::file_stat(tree_.at("dir/elsewhere.txt")).exists);
    ASSERT_EQ(path_createsysfile("plain.txt", 0, kText, &f), 0);
    sysfile_close(f);
    EXPECT_TRUE(plat::file_stat(tree_.at("dir/sub/plain.txt")).exists);
}

TEST_F(FileOps, NoResourceForks) {
    // Starts as a non-null dummy, so finding null afterwards proves that the failing call cleared
    // it. It must not be used as a file.
    t_sysfile *f = reinterpret_cast<t_sysfile *>(1);
    EXPECT_EQ(path_openressysfile("a.txt", dir_, &f, 1), -1);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(path_openresfile("a.txt", dir_), -1);
    EXPECT_EQ(path_createressysfile("a.txt", dir_, kText, &f), -1);
    EXPECT_EQ(path_createresfile("a.txt", dir_, kText), -1);
    EXPECT_EQ(path_infoforopensysfile(nullptr, nullptr, nullptr), -1);
}

TEST(FolderIteration, SortedCaseBlindWithDotFilesButNotTheSystemOnes) {
    TempTree tree;
    for (const char *f : {"c.txt", "B.txt", "a.ruxpat", ".hidden", ".DS_Store", "_under"}) tree.file(f, "x");
    tree.folder("Dir");
    // A link whose target does not exist; the iteration has to leave it out.
    ASSERT_EQ(::symlink(tree.at("nowhere").c_str(), tree.at("broken").c_str()), 0);
    t_folderiter *iter = path_openfolder(tree.id());
    ASSERT_NE(iter, nullptr);
    std::vector<std::pair<std::string, t_fourcc>> seen;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(iter, &type, name, 0)) seen.emplace_back(name, type);
    // Asking again after the end still answers 0, so a further call neither restarts nor repeats
    // an entry.
    EXPECT_EQ(path_foldernextfile(iter, &type, name, 0), 0);
    path_closefolder(iter);
    // Names compare as lower case, and "_" sorts before "a" but after "B", so "_under" comes ahead
    // of "a.ruxpat" only because of that folding. Folders are sorted among the files by name, not
    // grouped apart.
    std::vector<std::pair<std::string, t_fourcc>> expected = {
        {".hidden", 0}, {"_under", 0}, {"a.ruxpat", kJson}, {"B.txt", kText}, {"c.txt", kText}, {"Dir", kFold}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(path_openfolder(3), nullptr);
    EXPECT_EQ(path_openfolder(-31000), nullptr);
}

TEST(TempCopies, UniqueNamesKeepTheSuffixInAPrivateFolder) {
    TempTree tree;
    tree.file("plain", "no suffix");
    tree.file("x.txt", "text");
    tree.file("y..json", "dots");
    struct Case {
        const char *name;
        // The suffix runs from the last dot, so "y..json" keeps ".json"; a name without a suffix
        // gives a temporary name that ends in a bare dot.
        const char *ending;
    } cases[] = {{"plain", "."}, {"x.txt", ".txt"}, {"y..json", ".json"}};
    std::vector<std::string> made;
    for (const Case &c : cases) {
        short temppath = 0;
        char tempname[256];
        ASSERT_EQ(path_copytotempfile(tree.id(), c.name, &temppath, tempname), 0) << c.name;
        std::string t(tempname);
        EXPECT_EQ(t.substr(t.size() - std::strlen(c.ending)), c.ending) << t;
        EXPECT_EQ(t[0], 'u');
        EXPECT_EQ(temppath, path_gettempfolder());
        char full[MAX_PATH_CHARS];
        ASSERT_EQ(path_topathname(temppath, tempname, full), 0);
        // The copy is found again from the returned id and name together, and must hold the same
        // bytes as its source.
        EXPECT_EQ(read_all(full), read_all(tree.at(c.name)));
        made.push_back(full);
    }
    EXPECT_NE(made[0], made[1]);
    char folder[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(path_gettempfolder(), "", folder), 0);
    struct stat st;
    ASSERT_EQ(::stat(folder, &st), 0);
    // Only the owner may read, write or enter the folder, so other users cannot look at the
    // copies.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    short temppath = 0;
    char tempname[256];
    EXPECT_EQ(path_copytotempfile(tree.id(), "missing", &temppath, tempname), -1);

    // Removes the copies and then the folder as well, so this must come after the checks that read
    // them.
    rux::path_deletetempfiles();
    for (const std::string &f : made) EXPECT_FALSE(plat::file_stat(f).exists) << f;
    EXPECT_FALSE(plat::file_stat(folder).exists);
}

TEST(FileUrl, FoundFilesBecomeUrlsWithEscapedBlanks) {
    ruxtest::DefaultPathGuard guard;
    TempTree tree;
    tree.file("a b.txt", "x");
    path_setdefaultsingle(tree.id());
    char url[MAX_PATH_CHARS];
    ASSERT_EQ(path_tofileurl(url, "a b.txt"), 0);
    std::string expected = "file://" + tree.root() + "/a%20b.txt";
    EXPECT_EQ(std::string(url), expected);
    // A bare name is found through the default path, and the full name of the same file must give
    // the identical URL.
    ASSERT_EQ(path_tofileurl(url, tree.at("a b.txt").c_str()), 0);
    EXPECT_EQ(std::string(url), expected);
    EXPECT_EQ(path_tofileurl(url, "nothing here.txt"), -1);
    // A name that is not found empties the buffer, which still held the URL from the call before.
    EXPECT_STREQ(url, "");
}

}  // namespace
