// Finding files through a search path of 10,000 files, and converting path names; opening a
// document for reading through the check every reader of a named file makes (a plain file of a
// believable size, opened without waiting), beside opening it plainly; saving a small document,
// beside the check alone every writer makes of the file it replaces (a plain file, a link
// followed), which should cost no more than 2 % of the save.
//
// This build has no fast file-name cache yet, so a lookup walks the folders of the search list
// and asks the file system in each until the file is found.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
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

// A patcher document of 20 boxes, some 4 KB of text: the smaller the document, the larger the
// check's share of its save.
t_dictionary *small_patcher() {
    t_dictionary *d = dictionary_new();
    t_dictionary *patcher = dictionary_new();
    t_atom rect[4];
    for (int i = 0; i < 4; ++i) atom_setlong(rect + i, 100 * (i + 1));
    dictionary_appendatoms(patcher, gensym("rect"), 4, rect);
    t_atomarray *boxes = atomarray_new(0, nullptr);
    for (int i = 0; i < 20; ++i) {
        t_dictionary *box = dictionary_new();
        t_dictionary *inner = dictionary_new();
        dictionary_appendsym(inner, gensym("id"), gensym(("obj-" + std::to_string(i)).c_str()));
        dictionary_appendsym(inner, gensym("maxclass"), gensym("newobj"));
        dictionary_appendsym(inner, gensym("text"), gensym(("print box" + std::to_string(i)).c_str()));
        dictionary_appendlong(inner, gensym("numinlets"), 1);
        dictionary_appendlong(inner, gensym("numoutlets"), 0);
        t_atom at[4];
        for (int k = 0; k < 4; ++k) atom_setlong(at + k, 20 * i + k);
        dictionary_appendatoms(inner, gensym("patching_rect"), 4, at);
        dictionary_appenddictionary(box, gensym("box"), reinterpret_cast<t_object *>(inner));
        t_atom a;
        atom_setobj(&a, box);
        atomarray_appendatom(boxes, &a);
    }
    dictionary_appendatomarray(patcher, gensym("boxes"), reinterpret_cast<t_object *>(boxes));
    dictionary_appenddictionary(d, gensym("patcher"), reinterpret_cast<t_object *>(patcher));
    return d;
}

struct SavedDocument {
    SavedDocument() : folder(plat::private_temp_folder("rux-bench")), name(folder + "/saved.ruxpat"), patcher(small_patcher()) {
        dictionary_write(patcher, name.c_str(), 0);
    }
    ~SavedDocument() {
        object_free(patcher);
        plat::folder_remove_all(folder);
    }
    std::string folder, name;
    t_dictionary *patcher;
};

const SavedDocument &saved_document() {
    static const SavedDocument document;
    return document;
}

// The save as a document window makes it: JSON text into a temporary file beside the document,
// flushed to the disk and renamed over it, the target checked first.
void BM_SaveDocument(benchmark::State &state) {
    const SavedDocument &doc = saved_document();
    for (auto _ : state) {
        if (dictionary_write(doc.patcher, doc.name.c_str(), 0) != 0) {
            state.SkipWithError("the document was not saved");
            break;
        }
    }
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMicrosecond);

// The writers' check alone, on the same document.
void BM_WriteTargetCheck(benchmark::State &state) {
    const SavedDocument &doc = saved_document();
    for (auto _ : state) {
        std::string target = doc.name;
        if (rux::file_writetarget(target) != 0) {
            state.SkipWithError("the document was refused");
            break;
        }
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_WriteTargetCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
