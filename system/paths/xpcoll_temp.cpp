// The private folder that libraries of collectives are written into, so that the platform's
// loader can load them by their full names. The folder is made with mkdtemp (mode 0700) when
// first needed; nothing is added to the library search path.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "rux_path.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/loading/loader.h"
#include "platform/plat_file.h"
#include "system/info/sysinfo_appname.h"
#include "xpcoll.h"

namespace {

// Guards g_folder, which is read and changed only with this lock held.
std::mutex g_mutex;
std::string g_folder;  // empty until made

// The directory reader also stores this type for entries written as "xdll".
const t_fourcc kExternal = FOURCC('i', 'L', 'a', 'F');

// The executable's file name without its extension, for the folder's name.
std::string folder_prefix() {
    std::string name = rux::sysinfo_exefilename();
    size_t dot = name.find_last_of('.');
    // A dot in first place is part of the name, not an extension: "tool.exe" gives "tool", while
    // ".tool" stays whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name.empty() ? std::string("rux") : name;
}

// Writes the bytes to folder/name, replacing an old file only once the new one is complete.
int write_replacing(const std::string &folder, const std::string &name, const char *data, size_t size) {
    std::string final_name = folder + "/" + name;
    // The partial file lies in the same folder, so the rename stays within one file system and
    // replaces the old name in one step. A library already mapped from the old file keeps its
    // contents.
    std::string temp = folder + "/." + name + ".part";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (fd < 0) return errno;
    size_t done = 0;
    while (done < size) {
        // A write may take only part of the data, so the loop continues from what is done: after
        // 4096 of 10000 bytes, the next call starts at 4096. An interrupted call is simply
        // repeated.
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close and unlink can change errno.
            int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return err;
        }
        done += static_cast<size_t>(n);
    }
    // Some write errors appear only at close, so a failed close prevents the rename and the old
    // file stays in place.
    if (::close(fd) != 0 || ::rename(temp.c_str(), final_name.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return err ? err : EIO;
    }
    return 0;
}

// Reads an entry whole; null when it cannot be read.
char *read_entry(t_xpcentry *e, t_ptr_size &size) {
    // Opening through xpcentry_open means an encrypted entry arrives decrypted. Its length may
    // then differ from the entry's size field, so it is asked from the handle. The caller frees
    // the returned bytes with sysmem_freeptr.
    t_sysfile *f = nullptr;
    if (rux::xpcentry_open(e, &f) != 0 || !f) return nullptr;
    char *bytes = nullptr;
    t_rux_err err = sysfile_readtoptr(f, &bytes);
    size = 0;
    if (!err && bytes) sysfile_geteof(f, &size);
    sysfile_close(f);
    if (err) {
        if (bytes) sysmem_freeptr(bytes);
        return nullptr;
    }
    return bytes;
}

}  // namespace

namespace rux {

// The name is later appended to the folder and a slash, so a separator or ".." would lead out of
// the folder: "lib.so" passes, "a/lib.so" does not.
bool xpcoll_plainname(const char *name) {
    if (!name || !*name) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "/\\:") == nullptr;
}

std::string xpcoll_tempfolder() {
    // Held while the folder is made, so two threads cannot make two. A failure leaves g_folder
    // empty and the next call tries again.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_folder.empty()) g_folder = plat::private_temp_folder(folder_prefix());
    return g_folder;
}

void xpcoll_writelibrary(t_xpcoll *x, t_xpcentry *e) {
    const char *shown = e->filename ? e->filename->name : "";
    if (!e->lname || !xpcoll_plainname(e->lname->name)) {
        error("%s: refusing to write library %s: not a plain file name", x->name->name, shown);
        return;
    }
    std::string folder = xpcoll_tempfolder();
    if (folder.empty()) {
        error("xpcoll: no temp folder available.");
        return;
    }
    t_ptr_size size = 0;
    char *bytes = read_entry(e, size);
    if (!bytes) {
        error("%s: can't read library %s", x->name->name, shown);
        return;
    }
    int err = write_replacing(folder, e->lname->name, bytes, size);
    sysmem_freeptr(bytes);
    if (err) {
        error("%s: can't read library %s", x->name->name, shown);
        return;
    }
    // Loaded now, by its full name: externals that need it then find it already loaded.
    std::string full = folder + "/" + e->lname->name;
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, instead of at a
    // first call.
    if (!dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        // Asked once and kept, since dlerror clears its message when read.
        const char *why = dlerror();
        error("%s: can't load library %s: %s", x->name->name, shown, why ? why : "");
    }
}

short xpcoll_loadexternal(short path, const char *name, t_symbol *classname) {
    if (path <= 0 || !name) return -1;
    t_xpcoll *x = xpcoll_frompath(path);
    if (!x) return -1;
    t_symbol *lname = gensym(xpcoll_lower(name).c_str());
    t_xpcentry *entry = nullptr;
    // Unlike a lookup by name, this search ignores the hidden flag and passes over entries of the
    // same name with another type.
    for (t_xpcentry *e : xpcoll_entries(x))
        if (e->lname == lname && e->type == kExternal) {
            entry = e;
            break;
        }
    if (!entry) return -1;
    if (!xpcoll_plainname(name)) {
        error("%s: refusing to write external %s: not a plain file name", x->name->name, name);
        return -1;
    }
    // Keeps the collective and its entries alive until loading is over; the reference held by the
    // open entry ends inside read_entry. Every path below must reach the matching dereference.
    xpcoll_reference(x);
    t_ptr_size size = 0;
    char *bytes = read_entry(entry, size);
    short result = -1;
    std::string folder = bytes ? xpcoll_tempfolder() : std::string();
    if (!bytes) {
        error("%s: can't read library %s", x->name->name, name);
    } else if (folder.empty()) {
        error("xpcoll: no temp folder available.");
    } else if (int err = write_replacing(folder, name, bytes, size)) {
        error("%s: error %d writing external %s", x->name->name, err, name);
    } else {
        short written = 0;
        char leaf[MAX_FILENAME_CHARS];
        std::string full = folder + "/" + name;
        // The loader takes a path id and a leaf name, so the full name is split first.
        if (path_frompathname(full.c_str(), &written, leaf) == 0)
            result = loader_loadexternal(leaf, written, classname);
    }
    if (bytes) sysmem_freeptr(bytes);
    xpcoll_dereference(x);
    return result;
}

}  // namespace rux

extern "C" {

RUX_API void xpcoll_cleartempfolder(void) {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Emptied under the lock, with the slow removal done outside it. A later xpcoll_tempfolder
        // makes a new folder.
        folder.swap(g_folder);
    }
    if (!folder.empty()) plat::folder_remove_all(folder);
}

}  // extern "C"
