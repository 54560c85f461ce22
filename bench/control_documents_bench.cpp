// The control object's messages that open patchers by name, write device files and show jargon,
// headless: "openfilefront" of a name already open (goal 2 us), "openfile" and "closefile" of a
// 100-box patcher beside loading and freeing the same file (goal 1.1 times), "makeamp" of a 10 MB
// patcher beside copying the file with the standard library (goal 1.5 times) and "jargon" of a
// word among 10,000 (goal 2 us). Each pair runs in the same program, one after the other.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_loader.h"
#include "patcher_chain_bench.h"
#include "platform/plat_file.h"

namespace {

t_object *control() { return static_cast<t_object *>(gensym("rux")->thing); }

void send(const char *selector, std::vector<t_atom> args) {
    typedmess(control(), gensym(selector), static_cast<short>(args.size()), args.data());
}

t_atom sym(const std::string &s) {
    t_atom a;
    atom_setsym(&a, gensym(s.c_str()));
    return a;
}

// A folder of its own with one generated file, removed at the end.
struct Scratch {
    explicit Scratch(const char *leaf, const std::string &text)
        : folder(plat::private_temp_folder("rux-bench")), file(folder + "/" + leaf) {
        std::ofstream(file, std::ios::binary) << text;
    }
    ~Scratch() { plat::folder_remove_all(folder); }
    std::string folder, file;
};

// A box that remembers the patcher it was made in: the patcher of "openfilefront" is bound to
// no name.
t_object *g_frontpatcher = nullptr;

void front_class() {
    static t_class *c = [] {
        t_class *k = class_new("benchfront",
                               reinterpret_cast<t_method>(+[](t_symbol *, long, t_atom *) -> void * {
                                   g_frontpatcher = static_cast<t_object *>(gensym("#P")->thing);
                                   return object_alloc(class_findbyname(gensym("box"), gensym("benchfront")));
                               }),
                               nullptr, sizeof(t_object), nullptr, A_GIMME, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    (void)c;
}

void OpenfilefrontOfAnOpenName(benchmark::State &state) {
    front_class();
    Scratch scratch("front.ruxpat",
                    "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,800,600],\"boxes\":[{\"box\":{\"ruxclass\":"
                    "\"newobj\",\"text\":\"benchfront\",\"id\":\"obj-1\",\"patching_rect\":[10,10,60,20]}}],"
                    "\"lines\":[]}}");
    const std::vector<t_atom> args = {sym("bench_front"), sym(scratch.file)};
    g_frontpatcher = nullptr;
    send("openfilefront", args);
    if (!g_frontpatcher) {
        state.SkipWithError("the patcher did not open");
        return;
    }
    for (auto _ : state) send("openfilefront", args);
    state.counters["goal_us"] = 2;
    // Freed, the patcher leaves the table of names opened in front.
    object_free(g_frontpatcher);
}
BENCHMARK(OpenfilefrontOfAnOpenName)->Unit(benchmark::kMicrosecond);

// S2's reference: the same 100-box file loaded and freed.
void LoadAndFree100Boxes(benchmark::State &state) {
    benchchain::link_class();
    Scratch scratch("hundred.ruxpat", benchchain::chain(100));
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(scratch.file.c_str(), &path, name) != 0) {
        state.SkipWithError("no path for the generated patcher");
        return;
    }
    for (auto _ : state) {
        void *p = fileload(name, path);
        if (!p) {
            state.SkipWithError("the patcher did not load");
            break;
        }
        freeobject(static_cast<t_object *>(p));
    }
}
BENCHMARK(LoadAndFree100Boxes)->Unit(benchmark::kMicrosecond);

void OpenfileClosefile100Boxes(benchmark::State &state) {
    benchchain::link_class();
    Scratch scratch("hundred.ruxpat", benchchain::chain(100));
    const std::vector<t_atom> open = {sym("bench_byname"), sym(scratch.file)};
    const std::vector<t_atom> close = {sym("bench_byname")};
    for (auto _ : state) {
        send("openfile", open);
        if (!gensym("bench_byname")->thing) {
            state.SkipWithError("the patcher did not open");
            break;
        }
        send("closefile", close);
    }
    state.counters["goal_x_loadfree"] = 1.1;
}
BENCHMARK(OpenfileClosefile100Boxes)->Unit(benchmark::kMicrosecond);

constexpr size_t kDeviceSource = 10u << 20;

// The reference: the standard library copying the 10 MB file.
void CopyFile10MB(benchmark::State &state) {
    Scratch scratch("big.ruxpat", std::string(kDeviceSource, 'p'));
    const std::string copy = scratch.folder + "/big.copy";
    for (auto _ : state)
        std::filesystem::copy_file(scratch.file, copy, std::filesystem::copy_options::overwrite_existing);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDeviceSource));
}
BENCHMARK(CopyFile10MB)->Unit(benchmark::kMillisecond);

void Makeamp10MB(benchmark::State &state) {
    Scratch scratch("big.ruxpat", std::string(kDeviceSource, 'p'));
    const std::vector<t_atom> args = {sym("audio"), sym(scratch.file)};
    for (auto _ : state) send("makeamp", args);
    if (plat::file_stat(scratch.folder + "/big.amp").size != kDeviceSource + 20)
        state.SkipWithError("the device file was not written");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDeviceSource));
    state.counters["goal_x_copy"] = 1.5;
}
BENCHMARK(Makeamp10MB)->Unit(benchmark::kMillisecond);

void JargonAmong10000Words(benchmark::State &state) {
    send("killjargon", {});
    for (int i = 0; i < 10000; ++i)
        send("definejargon", {sym("word" + std::to_string(i)), sym("the text that explains word " + std::to_string(i))});
    const std::vector<t_atom> asked = {sym("word7919")};
    for (auto _ : state) send("jargon", asked);
    send("killjargon", {});
    state.counters["goal_us"] = 2;
}
BENCHMARK(JargonAmong10000Words)->Unit(benchmark::kMicrosecond);

}  // namespace
