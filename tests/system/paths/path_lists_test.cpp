// The path table, the path lists, the search path built at start-up and the folder lookups.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rux.h"
#include "path_test_util.h"
#include "../../kernel/kernel_test_util.h"
#include "app/appinfo.h"

namespace {

using ruxtest::TempTree;

// The folders of a list as names relative to the tree's root.
std::vector<std::string> list_names(t_pathlistnode **list, const TempTree &tree) {
    // Walks with path_getnext, using id as the cursor. A folder below the root loses the root's
    // part, the root itself becomes "", and a folder outside the tree keeps its full name. The
    // shared search list can therefore be compared even when it holds folders of other origin.
    std::vector<std::string> names;
    short id = 0;
    // Id 0 asks for the first entry. Each success overwrites id with the entry found, which the
    // next call continues from, and a nonzero answer ends the walk.
    while (path_getnext(list, &id) == 0) {
        // An id in the list that resolves to no record shows up as "?", so it spoils the
        // comparison instead of crashing the test.
        t_pathspec *rec = path_indexlookup(id);
        std::string full = rec ? rec->name->name : "?";
        names.push_back(full.compare(0, tree.root().size(), tree.root()) == 0 ? full.substr(tree.root().size()) : full);
    }
    return names;
}

using Names = std::vector<std::string>;

TEST(PathTable, AFolderKeepsItsIdAndPositiveIdsResolveToNothing) {
    TempTree tree;
    tree.folder("a");
    short a = tree.id("a");
    // Ids of real folders are negative, which leaves 0 free to mean the default path and the
    // positive values to mean no folder.
    ASSERT_LT(a, 0);
    EXPECT_EQ(tree.id("a"), a);
    t_pathspec *rec = path_indexlookup(a);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->id, a);
    EXPECT_STREQ(rec->name->name, tree.at("a").c_str());
    EXPECT_EQ(path_indexlookup(10), nullptr);
    EXPECT_EQ(path_indexlookup(0x7fff), nullptr);
    EXPECT_EQ(path_indexlookup(-32000), nullptr);  // beyond the table
}

TEST(PathTable, DefaultIdResolvesToTheFirstDefaultFolder) {
    ruxtest::DefaultPathGuard guard;
    TempTree tree;
    short root = tree.id();
    path_setdefaultsingle(root);
    EXPECT_EQ(path_getdefault(), root);
    // Id 0 is looked up through the default list. The pointer is asserted first because the next
    // line dereferences it.
    ASSERT_NE(path_indexlookup(0), nullptr);
    EXPECT_EQ(path_indexlookup(0)->id, root);
    // With the default list empty, id 0 leads nowhere, so the lookup gives null and the calls that
    // take a path id fail with -1. The guard puts the default back afterwards.
    rux::pathlist_cleardefault();
    EXPECT_EQ(path_getdefault(), 0);
    EXPECT_EQ(path_indexlookup(0), nullptr);
    char full[MAX_PATH_CHARS];
    EXPECT_EQ(path_topathname(0, "", full), -1);
    t_fileinfo info;
    EXPECT_EQ(path_fileinfo("x", 0, &info), -1);
}

// Names of folders that need not exist, differing early (symbols are hashed by their start).
std::string fake(int n) { return "/" + std::to_string(n) + "/no/such/folder"; }

// Checked in a process of its own, since a full table stays full.
std::string table_growth_and_exhaustion() {
    // Collects the console output, so that the reports about running out of ids can be counted
    // below.
    ruxtest::ConsoleCapture console;
    if (rux::pathtable_slotcount() != 1024) return "the table does not start with 1024 slots";
    short id = 0;
    int n = 0;
    while (rux::pathtable_slotcount() == 1024) id = rux::pathtable_idfor(fake(n++));
    // New folders get ids counting down by one. The loop stops at the first request that changes
    // the slot count, and that request must be the one answered with -1024.
    if (id != -1024) return "the folder that grows the table gets " + std::to_string(id);
    // One growth step adds 512 slots: 1024 + 512 = 1536.
    if (rux::pathtable_slotcount() != 1536) return "the table grows to " + std::to_string(rux::pathtable_slotcount());
    // Earlier ids stay valid after the growth.
    t_pathspec *rec = path_indexlookup(-1023);
    // After the loop n is one past the folder that got -1024, so fake(n - 1) has that id and
    // fake(n - 2) has -1023. Comparing the symbol pointers is enough, since gensym gives one
    // symbol per name.
    if (!rec || rec->name != gensym(fake(n - 2).c_str())) return "id -1023 changed";
    while (id != 0 && id > -32767) id = rux::pathtable_idfor(fake(n++));
    // The second loop stops either at 0, meaning a request failed too early, or at -32767. Only
    // the latter is right, and the message tells which id came last.
    if (id != -32767) return "the last id is " + std::to_string(id);
    // Two different new names are tried, so that the count below shows whether a second failure is
    // reported again.
    if (rux::pathtable_idfor("/one/too/many") != 0 || rux::pathtable_idfor("/two/too/many") != 0)
        return "ids wrap";
    int reports = 0;
    for (const std::string &line : console.lines())
        if (line.find("path: no path ids left") == 0) ++reports;
    // Both failed requests together may produce a single report, however often a full table is
    // asked.
    if (reports != 1) return "reported " + std::to_string(reports) + " times";
    // A full table refuses new names only. A folder that already has an id must still be found and
    // answered with its negative id.
    if (rux::pathtable_idfor(fake(5)) >= 0) return "known folders are lost";
    return "";
}

TEST(PathTableDeathTest, GrowsBy512WhenFullAndReportsWhenIdsRunOut) {
    // This style runs the test program again for the child process. The child therefore starts
    // with a fresh table rather than a copy of one already filled by earlier tests, which the
    // check for 1024 slots depends on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child turns an empty failure text into exit code 0 and any other text into 1. The text
    // goes to stderr, where the test framework shows it on a mismatch, and the empty pattern
    // accepts whatever was printed.
    EXPECT_EXIT(
        {
            std::string failure = table_growth_and_exhaustion();
            std::fprintf(stderr, "%s", failure.c_str());
            std::exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Gives each test its own tree and its own empty list. Tests that use the program's shared lists
// instead have to tidy those up themselves.
class PathLists : public ::testing::Test {
protected:
    void SetUp() override {
        // The capital C tells apart two sort orders: by bytes it would come before a and b, but
        // the tests expect it after b. The dot folder has a subfolder, to show that nothing below
        // it is entered either.
        for (const char *f : {"a/x", "b", "C", "images/deep", ".hidden/inner"}) tree_.folder(f);
        // A plain file among the folders must not turn up in a list.
        tree_.file("a/file.txt", "x");
    }
    void TearDown() override { rux::pathlist_clear(&list_); }
    TempTree tree_;
    t_pathlistnode *list_ = nullptr;
};

TEST_F(PathLists, RecursiveBuildIsDepthFirstAndSkipsDotFolders) {
    // The answer is 1 when the starting folder was not yet in the list.
    EXPECT_EQ(path_build(&list_, tree_.id(), 1), 1);
    EXPECT_EQ(list_names(&list_, tree_), (Names{"", "/a", "/a/x", "/b", "/C", "/images", "/images/deep"}));
}

TEST_F(PathLists, RebuildingAddsOnlyWhatIsMissing) {
    EXPECT_EQ(path_build(&list_, tree_.id(), 0), 1);
    // The starting folder is already listed, so the answer is 0 and no second entry appears.
    EXPECT_EQ(path_build(&list_, tree_.id(), 0), 0);
    EXPECT_EQ(list_names(&list_, tree_), (Names{""}));
    // The root is already listed but was added without its subfolders. A recursive build still
    // scans the folder it is given, so the missing subfolders are added now.
    path_build(&list_, tree_.id(), 1);
    tree_.folder("b/new");
    EXPECT_EQ(path_build(&list_, tree_.id(), 1), 0);
    // b was already there, so its new subfolder is not reached through it.
    EXPECT_EQ(list_names(&list_, tree_), (Names{"", "/a", "/a/x", "/b", "/C", "/images", "/images/deep"}));
    // Starting at b itself scans b, although it is listed. The new folder goes to the end of the
    // list, and the answer is still 0 because it concerns only the starting folder.
    EXPECT_EQ(path_build(&list_, tree_.id("b"), 1), 0);
    EXPECT_EQ(list_names(&list_, tree_).back(), "/b/new");
    EXPECT_EQ(path_build(&list_, 0, 1), 0);
}

TEST_F(PathLists, SymbolicLinkLoopsAreFollowedOnce) {
    // This link leads back to the root. Following it under its own name would give
    // a/x/loop/a/x/loop and so on without end.
    ASSERT_EQ(::symlink(tree_.root().c_str(), tree_.at("a/x/loop").c_str()), 0);
    // This link makes no loop but leads to a folder that is listed already, so it must not add b a
    // second time as C/tob.
    ASSERT_EQ(::symlink(tree_.at("b").c_str(), tree_.at("C/tob").c_str()), 0);
    path_build(&list_, tree_.id(), 1);
    EXPECT_EQ(list_names(&list_, tree_), (Names{"", "/a", "/a/x", "/b", "/C", "/images", "/images/deep"}));
}

TEST_F(PathLists, NodesRecordRootAndParent) {
    path_build(&list_, tree_.id("a"), 1);
    path_build(&list_, tree_.id("images"), 1);
    ASSERT_EQ(list_names(&list_, tree_), (Names{"/a", "/a/x", "/images", "/images/deep"}));
    // The list is /a, /a/x, /images, /images/deep, so the node after the head is /a/x. The ASSERT
    // above makes sure that it exists.
    const t_pathlistnode *x = list_->next;
    EXPECT_EQ(x->rootid, tree_.id("a"));
    EXPECT_EQ(x->parentid, tree_.id("a"));
    EXPECT_EQ(x->recursive, 1);
    // A folder that a build started from has no parent in the list, which is recorded as 0.
    EXPECT_EQ(list_->parentid, 0);
    // Removing a starting folder also takes out what was found below it, here /a/x, and leaves the
    // entries of the other build alone.
    path_removefromlist(&list_, tree_.id("a"));
    EXPECT_EQ(list_names(&list_, tree_), (Names{"/images", "/images/deep"}));
}

TEST_F(PathLists, GetNext) {
    short id = 0;
    EXPECT_EQ(path_getnext(&list_, &id), -1);
    path_build(&list_, tree_.id("a"), 0);
    path_build(&list_, tree_.id("b"), 0);
    // The cursor has to be set back to 0 to begin at the head.
    id = 0;
    EXPECT_EQ(path_getnext(&list_, &id), 0);
    EXPECT_EQ(id, tree_.id("a"));
    EXPECT_EQ(path_getnext(&list_, &id), 0);
    EXPECT_EQ(id, tree_.id("b"));
    EXPECT_EQ(path_getnext(&list_, &id), -1);
    // C has a valid id but is not in the list, so there is no entry to continue from and the walk
    // ends.
    id = tree_.id("C");
    EXPECT_EQ(path_getnext(&list_, &id), -1);
    EXPECT_EQ(path_getnext(nullptr, &id), -1);
}

TEST_F(PathLists, DefaultSetters) {
    ruxtest::DefaultPathGuard guard;
    path_setdefault(tree_.id(), 1);
    EXPECT_EQ(path_getdefault(), tree_.id());
    // The tree without its dot folder gives seven entries: the root, a, a/x, b, C, images and
    // images/deep.
    EXPECT_EQ(list_names(rux::pathlist_default(), tree_).size(), 7u);
    // The single setter replaces the whole list, not just its first entry.
    path_setdefaultsingle(tree_.id("b"));
    EXPECT_EQ(list_names(rux::pathlist_default(), tree_), (Names{"/b"}));
    path_setdefault(5, 0);  // positive ids are ignored
    // Id 0 is ignored like a positive one: it neither empties the list nor changes it.
    path_setdefaultsingle(0);
    EXPECT_EQ(list_names(rux::pathlist_default(), tree_), (Names{"/b"}));
}

TEST_F(PathLists, AFolderThatDisappearedLeavesTheSearchListWithItsSubfolders) {
    // This is the program's own search list, not list_, so TearDown does not clear it. It may hold
    // other folders, and for that reason the test counts single names instead of comparing the
    // whole list.
    t_pathlistnode **search = rux::pathlist_search();
    path_build(search, tree_.id(), 1);
    // The folder is still on disk. The call alone has to take it out of the list, together with
    // images/deep.
    rux::path_removedisappeared(tree_.id("images"));
    Names names = list_names(search, tree_);
    EXPECT_EQ(std::count(names.begin(), names.end(), "/images"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "/images/deep"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "/a/x"), 1);
    // Removing the root, shown as "", takes its remaining subfolders along and also clears this
    // tree out of the shared list.
    path_removepath(tree_.id());
    Names left = list_names(search, tree_);
    EXPECT_EQ(std::count(left.begin(), left.end(), ""), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), "/a/x"), 0);
}

TEST_F(PathLists, AddNamedByKind) {
    // The first argument picks the list: 3 is the help list and 0, below, the startup list. The
    // last argument asks for subfolders.
    EXPECT_EQ(path_addnamed(3, tree_.at("a").c_str(), 1), 0);
    EXPECT_EQ(list_names(rux::pathlist_help(), tree_), (Names{"/a", "/a/x"}));
    EXPECT_EQ(path_addnamed(0, tree_.at("b").c_str(), 0), 0);
    EXPECT_EQ(list_names(rux::pathlist_startup(), tree_), (Names{"/b"}));
    // An unknown kind is answered with 4, which callers can tell from the -1 for a folder that
    // does not exist.
    EXPECT_EQ(path_addnamed(7, tree_.at("b").c_str(), 0), 4);
    EXPECT_EQ(path_addnamed(1, tree_.at("missing").c_str(), 0), -1);
    // Both lists belong to the whole process, so entries left here would be visible to later
    // tests.
    rux::pathlist_clear(rux::pathlist_help());
    rux::pathlist_clear(rux::pathlist_startup());
}

// The search path that start-up builds from an application folder.
class PathStartup : public ::testing::Test {
protected:
    // The tests replace the application folder, the support path, and the search and default lists
    // of the whole process. Building them again from the saved folder undoes that.
    void TearDown() override { rux::path_startup_lists(saved_); }
    // Runs while the fixture is constructed, before the test body changes the application folder.
    // The full name is kept because path_startup_lists takes a name, not an id.
    std::string saved_ = [] {
        std::string full;
        rux::pathtable_fullname(path_getapppath(), full);
        return full;
    }();
    TempTree tree_;
};

TEST_F(PathStartup, MakerFolderFirstAndItsImagesLeftOut) {
    for (const char *f : {"App/Orvane/images", "App/Orvane/sub/images", "App/Orvane/sub2", "App/images", "App/x/images"})
        tree_.folder(f);
    rux::path_startup_lists(tree_.at("App"));
    EXPECT_EQ(path_getapppath(), tree_.id("App"));
    EXPECT_EQ(path_getsupportpath(), tree_.id("App/Orvane"));
    EXPECT_FALSE(rux::path_isstandalone());
    // Orvane and its subfolders come before App although they lie inside it, and they are not
    // listed again below App. Both images folders under Orvane are missing, while those elsewhere
    // in App stay in their sorted places.
    EXPECT_EQ(list_names(rux::pathlist_search(), tree_),
              (Names{"/App/Orvane", "/App/Orvane/sub", "/App/Orvane/sub2", "/App", "/App/images", "/App/x",
                     "/App/x/images"}));
    EXPECT_EQ(list_names(rux::pathlist_default(), tree_), (Names{"/App"}));
}

TEST_F(PathStartup, WithoutAMakerFolderOnlyTheTopImagesFolderComesLast) {
    for (const char *f : {"App/images/inner", "App/x/images", "App/.git/objects"}) tree_.folder(f);
    rux::path_startup_lists(tree_.at("App"));
    // With no Orvane folder, the application folder itself serves as the support path.
    EXPECT_EQ(path_getsupportpath(), tree_.id("App"));
    // App/images moves behind App/x and brings its subfolder along. App/x/images is left out, and
    // so is the dot folder.
    EXPECT_EQ(list_names(rux::pathlist_search(), tree_), (Names{"/App", "/App/x", "/App/images", "/App/images/inner"}));
}

TEST_F(PathStartup, StandaloneSearchesItsSupportFolder) {
    tree_.folder("App/support/libs");
    tree_.folder("App/other");
    char collective[MAX_FILENAME_CHARS];
    // The start-up is expected to take the program for a standalone when the application folder
    // holds a file of this name, so the name is asked for rather than written out.
    collective_getappname(collective);
    ASSERT_NE(std::string(collective).find(".vqf"), std::string::npos);
    tree_.file(std::string("App/") + collective, "vq@c");
    rux::path_startup_lists(tree_.at("App"));
    EXPECT_TRUE(rux::path_isstandalone());
    EXPECT_EQ(path_getsupportpath(), 0);
    // Only App itself and the support tree are searched. App/other exists but is not listed.
    EXPECT_EQ(list_names(rux::pathlist_search(), tree_), (Names{"/App", "/App/support", "/App/support/libs"}));
    EXPECT_EQ(list_names(rux::pathlist_standalone(), tree_), (Names{"/App/support", "/App/support/libs"}));
}

TEST_F(PathStartup, FoldersByName) {
    for (const char *f : {"App/Orvane/interfaces", "App/patches/interfaces", "App/extensions", "Other/docs"})
        tree_.folder(f);
    rux::path_startup_lists(tree_.at("App"));
    // Other lies outside App, so the start-up did not list it. Adding it by hand gives the lookups
    // a folder that is reachable only through the search path.
    path_build(rux::pathlist_search(), tree_.id("Other"), 1);
    short id = 0;
    // Two folders are called interfaces. The one in Orvane wins because Orvane comes first in the
    // search path.
    EXPECT_EQ(nameinpath("interfaces", &id), 0);
    EXPECT_EQ(id, tree_.id("App/Orvane/interfaces"));
    // Given a folder, the lookup is confined to it, so the same name now leads to the one in
    // App/patches.
    EXPECT_EQ(path_nameinpath("interfaces", tree_.id("App/patches"), &id), 0);
    EXPECT_EQ(id, tree_.id("App/patches/interfaces"));
    EXPECT_EQ(path_nameinpath("extensions", tree_.id("App"), &id), 0);
    EXPECT_EQ(id, tree_.id("App/extensions"));
    // Other/docs is in the search path but not in App, so the confined lookup fails where
    // path_sysnameinpath, next, succeeds.
    EXPECT_EQ(path_nameinpath("docs", tree_.id("App"), &id), -1);
    EXPECT_EQ(path_sysnameinpath("docs", &id), 0);
    EXPECT_EQ(id, tree_.id("Other/docs"));
    EXPECT_EQ(path_sysnameinpath("extensions", &id), 0);
    EXPECT_EQ(nameinpath("", &id), -1);
    EXPECT_EQ(nameinpath(nullptr, &id), -1);
    EXPECT_EQ(nameinpath("INTERFACES", &id), -1);  // exact bytes
}

TEST_F(PathStartup, UseSearchPathAddsTheApplicationTree) {
    tree_.folder("App/sub");
    rux::path_startup_lists(tree_.at("App"));
    // Emptied first, so that whatever is found afterwards was put there by path_setusesearchpath.
    rux::pathlist_clear(rux::pathlist_search());
    rux::path_setusesearchpath(1);
    EXPECT_EQ(list_names(rux::pathlist_search(), tree_), (Names{"/App", "/App/sub"}));
}

TEST(PathSymbols, ListHeadsAreBound) {
    // The symbol holds the address of the list head, not the first node, so it stays right when
    // the list is emptied or built anew.
    EXPECT_EQ(gensym("__pathlist_search__")->thing, rux::pathlist_search());
    EXPECT_EQ(gensym("__pathlist_startup__")->thing, rux::pathlist_startup());
    EXPECT_EQ(gensym("__pathlist_help__")->thing, rux::pathlist_help());
    EXPECT_EQ(gensym("__pathlist_default__")->thing, rux::pathlist_default());
    ASSERT_NE(gensym("__pref_resfile__")->thing, nullptr);
    EXPECT_EQ(*static_cast<short *>(gensym("__pref_resfile__")->thing), -1);
    // The program's own folder is the application folder and the default path.
    EXPECT_LT(path_getapppath(), 0);
    // Holds only if the earlier tests have put back the default path and the application folder,
    // as DefaultPathGuard and PathStartup's TearDown do.
    EXPECT_EQ(path_getdefault(), path_getapppath());
}

TEST(PathPrefs, NamedSearchPathTable) {
    // The table is shared by the process, so the counts below need a known start: 16 entries, none
    // in use.
    rux::path_prefentries_reset();
    t_symbol *none = gensym("<none>");
    t_symbol *sym = nullptr;
    EXPECT_EQ(rux::path_prefentries_count(), 16);
    EXPECT_EQ(path_getprefstring(1, 3, &sym), 1);
    EXPECT_EQ(sym, none);
    for (long i = 1; i <= 16; ++i)
        ASSERT_EQ(path_setprefstring(1, -1, gensym(("/f/" + std::to_string(i)).c_str()), 1, gensym("lab"), 0), 0);
    EXPECT_EQ(rux::path_prefentries_count(), 16);
    // Index -1 asks for a free entry. The 16 entries are taken, so the table grows by 10 to 26,
    // and the name lands in the last of the new entries, 26, not in 17.
    EXPECT_EQ(path_setprefstring(1, -1, gensym("/f/17"), 0, nullptr, 0), 0);
    EXPECT_EQ(rux::path_prefentries_count(), 26);
    EXPECT_EQ(path_getprefstring(1, 26, &sym), 0);
    EXPECT_EQ(sym, gensym("/f/17"));
    // This is the highest entry in use, not the number of used ones: only 17 hold a name, and
    // entry 20 is still free.
    EXPECT_EQ(rux::path_prefentries_inuse(), 26);
    EXPECT_EQ(path_getprefstring(1, 20, &sym), 1);
    EXPECT_EQ(path_getprefstring(1, 0, &sym), 0);  // clamped to 1
    EXPECT_EQ(sym, gensym("/f/1"));
    EXPECT_EQ(path_getprefstring(1, 999, &sym), 0);  // clamped to the last
    EXPECT_EQ(sym, gensym("/f/17"));
    // An explicit index beyond the end grows the table just far enough, to 40. The backslashes are
    // stored as slashes.
    EXPECT_EQ(path_setprefstring(1, 40, gensym("\\old\\style"), 0, nullptr, 0), 0);
    EXPECT_EQ(rux::path_prefentries_count(), 40);
    EXPECT_EQ(path_getprefstring(1, 40, &sym), 0);
    EXPECT_EQ(sym, gensym("/old/style"));
    // Reading clamps index 0 to 1, but writing refuses it, so a wrong index cannot overwrite the
    // first entry.
    EXPECT_EQ(path_setprefstring(1, 0, gensym("/x"), 0, nullptr, 0), -1);
    EXPECT_EQ(path_setprefstring(5, 1, gensym("/x"), 0, nullptr, 0), 2);

    EXPECT_EQ(path_getprefstring(3, 0, &sym), 1);
    // Kind 3 is used here with index 0, which kind 1 refuses.
    EXPECT_EQ(path_setprefstring(3, 0, gensym("/help/here"), 0, nullptr, 0), 0);
    EXPECT_EQ(path_getprefstring(3, 0, &sym), 0);
    EXPECT_EQ(sym, gensym("/help/here"));
    EXPECT_EQ(path_getprefstring(0, 0, &sym), 0);
    EXPECT_EQ(sym, gensym("rux-startup:/"));
}

// An index from a message or a settings file may be any number: one beyond what a table of
// folders can hold is refused with an error instead of growing the table to it.
TEST(PathPrefs, AnIndexBeyondTheLastPossibleEntryIsRefused) {
    rux::path_prefentries_reset();
    ruxtest::ConsoleCapture console;
    // With a 64-bit long, LONG_MAX cut down to an int would become -1 and pass for "the first free
    // entry". 32768 is the smallest index that must be refused.
    for (long index : {LONG_MAX, 2000000000L, 32768L}) {
        // Cleared for each index, so that an earlier report cannot count for a later one.
        console.clear();
        EXPECT_EQ(path_setprefstring(1, index, gensym("/far/away"), 0, nullptr, 0), -1) << index;
        EXPECT_EQ(rux::path_prefentries_count(), 16) << index;
        EXPECT_FALSE(console.lines().empty()) << index << ": the refusal is reported";
    }
    t_symbol *sym = nullptr;
    // The largest index that is accepted. The table grows to it in one step.
    ASSERT_EQ(path_setprefstring(1, 32767, gensym("/last"), 0, nullptr, 0), 0);
    EXPECT_EQ(rux::path_prefentries_count(), 32767);
    EXPECT_EQ(path_getprefstring(1, 32767, &sym), 0);
    EXPECT_EQ(sym, gensym("/last"));
    // With every entry in use, "the first free entry" finds none rather than growing past it.
    for (long i = 1; i < 32767; ++i) ASSERT_EQ(path_setprefstring(1, i, gensym("/full"), 0, nullptr, 0), 0) << i;
    console.clear();
    EXPECT_EQ(path_setprefstring(1, -1, gensym("/one/more"), 0, nullptr, 0), -1);
    EXPECT_EQ(rux::path_prefentries_count(), 32767);
    EXPECT_FALSE(console.lines().empty());
    // Leaves a small, empty table for the tests that follow.
    rux::path_prefentries_reset();
}

TEST(PathMessages, SetSearchPathAndTheListing) {
    TempTree tree;
    tree.folder("lib/sub");
    ruxtest::ConsoleCapture console;
    t_atom argv[3];
    // The message is an index, a folder and a label. The last argument of the call says whether
    // subfolders are added too.
    argv[0].a_type = A_LONG;
    argv[0].a_w.w_long = 2;
    argv[1].a_type = A_SYM;
    argv[1].a_w.w_sym = gensym(tree.at("lib").c_str());
    argv[2].a_type = A_SYM;
    argv[2].a_w.w_sym = gensym("mine");
    rux::path_msg_setsearchpath(3, argv, false);
    t_symbol *sym = nullptr;
    EXPECT_EQ(path_getprefstring(1, 2, &sym), 0);
    EXPECT_EQ(sym, gensym(tree.at("lib").c_str()));
    Names search = list_names(rux::pathlist_search(), tree);
    EXPECT_EQ(search.back(), "/lib");
    // Starting at argv + 1 leaves out the index, so the message is just the folder. It is already
    // listed, but the recursive form still adds lib/sub at the end.
    rux::path_msg_setsearchpath(1, argv + 1, true);
    EXPECT_EQ(list_names(rux::pathlist_search(), tree).back(), "/lib/sub");

    console.clear();
    rux::path_postall();
    auto lines = console.lines();
    // Asserted because the lines are indexed right after.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "-- startup paths:");
    EXPECT_EQ(lines[1], " <no named path>");
    EXPECT_TRUE(console.contains("-- search paths:"));
    EXPECT_TRUE(console.contains(" " + tree.at("lib/sub")));
    EXPECT_TRUE(console.contains("-- current default paths:"));
}

// "sendapppath" answers the program's folder, as a selector, to the object bound to a name. A
// name may be bound to something that is no object, or to an object freed since: neither is
// touched.
struct t_pathhearer {
    // Has to be the first member, since the pointer to the whole structure is also used as a
    // pointer to the object.
    t_object ob;
    // Points to a vector owned by the test, because the object is allocated by size and no C++
    // constructor runs for its members.
    std::vector<std::string> *heard;
};

// Bound to "anything", so it receives selectors that have no method of their own. The folder
// arrives as the selector, and the arguments are ignored.
void *pathhearer_anything(t_pathhearer *x, t_symbol *s, long, t_atom *) {
    x->heard->push_back(s->name);
    return nullptr;
}

TEST(PathMessages, SendAppPathReachesOnlyALiveObject) {
    static t_class *c = [] {
        t_class *k = class_new("path_test_hearer", nullptr, nullptr, sizeof(t_pathhearer), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(pathhearer_anything), "anything", A_GIMME, 0);
        return k;
    }();
    std::vector<std::string> heard;
    t_symbol *name = gensym("path_test_apppath_receiver");
    auto *live = static_cast<t_pathhearer *>(object_alloc(c));
    live->heard = &heard;
    name->thing = live;
    rux::path_msg_sendapppath(name);
    // Asserted because the next line reads the first element.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].back(), '/');

    // Readable memory that holds no object. The call has to notice this from the contents, as the
    // pointer itself is valid.
    static long not_an_object[1] = {0};
    name->thing = not_an_object;
    rux::path_msg_sendapppath(name);
    name->thing = live;
    object_free(live);  // the name still leads to it
    rux::path_msg_sendapppath(name);
    // Still the one message from the live object: the two later calls delivered nothing.
    EXPECT_EQ(heard.size(), 1u);
    // The symbol outlives the test, so it must not keep pointing to the freed object.
    name->thing = nullptr;
}

TEST(PathMessages, PathTest) {
    ruxtest::DefaultPathGuard guard;
    TempTree tree;
    tree.file("here.txt", "x");
    // A bare file name is looked up in the default path, so the tree has to be the default for
    // here.txt to be found.
    path_setdefaultsingle(tree.id());
    ruxtest::ConsoleCapture console;
    rux::path_msg_pathtest(gensym("here.txt"));
    EXPECT_EQ(console.lines(), (Names{"result is 0", "filename is " + tree.at("here.txt") + " and vol is 0"}));
    console.clear();
    rux::path_msg_pathtest(gensym("missing.txt"));
    // On failure only the result is printed, without the line about the file name.
    EXPECT_EQ(console.lines(), (Names{"result is -1"}));
}

}  // namespace
