// Opening large and unusual documents headless, from fileload to the end of the loadbang that
// follows: a document of n object boxes in pairs joined by n/2 + 1 cords, whose loadbang shows a
// result (the goal: 100,000 boxes within 3 s, memory growing in step with the boxes); a
// placeholder whose cords name its inlet and outlet 2,047; and 10,000 cords fanning out of one
// outlet. The first benchmarks open the document again and again in one process, on memory the
// earlier loads left; the program itself, started on the document, opens it on fresh memory,
// which is the figure a user sees.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>

#include "rux.h"
#include "rux_loader.h"
#include "kernel/memory/sysmem.h"
#include "platform/plat_file.h"
#include "tests/common/program_run.h"

namespace {

// The bytes in use on the heap and in the small-block pools.
long long in_use() {
    long long heap = static_cast<long long>(mallinfo2().uordblks);
    for (int pool = 0; pool < 2; ++pool) {
        const rux::PoolStats s = rux::getbytes_poolstats(pool, false);
        heap += s.given - s.taken_back;
    }
    return heap;
}

std::string box(const std::string &id, const std::string &text, long x, long y) {
    return "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"" + text + "\",\"id\":\"" + id + "\",\"patching_rect\":[" +
           std::to_string(x) + "," + std::to_string(y) + ",60,20]}}";
}

std::string cord(const std::string &from, long outlet, const std::string &to, long inlet) {
    return "{\"patchline\":{\"source\":[\"" + from + "\"," + std::to_string(outlet) + "],\"destination\":[\"" + to +
           "\"," + std::to_string(inlet) + "],\"hidden\":0,\"midpoints\":[]}}";
}

std::string document(const std::string &boxes, const std::string &lines) {
    return "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,800,600],\"boxes\":[" + boxes + "],\"lines\":[" + lines + "]}}";
}

// n boxes: a loadbang and its print, then pairs of [int i] -> [+ 1].
std::string pairs(long n) {
    std::string boxes = box("obj-1", "loadbang", 10, 10) + "," + box("obj-2", "print loaded", 10, 40);
    std::string lines = cord("obj-1", 0, "obj-2", 0) + "," + cord("obj-1", 0, "obj-3", 0);
    for (long i = 3; i + 1 <= n; i += 2) {
        const long x = 100 + (i % 100) * 70, y = 10 + (i / 100) * 30;
        boxes += "," + box("obj-" + std::to_string(i), "int " + std::to_string(i), x, y) + "," +
                 box("obj-" + std::to_string(i + 1), "+ 1", x, y + 15);
        lines += "," + cord("obj-" + std::to_string(i), 0, "obj-" + std::to_string(i + 1), 0);
    }
    return document(boxes, lines);
}

class DocumentFile {
public:
    explicit DocumentFile(const std::string &text) : folder_(plat::private_temp_folder("rux-bench")) {
        std::ofstream(folder_ + "/document.ruxpat") << text;
        char name[MAX_FILENAME_CHARS];
        ok_ = path_frompathname((folder_ + "/document.ruxpat").c_str(), &path_, name) == 0;
    }
    ~DocumentFile() { plat::folder_remove_all(folder_); }
    bool ok() const { return ok_; }
    void *open() const { return fileload("document.ruxpat", path_); }

private:
    std::string folder_;
    short path_ = 0;
    bool ok_ = false;
};

void run(benchmark::State &state, const std::string &text, long items) {
    DocumentFile file(text);
    if (!file.ok()) {
        state.SkipWithError("no path for the generated document");
        return;
    }
    long long bytes = 0;
    for (auto _ : state) {
        const long long before = in_use();
        void *p = file.open();
        if (!p) {
            state.SkipWithError("the document did not load");
            break;
        }
        state.PauseTiming();
        bytes = in_use() - before;
        freeobject(p);
        state.ResumeTiming();
    }
    state.counters["bytes_per_box"] = static_cast<double>(bytes) / static_cast<double>(items);
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_OpenBoxPairs(benchmark::State &state) { run(state, pairs(state.range(0)), state.range(0)); }
BENCHMARK(BM_OpenBoxPairs)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A placeholder (its class unknown) grows the ports its cords name.
void BM_OpenPlaceholderPorts(benchmark::State &state) {
    const long n = state.range(0);
    const std::string boxes = box("a", "+ 1", 10, 10) + ",{\"box\":{\"ruxclass\":\"nosuchclass\",\"id\":\"p\"," +
                              "\"patching_rect\":[10,100,60,20]}}";
    run(state, document(boxes, cord("a", 0, "p", n - 1) + "," + cord("p", n - 1, "a", 1)), 2);
}
BENCHMARK(BM_OpenPlaceholderPorts)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(5);

// One outlet, n cords to n boxes; with a second argument of 0 the same boxes without their
// cords, so that the difference is what the cords cost.
void BM_OpenFanOut(benchmark::State &state) {
    const long n = state.range(0);
    std::string boxes = box("src", "t b", 10, 10), lines;
    for (long i = 0; i < n; ++i) {
        boxes += "," + box("d" + std::to_string(i), "+ 1", 10 + (i % 100) * 70, 40 + (i / 100) * 30);
        if (state.range(1)) lines += (i ? "," : "") + cord("src", 0, "d" + std::to_string(i), 0);
    }
    run(state, document(boxes, lines), n + 1);
}
BENCHMARK(BM_OpenFanOut)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond)->Iterations(3);

// The program without a display started on the document of n boxes, from its start to the
// result of the document's loadbang on its console, with its resident memory then.
void BM_ProgramOpensBoxPairs(benchmark::State &state) {
    ruxtest::TempFolder folder;
    const std::string file = folder.path() + "/pairs.ruxpat";
    std::ofstream(file) << pairs(state.range(0));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ruxtest::Program program(RUXRT_PATH, folder.path(), folder.path(), {file});
        if (!program.wait_for("loaded: bang", 120)) {
            state.SkipWithError("the program did not show the document's result");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        std::ifstream status("/proc/" + std::to_string(program.pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) state.counters["rss_MB"] = std::atof(line.c_str() + 6) / 1024.0;
        program.stop(SIGTERM);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Goal: 100,000 boxes within 3 s.
BENCHMARK(BM_ProgramOpensBoxPairs)->Arg(10000)->Arg(100000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
