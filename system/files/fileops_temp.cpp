// The private temporary folder and the temporary copies made in it, deleted at quit.
#include <mutex>
#include <string>
#include <vector>

#include "rux_quittask.h"
#include "rux_symbol.h"
#include "rux_notify.h"
#include "platform/plat_file.h"
#include "fileops.h"
#include "system/paths/path.h"

using namespace rux;

namespace {

// Keeps one private temporary folder, made on first demand, and fills it with uniquely named
// copies that are deleted at quit. Making the folder also installs the quit task, and each
// finished copy is listed in g_files for that task to delete. g_mutex guards the folder's name,
// its id and the list; copying and deleting run outside it.
struct TempFile {
    std::string name;
    short path;
};

std::mutex g_mutex;
std::string g_folder;  // empty until first needed
short g_folderid = 0;
std::vector<TempFile> g_files;

void *deletetempfiles_task(void *) {
    path_deletetempfiles();
    return nullptr;
}

// The suffix of a name without its leading dots ("" when it has none).
std::string bare_suffix(const std::string &name) {
    // "a.tar.gz" gives "gz", while "a." gives an empty text because nothing follows its dot.
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return std::string();
    std::string suffix = name.substr(dot);
    size_t first = suffix.find_first_not_of('.');
    return first == std::string::npos ? std::string() : suffix.substr(first);
}

}  // namespace

namespace rux {

void path_deletetempfiles() {
    std::vector<TempFile> files;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The state is taken over under the lock and deleted after it. A second call finds nothing
        // to do, and a later request makes a new folder with its own quit task.
        files.swap(g_files);
        folder.swap(g_folder);
        g_folderid = 0;
    }
    // The copies go first, while the folder that their ids name still exists.
    for (const TempFile &f : files) path_deletefile(f.name.c_str(), f.path);
    if (!folder.empty()) plat::folder_remove_all(folder);
}

}  // namespace rux

extern "C" {

RUX_API short path_gettempfolder(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_folder.empty()) {
        std::string made = plat::private_temp_folder("rux");
        if (made.empty()) return 0;
        g_folder = made;
        g_folderid = 0;
        quittask_install(reinterpret_cast<t_method>(deletetempfiles_task), nullptr);
    }
    // If no id could be had last time, the folder is kept and only the id is asked for again.
    if (!g_folderid) g_folderid = pathtable_idfor(g_folder);
    return g_folderid;
}

RUX_API short path_copytotempfile(short path, const char *name, short *temppath, char *tempname) {
    if (!name || !temppath || !tempname) return -1;
    t_sysfile *src = nullptr;
    // The source is opened first, so an unreadable one leaves no temporary file behind.
    if (path_opensysfile(name, path, &src, PATH_READ_PERM) != 0 || !src) return -1;
    t_fileinfo info{};
    path_fileinfo(name, path, &info);
    short folder = path_gettempfolder();
    std::string unique = std::string(symbol_unique()->name) + "." + bare_suffix(name);
    t_sysfile *dst = nullptr;
    if (!folder || path_createsysfile(unique.c_str(), folder, info.type, &dst) != 0 || !dst) {
        sysfile_close(src);
        return -1;
    }
    t_rux_err err = sysfile_spoolcopy(src, dst, 0);
    sysfile_close(src);
    sysfile_close(dst);
    if (err) {
        // Both handles are closed by now, and the partial copy is not yet listed, so it has to be
        // deleted here.
        path_deletefile(unique.c_str(), folder);
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_files.push_back({unique, folder});
    }
    *temppath = folder;
    // tempname must have room for 256 bytes.
    path_copyout(unique, tempname, 256);
    return 0;
}

}  // extern "C"
