// Opening named files for reading: plain files of a believable size only, without waiting.
#include "fileread.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "rux_path.h"
#include "rux_post.h"
#include "sysfile.h"

namespace rux {

// A patcher of 50,000 boxes is some 30 MB: a document beyond 256 MiB is no real one, and
// reading it whole would cost several times its size in memory.
const FileKind kDocumentFile{"document", uint64_t(256) << 20};
const FileKind kTextFile{"text file", uint64_t(256) << 20};
const FileKind kPictureFile{"picture", uint64_t(256) << 20};
const FileKind kVectorPictureFile{"vector picture", uint64_t(16) << 20};
const FileKind kShaderFile{"shader file", uint64_t(16) << 20};
const FileKind kMediaFile{"media file", 0};

namespace {

// Why a file seen by `st` is no plain file, or null.
const char *not_plain(const plat::FileStat &st) {
    if (st.folder) return "it is a folder";
    if (!st.regular) return "it is not a regular file (a pipe, device or socket)";
    return nullptr;
}

}  // namespace

std::string file_refusal(const std::string &fullname, const plat::FileStat &st, const FileKind &kind) {
    char why[256];
    if (const char *what = not_plain(st))
        std::snprintf(why, sizeof why, "%s", what);
    else if (kind.limit && st.size > kind.limit)
        std::snprintf(why, sizeof why, "it is %" PRIu64 " bytes, more than any %s (%" PRIu64 " at most)", st.size,
                      kind.what, kind.limit);
    else
        return std::string();
    return fullname + ": can't open: " + why;
}

namespace {

// Where a chain of symbolic links ends.
enum class Chain {
    kEnds,       // at a name that is no link, a missing one included
    kLoop,       // it meets one of its links again
    kUnresolved  // at a name whose folders the system does not resolve, or beyond any length followed
};

// Far beyond the links any system follows in one name: a guard against a chain that grows while
// it is walked.
constexpr int kMostWalked = 4096;

// Walks the chain of symbolic links that starts at `link`, `named` becoming the name it ends at.
// How long a chain may be is the system's to say (see file_writetarget); the walk tells a loop
// from a chain that is merely long.
Chain follow_links(const std::string &link, std::string &named) {
    named = link;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (int hops = 0; hops <= kMostWalked; ++hops) {
        struct stat sb;
        if (::lstat(named.c_str(), &sb) != 0) return errno == ELOOP ? Chain::kUnresolved : Chain::kEnds;
        if (!S_ISLNK(sb.st_mode)) return Chain::kEnds;
        if (!seen.insert({sb.st_dev, sb.st_ino}).second) return Chain::kLoop;
        std::vector<char> to(static_cast<size_t>(sb.st_size > 0 ? sb.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(named.c_str(), to.data(), to.size());
        if (n < 0 || static_cast<size_t>(n) >= to.size()) return Chain::kEnds;  // changed meanwhile: its writer tells
        const std::string next(to.data(), static_cast<size_t>(n));
        if (next.empty()) return Chain::kEnds;
        // A relative link is read from the link's own folder.
        named = next[0] == '/' ? next : named.substr(0, named.find_last_of('/') + 1) + next;
    }
    return Chain::kUnresolved;
}

// Whether the system resolves the name, to a file or to the place of a missing one, within the
// number of symbolic links it follows in one name.
bool system_follows(const std::string &fullname) {
    struct stat sb;
    return ::stat(fullname.c_str(), &sb) == 0 || errno != ELOOP;
}

// The name without links in its folders, for a file that may be missing.
std::string without_links(const std::string &name) {
    char real[PATH_MAX];
    if (::realpath(name.c_str(), real)) return real;
    const size_t slash = name.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return name;
    if (!::realpath(name.substr(0, slash).c_str(), real)) return name;
    const std::string folder = real;
    return (folder == "/" ? folder : folder + "/") + name.substr(slash + 1);
}

int links_refused(const std::string &fullname, Chain chain) {
    if (chain == Chain::kLoop)
        error("%s: can't write: it is a symbolic link that leads round in a loop", fullname.c_str());
    else
        error("%s: can't write: it leads through more symbolic links than the system follows", fullname.c_str());
    return ELOOP;
}

}  // namespace

int file_writetarget(std::string &fullname) {
    // One look at the name itself for the common case of a plain file.
    struct stat sb;
    if (::lstat(fullname.c_str(), &sb) != 0) {
        if (errno != ELOOP) return 0;  // made anew, or its writer tells why not
        return links_refused(fullname, Chain::kUnresolved);  // its folders
    }
    if (S_ISLNK(sb.st_mode)) {
        // The file the link names is written and the link kept, a link that leads nowhere
        // included: the file it names is made. The chain is followed as far as the system
        // follows it when the file is opened by this name, and no further.
        std::string named;
        const Chain chain = follow_links(fullname, named);
        if (chain != Chain::kEnds) return links_refused(fullname, chain);
        if (!system_follows(fullname)) return links_refused(fullname, Chain::kUnresolved);
        fullname = without_links(named);
        if (::stat(fullname.c_str(), &sb) != 0) return 0;
    }
    if (S_ISREG(sb.st_mode)) return 0;
    plat::FileStat st;
    st.exists = true;
    st.folder = S_ISDIR(sb.st_mode);
    error("%s: can't write: %s", fullname.c_str(), not_plain(st));
    return st.folder ? EISDIR : ENODEV;
}

namespace {

bool refused(const std::string &fullname, const plat::FileStat &st, const FileKind &kind) {
    const std::string why = file_refusal(fullname, st, kind);
    if (why.empty()) return false;
    error("%s", why.c_str());
    return true;
}

}  // namespace

int file_openforreading(const std::string &fullname, const FileKind &kind, int &err) {
    const int fd = plat::file_open(fullname, true, false, false, err);
    plat::FileStat st;
    if (fd < 0) {
        // The opener refused it without waiting; say what it is.
        if (err != EISDIR && err != ENODEV) return -1;
        st.exists = true;
        st.folder = err == EISDIR;
        refused(fullname, st, kind);
        return -1;
    }
    struct stat sb;
    st.exists = st.regular = true;
    st.size = ::fstat(fd, &sb) == 0 ? static_cast<uint64_t>(sb.st_size) : 0;
    if (refused(fullname, st, kind)) {
        ::close(fd);
        err = EFBIG;
        return -1;
    }
    return fd;
}

t_sysfile *file_openforreading(const char *name, short path, const FileKind &kind, int *err) {
    int ignored = 0;
    int &e = err ? *err : ignored;
    e = -1;
    if (!name) return nullptr;
    if (path > 0) {
        // An entry of a collective: a window onto the collective's file, or memory.
        t_sysfile *f = nullptr;
        if (path_opensysfile(name, path, &f, PATH_READ_PERM) != 0 || !f) return nullptr;
        plat::FileStat st;
        st.exists = st.regular = true;
        t_ptr_size length = 0;
        sysfile_geteof(f, &length);
        st.size = length;
        if (refused(name, st, kind)) {
            sysfile_close(f);
            e = EFBIG;
            return nullptr;
        }
        e = 0;
        return f;
    }
    char full[MAX_PATH_CHARS];
    if (path_topathname(path, name, full) != 0) return nullptr;
    const int fd = file_openforreading(full, kind, e);
    if (fd < 0) return nullptr;
    t_sysfile *f = sysfile_fromfd(fd);
    if (!f) e = ENOMEM;
    return f;
}

bool file_readwhole(const std::string &fullname, const FileKind &kind, std::vector<char> &out) {
    out.clear();
    int err = 0;
    const int fd = file_openforreading(fullname, kind, err);
    if (fd < 0) return false;
    t_sysfile *f = sysfile_fromfd(fd);
    if (!f) return false;
    t_ptr_size length = 0;
    bool ok = sysfile_geteof(f, &length) == 0;
    if (ok) {
        out.resize(length);
        t_ptr_size count = length;
        ok = sysfile_read(f, &count, out.data()) == 0 && count == length;
    }
    sysfile_close(f);
    if (!ok) out.clear();
    return ok;
}

bool file_mayread(const std::string &fullname, const FileKind &kind) {
    const plat::FileStat st = plat::file_stat(fullname);
    return !st.exists || !refused(fullname, st, kind);
}

}  // namespace rux

using namespace rux;

namespace {

const FileKind &kind_of(long kind) {
    switch (kind) {
    case PATH_KIND_TEXT: return kTextFile;
    case PATH_KIND_PICTURE: return kPictureFile;
    case PATH_KIND_SHADER: return kShaderFile;
    case PATH_KIND_MEDIA: return kMediaFile;
    default: return kDocumentFile;
    }
}

}  // namespace

extern "C" {

RUX_API short path_openkindsysfile(const char *name, short path, t_sysfile **file, long kind) {
    if (!file) return -1;
    int err = 0;
    *file = file_openforreading(name, path, kind_of(kind), &err);
    return *file ? 0 : static_cast<short>(err ? err : -1);
}

RUX_API short path_mayreadfile(const char *fullname, long kind) {
    return fullname && file_mayread(fullname, kind_of(kind)) ? 0 : -1;
}

RUX_API short path_maywritefile(const char *fullname, char *target, long size) {
    if (!fullname || !*fullname) return -1;
    std::string name = fullname;
    if (file_writetarget(name) != 0) return -1;
    if (target) {
        if (size <= 0 || name.size() >= static_cast<size_t>(size)) {
            error("%s: can't write: its name is too long", name.c_str());
            return -1;
        }
        std::memcpy(target, name.c_str(), name.size() + 1);
    }
    return 0;
}

}  // extern "C"
