// The targets a writer meets that puts a new file in the place of an old one (a temporary file
// renamed over it): a plain file and a link to one are replaced, the link kept and the file it
// names written; a named pipe, a link to one, a folder and (where this user may make one) a
// character device are refused, left as they were, with a line naming the file, and the writer
// answers failure. Each case is made in a folder of its own, which is removed afterwards.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace ruxtest {

// Writes the file of that native full name; answers whether the writer said it succeeded, with
// the console lines it posted in `posted`.
using TargetWriter = std::function<bool(const std::string &target, std::vector<std::string> &posted)>;

namespace writer_targets_detail {

inline std::string contents(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::set<std::string> entries(const std::string &folder) {
    std::set<std::string> out;
    if (DIR *d = ::opendir(folder.c_str())) {
        while (const dirent *e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.insert(e->d_name);
        ::closedir(d);
    }
    return out;
}

inline mode_t kind_of(const std::string &name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

inline bool told(const std::vector<std::string> &posted, const std::string &start) {
    for (const std::string &l : posted)
        if (l.rfind(start, 0) == 0) return true;
    return false;
}

inline void remove_folder(const std::string &folder) {
    for (const std::string &e : entries(folder)) {
        const std::string name = folder + "/" + e;
        if (kind_of(name) == S_IFDIR)
            remove_folder(name);
        else
            ::unlink(name.c_str());
    }
    ::rmdir(folder.c_str());
}

}  // namespace writer_targets_detail

// Runs the writer over every kind of target, the target's leaf name being `leaf` (a writer that
// adds an extension is given a name that has it already).
inline void check_writer_targets(const std::string &what, const std::string &leaf, const TargetWriter &write) {
    namespace d = writer_targets_detail;
    enum Kind { kFile, kLinkToFile, kPipe, kLinkToPipe, kFolder, kDevice };
    const struct {
        Kind kind;
        const char *name;
    } cases[] = {{kFile, "a plain file"}, {kLinkToFile, "a link to a plain file"}, {kPipe, "a named pipe"},
                 {kLinkToPipe, "a link to a named pipe"}, {kFolder, "a folder"}, {kDevice, "a character device"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(what + " over " + c.name);
        const char *root = std::getenv("TMPDIR");
        std::string tmpl = std::string(root && root[0] == '/' ? root : "/tmp") + "/rux-writer-XXXXXX";
        std::vector<char> made(tmpl.begin(), tmpl.end());
        made.push_back(0);
        ASSERT_NE(::mkdtemp(made.data()), nullptr);
        char real[PATH_MAX];
        ASSERT_NE(::realpath(made.data(), real), nullptr);
        const std::string folder = real, target = folder + "/" + leaf, other = folder + "/other." + leaf;
        bool made_it = true;
        switch (c.kind) {
        case kFile: std::ofstream(target) << "old"; break;
        case kLinkToFile:
            std::ofstream(other) << "old";
            made_it = ::symlink(other.c_str(), target.c_str()) == 0;
            break;
        case kPipe: made_it = ::mkfifo(target.c_str(), 0600) == 0; break;
        case kLinkToPipe:
            made_it = ::mkfifo(other.c_str(), 0600) == 0 && ::symlink(other.c_str(), target.c_str()) == 0;
            break;
        case kFolder: made_it = ::mkdir(target.c_str(), 0700) == 0; break;
        case kDevice:
            // The numbers of the full device: anything written to it fails. Only a privileged
            // user may make one, inside this test's own folder.
            made_it = ::mknod(target.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
            break;
        }
        if (!made_it) {
            d::remove_folder(folder);
            if (c.kind == kDevice) continue;  // not privileged: the devices' case is left out
            FAIL() << "could not make the target";
        }
        const std::set<std::string> before = d::entries(folder);
        std::vector<std::string> posted;
        const bool ok = write(target, posted);
        switch (c.kind) {
        case kFile:
            EXPECT_TRUE(ok);
            EXPECT_EQ(d::kind_of(target), S_IFREG);
            EXPECT_NE(d::contents(target), "old");
            EXPECT_FALSE(d::contents(target).empty());
            break;
        case kLinkToFile: {
            EXPECT_TRUE(ok);
            EXPECT_EQ(d::kind_of(target), S_IFLNK) << "the link is kept";
            char to[PATH_MAX];
            const ssize_t n = ::readlink(target.c_str(), to, sizeof to - 1);
            EXPECT_EQ(n > 0 ? std::string(to, static_cast<size_t>(n)) : std::string(), other);
            EXPECT_EQ(d::kind_of(other), S_IFREG);
            EXPECT_NE(d::contents(other), "old") << "the file the link names is written";
            EXPECT_FALSE(d::contents(other).empty());
            break;
        }
        case kPipe:
        case kDevice:
            EXPECT_FALSE(ok);
            EXPECT_EQ(d::kind_of(target), c.kind == kPipe ? S_IFIFO : S_IFCHR) << "left as it was";
            EXPECT_TRUE(d::told(posted, target + ": can't write: it is not a regular file"))
                << ::testing::PrintToString(posted);
            break;
        case kLinkToPipe:
            EXPECT_FALSE(ok);
            EXPECT_EQ(d::kind_of(target), S_IFLNK);
            EXPECT_EQ(d::kind_of(other), S_IFIFO) << "left as it was";
            EXPECT_TRUE(d::told(posted, other + ": can't write: it is not a regular file"))
                << ::testing::PrintToString(posted);
            break;
        case kFolder:
            EXPECT_FALSE(ok);
            EXPECT_EQ(d::kind_of(target), S_IFDIR);
            EXPECT_TRUE(d::entries(target).empty());
            EXPECT_TRUE(d::told(posted, target + ": can't write: it is a folder")) << ::testing::PrintToString(posted);
            break;
        }
        EXPECT_EQ(d::entries(folder), before) << "no temporary file is left";
        d::remove_folder(folder);
    }
}

}  // namespace ruxtest
