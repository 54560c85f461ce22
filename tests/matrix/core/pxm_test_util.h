// Shared helpers of the library-core tests: the library started once per program (after the
// runtime's start-up by the test entry), the console's lines, and the main thread's queue.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pxm_library.h"
#include "app/startup/main_idletick.h"
#include "platform/plat_file.h"
#include "tools/console.h"

namespace pxmtest {

// What the console had from the library's start, read right after it.
struct StartLines {
    std::vector<std::string> lines;
};

// Starts the library (once) and answers the console lines its start posted.
const StartLines &library_started();

// Console lines posted while `fn` runs (texts of finished posts, oldest first).
template <typename F> std::vector<std::string> posts_of(F fn) {
    rux::console_pending_clear();
    fn();
    std::vector<std::string> out;
    for (const rux::PendingPost &p : rux::console_pending()) out.push_back(p.text);
    return out;
}

// The posts of `fn` with the objects that made them.
template <typename F> std::vector<rux::PendingPost> posters_of(F fn) {
    rux::console_pending_clear();
    fn();
    return rux::console_pending();
}

// Runs the main thread's queue (deferred calls) as the idle tick does.
void run_queue();

// A private folder for the files of one test, removed with everything in it.
class Folder {
public:
    explicit Folder(const char *prefix = "pxm-test") : name_(plat::private_temp_folder(prefix)) {}
    ~Folder() {
        if (!name_.empty()) plat::folder_remove_all(name_);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    std::string path(const std::string &leaf) const { return name_ + "/" + leaf; }
    const std::string &name() const { return name_; }

private:
    std::string name_;
};

// A fixture whose suite starts the library.
class Library : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_started(); }
};

}  // namespace pxmtest
