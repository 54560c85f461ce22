// File watchers and the search path kept current by them: changes reach the main thread
// through the watchers' qelems at the next tick.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"
#include "tests/system/paths/path_test_util.h"
#include "../../kernel/kernel_test_util.h"
#include "app/startup/main_idletick.h"
#include "common/heap_in_use.h"
#include "common/heap_peak.h"
#include "common/tick_until.h"
#include "platform/threads/plat_signalpipe.h"
#include "system/files/filewatcher.h"
#include "system/paths/path.h"
#include "system/paths/pathcache.h"

namespace {

using ruxtest::TempTree;

using ruxtest::tick_until;

// Ticks for a while to let any pending change arrive.
void settle() {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        main_idletick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void set_mtime(const std::string &file, long seconds_from_now) {
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec += seconds_from_now;
    times[1] = times[0];
    utimes(file.c_str(), times);
}

// An owner that counts its "filechanged" calls.
struct Owner {
    t_object ob;
    long calls;
    short path;
    char name[256];
};
t_class *g_ownerclass = nullptr;

void *owner_filechanged(Owner *x, const char *name, long path) {
    ++x->calls;
    x->path = static_cast<short>(path);
    std::snprintf(x->name, sizeof(x->name), "%s", name);
    return nullptr;
}

Owner *new_owner() {
    if (!g_ownerclass) {
        g_ownerclass = class_new("zqwatchowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(g_ownerclass, reinterpret_cast<t_method>(owner_filechanged), "filechanged", A_CANT, 0);
    }
    return static_cast<Owner *>(object_alloc(g_ownerclass));
}

TEST(FileWatcher, AFileWatchCallsOnlyForANewerDate) {
    TempTree tree;
    tree.file("watched.txt", "a");
    tree.file("other.txt", "b");
    Owner *owner = new_owner();
    t_object *w = filewatcher_new(&owner->ob, tree.id(), "watched.txt");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(filewatcher_start(w), 1);
    // A change of another file in the folder reaches the watcher but calls nothing.
    tree.file("other.txt", "changed");
    settle();
    EXPECT_EQ(owner->calls, 0);
    set_mtime(tree.at("watched.txt"), 100);
    EXPECT_TRUE(tick_until([&] { return owner->calls > 0; }));
    settle();
    EXPECT_EQ(owner->calls, 1);
    EXPECT_STREQ(owner->name, "watched.txt");
    EXPECT_EQ(owner->path, tree.id());
    object_free(w);
    set_mtime(tree.at("watched.txt"), 200);
    settle();
    EXPECT_EQ(owner->calls, 1);
    object_free(owner);
}

TEST(FileWatcher, AFolderWatchCallsForEveryChange) {
    TempTree tree;
    tree.folder("sub");
    Owner *owner = new_owner();
    // A folder named in the path is watched as a folder.
    t_object *w = filewatcher_new(&owner->ob, tree.id(), "sub");
    ASSERT_NE(w, nullptr);
    long folders = rux::folderwatch_count();
    EXPECT_EQ(filewatcher_start(w), 1);
    EXPECT_EQ(rux::folderwatch_count(), folders + 1);
    tree.file("sub/new.txt", "x");
    EXPECT_TRUE(tick_until([&] { return owner->calls > 0; }));
    EXPECT_STREQ(owner->name, "");
    EXPECT_EQ(owner->path, tree.id("sub"));
    filewatcher_stop(w);
    EXPECT_EQ(rux::folderwatch_count(), folders);
    object_free(w);
    object_free(owner);
}

TEST(FileWatcher, CollectivesAreNotWatchedAndMissingFilesAreReported) {
    TempTree tree;
    Owner *owner = new_owner();
    t_object *w = filewatcher_new(&owner->ob, 12, "entry.txt");
    EXPECT_EQ(filewatcher_start(w), 12);
    object_free(w);
    ruxtest::ConsoleCapture console;
    w = filewatcher_new(&owner->ob, tree.id(), "missing.txt");
    EXPECT_EQ(filewatcher_start(w), 1);
    EXPECT_TRUE(console.contains("filewatcher_start: file [" + tree.at("missing.txt") + "] doesn't appear to exist"));
    object_free(w);
    object_free(owner);
}

bool in_search(short id) {
    for (t_pathlistnode *n = *rux::pathlist_search(); n; n = n->next)
        if (n->pathid == id) return true;
    return false;
}

short cached(const char *name) {
    char buffer[MAX_PATH_CHARS];
    std::snprintf(buffer, sizeof(buffer), "%s", name);
    short path = 0;
    t_fourcc type = 0;
    return rux::pathcache_lookup(buffer, &path, &type, nullptr, 0) == 0 ? path : 0;
}

TEST(SearchPathWatch, FoldersAddedAndRemovedUnderAWatchedFolderFollowAfterATick) {
    TempTree tree;
    tree.folder("top/old");
    short top = tree.id("top");
    path_build(rux::pathlist_search(), top, 1);
    short old = tree.id("top/old");
    ASSERT_TRUE(in_search(old));
    settle();

    tree.folder("top/new/deeper");
    tree.file("top/new/deeper/zqwatched.txt", "x");
    EXPECT_TRUE(tick_until([&] { return in_search(tree.id("top/new/deeper")); }));
    EXPECT_TRUE(in_search(tree.id("top/new")));
    EXPECT_EQ(cached("zqwatched.txt"), tree.id("top/new/deeper"));

    plat::folder_remove_all(tree.at("top/new"));
    EXPECT_TRUE(tick_until([&] { return !in_search(tree.id("top/new")); }));
    EXPECT_FALSE(in_search(tree.id("top/new/deeper")));
    EXPECT_EQ(cached("zqwatched.txt"), 0);
    EXPECT_TRUE(in_search(old));

    // A file added to a watched folder is cached after the tick.
    tree.file("top/zqlate.txt", "x");
    EXPECT_TRUE(tick_until([&] { return cached("zqlate.txt") == top; }));
    path_removepath(top);
    EXPECT_FALSE(in_search(old));
}

// A quit signal that comes while a watched folder of many files is read again (a file appeared
// in it) stops the reading of its entries at once, rather than after every entry has been
// looked at: the memory of the folder's whole listing is never taken. What the rescan did not
// get to see is not taken as gone: the subfolders stay in the search list and the folder's
// files in the cache. Once the signal has been handed on, a new file is found as before. The
// signal handler is the process's for good.
TEST(SearchPathWatchQuitIsolated, AQuitDuringTheRescanOfALargeFolderStopsItsListing) {
    TempTree tree;
    const std::string top_folder = tree.folder("top");
    for (const char *sub : {"top/sub1/deeper", "top/sub2"}) tree.folder(sub);
    constexpr int kFiles = 40000;
    for (int i = 0; i < kFiles; ++i) {
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, "/f%05d.txt", i);
        std::ofstream(top_folder + leaf);
    }
    const short top = tree.id("top");
    path_build(rux::pathlist_search(), top, 1);
    const std::vector<short> subs = {tree.id("top/sub1"), tree.id("top/sub1/deeper"), tree.id("top/sub2")};
    for (short sub : subs) ASSERT_TRUE(in_search(sub));
    ASSERT_EQ(cached("f00000.txt"), top);
    settle();

    // The memory a whole rescan of the folder takes at its most.
    tree.file("top/zqfirst.txt");
    long long whole = 0;
    {
        ruxtest::HeapPeak peak;
        ASSERT_TRUE(tick_until([&] { return cached("zqfirst.txt") == top; }));
        whole = peak.end();
    }
    ASSERT_GT(whole, kFiles * 32LL) << "the listing holds every entry";

    const int pipe = plat::signalpipe_install();
    ASSERT_GE(pipe, 0);
    const long long in_use = ruxtest::heap_in_use();
    std::atomic<bool> raised{false};
    long long most = 0;
    {
        ruxtest::HeapPeak peak;
        // The signal goes once the listing has taken an eighth of what the whole one takes.
        std::thread signaller([&] {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (ruxtest::heap_in_use() - in_use < whole / 8 && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            raised = ::raise(SIGTERM) == 0;
        });
        tree.file("top/zqsecond.txt");
        EXPECT_TRUE(tick_until([&] { return raised.load(); }));
        signaller.join();
        main_idletick();
        most = peak.end();
    }
    ASSERT_TRUE(raised);
    EXPECT_LT(most, whole / 2) << "the listing went on after the signal (" << most << " of " << whole << " bytes)";
    for (short sub : subs) EXPECT_TRUE(in_search(sub)) << "a subfolder the rescan did not reach was taken as gone";
    EXPECT_EQ(cached("f00000.txt"), top) << "the folder's files left the cache";
    EXPECT_EQ(cached("zqfirst.txt"), top);

    while (plat::signalpipe_next(pipe) != 0) {
    }
    tree.file("top/zqthird.txt");
    EXPECT_TRUE(tick_until([&] { return cached("zqthird.txt") == top; }));
    for (short sub : subs) EXPECT_TRUE(in_search(sub));
    path_removepath(top);
}

}  // namespace
