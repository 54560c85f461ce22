// Opening generated patchers of object boxes chained by patch cords: from fileload to the end of
// the loadbang that follows the load, headless. The boxes hold a small test class with one inlet
// and one outlet.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "rux.h"
#include "rux_loader.h"
#include "platform/plat_file.h"

namespace {

struct t_link {
    t_object ob;
};

t_class *link_class() {
    static t_class *c = [] {
        t_class *k = class_new("benchlink",
                               reinterpret_cast<t_method>(+[](t_symbol *, long, t_atom *) -> void * {
                                   auto *x = static_cast<t_link *>(object_alloc(link_class()));
                                   if (x) outlet_new(x, nullptr);
                                   return x;
                               }),
                               nullptr, sizeof(t_link), nullptr, A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_link *) -> void * { return nullptr; }), "loadbang", A_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// A patcher of n boxes, each joined to the next.
std::string chain(long n) {
    std::string text = "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,800,600],\"boxes\":[";
    for (long i = 0; i < n; ++i) {
        text += i ? "," : "";
        text += "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"benchlink\",\"id\":\"obj-" + std::to_string(i + 1) +
                "\",\"numinlets\":1,\"numoutlets\":1,\"patching_rect\":[" + std::to_string(10 + (i % 40) * 20) + "," +
                std::to_string(10 + (i / 40) * 30) + ",60,20]}}";
    }
    text += "],\"lines\":[";
    for (long i = 0; i + 1 < n; ++i) {
        text += i ? "," : "";
        text += "{\"patchline\":{\"source\":[\"obj-" + std::to_string(i + 1) + "\",0],\"destination\":[\"obj-" +
                std::to_string(i + 2) + "\",0],\"hidden\":0,\"midpoints\":[]}}";
    }
    return text + "]}}";
}

void BM_FileloadChain(benchmark::State &state) {
    link_class();
    const long n = state.range(0);
    const std::string folder = plat::private_temp_folder("rux-bench");
    const std::string file = folder + "/chain.ruxpat";
    std::ofstream(file) << chain(n);
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(file.c_str(), &path, name) != 0) {
        state.SkipWithError("no path for the generated patcher");
        return;
    }
    for (auto _ : state) {
        void *p = fileload(name, path);
        if (!p) {
            state.SkipWithError("the patcher did not load");
            break;
        }
        state.PauseTiming();
        freeobject(p);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    plat::folder_remove_all(folder);
}
BENCHMARK(BM_FileloadChain)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
