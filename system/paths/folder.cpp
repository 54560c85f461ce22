// Folder iteration: every entry of a folder read at once, sorted by name without regard to
// ASCII case, and handed out one at a time with its type. The walks that stop on a quit read a
// large folder a few hundred entries at a time, asking between them.
#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "platform/threads/plat_quit.h"
#include "system/files/fileformat.h"
#include "system/files/fileops.h"
#include "path.h"

namespace {

const t_fourcc kFolderType = FOURCC('f', 'o', 'l', 'd');

struct Entry {
    bool folder = false;
    bool typed = false;  // the type has been computed
    t_fourcc type = 0;
    std::string fullname;
    std::string leaf;
};

bool caseblind_less(const std::string &a, const std::string &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        unsigned char lx = static_cast<unsigned char>(x), ly = static_cast<unsigned char>(y);
        if (lx >= 'A' && lx <= 'Z') lx = static_cast<unsigned char>(lx - 'A' + 'a');
        if (ly >= 'A' && ly <= 'Z') ly = static_cast<unsigned char>(ly - 'A' + 'a');
        return lx < ly;
    });
}

}  // namespace

struct t_folderiter {
    Entry current;
    t_pathspec rec;
    long counter = 1;
    long subfolders = 0;
    std::mutex lock;  // guards the entries not yet handed out
    std::vector<Entry> entries;
    size_t next = 0;
};

namespace {

// Every entry of the folder, looked at and sorted; with `stop`, nothing once `stop` answers true,
// which is asked after every few hundred entries read and again after as many looked at.
t_folderiter *open_folder(short path, bool (*stop)()) {
    if (path > 0) return nullptr;
    t_pathspec *rec = path_indexlookup(path);
    if (!rec || !rec->name) return nullptr;
    std::string folder = rec->name->name;
    std::vector<std::string> names;
    if (!plat::folder_list(folder, names, stop)) return nullptr;
    auto *iter = new t_folderiter;
    iter->rec = *rec;
    for (size_t i = 0; i < names.size(); ++i) {
        if (stop && (i + 1) % plat::kListingBatch == 0 && stop()) {
            delete iter;
            return nullptr;
        }
        const std::string &n = names[i];
        if (n == ".DS_Store") continue;
        Entry e;
        e.leaf = n;
        e.fullname = folder == "/" ? "/" + n : folder + "/" + n;
        plat::FileStat st = plat::file_stat(e.fullname);
        if (!st.exists) continue;  // a link to nothing cannot be resolved
        e.folder = st.folder;
        iter->entries.push_back(std::move(e));
    }
    std::sort(iter->entries.begin(), iter->entries.end(),
              [](const Entry &a, const Entry &b) { return caseblind_less(a.leaf, b.leaf); });
    return iter;
}

}  // namespace

namespace rux {

t_folderiter *path_openfolder_unlessquitting(short path) { return open_folder(path, plat::quit_underway); }

}  // namespace rux

extern "C" {

RUX_API t_folderiter *path_openfolder(short path) { return open_folder(path, nullptr); }

RUX_API short path_foldernextfile(t_folderiter *iter, t_fourcc *type, char *name, short flags) {
    if (!iter) return 0;
    Entry entry;
    {
        std::lock_guard<std::mutex> guard(iter->lock);
        if (iter->next >= iter->entries.size()) return 0;
        entry = std::move(iter->entries[iter->next++]);
    }
    if (!entry.typed) {
        if (entry.folder) entry.type = kFolderType;
        else fileformat_gettype(&entry.type, entry.leaf.c_str(), iter->rec.id, nullptr, 0, (flags & 2) ? 1 : 0);
        entry.typed = true;
    }
    if (entry.folder) ++iter->subfolders;
    ++iter->counter;
    if (type) *type = entry.type;
    if (name) rux::path_copyout(entry.leaf, name, MAX_FILENAME_CHARS);
    iter->current = std::move(entry);
    return 1;
}

RUX_API void path_closefolder(t_folderiter *iter) { delete iter; }

}  // extern "C"
