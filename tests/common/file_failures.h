// Places where a writer fails as a user meets it: a folder that does not exist, a folder this
// user may not write, a disk that is full. Each lives in a folder of its own, removed afterwards.
// A privileged user may write any folder: while the writer runs, this thread's file checks are
// made as an unprivileged user's (see Unprivileged). The full disk is a small memory file system,
// mounted where this user may mount one; elsewhere its case is left out.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/unprivileged.h"
#include "common/writer_targets.h"

namespace ruxtest {

// A new folder that everyone may enter (so that an unprivileged check reaches what is inside),
// removed with everything in it when this goes.
class FailureFolder {
public:
    FailureFolder() : path_(writer_targets_detail::new_folder("rux-failing")) {
        if (!path_.empty()) ::chmod(path_.c_str(), 0755);
    }
    ~FailureFolder() {
        if (mounted_) ::umount2(disk().c_str(), MNT_DETACH);
        if (!path_.empty()) writer_targets_detail::remove_folder(path_);
    }
    FailureFolder(const FailureFolder &) = delete;
    FailureFolder &operator=(const FailureFolder &) = delete;

    bool made() const { return !path_.empty(); }
    const std::string &path() const { return path_; }
    // A folder inside that does not exist.
    std::string missing() const { return path_ + "/missing"; }
    // A folder inside that nobody may write (its files stay readable); made on first call.
    std::string locked() const {
        const std::string f = path_ + "/locked";
        ::mkdir(f.c_str(), 0755);
        return f;
    }
    // Locks the folder once its files are in place.
    void lock() const { ::chmod(locked().c_str(), 0555); }
    // A folder inside on a disk with no room left, or empty where this user may not mount one.
    // Files put there before fill() stay.
    std::string full() {
        if (!mounted_) {
            ::mkdir(disk().c_str(), 0755);
            mounted_ = ::geteuid() == 0 &&
                       ::mount("tmpfs", disk().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0777") == 0;
        }
        return mounted_ ? disk() : std::string();
    }
    // Takes the room that is left on the full disk.
    void fill() {
        if (!mounted_) return;
        std::ofstream filler(disk() + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }

private:
    std::string disk() const { return path_ + "/full"; }

    std::string path_;
    bool mounted_ = false;
};

// Runs the writer into each place where a write fails (the missing folder left out when asked):
// it answers failure, a console line holds `named` of the target and the system's reason after
// ": ", the file it would have replaced keeps what it held, and no temporary file is left.
inline void check_write_failures(const std::string &leaf, const std::function<std::string(const std::string &)> &named,
                                 const TargetWriter &write, bool missing_folder = true) {
    FailureFolder place;
    ASSERT_TRUE(place.made());
    const std::string full = place.full();
    for (const std::string &folder : {place.locked(), full})
        if (!folder.empty()) std::ofstream(folder + "/" + leaf) << "old";
    place.lock();
    place.fill();
    struct Case {
        const char *what;
        std::string folder;
        int why;
    };
    std::vector<Case> cases = {{"a folder this user may not write", place.locked(), EACCES}};
    if (missing_folder) cases.push_back({"a missing folder", place.missing(), ENOENT});
    if (!full.empty()) cases.push_back({"a full disk", full, ENOSPC});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = c.folder + "/" + leaf;
        const std::string before = file_contents(target);
        const auto entries = folder_entries(c.folder);
        std::vector<std::string> posted;
        bool ok = true;
        {
            Unprivileged user;
            ok = write(target, posted);
        }
        EXPECT_FALSE(ok);
        const std::string name = named(target), why = std::string(": ") + std::strerror(c.why);
        bool told = false;
        for (const std::string &line : posted)
            told = told || (line.find(name) != std::string::npos && line.find(why) != std::string::npos);
        EXPECT_TRUE(told) << ::testing::PrintToString(posted);
        EXPECT_EQ(file_contents(target), before) << "the old file stays";
        EXPECT_EQ(folder_entries(c.folder), entries) << "no temporary file is left";
    }
}

}  // namespace ruxtest
