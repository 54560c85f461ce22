// What a loaded box costs: generated patchers of "+ 1" boxes in chains of 10, loaded with
// fileload, counted in heap bytes, heap blocks, small blocks of the kernel's pools and kernel
// objects per box; and the resident memory of the program itself holding 10, 10,000 and 50,000
// such boxes (goal: 10,000 at most 40 MB more than 10, 50,000 at most five times that). Then the
// program's peak memory per box loading one patcher of 1,000,000 "print" boxes written as JSON
// and as the older text (goal: the older text no more per box than JSON); the peak per byte of
// file loading the older text of one 60 MiB line (goal: at most 4 bytes over a 10-box load), and
// how long the program takes to quit when asked in the middle of that load; the same with the
// document's window on the display named by RUX_BENCH_DISPLAY (else the test display). Last, the
// older text of one box of 16 Mi one-letter words (32 MiB): the program's peak (goal: within 16
// bytes a byte of the file plus 200 MiB) and how long it takes to quit when asked at any point
// of that load (goal: within a second).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kernel/objects/object_internal.h"
#include "kernel/memory/sysmem.h"
#include "platform/plat_file.h"
#include "rux.h"
#include "rux_loader.h"
#include "tests/common/program_run.h"

// Every heap block of the program is counted on its way in and out. The sanitizers bring an
// allocator of their own, which these wrappers would bypass: there the heap blocks read 0.
namespace {
std::atomic<long> g_heap_blocks{0};
}

#ifndef RUX_ASAN
extern "C" {
void *__libc_malloc(size_t);
void __libc_free(void *);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
}

extern "C" {
void *malloc(size_t n) {
    void *p = __libc_malloc(n);
    if (p) g_heap_blocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}
void free(void *p) {
    if (p) g_heap_blocks.fetch_sub(1, std::memory_order_relaxed);
    __libc_free(p);
}
void *calloc(size_t n, size_t size) {
    void *p = __libc_calloc(n, size);
    if (p) g_heap_blocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}
void *realloc(void *old, size_t n) {
    void *p = __libc_realloc(old, n);
    if (!old && p) g_heap_blocks.fetch_add(1, std::memory_order_relaxed);
    if (old && !n) g_heap_blocks.fetch_sub(1, std::memory_order_relaxed);
    return p;
}
void *memalign(size_t align, size_t n) {
    void *p = __libc_memalign(align, n);
    if (p) g_heap_blocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}
void *aligned_alloc(size_t align, size_t n) { return memalign(align, n); }
int posix_memalign(void **out, size_t align, size_t n) {
    void *p = memalign(align, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void *valloc(size_t n) { return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n); }
void *pvalloc(size_t n) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return memalign(page, (n + page - 1) / page * page);
}
}
#endif

namespace {

// n "+ 1" boxes in chains of 10, each box's outlet to the next box's left inlet; with `done`, a
// loadbang that prints "loaded" once the patcher is in.
std::string plus_chains(long n, bool done) {
    std::string text = "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,800,600],\"boxes\":[";
    auto box = [&](long id, const std::string &what, int ins, int outs, long i) {
        if (text.back() != '[') text += ",";
        text += "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"" + what + "\",\"id\":\"obj-" + std::to_string(id) +
                "\",\"numinlets\":" + std::to_string(ins) + ",\"numoutlets\":" + std::to_string(outs) +
                ",\"patching_rect\":[" + std::to_string(10 + (i % 40) * 20) + "," + std::to_string(10 + (i / 40) * 30) +
                ",40,22]}}";
    };
    for (long i = 0; i < n; ++i) box(i + 1, "+ 1", 2, 1, i);
    if (done) {
        box(n + 1, "loadbang", 1, 1, n);
        box(n + 2, "print loaded", 1, 0, n + 1);
    }
    text += "],\"lines\":[";
    auto line = [&](long from, long to) {
        if (text.back() != '[') text += ",";
        text += "{\"patchline\":{\"source\":[\"obj-" + std::to_string(from) + "\",0],\"destination\":[\"obj-" +
                std::to_string(to) + "\",0]}}";
    };
    for (long i = 0; i < n; ++i)
        if ((i + 1) % 10) line(i + 1, i + 2);
    if (done) line(n + 1, n + 2);
    return text + "]}}";
}

struct Counts {
    double heap_bytes;  // the heap's bytes in use (the pools' chunks among them)
    double pool_bytes;  // the bytes the kernel's small-block pools have handed out
    long heap_blocks;
    long pool_blocks;
    long objects;
};

Counts counts() {
    const struct mallinfo2 mi = mallinfo2();
    long pool_bytes = 0, pool_blocks = 0;
    for (int i = 0; i < 2; ++i) {
        const rux::PoolStats s = rux::getbytes_poolstats(i, false);
        pool_bytes += s.given - s.taken_back;
        pool_blocks += s.blocks;
    }
    return Counts{static_cast<double>(mi.uordblks + mi.hblkhd), static_cast<double>(pool_bytes), g_heap_blocks.load(),
                  pool_blocks, rux::objects_live_count()};
}

// Loads the patcher in this process and reports what it holds per box.
void BM_LoadedPlusBoxCost(benchmark::State &state) {
    const long n = state.range(0);
    const std::string folder = plat::private_temp_folder("rux-bench");
    const std::string file = folder + "/plus.ruxpat";
    std::ofstream(file) << plus_chains(n, false);
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(file.c_str(), &path, name) != 0) {
        state.SkipWithError("no path for the generated patcher");
        return;
    }
    // One load first, so that classes and caches made on first use are not counted.
    if (void *warm = fileload(name, path)) freeobject(warm);
    for (auto _ : state) {
        const Counts before = counts();
        void *p = fileload(name, path);
        if (!p) {
            state.SkipWithError("the patcher did not load");
            break;
        }
        const Counts after = counts();
        state.counters["heap_bytes_per_box"] = (after.heap_bytes - before.heap_bytes) / static_cast<double>(n);
        state.counters["pool_bytes_per_box"] = (after.pool_bytes - before.pool_bytes) / static_cast<double>(n);
        state.counters["heap_blocks_per_box"] = static_cast<double>(after.heap_blocks - before.heap_blocks) / static_cast<double>(n);
        state.counters["small_blocks_per_box"] = static_cast<double>(after.pool_blocks - before.pool_blocks) / static_cast<double>(n);
        state.counters["objects_per_box"] = static_cast<double>(after.objects - before.objects) / static_cast<double>(n);
        freeobject(p);
    }
    plat::folder_remove_all(folder);
}
BENCHMARK(BM_LoadedPlusBoxCost)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

long status_kb(pid_t pid, const char *field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

// Runs the program headless on the patcher until it prints "loaded"; answers its resident and
// peak resident memory then, in MB (false when it did not get there).
bool program_memory(long n, double *rss_mb, double *peak_mb) {
    ruxtest::TempFolder folder;
    if (folder.path().empty()) return false;
    const std::string file = folder.path() + "/plus.ruxpat";
    std::ofstream(file) << plus_chains(n, true);
    ruxtest::Program program(RUXRT_PATH, folder.path(), folder.path(), {file});
    if (!program.wait_for("loaded: bang", 120)) return false;
    *rss_mb = static_cast<double>(status_kb(program.pid(), "VmRSS:")) / 1024.0;
    *peak_mb = static_cast<double>(status_kb(program.pid(), "VmHWM:")) / 1024.0;
    program.stop(SIGTERM);
    return true;
}

void BM_ProgramHoldingPlusBoxes(benchmark::State &state) {
    double base_rss = 0, base_peak = 0;
    if (!program_memory(10, &base_rss, &base_peak)) {
        state.SkipWithError("the program did not load 10 boxes");
        return;
    }
    for (auto _ : state) {
        double rss = 0, peak = 0;
        if (!program_memory(state.range(0), &rss, &peak)) {
            state.SkipWithError("the program did not load the patcher");
            return;
        }
        state.counters["rss_MB"] = rss;
        state.counters["peak_MB"] = peak;
        state.counters["rss_more_than_10_boxes_MB"] = rss - base_rss;
        state.counters["peak_more_than_10_boxes_MB"] = peak - base_peak;
    }
}
// Goal: 10,000 boxes at most 40 MB more than 10; 50,000 at most five times the 10,000 figure.
BENCHMARK(BM_ProgramHoldingPlusBoxes)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

// n "print xI" boxes, each of its own symbol, then a loadbang cabled to "print loaded", as the
// older patcher text.
std::string print_boxes_oldertext(long n) {
    std::string text = "#N vpatcher 10 10 800 600;\n";
    for (long i = 0; i < n; ++i)
        text += "#P newex " + std::to_string(10 + (i % 40) * 20) + " " + std::to_string(10 + (i / 40) * 30) +
                " 60 196617 print x" + std::to_string(i) + ";\n";
    // Older text numbers the boxes from the last one made.
    text += "#P newex 10 10 60 196617 loadbang;\n#P newex 10 40 60 196617 print loaded;\n#P connect 1 0 0 0;\n#P pop;\n";
    return text;
}

// The same patcher as JSON.
std::string print_boxes_json(long n) {
    std::string text = "{\"patcher\":{\"fileversion\":1,\"rect\":[10,10,790,590],\"boxes\":[";
    auto box = [&](const std::string &id, const std::string &what, long x, long y) {
        if (text.back() != '[') text += ",";
        text += "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"" + what + "\",\"id\":\"" + id +
                "\",\"patching_rect\":[" + std::to_string(x) + "," + std::to_string(y) + ",60,20]}}";
    };
    for (long i = 0; i < n; ++i)
        box("obj-" + std::to_string(i), "print x" + std::to_string(i), 10 + (i % 40) * 20, 10 + (i / 40) * 30);
    box("lb", "loadbang", 10, 10);
    box("pr", "print loaded", 10, 40);
    return text + "],\"lines\":[{\"patchline\":{\"source\":[\"lb\",0],\"destination\":[\"pr\",0]}}]}}";
}

// What the program runs with: no display, or (`window`) the display named by RUX_BENCH_DISPLAY,
// else the test display, where the document opens in its window.
ruxtest::ProgramOptions program_options(bool window) {
    ruxtest::ProgramOptions options;
    if (window) {
        const char *display = std::getenv("RUX_BENCH_DISPLAY");
        options.env.emplace_back("DISPLAY", display && *display ? display : RUX_TEST_DISPLAY);
    }
    return options;
}

// The program's peak resident memory in MB once it has loaded the text as `leaf` (and, with a
// window, once the window's first paints have settled), or -1; `seconds`, when given, gets the
// time from the program's start to the end of the load.
double program_peak(const std::string &leaf, const std::string &text, bool window = false, double *seconds = nullptr) {
    ruxtest::TempFolder folder;
    if (folder.path().empty()) return -1;
    const std::string file = folder.path() + "/" + leaf;
    std::ofstream(file) << text;
    const auto start = std::chrono::steady_clock::now();
    ruxtest::Program program(RUXRT_PATH, folder.path(), folder.path(), {file}, program_options(window));
    if (!program.wait_for("loaded: bang", 600)) return -1;
    if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (window) std::this_thread::sleep_for(std::chrono::seconds(3));
    const double peak = program.running() ? static_cast<double>(status_kb(program.pid(), "VmHWM:")) / 1024.0 : -1;
    program.stop(SIGTERM);
    return peak;
}

// Peak memory per box above that of a 10-box patcher of the same form, in bytes.
void BM_ProgramPeakPerBoxOlderTextAndJson(benchmark::State &state) {
    const long n = state.range(0);
    const double base_json = program_peak("base.ruxpat", print_boxes_json(10));
    const double base_text = program_peak("base.pat", print_boxes_oldertext(10));
    if (base_json < 0 || base_text < 0) {
        state.SkipWithError("the program did not load 10 boxes");
        return;
    }
    for (auto _ : state) {
        const double json = program_peak("many.ruxpat", print_boxes_json(n));
        const double text = program_peak("many.pat", print_boxes_oldertext(n));
        if (json < 0 || text < 0) {
            state.SkipWithError("the program did not load the patcher");
            return;
        }
        const double json_per_box = (json - base_json) * 1048576.0 / static_cast<double>(n);
        const double text_per_box = (text - base_text) * 1048576.0 / static_cast<double>(n);
        state.counters["json_peak_MB"] = json;
        state.counters["oldertext_peak_MB"] = text;
        state.counters["json_peak_bytes_per_box"] = json_per_box;
        state.counters["oldertext_peak_bytes_per_box"] = text_per_box;
        state.counters["oldertext_over_json"] = json_per_box > 0 ? text_per_box / json_per_box : 0;
    }
}
// Goal: the older text's peak per box no more than JSON's (oldertext_over_json at most 1).
BENCHMARK(BM_ProgramPeakPerBoxOlderTextAndJson)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One box of the older text whose line holds `bytes` letters "a" (one word), then a loadbang
// cabled to "print loaded".
std::string long_line_oldertext(long bytes) {
    std::string text = "#N vpatcher 10 10 800 600;\n#P newex 1 1 1 196617 print ";
    text.append(static_cast<size_t>(bytes), 'a');
    text += ";\n#P newex 10 10 60 196617 loadbang;\n#P newex 10 40 60 196617 print loaded;\n#P connect 1 0 0 0;\n"
            "#P pop;\n";
    return text;
}

// Peak memory per byte of the file above that of a 10-box load of the older text (both with the
// window when `window`).
void peak_per_byte_long_line(benchmark::State &state, bool window) {
    const long bytes = state.range(0) << 20;
    const double base = program_peak("base.pat", print_boxes_oldertext(10), window);
    if (base < 0) {
        state.SkipWithError("the program did not load 10 boxes");
        return;
    }
    for (auto _ : state) {
        const std::string text = long_line_oldertext(bytes);
        const double peak = program_peak("long.pat", text, window);
        if (peak < 0) {
            state.SkipWithError("the program did not load the long line");
            return;
        }
        state.counters["base_peak_MB"] = base;
        state.counters["long_line_peak_MB"] = peak;
        state.counters["peak_bytes_per_byte"] = (peak - base) * 1048576.0 / static_cast<double>(text.size());
    }
}

void BM_ProgramPeakPerByteOlderTextLongLine(benchmark::State &state) { peak_per_byte_long_line(state, false); }
// Goal: peak_bytes_per_byte at most 4.
BENCHMARK(BM_ProgramPeakPerByteOlderTextLongLine)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ProgramPeakPerByteOlderTextLongLineWindow(benchmark::State &state) { peak_per_byte_long_line(state, true); }
// Goal: peak_bytes_per_byte a few bytes, as without the window.
BENCHMARK(BM_ProgramPeakPerByteOlderTextLongLineWindow)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

// The seconds from a quit signal sent into the load of the 60 MiB line (and the making of its
// window when `window`) until the program has ended: the longest over signals sent from half a
// second to five seconds in.
void quit_during_long_line(benchmark::State &state, bool window) {
    ruxtest::TempFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("no folder");
        return;
    }
    const std::string file = folder.path() + "/long.pat";
    std::ofstream(file) << long_line_oldertext(60L << 20);
    for (auto _ : state) {
        double longest = 0;
        for (int tenths = 5; tenths <= 50; tenths += 5) {
            ruxtest::Program program(RUXRT_PATH, folder.path(), folder.path(), {file}, program_options(window));
            std::this_thread::sleep_for(std::chrono::milliseconds(tenths * 100));
            const auto asked = std::chrono::steady_clock::now();
            program.stop(SIGTERM);
            const double answered = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
            if (answered > longest) longest = answered;
        }
        state.counters["longest_quit_answer_s"] = longest;
    }
}

void BM_ProgramQuitDuringLongLineLoad(benchmark::State &state) { quit_during_long_line(state, false); }
// Goal: longest_quit_answer_s under 1.
BENCHMARK(BM_ProgramQuitDuringLongLineLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ProgramQuitDuringLongLineWindow(benchmark::State &state) { quit_during_long_line(state, true); }
// Goal: longest_quit_answer_s under 1.
BENCHMARK(BM_ProgramQuitDuringLongLineWindow)->Iterations(1)->Unit(benchmark::kMillisecond);


// The file's contents written out to the disk: a quit that writes the settings does not wait
// for the file just made (a journal's commit takes it along).
void settle(const std::string &file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// One box of the older text whose line holds `words` one-letter words (a text of two bytes a
// word), then a loadbang cabled to "print loaded".
std::string many_words_oldertext(long words) {
    std::string text = "#N vpatcher 10 10 800 600;\n#P newex 1 1 1 196617 print";
    text.reserve(text.size() + 2 * static_cast<size_t>(words) + 128);
    for (long i = 0; i < words; ++i) text += " a";
    text += ";\n#P newex 10 10 60 196617 loadbang;\n#P newex 10 40 60 196617 print loaded;\n#P connect 1 0 0 0;\n"
            "#P pop;\n";
    return text;
}

// The program's peak memory loading the older text of one box of Mi one-letter words (the
// argument), beside its goal, and the time from its start to the end of the load.
void BM_ProgramPeakOlderTextManyWords(benchmark::State &state) {
    const std::string text = many_words_oldertext(state.range(0) << 20);
    const double file_mb = static_cast<double>(text.size()) / 1048576.0;
    for (auto _ : state) {
        double seconds = 0;
        const double peak = program_peak("words.pat", text, false, &seconds);
        if (peak < 0) {
            state.SkipWithError("the program did not load the box of many words");
            return;
        }
        state.counters["peak_MB"] = peak;
        state.counters["goal_MB"] = 16 * file_mb + 200;
        state.counters["peak_bytes_per_byte"] = peak / file_mb;
        state.counters["load_s"] = seconds;
    }
}
// Goal: peak_MB within goal_MB (16 bytes a byte of the file plus 200 MiB).
BENCHMARK(BM_ProgramPeakOlderTextManyWords)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

// The seconds from a quit signal sent into the load of that box until the program has ended:
// the longest over signals sent at every tenth of the load's time (reading the file, evaluating
// its lines, making the box).
void BM_ProgramQuitDuringManyWordsLoad(benchmark::State &state) {
    ruxtest::TempFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("no folder");
        return;
    }
    const std::string file = folder.path() + "/words.pat";
    std::ofstream(file) << many_words_oldertext(state.range(0) << 20);
    // On the disk before the first start: the settings written at the quit must not wait for it.
    settle(file);
    double whole = 0;
    {
        const auto start = std::chrono::steady_clock::now();
        ruxtest::Program program(RUXRT_PATH, folder.path(), folder.path(), {file});
        if (!program.wait_for("loaded: bang", 600)) {
            state.SkipWithError("the program did not load the box of many words");
            return;
        }
        whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        program.stop(SIGTERM);
    }
    for (auto _ : state) {
        double longest = 0;
        for (int tenth = 0; tenth < 10; ++tenth) {
            const auto start = std::chrono::steady_clock::now();
            ruxtest::Program program(RUXRT_PATH, folder.path(), folder.path(), {file});
            std::this_thread::sleep_until(start + std::chrono::duration<double>(whole * (tenth + 0.5) / 10));
            const auto asked = std::chrono::steady_clock::now();
            program.stop(SIGTERM);
            const double answered = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
            if (answered > longest) longest = answered;
        }
        state.counters["longest_quit_answer_s"] = longest;
        state.counters["load_s"] = whole;
    }
}
// Goal: longest_quit_answer_s under 1.
BENCHMARK(BM_ProgramQuitDuringManyWordsLoad)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
