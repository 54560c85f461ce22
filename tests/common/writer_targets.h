// The targets a writer meets that puts a new file in the place of an old one (a temporary file
// renamed over it): a plain file and a link to one are replaced, the link kept and the file it
// names written; a file replaced keeps its permissions (a private one stays private, a read-only
// one read-only) and, where this user may give them, its owner and group; a link to a missing
// file keeps the link and makes the file it names; a file whose name is as long as a name may be
// is written (its temporary name fits too); a chain of links is followed as far as the system
// follows one when it opens a file (the test finds how far), and refused beyond. A named pipe, a
// link to one, a folder, a link that leads round in a loop and (where this user may make one) a
// character device are refused, left as they were, with a line naming the file, and the writer
// answers failure. Where this user may give files away, root's files in a folder open to all are
// rewritten by another user (uid 65534), who cannot keep their owner: the file loses its
// set-user-id and set-group-id bits, and its new group gets no more than the old mode gave
// everyone else. A file replaced keeps its access control list (where another user may not read
// it, that user still may not), takes no default ACL its folder was given after it was made, and
// keeps its other extended attributes; rewritten by another user, the ACL's entry of the owning
// group gives no more than its entry of everyone else. A file carrying an attribute the writer may
// not give the new file is left as it was, told. Each case is made in a folder of its own, which
// is removed afterwards.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/unprivileged.h"

namespace ruxtest {

// Writes the file of that native full name; answers whether the writer said it succeeded, with
// the console lines it posted in `posted`.
using TargetWriter = std::function<bool(const std::string &target, std::vector<std::string> &posted)>;

// What a file holds ("" when it cannot be read).
inline std::string file_contents(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names in a folder, "." and ".." left out.
inline std::set<std::string> folder_entries(const std::string &folder) {
    std::set<std::string> out;
    if (DIR *d = ::opendir(folder.c_str())) {
        while (const dirent *e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.insert(e->d_name);
        ::closedir(d);
    }
    return out;
}

namespace writer_targets_detail {

inline mode_t kind_of(const std::string &name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

inline struct stat stat_of(const std::string &name) {
    struct stat st {};
    ::lstat(name.c_str(), &st);
    return st;
}

inline std::string link_of(const std::string &name) {
    char to[PATH_MAX];
    const ssize_t n = ::readlink(name.c_str(), to, sizeof to - 1);
    return n > 0 ? std::string(to, static_cast<size_t>(n)) : std::string();
}

// A leaf of `bytes` bytes that ends as `leaf` does (a writer may add its extension otherwise).
inline std::string long_leaf(const std::string &leaf, size_t bytes) {
    return std::string(bytes > leaf.size() ? bytes - leaf.size() : 0, 'n') + leaf;
}

inline bool told(const std::vector<std::string> &posted, const std::string &start) {
    for (const std::string &l : posted)
        if (l.rfind(start, 0) == 0) return true;
    return false;
}

// Removes the folder and everything in it, its folders opened to this user first.
inline void remove_folder(const std::string &folder) {
    ::chmod(folder.c_str(), 0700);
    for (const std::string &e : folder_entries(folder)) {
        const std::string name = folder + "/" + e;
        if (kind_of(name) == S_IFDIR)
            remove_folder(name);
        else
            ::unlink(name.c_str());
    }
    ::rmdir(folder.c_str());
}

// A new folder of this test's own (in $TMPDIR, else /tmp) by its name without links; empty when
// it cannot be made.
inline std::string new_folder(const char *prefix) {
    const char *root = std::getenv("TMPDIR");
    std::string tmpl = std::string(root && root[0] == '/' ? root : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> made(tmpl.begin(), tmpl.end());
    made.push_back(0);
    char real[PATH_MAX];
    return ::mkdtemp(made.data()) && ::realpath(made.data(), real) ? std::string(real) : std::string();
}

// The chain of `links` symbolic links in `folder` that starts at `first` and ends at the file
// `end` (names inside the folder): each link names the next by a relative name.
inline bool make_chain(const std::string &folder, const std::string &first, int links, const std::string &end) {
    for (int i = 1; i <= links; ++i) {
        const std::string name = i == 1 ? first : "chain" + std::to_string(i);
        const std::string to = i == links ? end : "chain" + std::to_string(i + 1);
        if (::symlink(to.c_str(), (folder + "/" + name).c_str()) != 0) return false;
    }
    return true;
}

// How many symbolic links in a row the system follows when it opens a file: found by opening
// ever longer chains until one is refused for its links.
inline int links_followed() {
    static const int most = [] {
        const std::string folder = new_folder("rux-links");
        if (folder.empty()) return -1;
        std::ofstream(folder + "/end") << "end";
        int followed = -1;
        for (int n = 1; n <= 4096 && followed < 0; ++n) {
            // Link n leads to link n - 1; the first to the file.
            const std::string to = n == 1 ? "end" : "l" + std::to_string(n - 1);
            if (::symlink(to.c_str(), (folder + "/l" + std::to_string(n)).c_str()) != 0) break;
            const int fd = ::open((folder + "/l" + std::to_string(n)).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            else if (errno == ELOOP)
                followed = n - 1;
            else
                break;
        }
        remove_folder(folder);
        return followed;
    }();
    return most;
}

// An access or default ACL in the form the system stores it under "system.posix_acl_access" or
// "system.posix_acl_default": version 2, then entries {tag, permissions, id}, little-endian.
struct AclEntry {
    unsigned tag;  // kUserObj ...
    unsigned perm;
    unsigned id;
};
constexpr unsigned kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr unsigned kNoId = 0xffffffffu;

inline std::string acl(std::initializer_list<AclEntry> entries) {
    std::string out;
    auto put = [&out](unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    put(2, 4);
    for (const AclEntry &e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return out;
}

// Every extended attribute of the file, by name.
inline std::map<std::string, std::string> attributes_of(const std::string &name) {
    std::map<std::string, std::string> out;
    char names[65536];
    const ssize_t n = ::listxattr(name.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[65536];
        const ssize_t v = ::getxattr(name.c_str(), names + at, value, sizeof value);
        if (v >= 0) out[names + at] = std::string(value, static_cast<size_t>(v));
    }
    return out;
}

inline bool set_attribute(const std::string &name, const char *attr, const std::string &value) {
    return ::setxattr(name.c_str(), attr, value.data(), value.size(), 0) == 0;
}

// Whether uid 65534 may open the file for reading.
inline bool nobody_reads(const std::string &name) {
    Unprivileged nobody;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

}  // namespace writer_targets_detail

// Runs the writer over every kind of target, the target's leaf name being `leaf` (a writer that
// adds an extension is given a name that has it already).
inline void check_writer_targets(const std::string &what, const std::string &leaf, const TargetWriter &write) {
    namespace d = writer_targets_detail;
    enum Kind {
        kFile, kPrivateFile, kReadOnlyFile, kLongName242, kLongName255, kLinkToFile, kLinkToMissing, kLinkLoop,
        kLinkChain, kPipe, kLinkToPipe, kFolder, kDevice, kOthersFile, kAttributesKept, kOthersAclFile,
        kUnsettableAttribute
    };
    struct Case {
        Kind kind;
        std::string name;
        unsigned value;  // kLinkChain: the links in the chain; kOthersFile and the attributes' kinds: the old mode
        unsigned mode;   // kOthersFile: the mode the rewritten file has
        // The attributes' kinds: the old file's extended attributes, and the default ACL its folder
        // is given once the file is made.
        std::map<std::string, std::string> attributes = {};
        std::string folder_acl = "";
    };
    std::vector<Case> cases = {{kFile, "a plain file", 0, 0},
                               {kPrivateFile, "a private file (mode 0600)", 0, 0},
                               {kReadOnlyFile, "a read-only file (mode 0444)", 0, 0},
                               {kLongName242, "a file of a 242-byte name", 0, 0},
                               {kLongName255, "a file of a 255-byte name", 0, 0},
                               {kLinkToFile, "a link to a plain file", 0, 0},
                               {kLinkToMissing, "a link to a missing file", 0, 0},
                               {kLinkLoop, "a link in a loop of links", 0, 0},
                               {kPipe, "a named pipe", 0, 0},
                               {kLinkToPipe, "a link to a named pipe", 0, 0},
                               {kFolder, "a folder", 0, 0},
                               {kDevice, "a character device", 0, 0}};
    // Chains of links about as long as the system follows, and just beyond.
    const int followed = d::links_followed();
    ASSERT_GT(followed, 1) << "how many links the system follows";
    std::vector<int> chains = {39, 40, 41, followed, followed + 1};
    std::sort(chains.begin(), chains.end());
    chains.erase(std::unique(chains.begin(), chains.end()), chains.end());
    for (const int links : chains)
        cases.push_back({kLinkChain, "a chain of " + std::to_string(links) + " links", static_cast<unsigned>(links), 0});
    // Where this user may give a file away, root's files rewritten by another user.
    const bool privileged = ::geteuid() == 0;
    if (privileged) {
        cases.push_back({kOthersFile, "root's set-user-id file (mode 4755) rewritten by uid 65534", 04755, 0755});
        cases.push_back({kOthersFile, "root's set-group-id file (mode 2755) rewritten by uid 65534", 02755, 0755});
        cases.push_back({kOthersFile, "root's group-readable file (mode 0640) rewritten by uid 65534", 0640, 0600});
        cases.push_back({kOthersFile, "root's file of mode 0664 rewritten by uid 65534", 0664, 0644});
    }
    // Access control lists and other extended attributes, where the disk keeps them.
    bool attributes_kept = false;
    {
        const std::string probe = d::new_folder("rux-writer");
        std::ofstream(probe + "/probe") << "probe";
        attributes_kept = d::set_attribute(probe + "/probe", "user.probe", "1") &&
                          d::set_attribute(probe + "/probe", "system.posix_acl_access",
                                           d::acl({{d::kUserObj, 6, d::kNoId}, {d::kUser, 0, 65534},
                                                   {d::kGroupObj, 4, d::kNoId}, {d::kMask, 4, d::kNoId},
                                                   {d::kOther, 4, d::kNoId}}));
        d::remove_folder(probe);
    }
    if (!attributes_kept) {
        std::cerr << "[ SKIPPED ] the access control list and extended attribute cases: the disk of the test's "
                     "temporary folder keeps none\n";
    } else {
        const char *const access = "system.posix_acl_access";
        // user::rw- user:65534:--- group::r-- mask::r-- other::(others)
        auto keeping_nobody_out = [](unsigned others) {
            return d::acl({{d::kUserObj, 6, d::kNoId}, {d::kUser, 0, 65534}, {d::kGroupObj, 4, d::kNoId},
                           {d::kMask, 4, d::kNoId}, {d::kOther, others, d::kNoId}});
        };
        // A value longer than the room the disk gives attributes beside the file's own record,
        // with bytes of every kind.
        std::string big;
        for (int i = 0; i < 600; ++i) big += static_cast<char>(i * 7);
        cases.push_back({kAttributesKept, "a file (mode 0644) whose access control list keeps uid 65534 out", 0644,
                         0644, {{access, keeping_nobody_out(4)}}});
        cases.push_back({kAttributesKept,
                         "a file (mode 0640) in a folder given a default ACL user:65534:rw- after the file was made",
                         0640, 0640, {},
                         d::acl({{d::kUserObj, 7, d::kNoId}, {d::kUser, 6, 65534}, {d::kGroupObj, 5, d::kNoId},
                                 {d::kMask, 7, d::kNoId}, {d::kOther, 5, d::kNoId}})});
        cases.push_back({kAttributesKept, "a file with user attributes and an access control list", 0640, 0640,
                         {{access, keeping_nobody_out(0)}, {"user.comment", "kept"}, {"user.big", big}}});
        if (privileged) {
            cases.push_back({kOthersAclFile, "root's file (mode 0664) whose ACL lets uid 1234 write, rewritten by uid 65534",
                             0664, 0664,
                             {{access, d::acl({{d::kUserObj, 6, d::kNoId}, {d::kUser, 6, 1234}, {d::kGroupObj, 6, d::kNoId},
                                               {d::kMask, 6, d::kNoId}, {d::kOther, 4, d::kNoId}})}}});
            cases.push_back({kUnsettableAttribute,
                             "root's file with an attribute only an administrator may set, rewritten by uid 65534", 0666,
                             0666, {{"security.rux_test", "label"}}});
        }
    }
    // Where this user may give a file away, the owner and group a replaced file keeps.
    const uid_t other_user = 65534;
    const gid_t other_group = 65534;
    for (const auto &c : cases) {
        SCOPED_TRACE(what + " over " + c.name);
        const std::string folder = d::new_folder("rux-writer");
        ASSERT_FALSE(folder.empty());
        // Another user writes into a folder open to all, or may read what the folder holds where
        // a file allows it.
        const bool by_other = c.kind == kOthersFile || c.kind == kOthersAclFile || c.kind == kUnsettableAttribute;
        if (by_other || c.kind == kAttributesKept) {
            ASSERT_EQ(::chmod(folder.c_str(), by_other ? 0777 : 0755), 0);
        }
        const std::string target = folder + "/" +
                                   (c.kind == kLongName242   ? d::long_leaf(leaf, 242)
                                    : c.kind == kLongName255 ? d::long_leaf(leaf, 255)
                                                             : leaf);
        const std::string other = folder + "/other." + leaf;
        bool made_it = true;
        switch (c.kind) {
        case kFile:
        case kLongName242:
        case kLongName255: made_it = static_cast<bool>(std::ofstream(target) << "old"); break;
        case kPrivateFile:
            std::ofstream(target) << "old";
            made_it = ::chmod(target.c_str(), 0600) == 0 &&
                      (!privileged || ::chown(target.c_str(), other_user, other_group) == 0);
            break;
        case kReadOnlyFile:
            std::ofstream(target) << "old";
            made_it = ::chmod(target.c_str(), 0444) == 0;
            break;
        case kOthersFile:
            std::ofstream(target) << "old";
            made_it = ::chown(target.c_str(), 0, 0) == 0 && ::chmod(target.c_str(), c.value) == 0;
            break;
        case kAttributesKept:
        case kOthersAclFile:
        case kUnsettableAttribute:
            std::ofstream(target) << "old";
            made_it = (!by_other || ::chown(target.c_str(), 0, 0) == 0) && ::chmod(target.c_str(), c.value) == 0;
            for (const auto &a : c.attributes) made_it = made_it && d::set_attribute(target, a.first.c_str(), a.second);
            if (!c.folder_acl.empty())
                made_it = made_it && d::set_attribute(folder, "system.posix_acl_default", c.folder_acl);
            break;
        case kLinkChain:
            std::ofstream(other) << "old";
            made_it = d::make_chain(folder, leaf, static_cast<int>(c.value), "other." + leaf);
            break;
        case kLinkToFile:
            std::ofstream(other) << "old";
            made_it = ::symlink(other.c_str(), target.c_str()) == 0;
            break;
        case kLinkToMissing:
            // Relative: read from the link's own folder.
            made_it = ::symlink(("other." + leaf).c_str(), target.c_str()) == 0;
            break;
        case kLinkLoop:
            made_it = ::symlink(other.c_str(), target.c_str()) == 0 && ::symlink(target.c_str(), other.c_str()) == 0;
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
        const struct stat old = d::stat_of(target);
        const std::map<std::string, std::string> old_attributes = d::attributes_of(target);
        const std::set<std::string> before = folder_entries(folder);
        std::vector<std::string> posted;
        bool ok = false;
        if (by_other) {
            Unprivileged other;
            ok = write(target, posted);
        } else {
            ok = write(target, posted);
        }
        switch (c.kind) {
        case kFile:
        case kLongName242:
        case kLongName255:
            EXPECT_TRUE(ok) << ::testing::PrintToString(posted);
            EXPECT_EQ(d::kind_of(target), S_IFREG);
            EXPECT_NE(file_contents(target), "old");
            EXPECT_FALSE(file_contents(target).empty());
            break;
        case kPrivateFile:
        case kReadOnlyFile: {
            EXPECT_TRUE(ok) << ::testing::PrintToString(posted);
            EXPECT_NE(file_contents(target), "old");
            EXPECT_FALSE(file_contents(target).empty());
            const struct stat now = d::stat_of(target);
            EXPECT_EQ(now.st_mode & 07777, old.st_mode & 07777) << "the file keeps its permissions";
            EXPECT_EQ(now.st_uid, old.st_uid) << "and its owner";
            EXPECT_EQ(now.st_gid, old.st_gid) << "and its group";
            break;
        }
        case kOthersFile: {
            EXPECT_TRUE(ok) << ::testing::PrintToString(posted);
            EXPECT_NE(file_contents(target), "old");
            EXPECT_FALSE(file_contents(target).empty());
            const struct stat now = d::stat_of(target);
            EXPECT_EQ(now.st_uid, other_user) << "the writer owns the file it wrote";
            EXPECT_EQ(now.st_gid, other_group);
            EXPECT_EQ(now.st_mode & 07777, c.mode) << std::oct << "mode " << (now.st_mode & 07777);
            break;
        }
        case kAttributesKept: {
            EXPECT_TRUE(ok) << ::testing::PrintToString(posted);
            EXPECT_NE(file_contents(target), "old");
            EXPECT_FALSE(file_contents(target).empty());
            const struct stat now = d::stat_of(target);
            EXPECT_EQ(now.st_mode & 07777, c.mode) << std::oct << "mode " << (now.st_mode & 07777);
            // Every attribute it had, the ACL among them, with its value; nothing else (a file that
            // had no ACL has none).
            EXPECT_EQ(d::attributes_of(target), old_attributes);
            if (privileged) {
                EXPECT_FALSE(d::nobody_reads(target)) << "uid 65534 may read the file";
                std::ofstream(folder + "/open") << "open";
                EXPECT_TRUE(d::nobody_reads(folder + "/open")) << "uid 65534 may read what is open to all";
                ::unlink((folder + "/open").c_str());
            }
            break;
        }
        case kOthersAclFile: {
            EXPECT_TRUE(ok) << ::testing::PrintToString(posted);
            EXPECT_NE(file_contents(target), "old");
            const struct stat now = d::stat_of(target);
            EXPECT_EQ(now.st_uid, other_user) << "the writer owns the file it wrote";
            EXPECT_EQ(now.st_gid, other_group);
            EXPECT_EQ(now.st_mode & 07777, c.mode) << std::oct << "mode " << (now.st_mode & 07777);
            // Uid 1234 may still write; the new group, as everyone else, only read.
            std::map<std::string, std::string> expected = old_attributes;
            expected["system.posix_acl_access"] =
                d::acl({{d::kUserObj, 6, d::kNoId}, {d::kUser, 6, 1234}, {d::kGroupObj, 4, d::kNoId},
                        {d::kMask, 6, d::kNoId}, {d::kOther, 4, d::kNoId}});
            EXPECT_EQ(d::attributes_of(target), expected);
            break;
        }
        case kUnsettableAttribute:
            EXPECT_FALSE(ok);
            EXPECT_EQ(file_contents(target), "old") << "left as it was";
            EXPECT_EQ(d::attributes_of(target), old_attributes);
            EXPECT_TRUE(d::told(posted, target + ": can't write: its extended attribute \"security.rux_test\" could not "
                                                 "be kept (" + std::strerror(EPERM) + "); the file is left as it was"))
                << ::testing::PrintToString(posted);
            break;
        case kLinkChain:
            if (static_cast<int>(c.value) <= followed) {
                EXPECT_TRUE(ok) << ::testing::PrintToString(posted);
                EXPECT_NE(file_contents(other), "old") << "the file at the chain's end is written";
                EXPECT_FALSE(file_contents(other).empty());
            } else {
                EXPECT_FALSE(ok);
                EXPECT_EQ(file_contents(other), "old") << "left as it was";
                EXPECT_TRUE(d::told(posted, target + ": can't write: it leads through more symbolic links than the "
                                                     "system follows"))
                    << ::testing::PrintToString(posted);
            }
            EXPECT_EQ(d::kind_of(target), S_IFLNK) << "the links are kept";
            EXPECT_EQ(d::link_of(target), c.value > 1 ? "chain2" : "other." + leaf);
            EXPECT_EQ(d::kind_of(other), S_IFREG);
            break;
        case kLinkToFile:
            EXPECT_TRUE(ok) << ::testing::PrintToString(posted);
            EXPECT_EQ(d::kind_of(target), S_IFLNK) << "the link is kept";
            EXPECT_EQ(d::link_of(target), other);
            EXPECT_EQ(d::kind_of(other), S_IFREG);
            EXPECT_NE(file_contents(other), "old") << "the file the link names is written";
            EXPECT_FALSE(file_contents(other).empty());
            break;
        case kLinkToMissing:
            EXPECT_TRUE(ok) << ::testing::PrintToString(posted);
            EXPECT_EQ(d::kind_of(target), S_IFLNK) << "the link is kept";
            EXPECT_EQ(d::link_of(target), "other." + leaf);
            EXPECT_EQ(d::kind_of(other), S_IFREG) << "the file the link names is made";
            EXPECT_FALSE(file_contents(other).empty());
            break;
        case kLinkLoop:
            EXPECT_FALSE(ok);
            EXPECT_EQ(d::kind_of(target), S_IFLNK) << "left as it was";
            EXPECT_EQ(d::link_of(target), other);
            EXPECT_EQ(d::link_of(other), target);
            EXPECT_TRUE(d::told(posted, target + ": can't write: it is a symbolic link that leads round in a loop"))
                << ::testing::PrintToString(posted);
            break;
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
            EXPECT_TRUE(folder_entries(target).empty());
            EXPECT_TRUE(d::told(posted, target + ": can't write: it is a folder")) << ::testing::PrintToString(posted);
            break;
        }
        std::set<std::string> after = folder_entries(folder);
        if (c.kind == kLinkToMissing) after.erase("other." + leaf);
        EXPECT_EQ(after, before) << "no temporary file is left";
        d::remove_folder(folder);
    }
}

}  // namespace ruxtest
