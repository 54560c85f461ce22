// Finding files by name: folders in names, collectives, suffix trials, the default path, the
// cache of the search path and the settings that steer the lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "path_test_util.h"
#include "xpcoll_test_util.h"
#include "../../kernel/kernel_test_util.h"
#include "system/paths/locatefile.h"
#include "system/paths/pathcache.h"
#include "system/paths/xpcoll.h"

namespace {

using ruxtest::TempTree;

const t_fourcc kText = FOURCC('T', 'E', 'X', 'T');
const t_fourcc kJson = FOURCC('J', 'S', 'O', 'N');
const t_fourcc kBinary = FOURCC('r', 'u', 'x', 'b');

// All that one lookup answers. The name is the buffer after the call, and it may differ from the
// name asked for.
struct Found {
    short result;
    std::string name;
    short path;
    t_fourcc type;
};

// Uses a full-size buffer because the lookup rewrites the name in place: "doc" can come back as
// "doc.ruxpat". With no types given the count is 0, and a file of whatever type is accepted.
Found locate(const std::string &name, std::vector<t_fourcc> types = {}) {
    char buffer[MAX_PATH_CHARS];
    std::snprintf(buffer, sizeof(buffer), "%s", name.c_str());
    short path = 0;
    t_fourcc type = 0;
    short result = locatefile_extended(buffer, &path, &type, types.data(), static_cast<short>(types.size()));
    return {result, buffer, path, type};
}

class Locate : public ::testing::Test {
protected:
    void SetUp() override { path_setdefaultsingle(tree_.id("default")); }
    void TearDown() override {
        // Gives back the reference that collective() took for each one it opened.
        for (t_xpcoll *x : held_) xpcoll_dereference(x);
        for (short id : searched_) path_removepath(id);
        // Both settings are global to the program. They go back to 1 and 0 here so that a test
        // that changed them does not steer the next one.
        rux::locatefile_setsearchformissingfiles(1);
        rux::locatefile_setuseslowbutcompletesearching(0);
    }
    // Writes a collective file, opens it and holds a reference until TearDown. Answers null if it
    // cannot be opened, which the callers check before they use its path.
    t_xpcoll *collective(const std::vector<ruxtest::CollEntry> &entries, const char *name) {
        tree_.file(name, ruxtest::collective(entries));
        t_xpcoll *x = xpcoll_open(name, tree_.id(), FOURCC('v', 'q', '@', 'c'), 0, 0, 0);
        if (x) {
            xpcoll_reference(x);
            held_.push_back(x);
        }
        return x;
    }
    // Adds the folder to the search path and notes its id, so that TearDown can take it out again.
    // The tests put their files in the folder first.
    void search(const std::string &folder) {
        short id = tree_.id(folder);
        path_build(rux::pathlist_search(), id, 0);
        searched_.push_back(id);
    }
    // Has to be declared before dir_ and search_: members are initialised in order, and those two
    // make their folders in this tree. SetUp can then rely on the default folder.
    TempTree tree_;
    ruxtest::DefaultPathGuard guard_;
    std::vector<t_xpcoll *> held_;
    std::vector<short> searched_;
    std::string dir_ = tree_.folder("default");
    std::string search_ = tree_.folder("search");
};

TEST_F(Locate, PlainNamesInTheDefaultPathWithTheirTypes) {
    tree_.file("default/a.txt", "text");
    Found f = locate("a.txt");
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.path, tree_.id("default"));
    EXPECT_EQ(f.type, kText);
    // The file exists, but its type is not in the list, so it counts as not found.
    EXPECT_EQ(locate("a.txt", {kJson}).result, 1);
    Found missing = locate("nowhere.txt");
    EXPECT_EQ(missing.result, 1);
    // A failed lookup leaves the name as it was given.
    EXPECT_EQ(missing.name, "nowhere.txt");
}

// Both files fit the name "doc", so the order of the types decides: JSON first gives "doc.ruxpat",
// text first gives "doc.txt". The collective then reverses the first result, as its "doc.txt"
// beats the JSON file on disk.
TEST_F(Locate, SuffixesAreTriedInTypeOrderCollectivesBeforeFolders) {
    tree_.file("default/doc.txt", "text");
    tree_.file("default/doc.ruxpat", "{}");
    Found f = locate("doc", {kJson, kText});
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.name, "doc.ruxpat");
    EXPECT_EQ(f.type, kJson);
    f = locate("doc", {kText, kJson});
    EXPECT_EQ(f.name, "doc.txt");
    // A collective's entry comes before any folder, even for a later suffix.
    t_xpcoll *x = collective({{"doc.txt", "TEXT", "in collective"}}, "c.vqf");
    ASSERT_NE(x, nullptr);
    f = locate("doc", {kJson, kText});
    EXPECT_EQ(f.name, "doc.txt");
    EXPECT_EQ(f.path, x->path);
    // nosub suffixes are never added.
    tree_.file("default/help.ruxhelp", "{}");
    EXPECT_EQ(locate("help", {kJson}).result, 1);
}

TEST_F(Locate, ANameWithARegisteredSuffixGetsNoFurtherSuffix) {
    tree_.file("default/doc.txt.ruxpat", "{}");
    // With kText in the list ".txt" counts as a suffix, so "doc.txt" is looked for as it stands
    // and no such file exists. With kJson alone it is part of the name, and "doc.txt.ruxpat" is
    // found.
    EXPECT_EQ(locate("doc.txt", {kText, kJson}).result, 1);
    EXPECT_EQ(locate("doc.txt", {kJson}).result, 0);  // ".txt" is not registered for JSON
}

TEST_F(Locate, AFileInACollectiveAndTheDefaultPathIsTheCollectives) {
    tree_.file("default/both.txt", "disk");
    // The entry is spelled with a capital B, so this also shows that names in a collective match
    // without regard to case.
    t_xpcoll *x = collective({{"Both.txt", "TEXT", "entry"}}, "both.vqf");
    ASSERT_NE(x, nullptr);
    Found f = locate("both.txt");
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.path, x->path);
}

TEST_F(Locate, NamesWithFoldersAreResolvedAsPathsOrLookedForInCollectivesOnly) {
    tree_.folder("default/sub");
    tree_.file("default/sub/name.txt", "x");
    // Not relative: cut to its last component and looked for in the collectives only.
    EXPECT_EQ(locate("sub/name.txt").result, 1);
    t_xpcoll *x = collective({{"name.txt", "TEXT", "x"}}, "n.vqf");
    ASSERT_NE(x, nullptr);
    Found f = locate("sub/name.txt");
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.name, "name.txt");
    EXPECT_EQ(f.path, x->path);
    // A full name is resolved as it is.
    f = locate(tree_.at("default/sub/name.txt"));
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.name, "name.txt");
    EXPECT_EQ(f.path, tree_.id("default/sub"));
    // The list of types applies to a full name as well: the file is found but is not JSON.
    EXPECT_EQ(locate(tree_.at("default/sub/name.txt"), {kJson}).result, 1);
}

TEST_F(Locate, WithoutSearchingForMissingFilesOnlyCollectivesAnswer) {
    tree_.file("default/only.txt", "x");
    // Turns off the search in folders. The file in the default folder is now out of reach for the
    // new lookup and for both older ones.
    rux::locatefile_setsearchformissingfiles(0);
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(locate("only.txt").result, 1);
    EXPECT_TRUE(console.contains("only.txt: no such file in collective"));
    char name[MAX_PATH_CHARS] = "only.txt";
    short path = 0, binary = 0;
    EXPECT_EQ(locatefile(name, &path, &binary), 1);
    EXPECT_TRUE(console.contains("only.txt: can't find in collective"));
    EXPECT_EQ(locatefiletype(name, &path, 0, 0), 1);
}

TEST_F(Locate, TheCacheAnswersForTheSearchPathAndTheSlowWalkAfterIt) {
    // Without a cache the lookups below would take another route, and the test would show nothing
    // about it.
    ASSERT_TRUE(rux::pathcache_exists());
    tree_.file("search/found.txt", "x");
    search("search");
    Found f = locate("FOUND.txt");
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.name, "found.txt");  // as on disk
    EXPECT_EQ(f.path, tree_.id("search"));
    // A file the cache has not seen is found only by the slow walk.
    tree_.file("search/late.txt", "x");
    // Drops the folder from the cache, so that the new file cannot be answered from there. The
    // folder stays on the search path, where the slow walk finds it.
    rux::pathcache_removefolder(tree_.id("search"));
    EXPECT_EQ(locate("late.txt").result, 1);
    rux::locatefile_setuseslowbutcompletesearching(1);
    EXPECT_EQ(locate("late.txt").result, 0);
}

TEST_F(Locate, OlderLookups) {
    // The length is given because the second byte is zero, and a string made from the literal
    // alone would end before it.
    tree_.file("search/bin.pat", std::string("\x02\x00", 2));
    tree_.file("default/list.txt", "x");
    search("search");
    char name[MAX_PATH_CHARS] = "bin.pat";
    short path = 0, binary = 0;
    EXPECT_EQ(locatefile(name, &path, &binary), 0);
    EXPECT_EQ(binary, 1);
    EXPECT_EQ(path, tree_.id("search"));
    // The older lookups may rewrite the name too, so the buffer is filled again for the next file.
    std::snprintf(name, sizeof(name), "list.txt");
    EXPECT_EQ(locatefiletype(name, &path, kText, 0), 0);
    EXPECT_EQ(path, tree_.id("default"));
    EXPECT_EQ(locatefiletype(name, &path, kJson, 0), 1);
    // The last argument narrows the match as well: 0 accepts the file, a code that does not fit
    // refuses it.
    EXPECT_EQ(locatefiletype(name, &path, kText, FOURCC('x', 'x', 'x', 'x')), 1);
    t_fourcc type = 0;
    // A null list with count 0 accepts every type, and the type found is still reported.
    EXPECT_EQ(locatefilelist(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(type, kText);
}

TEST(LocatePathNames, NameHasFolder) {
    // The result tells whether the name holds a separator. The flag stays 0 for a name such as
    // "sub/name" and is 1 when it starts with a dot or a separator, or when a colon or backslash
    // comes first. In "a/b:c" the slash comes first, so the flag is 0.
    struct Case {
        const char *name;
        short result;
        short flag;
    } cases[] = {{"plain.txt", 0, 0},  {"sub/name", 1, 0},     {"./sub/name", 1, 1}, {".\\sub", 1, 1},
                 {":sub:name", 1, 1},  {"/abs/name", 1, 1},    {"sub\\name", 1, 1},  {"vol:name", 1, 1},
                 {"a/b:c", 1, 0}};
    for (const Case &c : cases) {
        // Starts at a value the function does not answer, so the check fails if the flag is left
        // unwritten, even for a plain name.
        short flag = 7;
        EXPECT_EQ(path_namehasfolder(c.name, &flag), c.result) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
}

TEST(LocatePathNames, ResolveFile) {
    TempTree tree;
    tree.folder("a/b");
    tree.file("a/b/f.txt", "x");
    char name[MAX_PATH_CHARS] = "b/f.txt";
    short out = 0;
    // The folder part moves from the name into the path: "b/f.txt" seen from "a" becomes "f.txt"
    // in "a/b".
    EXPECT_EQ(path_resolvefile(name, tree.id("a"), &out), 0);
    EXPECT_STREQ(name, "f.txt");
    EXPECT_EQ(out, tree.id("a/b"));
    std::snprintf(name, sizeof(name), "%s", tree.at("a/b/f.txt").c_str());
    // A full name needs no starting folder, so 0 is passed.
    EXPECT_EQ(path_resolvefile(name, 0, &out), 0);
    EXPECT_STREQ(name, "f.txt");
    std::snprintf(name, sizeof(name), "b/none.txt");
    EXPECT_EQ(path_resolvefile(name, tree.id("a"), &out), -1);
    // On failure the name keeps its folder part, so the caller can still report what was asked
    // for.
    EXPECT_STREQ(name, "b/none.txt");
}

}  // namespace
