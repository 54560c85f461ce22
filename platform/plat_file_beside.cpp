// Temporary files beside the file they replace, and the rename that puts them in its place.
#include "platform/plat_file_beside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>

namespace plat {

namespace {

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

// Gives the file open as `fd` the owner, group and permissions of the file seen by `old`, as far
// as this user may: a group this user belongs to is given when the owner cannot be.
void take_attributes(int fd, const struct stat &old) {
    struct stat mine;
    if (::fstat(fd, &mine) != 0) return;  // it stays this user's alone
    if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && mine.st_gid != old.st_gid)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        if (::fstat(fd, &mine) != 0) return;
    }
    // After the owner: a change of owner clears the set-user and set-group bits.
    (void)::fchmod(fd, kept_mode(mine, old));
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
    err = errno ? errno : EIO;
    return -1;
}

int file_put_in_place(const std::string &temp, const std::string &target) {
    struct stat old;
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            take_attributes(fd, old);
            ::close(fd);
        }
    }
    return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : (errno ? errno : EIO);
}

}  // namespace plat
