// The folder watcher held while a program starts: the instance and its watches exist, no thread
// runs, and the changes made meanwhile are reported once the release starts the thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/plat_file.h"
#include "platform/plat_inotify.h"

namespace {

std::atomic<int> g_changes{0};
std::atomic<int> g_watch{-2};

void count_change(int watch) {
    g_watch = watch;
    ++g_changes;
}

bool wait_for_change() {
    for (int i = 0; i < 500 && g_changes.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return g_changes.load() > 0;
}

// A process of its own: the instance that the runtime's start made is replaced by a fresh one.
TEST(FolderWatchIsolated, ChangesMadeWhileHeldAreReportedWhenTheThreadStarts) {
    plat::folderwatch_stop_fortests();
    const std::string folder = plat::private_temp_folder("rux-watch");
    ASSERT_FALSE(folder.empty());

    plat::folderwatch_hold(true);
    int err = 0;
    ASSERT_TRUE(plat::folderwatch_start(count_change, err)) << err;
    EXPECT_FALSE(plat::folderwatch_running());
    const int watch = plat::folderwatch_add(folder, err);
    ASSERT_GE(watch, 0) << err;
    std::ofstream(folder + "/made_while_held.txt") << "x";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_changes.load(), 0) << "no thread reads the changes while held";

    plat::folderwatch_hold(false);
    EXPECT_TRUE(plat::folderwatch_running());
    ASSERT_TRUE(wait_for_change()) << "the change made while held was lost";
    EXPECT_EQ(g_watch.load(), watch);

    // Once running, a later hold leaves the thread as it is.
    plat::folderwatch_hold(true);
    EXPECT_TRUE(plat::folderwatch_running());
    plat::folderwatch_hold(false);
    plat::folderwatch_stop_fortests();
    plat::folder_remove_all(folder);
}

}  // namespace
