// The folder watch shared by the watchers of one folder: one platform watch per folder, and the
// watcher thread that turns every change into the qelems of that folder's watchers, so that
// the main thread runs each watcher's change handler once however many changes came.
#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "rux_post.h"
#include "platform/plat_inotify.h"
#include "filewatcher.h"
#include "system/paths/path.h"

namespace {

struct FolderRecord {
    int watch = -1;  // the platform's watch, -1 until made
    short path = 0;
    long bytes = 0;  // a running count of notifications (not read)
    std::vector<t_filewatcher *> watchers;
};

// Records by path id (main thread). The watcher lists and the map by watch id are shared with
// the watcher thread under g_lock; qelems are set under it, so a watcher taken out of its list
// is never touched again by the thread.
std::unordered_map<short, FolderRecord *> g_records;
std::mutex *g_lock = new std::mutex;
std::unordered_map<int, std::vector<FolderRecord *>> *g_bywatch = new std::unordered_map<int, std::vector<FolderRecord *>>;

void notify_record(FolderRecord *r) {
    for (t_filewatcher *w : r->watchers) qelem_set(w->qelem);
    ++r->bytes;
}

// The watcher thread: a folder changed (or, with -1, any may have).
void changed(int watch) {
    std::lock_guard<std::mutex> lock(*g_lock);
    if (watch < 0) {
        for (auto &kv : *g_bywatch)
            for (FolderRecord *r : kv.second) notify_record(r);
        return;
    }
    auto it = g_bywatch->find(watch);
    if (it == g_bywatch->end()) return;
    for (FolderRecord *r : it->second) notify_record(r);
}

// Starts the platform's watch of the record's folder. A folder that cannot be watched stays
// registered but silent.
void begin_watch(FolderRecord *r) {
    std::string folder;
    if (!rux::pathtable_fullname(r->path, folder)) return;
    int err = 0;
    int watch = plat::folderwatch_add(folder, err);
    if (watch < 0) {
        error("folderwatcher_beginproc: error %d calling CreateFile", err);
        return;
    }
    std::lock_guard<std::mutex> lock(*g_lock);
    r->watch = watch;
    (*g_bywatch)[watch].push_back(r);
}

void end_watch(FolderRecord *r) {
    int watch = -1;
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(*g_lock);
        watch = r->watch;
        r->watch = -1;
        auto it = g_bywatch->find(watch);
        if (it != g_bywatch->end()) {
            auto &list = it->second;
            list.erase(std::remove(list.begin(), list.end(), r), list.end());
            if (list.empty()) {
                g_bywatch->erase(it);
                last = true;
            }
        }
    }
    // Two path ids of one folder share the platform's watch: the last one ends it.
    if (watch >= 0 && last)
        if (int err = plat::folderwatch_remove(watch)) error("folderwatcher_endproc: error %d calling CancelIo", err);
}

}  // namespace

namespace rux {

void folderwatch_begin(short path, t_filewatcher *watcher) {
    FolderRecord *&r = g_records[path];
    bool fresh = r == nullptr;
    if (fresh) {
        r = new FolderRecord;
        r->path = path;
    }
    {
        std::lock_guard<std::mutex> lock(*g_lock);
        r->watchers.push_back(watcher);
    }
    int err = 0;
    if (!plat::folderwatch_start(changed, err)) {
        error("folderwatcher_begin: error getting thread handle");
        return;
    }
    if (fresh) begin_watch(r);
}

void folderwatch_end(short path, t_filewatcher *watcher) {
    auto it = g_records.find(path);
    if (it == g_records.end()) return;
    FolderRecord *r = it->second;
    bool empty = false;
    {
        std::lock_guard<std::mutex> lock(*g_lock);
        auto &list = r->watchers;
        list.erase(std::remove(list.begin(), list.end(), watcher), list.end());
        empty = list.empty();
    }
    if (!empty) return;
    g_records.erase(it);
    end_watch(r);
    delete r;
}

long folderwatch_count() { return static_cast<long>(g_records.size()); }

}  // namespace rux
