// Path-name spellings and their conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "rux.h"
#include "path_test_util.h"

namespace {

using ruxtest::TempTree;

// An application folder "App" and a support folder "App/Orvane" inside a private tree.
class PathNames : public ::testing::Test {
protected:
    // The two path ids belong to the whole process. They are saved before being replaced, and
    // TearDown puts them back even when a test has changed them again.
    void SetUp() override {
        app_ = tree_.folder("App");
        support_ = tree_.folder("App/Orvane");
        saved_app_ = path_getapppath();
        saved_support_ = path_getsupportpath();
        rux::path_setapppath(tree_.id("App"));
        rux::path_setsupportpath(tree_.id("App/Orvane"));
    }
    void TearDown() override {
        rux::path_setapppath(saved_app_);
        rux::path_setsupportpath(saved_support_);
    }
    // The conversion, or "-1" when it fails (the output must then be empty).
    std::string conform(const std::string &in, long style, long type) {
        char out[MAX_PATH_CHARS];
        // Filled with a visible character, so that an empty result on failure can only come from
        // the function writing it, not from memory that happened to be zero.
        std::memset(out, 'z', sizeof(out));
        if (path_nameconform(in.c_str(), out, style, type) != 0) {
            EXPECT_STREQ(out, "") << in;
            return "-1";
        }
        return out;
    }
    TempTree tree_;
    std::string app_, support_;
    short saved_app_ = 0, saved_support_ = 0;
};

// Each row gives a name, a style, a type and the expected answer, with "-1" for a failure. Style 3
// writes slashes and style 2 colons, where a leading "^:" marks an absolute name: "/tmp/b.txt"
// becomes "^:tmp:b.txt". An unknown type, 9 in the last row, leaves the name as it is.
TEST_F(PathNames, ConformTable) {
    const std::string A = app_, S = support_;
    struct Case {
        std::string in;
        long style;
        long type;
        std::string out;
    } cases[] = {
        {A + "/patches/a.txt", 3, PATH_TYPE_RELATIVE, "./patches/a.txt"},
        {"./patches/a.txt", 3, PATH_TYPE_ABSOLUTE, A + "/patches/a.txt"},
        {":patches:a.txt", 3, PATH_TYPE_ABSOLUTE, A + "/patches/a.txt"},
        {".\\patches\\a.txt", 0, PATH_TYPE_ASIS, "./patches/a.txt"},
        {"./patches/a.txt", 2, PATH_TYPE_ASIS, ":patches:a.txt"},
        {"../up.txt", 3, PATH_TYPE_ASIS, "./../up.txt"},
        {"/tmp/b.txt", 3, PATH_TYPE_ABSOLUTE, "/tmp/b.txt"},
        {"/tmp/b.txt", 3, PATH_TYPE_ROOT, "/tmp/b.txt"},
        {"\\tmp\\b.txt", 3, PATH_TYPE_ASIS, "/tmp/b.txt"},
        {"^:tmp:b.txt", 3, PATH_TYPE_ABSOLUTE, "/tmp/b.txt"},
        {"/tmp/b.txt", 2, PATH_TYPE_ASIS, "^:tmp:b.txt"},
        {"/tmp/b.txt", PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE, "/tmp/b.txt"},
        {"/", 3, PATH_TYPE_ASIS, "/"},
        // ':' and '\' are ordinary characters of an absolute POSIX name.
        {"/dir/my:file\\x.txt", 3, PATH_TYPE_ASIS, "/dir/my:file\\x.txt"},
        {"/dir/my:file.txt", 1, PATH_TYPE_ABSOLUTE, "/dir/my:file.txt"},
        // Volumes: drive letters and servers are kept as names, which name nothing here.
        {"\\\\srv\\share\\c.txt", 3, PATH_TYPE_ASIS, "srv:/share/c.txt"},
        {"\\\\srv\\share\\c.txt", 1, PATH_TYPE_ASIS, "srv:/share/c.txt"},
        {"C:\\dir\\file", 3, PATH_TYPE_ABSOLUTE, "C:/dir/file"},
        {"C:/dir/file", 2, PATH_TYPE_ASIS, "C:dir:file"},
        {"C:/dir/file", 3, PATH_TYPE_ROOT, "-1"},
        {"C:/dir/file", 3, PATH_TYPE_RELATIVE, "-1"},
        // The relative form needs the name inside the application folder, by whole components.
        {A + "X/a.txt", 3, PATH_TYPE_RELATIVE, "-1"},
        {"/elsewhere/a.txt", 3, PATH_TYPE_RELATIVE, "-1"},
        {A, 3, PATH_TYPE_RELATIVE, "./"},
        {"./x", 3, PATH_TYPE_RELATIVE, "./x"},
        {"KQ4:/x", 3, PATH_TYPE_RELATIVE, "-1"},
        // The support volume.
        {"KQ4:/help/x.txt", 3, PATH_TYPE_ABSOLUTE, S + "/help/x.txt"},
        {"kQ4:\\help", 3, PATH_TYPE_ABSOLUTE, S + "/help"},
        {"KQ4", 3, PATH_TYPE_ABSOLUTE, S},
        {"KQ5:/x", 3, PATH_TYPE_ABSOLUTE, "KQ5:/x"},
        {S + "/help/x.txt", 3, PATH_TYPE_SUPPORT, "KQ4:/help/x.txt"},
        {S + "/help/x.txt", 2, PATH_TYPE_SUPPORT, "KQ4:help:x.txt"},
        {S + "X/x.txt", 3, PATH_TYPE_SUPPORT, "-1"},
        {"./x", 3, PATH_TYPE_SUPPORT, "-1"},
        {"KQ4:/x", 3, PATH_TYPE_ROOT, S + "/x"},
        {"", 3, PATH_TYPE_ABSOLUTE, ""},
        {"/a/b", 3, 9, "/a/b"},
    };
    // The style and type are printed as well, because several rows share the same input name.
    for (const Case &c : cases) EXPECT_EQ(conform(c.in, c.style, c.type), c.out) << c.in << " style " << c.style << " type " << c.type;
}

TEST_F(PathNames, SpellingsRoundTrip) {
    for (const std::string &name : {app_ + "/a b/c.txt", std::string("/x/y"), std::string("/")})
        for (long style : {1L, 2L, 3L, 4L}) {
            // Spells the name in each style, then reads it back as an absolute name. In style 2,
            // "/x/y" turns into "^:x:y" and has to return as "/x/y". The root "/" is included
            // because it has no component to carry over.
            std::string there = conform(name, style, PATH_TYPE_ASIS);
            EXPECT_EQ(conform(there, 0, PATH_TYPE_ABSOLUTE), name) << there;
        }
}

TEST_F(PathNames, SupportNamesFailWithoutASupportPath) {
    // Id 0 means that there is no support path. Names on the support volume can then be neither
    // resolved nor produced. TearDown restores the saved id.
    rux::path_setsupportpath(0);
    EXPECT_EQ(conform("KQ4:/x", 3, PATH_TYPE_ABSOLUTE), "-1");
    EXPECT_EQ(conform(app_ + "/x", 3, PATH_TYPE_SUPPORT), "-1");
}

TEST(PathNameHelpers, NullArguments) {
    char out[MAX_PATH_CHARS];
    // Either pointer may be null, and the answer is then -1.
    EXPECT_EQ(path_nameconform(nullptr, out, 0, 0), -1);
    EXPECT_EQ(path_nameconform("a", nullptr, 0, 0), -1);
}

TEST(PathNameHelpers, SplitNames) {
    struct Case {
        const char *full;
        const char *folder;
        const char *name;
        // The length of the last component, as in 5 for "c.txt". A name without a folder is the
        // exception: it is put in folder, name stays empty, and the answer is the length of
        // folder, 4 for "name". One trailing slash is dropped before splitting, so "/a/b/" gives
        // "/a" and "b".
        long answer;
    } cases[] = {
        {"/a/b/c.txt", "/a/b", "c.txt", 5},
        {"/a/b/", "/a", "b", 1},
        {"/a", "/", "a", 1},
        {"C:/dir/", "C:", "dir", 3},
        {"C:/dir/f", "C:/dir", "f", 1},
        {"/dir/my:file", "/dir", "my:file", 7},
        {"name", "name", "", 4},
        {"name/", "name", "", 4},
    };
    for (const Case &c : cases) {
        char folder[MAX_PATH_CHARS], name[MAX_FILENAME_CHARS];
        EXPECT_EQ(path_splitnames(c.full, folder, name), c.answer) << c.full;
        EXPECT_STREQ(folder, c.folder) << c.full;
        EXPECT_STREQ(name, c.name) << c.full;
    }
}

TEST(PathNameHelpers, SeparatorsAndRelativeNames) {
    struct Case {
        const char *name;
        // A slash or backslash takes precedence over a colon, so "C:/x" answers '/' although the
        // colon comes first. When both slashes occur, the first one decides, and 0 means that the
        // name has no separator.
        char sep;
        short relative;
        // Tells how a relative name is marked: 1 for a leading colon, 2 for a dot followed by a
        // slash or backslash, 0 when it is not relative. "a:b" and "plain" count as not relative.
        short kind;
    } cases[] = {
        {"C:/x", '/', 0, 0}, {"C:\\x", '\\', 0, 0}, {"a:b", ':', 0, 0},   {":a:b", ':', 1, 1},
        {"./a", '/', 1, 2},  {".\\a", '\\', 1, 2},  {"a\\b/c", '\\', 0, 0}, {"plain", 0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(path_getseparator(c.name), c.sep) << c.name;
        // Starts with a value that no row expects, so the function must write kind even when the
        // name is not relative.
        short kind = 9;
        EXPECT_EQ(path_nameisrelative(c.name, &kind), c.relative) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
}

TEST(PathNameHelpers, AddSlash) {
    // A slash is added only where the name does not already end in a separator. A final colon or
    // backslash counts as one, so "C:" stays as it is.
    for (auto [in, out] : {std::pair<const char *, const char *>{"/a", "/a/"}, {"/a/", "/a/"}, {"C:", "C:"}, {"x\\", "x\\"}}) {
        char buffer[MAX_PATH_CHARS];
        // The function changes the name in place, so it needs a writable copy with room for one
        // more character.
        std::strcpy(buffer, in);
        path_nameaddslash(buffer);
        EXPECT_STREQ(buffer, out);
    }
    // There is no result to compare: the call only has to return when given null.
    path_nameaddslash(nullptr);
}

TEST(PathNameHelpers, NameFromOldSpecification) {
    t_fsspec rec{};
    // The old form keeps the length in the first byte and the characters after it, without a
    // terminating zero.
    rec.name[0] = 5;
    std::memcpy(rec.name + 1, "hello", 5);
    char name[64];
    path_namefromspec(&rec, name);
    EXPECT_STREQ(name, "hello");
    std::memset(rec.name + 1, 'x', 63);
    rec.name[0] = 200;  // longer than the record holds
    path_namefromspec(&rec, name);
    // The length is cut to the 63 characters that follow the length byte, which with the
    // terminating zero just fill the 64 bytes of name.
    EXPECT_EQ(std::strlen(name), 63u);
}

}  // namespace
