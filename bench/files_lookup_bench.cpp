// Start-up scan of a search path of 10,000 files, and file lookups through the fast cache of
// the search path and, without it, through the folders on disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "rux.h"
#include "platform/plat_file.h"
#include "system/paths/locatefile.h"
#include "system/paths/path.h"
#include "system/paths/pathcache.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kFiles = kFolders * kFilesPerFolder;

// 100 folders of 100 files each below one root; removed at exit.
class Tree {
public:
    Tree() : root_(plat::private_temp_folder("rux-lookup-bench")) {
        for (int f = 0; f < kFolders; ++f) {
            char folder[32];
            std::snprintf(folder, sizeof(folder), "/folder%03d", f);
            plat::folder_create(root_ + folder);
            for (int i = 0; i < kFilesPerFolder; ++i) std::ofstream(root_ + folder + "/" + name(f * kFilesPerFolder + i)) << "x";
        }
        id_ = rux::pathtable_idfor(root_);
    }
    ~Tree() { plat::folder_remove_all(root_); }
    static std::string name(int n) {
        char text[32];
        std::snprintf(text, sizeof(text), "file%05d.txt", n);
        return text;
    }
    short id() const { return id_; }

private:
    std::string root_;
    short id_ = 0;
};

Tree &tree() {
    static Tree t;
    return t;
}

// The tree in the search list (once).
void searched() {
    static bool done = [] {
        path_build(rux::pathlist_search(), tree().id(), 1);
        return true;
    }();
    (void)done;
}

// Adding the tree to the search list: the folders are scanned, watched and their files cached.
void BM_SearchPathScan10000(benchmark::State &state) {
    short root = tree().id();
    for (auto _ : state) {
        path_build(rux::pathlist_search(), root, 1);
        state.PauseTiming();
        path_removepath(root);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_SearchPathScan10000)->Unit(benchmark::kMillisecond);

// Building the cache at start-up over a search list that holds the tree.
void BM_PathCacheInit10000(benchmark::State &state) {
    searched();
    for (auto _ : state) {
        rux::pathcache_free();
        pathcache_init();
        benchmark::DoNotOptimize(rux::pathcache_count());  // the folders are read at first use
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_PathCacheInit10000)->Unit(benchmark::kMillisecond);

void lookup(benchmark::State &state, bool cached, bool typed) {
    searched();
    if (!rux::pathcache_exists()) pathcache_init();
    rux::pathcache_free();
    if (cached) pathcache_init();
    rux::locatefile_setuseslowbutcompletesearching(cached ? 0 : 1);
    const t_fourcc types[] = {FOURCC('J', 'S', 'O', 'N'), FOURCC('T', 'E', 'X', 'T')};
    int n = 0;
    char name[MAX_PATH_CHARS];
    for (auto _ : state) {
        std::string want = Tree::name(n);
        if (typed) want.resize(want.size() - 4);  // found by suffix trials or base name
        std::snprintf(name, sizeof(name), "%s", want.c_str());
        short path = 0;
        t_fourcc type = 0;
        if (locatefile_extended(name, &path, &type, typed ? types : nullptr, typed ? 2 : 0) != 0)
            state.SkipWithError("not found");
        n = (n + 7919) % kFiles;
    }
    rux::locatefile_setuseslowbutcompletesearching(0);
    if (!rux::pathcache_exists()) pathcache_init();
    state.SetItemsProcessed(state.iterations());
}

// Names spread over the whole search path.
void BM_LookupCached(benchmark::State &state) { lookup(state, true, false); }
BENCHMARK(BM_LookupCached)->Unit(benchmark::kMicrosecond);
void BM_LookupCachedByBaseName(benchmark::State &state) { lookup(state, true, true); }
BENCHMARK(BM_LookupCachedByBaseName)->Unit(benchmark::kMicrosecond);
void BM_LookupUncached(benchmark::State &state) { lookup(state, false, false); }
BENCHMARK(BM_LookupUncached)->Unit(benchmark::kMicrosecond);
void BM_LookupUncachedByBaseName(benchmark::State &state) { lookup(state, false, true); }
BENCHMARK(BM_LookupUncachedByBaseName)->Unit(benchmark::kMicrosecond);

// A name that is nowhere.
void BM_LookupMissingCached(benchmark::State &state) {
    searched();
    if (!rux::pathcache_exists()) pathcache_init();
    char name[MAX_PATH_CHARS];
    for (auto _ : state) {
        std::snprintf(name, sizeof(name), "nowhere.txt");
        short path = 0;
        t_fourcc type = 0;
        benchmark::DoNotOptimize(locatefile_extended(name, &path, &type, nullptr, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupMissingCached)->Unit(benchmark::kMicrosecond);

}  // namespace
