// Temporary files beside the file they replace, and the rename that puts them in its place.
#include "platform/plat_file_beside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

namespace plat {

namespace {

std::atomic<FileTell> g_tell{nullptr};

int errno_or(int fallback) { return errno ? errno : fallback; }

const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kUnique = 8;
// What the temporary name adds to the target's: a dot before, a dot and the unique part, ".tmp".
constexpr size_t kAdded = 1 + 1 + kUnique + 4;

// The longest name an entry of the folder may have.
size_t longest_name(const std::string &folder) {
    const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return most > 0 ? static_cast<size_t>(most) : NAME_MAX;
}

// The start of the leaf that leaves room for what the temporary name adds, cut between two
// characters (never inside a UTF-8 sequence).
std::string fitted(const std::string &leaf, size_t most) {
    if (leaf.size() + kAdded <= most) return leaf;
    size_t cut = most > kAdded ? most - kAdded : 0;
    while (cut > 0 && (static_cast<unsigned char>(leaf[cut]) & 0xC0) == 0x80) --cut;
    return leaf.substr(0, cut);
}

// The permissions the file `mine` takes from the file `old` it replaces. Where this user could
// not give it the old owner or group, it loses the set-user-id and set-group-id bits, as the
// system's own change of owner takes them: a program that ran as its old owner or group would
// otherwise run, for whoever starts it, as this user or this user's group. A group not kept gets
// no more than the old mode gave everyone else: what it gave the old group was given to other
// people.
mode_t kept_mode(const struct stat &mine, const struct stat &old) {
    mode_t mode = old.st_mode & 07777;
    if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (mine.st_gid != old.st_gid) mode &= ~(S_IRWXG & ~((old.st_mode & S_IRWXO) << 3));
    return mode;
}

// The names of the extended attributes of the file `name` (links followed), into `names`;
// answers 0 or the error.
int attribute_names(const std::string &name, std::vector<std::string> &names) {
    names.clear();
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::listxattr(name.c_str(), nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? 0 : errno_or(EIO);  // no attributes on that disk
        list.resize(static_cast<size_t>(size));
        const ssize_t got = size == 0 ? 0 : ::listxattr(name.c_str(), list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;  // more came meanwhile
        if (got < 0) return errno_or(EIO);
        for (size_t at = 0; at < static_cast<size_t>(got);) {
            const size_t end = std::find(list.begin() + static_cast<long>(at), list.begin() + got, '\0') - list.begin();
            if (end > at) names.emplace_back(list.data() + at, end - at);
            at = end + 1;
        }
        return 0;
    }
}

// The value of the attribute `attr` of the file `name` (links followed), or of the file open as
// `fd` when `name` is null; answers 0 or the error (ENODATA when it has none of that name).
int attribute_value(const char *name, int fd, const std::string &attr, std::string &value) {
    for (;;) {
        const ssize_t size = name ? ::getxattr(name, attr.c_str(), nullptr, 0) : ::fgetxattr(fd, attr.c_str(), nullptr, 0);
        if (size < 0) return errno_or(EIO);
        value.resize(static_cast<size_t>(size));
        const ssize_t got = size == 0 ? 0
                            : name   ? ::getxattr(name, attr.c_str(), &value[0], value.size())
                                     : ::fgetxattr(fd, attr.c_str(), &value[0], value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return errno_or(EIO);
        value.resize(static_cast<size_t>(got));
        return 0;
    }
}

const char kAccessAcl[] = "system.posix_acl_access";

// Whether a new file takes the old one's attribute of that name. Every attribute is, except the
// capabilities given to a program file (the system itself takes them away when such a file is
// written to), the measures of a file's contents that the system keeps to check them (they
// measured the old contents), and a folder's default ACL (a plain file has none).
bool kept_attribute(const std::string &attr) {
    return attr != "security.capability" && attr != "security.ima" && attr != "security.evm" &&
           attr != "system.posix_acl_default";
}

// The old file's access ACL (the system's stored form: a 4-byte version, then entries of a 16-bit
// tag, 16-bit permissions and 32-bit id, little-endian) as the new file takes it. Where its group
// was not kept, the entry of the owning group, which now means this user's group, gives no more
// than the entry of everyone else, as for the mode's group bits.
std::string kept_acl(std::string acl, bool group_kept) {
    constexpr size_t kHeader = 4, kEntry = 8;
    constexpr unsigned kGroupObj = 0x04, kOther = 0x20;
    if (group_kept || acl.size() < kHeader || (acl.size() - kHeader) % kEntry != 0) return acl;
    auto u16 = [&acl](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(acl[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(acl[at + 1])) << 8;
    };
    unsigned other = 0;
    for (size_t at = kHeader; at < acl.size(); at += kEntry)
        if (u16(at) == kOther) other = u16(at + 2);
    for (size_t at = kHeader; at < acl.size(); at += kEntry)
        if (u16(at) == kGroupObj) {
            const unsigned perm = u16(at + 2) & other;
            acl[at + 2] = static_cast<char>(perm & 0xff);
            acl[at + 3] = static_cast<char>(perm >> 8);
        }
    return acl;
}

// Gives the file open as `fd` the owner, group and permissions of the file `target` seen by
// `old`, as far as this user may (a group this user belongs to is given when the owner cannot
// be), and every extended attribute it keeps (kept_attribute): its access ACL, or none where it
// had none (the new file may have taken one from its folder's default). Answers 0, or the error
// of an attribute that could not be read or given, named in `unkept` (left empty when the names
// of the old file's attributes could not be read).
int take_attributes(int fd, const std::string &target, const struct stat &old, std::string &unkept) {
    struct stat mine;
    if (::fstat(fd, &mine) != 0) return errno_or(EIO);
    if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && mine.st_gid != old.st_gid)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        if (::fstat(fd, &mine) != 0) return errno_or(EIO);
    }
    std::vector<std::string> names;
    if (const int err = attribute_names(target, names)) return err;  // `unkept` empty: all of them
    if (std::find(names.begin(), names.end(), kAccessAcl) == names.end() && ::fremovexattr(fd, kAccessAcl) != 0 &&
        errno != ENODATA && errno != ENOTSUP) {
        unkept = kAccessAcl;
        return errno_or(EIO);
    }
    // After the owner: a change of owner clears the set-user and set-group bits. Before the ACL:
    // a change of mode sets the ACL's mask from the group bits, which the old file's ACL holds as
    // it was.
    (void)::fchmod(fd, kept_mode(mine, old));
    for (const std::string &attr : names) {
        if (!kept_attribute(attr)) continue;
        std::string value, given;
        int err = attribute_value(target.c_str(), -1, attr, value);
        if (err == ENODATA) continue;  // taken away meanwhile
        if (!err) {
            if (attr == kAccessAcl) {
                value = kept_acl(value, mine.st_gid == old.st_gid);
            } else if (attribute_value(nullptr, fd, attr, given) == 0 && given == value) {
                // A security label the system gave the new file already, as it gives one to every
                // file, is left as it is: a user may not be allowed to set even the same label.
                continue;
            }
            if (::fsetxattr(fd, attr.c_str(), value.data(), value.size(), 0) != 0) err = errno_or(EIO);
        }
        if (err) {
            unkept = attr;
            return err;
        }
    }
    return 0;
}

// Tells why the file could not be put in place.
void tell_unkept(const std::string &target, const std::string &unkept, int err) {
    FileTell tell = g_tell.load();
    if (!tell) return;
    const std::string what = unkept == kAccessAcl ? std::string("its access control list")
                             : unkept.empty()     ? std::string("its extended attributes")
                                                  : "its extended attribute \"" + unkept + "\"";
    const std::string line = target + ": can't write: " + what + " could not be kept (" + std::strerror(err) +
                             "); the file is left as it was";
    tell(line.c_str());
}

}  // namespace

int file_create_beside(const std::string &target, std::string &temp, int &err) {
    temp.clear();
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string leaf = fitted(slash == std::string::npos ? target : target.substr(slash + 1),
                                    longest_name(folder));
    // A file that replaces another stays private until it has taken that file's permissions:
    // nobody else may open it meanwhile and read what a private file holds.
    struct stat old;
    const mode_t mode = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? 0600 : 0666;
    // Seeded anew each time: a generator kept per thread would take the static thread-local
    // room of the libraries that are opened at run time (pxmlib is), which is small.
    std::random_device seed;
    std::minstd_rand gen(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string unique;
        for (size_t i = 0; i < kUnique; ++i) unique += kDigits[gen() % 36];
        const std::string name = folder + "." + leaf + "." + unique + ".tmp";
        int fd;
        do {
            fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            temp = name;
            err = 0;
            return fd;
        }
        if (errno != EEXIST) break;
    }
    err = errno_or(EIO);
    return -1;
}

int file_put_in_place(const std::string &temp, const std::string &target) {
    struct stat old;
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno_or(EIO);
        std::string unkept;
        const int err = take_attributes(fd, target, old, unkept);
        ::close(fd);
        if (err) {
            tell_unkept(target, unkept, err);
            return err;
        }
    }
    return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno_or(EIO);
}

void file_set_tell(FileTell tell) { g_tell.store(tell); }

}  // namespace plat
