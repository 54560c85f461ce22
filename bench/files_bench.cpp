// Finding files through a search path of 10,000 files, and converting path names; opening a
// document for reading through the check every reader of a named file makes (a plain file of a
// believable size, opened without waiting), beside opening it plainly.
//
// This build has no fast file-name cache yet, so a lookup walks the folders of the search list
// and asks the file system in each until the file is found.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "rux.h"
#include "platform/plat_file.h"
#include "system/files/fileread.h"
#include "system/paths/locatefile.h"
#include "system/paths/path.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

// 100 folders of 100 files each, in the search list; removed at exit.
class SearchTree {
public:
    SearchTree() : root_(plat::private_temp_folder("rux-bench")) {
        for (int f = 0; f < kFolders; ++f) {
            char folder[32];
            std::snprintf(folder, sizeof(folder), "/folder%03d", f);
            plat::folder_create(root_ + folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                std::ofstream(root_ + folder + "/" + name(f * kFilesPerFolder + i)) << "x";
            }
        }
        rux::pathlist_clear(rux::pathlist_search());
        path_build(rux::pathlist_search(), rux::pathtable_idfor(root_), 1);
    }
    ~SearchTree() { plat::folder_remove_all(root_); }
    static std::string name(int n) {
        char text[32];
        std::snprintf(text, sizeof(text), "file%05d.txt", n);
        return text;
    }

private:
    std::string root_;
};

SearchTree &tree() {
    static SearchTree t;
    return t;
}

void lookup(benchmark::State &state, int first, int step) {
    tree();
    int n = first;
    char name[MAX_PATH_CHARS];
    for (auto _ : state) {
        std::snprintf(name, sizeof(name), "%s", SearchTree::name(n).c_str());
        short path = 0;
        t_fourcc type = 0;
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) state.SkipWithError("not found");
        n = (n + step) % (kFolders * kFilesPerFolder);
    }
    state.SetItemsProcessed(state.iterations());
}

// Names spread over the whole search path: on average half the folders are asked.
void BM_LocateThroughSearchPathSpread(benchmark::State &state) { lookup(state, 0, 7919); }
BENCHMARK(BM_LocateThroughSearchPathSpread)->Unit(benchmark::kMicrosecond);

// Names in the first folder of the search path.
void BM_LocateThroughSearchPathFirstFolder(benchmark::State &state) { lookup(state, 0, 0); }
BENCHMARK(BM_LocateThroughSearchPathFirstFolder)->Unit(benchmark::kMicrosecond);

// A name that is nowhere: every folder is asked.
void BM_LocateThroughSearchPathMissing(benchmark::State &state) {
    tree();
    char name[MAX_PATH_CHARS];
    for (auto _ : state) {
        std::snprintf(name, sizeof(name), "nowhere.txt");
        short path = 0;
        t_fourcc type = 0;
        benchmark::DoNotOptimize(locatefile_extended(name, &path, &type, nullptr, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocateThroughSearchPathMissing)->Unit(benchmark::kMicrosecond);

void BM_PathNameconformRelative(benchmark::State &state) {
    char full[MAX_PATH_CHARS], out[MAX_PATH_CHARS];
    path_topathname(path_getapppath(), "", full);
    std::string name = std::string(full) + "/patches/examples/a.ruxpat";
    for (auto _ : state) benchmark::DoNotOptimize(path_nameconform(name.c_str(), out, PATH_STYLE_OWN, PATH_TYPE_RELATIVE));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathNameconformRelative);

// One small document in a folder of its own (removed at exit), opened and closed again.
struct SmallDocument {
    SmallDocument() : folder(plat::private_temp_folder("rux-bench")), name(folder + "/small.json") {
        std::ofstream(name) << "{\"patcher\":{}}";
    }
    ~SmallDocument() { plat::folder_remove_all(folder); }
    std::string folder, name;
};

const std::string &small_document() {
    static const SmallDocument document;
    return document.name;
}

void BM_OpenDocumentChecked(benchmark::State &state) {
    int err = 0;
    for (auto _ : state) {
        const int fd = rux::file_openforreading(small_document(), rux::kDocumentFile, err);
        if (fd < 0) {
            state.SkipWithError("the document did not open");
            break;
        }
        plat::file_close(fd);
    }
}
BENCHMARK(BM_OpenDocumentChecked)->Unit(benchmark::kMicrosecond);

void BM_OpenDocumentPlainly(benchmark::State &state) {
    for (auto _ : state) {
        std::FILE *f = std::fopen(small_document().c_str(), "rb");
        if (!f) {
            state.SkipWithError("the document did not open");
            break;
        }
        std::fclose(f);
    }
}
BENCHMARK(BM_OpenDocumentPlainly)->Unit(benchmark::kMicrosecond);

}  // namespace
