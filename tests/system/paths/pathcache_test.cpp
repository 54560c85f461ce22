// The fast cache of the search path: duplicate names, files that went away, rescanned folders
// and lookups by base name and type.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "rux.h"
#include "path_test_util.h"
#include "../../kernel/kernel_test_util.h"
#include "system/paths/pathcache.h"

namespace {

using ruxtest::TempTree;

const t_fourcc kText = FOURCC('T', 'E', 'X', 'T');
const t_fourcc kJson = FOURCC('J', 'S', 'O', 'N');

struct Found {
    short result;
    std::string name;
    short path;
    t_fourcc type;
};

Found lookup(const std::string &name, std::vector<t_fourcc> types = {}) {
    char buffer[MAX_PATH_CHARS];
    std::snprintf(buffer, sizeof(buffer), "%s", name.c_str());
    short path = 0;
    t_fourcc type = 0;
    short result = rux::pathcache_lookup(buffer, &path, &type, types.data(), static_cast<short>(types.size()));
    return {result, buffer, path, type};
}

class PathCache : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rux::pathcache_exists());
        for (const char *f : {"one", "two"}) tree_.folder(f);
    }
    void TearDown() override {
        for (short id : searched_) path_removepath(id);
    }
    void search(const std::string &folder) {
        short id = tree_.id(folder);
        path_build(rux::pathlist_search(), id, 0);
        searched_.push_back(id);
    }
    TempTree tree_;
    std::vector<short> searched_;
};

TEST_F(PathCache, TheEarlierFolderWinsAndEveryLookupWarns) {
    tree_.file("one/Same.txt", "1");
    tree_.file("two/same.txt", "2");
    search("one");
    search("two");
    for (int i = 0; i < 2; ++i) {
        ruxtest::ConsoleCapture console;
        Found f = lookup("same.txt");
        EXPECT_EQ(f.result, 0);
        EXPECT_EQ(f.name, "Same.txt");
        EXPECT_EQ(f.path, tree_.id("one"));
        EXPECT_EQ(console.lines(), (std::vector<std::string>{
                                       "Warning: you have multiple files in your search path with the name Same.txt",
                                       "  using this file: " + tree_.at("one/Same.txt")}));
    }
    // The later file carries no duplicate mark of its own.
    path_removepath(tree_.id("one"));
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(lookup("same.txt").result, -1);  // its key went with the first folder
    EXPECT_TRUE(console.lines().empty());
}

TEST_F(PathCache, ARescannedFolderAnswersTheNameItShares) {
    tree_.file("one/shared.txt", "1");
    tree_.file("two/shared.txt", "2");
    search("one");
    search("two");
    rux::pathcache_removefolder(tree_.id("two"));
    rux::pathcache_addfolder(tree_.id("two"));
    ruxtest::ConsoleCapture console;
    Found f = lookup("shared.txt");
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.path, tree_.id("two"));
}

// Start-up leaves the reading of the search list's folders to the cache's first use: a start
// that made the cache answers its first lookups, warnings included, as one whose folders were
// read at once, with folders added and taken away meanwhile.
TEST_F(PathCache, AFillLeftForTheFirstUseAnswersAsOneDoneAtOnce) {
    tree_.folder("three");
    tree_.file("one/Same.txt", "1");
    tree_.file("two/same.txt", "2");
    tree_.file("two/only.ruxpat", "{}");
    tree_.file("three/gone.txt", "3");
    search("one");
    search("three");
    auto answers = [] {
        std::vector<std::string> out;
        for (const char *name : {"same.txt", "only.ruxpat", "only", "gone.txt"}) {
            ruxtest::ConsoleCapture console;
            const bool typed = std::string(name) == "only";
            Found f = lookup(name, typed ? std::vector<t_fourcc>{kText, kJson} : std::vector<t_fourcc>{});
            out.push_back(std::to_string(f.result) + " " + f.name + " " + std::to_string(f.path));
            for (const std::string &line : console.lines()) out.push_back(line);
        }
        return out;
    };
    // At once: the folders are read before the list changes.
    rux::pathcache_free();
    pathcache_init();
    EXPECT_GT(rux::pathcache_count(), 0);
    ASSERT_TRUE(rux::pathcache_filled());
    search("two");
    path_removepath(tree_.id("three"));
    const std::vector<std::string> at_once = answers();
    path_build(rux::pathlist_search(), tree_.id("three"), 0);
    path_removepath(tree_.id("two"));
    // Left for the first use: no folder is read until then.
    rux::pathcache_free();
    pathcache_init();
    EXPECT_FALSE(rux::pathcache_filled());
    search("two");
    path_removepath(tree_.id("three"));
    EXPECT_FALSE(rux::pathcache_filled());
    EXPECT_EQ(answers(), at_once);
    EXPECT_TRUE(rux::pathcache_filled());
    ASSERT_GE(at_once.size(), 4u);
    EXPECT_EQ(at_once[0], "0 Same.txt " + std::to_string(tree_.id("one")));
    EXPECT_EQ(at_once.back().rfind("-1 ", 0), 0u);  // the folder taken away is not searched
}

TEST_F(PathCache, DeletedFilesAreDroppedByTheLookupsThatMissThem) {
    tree_.file("one/gone.txt", "x");
    tree_.file("one/gone2.txt", "x");
    tree_.file("two/gone2.ruxpat", "{}");
    search("one");
    search("two");
    long before = rux::pathcache_count();
    ::unlink(tree_.at("one/gone.txt").c_str());
    EXPECT_EQ(lookup("gone.txt").result, -1);
    tree_.file("one/gone.txt", "back");
    EXPECT_EQ(lookup("gone.txt").result, -1);  // the exact-name key was dropped
    // By base name with types: the missing file is passed over and taken out.
    ::unlink(tree_.at("one/gone2.txt").c_str());
    Found f = lookup("gone2", {kText, kJson});
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.name, "gone2.ruxpat");
    EXPECT_LT(rux::pathcache_count(), before);
}

TEST_F(PathCache, BaseNamesPreferTheExactNameThenTheEarliestType) {
    tree_.file("one/doc.txt", "t");
    tree_.file("two/doc.ruxpat", "{}");
    tree_.file("two/help.ruxhelp", "{}");
    search("one");
    search("two");
    Found f = lookup("doc", {kJson, kText});
    EXPECT_EQ(f.name, "doc.ruxpat");
    EXPECT_EQ(f.type, kJson);
    f = lookup("doc", {kText, kJson});
    EXPECT_EQ(f.name, "doc.txt");
    EXPECT_EQ(lookup("doc", {FOURCC('n', 'o', 'n', 'e')}).result, -1);
    // A suffix registered to stay on names stays in the base name.
    EXPECT_EQ(lookup("help", {kJson}).result, -1);
    EXPECT_EQ(lookup("help.ruxhelp", {kJson}).result, 0);
    tree_.file("one/doc", "plain");
    rux::pathcache_removefolder(tree_.id("one"));
    rux::pathcache_addfolder(tree_.id("one"));
    f = lookup("doc", {kJson, kText});
    EXPECT_EQ(f.name, "doc");
    EXPECT_EQ(f.type, kText);
}

}  // namespace
