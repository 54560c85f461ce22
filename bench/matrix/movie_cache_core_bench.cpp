// The recorder in realtime and the audio cache, through the library's objects:
// - "pxm_qt_record" at 640 × 480 recording Motion JPEG in realtime at 30 frames a second for
//   10 s while matrices arrive every 5 ms and the main thread runs its ticks; the counter
//   "frames" is the movie's frame count (goal: 300);
// - the settings object's "spigot_purgecache" walking a log of 1,000 record files, each read
//   with its audio file looked at (goal: 0.5 s). The cache is larger than the size set, so no
//   file goes and every iteration walks all of them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "movie_bench_files.h"
#include "pxm_bench_start.h"
#include "pxm_linklist.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_main.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace {

// Sends a typed message and passes null for the result, so it suits messages whose answer isn't
// needed. The atoms live in the initializer list and last only until the full call expression
// ends.
void send(void *x, const char *name, std::initializer_list<t_atom> args) {
    object_method_typed(x, gensym(name), static_cast<long>(args.size()), const_cast<t_atom *>(args.begin()), nullptr);
}

t_atom sym(const char *s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

t_atom num(long v) {
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

// Counts the frames of a finished file by reading it into a fresh movie object. The result is 0 if
// the object can't be made or the attribute yields no atom.
long framecount(const std::string &path) {
    void *m = pxm_object_new(gensym("pxm_qt_movie"), 16L, 16L);
    if (!m) return 0;
    t_atom a = sym(path.c_str()), rv;
    // Preset so that the test below has a defined type to look at even if the message stores no
    // answer.
    rv.a_type = A_NOTHING;
    object_method_typed(m, gensym("read"), 1, &a, &rv);
    if (rv.a_type == A_OBJ) object_free(rv.a_w.w_obj);
    long ac = 0;
    t_atom *av = nullptr;
    long n = 0;
    // Starts with a count of 0 and a null pointer; the atoms come back in memory that this
    // function has to release with sysmem_freeptr.
    if (object_attr_getvalueof(m, gensym("framecount"), &ac, &av) == 0 && ac > 0) n = static_cast<long>(atom_getlong(av));
    if (av) sysmem_freeptr(av);
    pxm_object_free(m);
    return n;
}

void BM_RealtimeJpeg(benchmark::State &state) {
    void *x = pxm_object_new(gensym("pxm_qt_record"), 640L, 480L);
    pxm_matrix *in = pxmbench::matrix("char", 4, 640, 480);
    pxm_matrix *out = pxmbench::matrix("char", 4, 640, 480);
    if (!x || !in || !out || moviebench::folder().empty()) {
        state.SkipWithError("no recorder");
        return;
    }
    // matrix_calc takes its matrices as lists, here one input and one output.
    t_pxm_linklist *inputs = pxm_linklist_new(), *outputs = pxm_linklist_new();
    pxm_linklist_append(inputs, in);
    pxm_linklist_append(outputs, out);
    const std::string path = moviebench::folder() + "/realtime.mov";
    long frames = 0;
    for (auto _ : state) {
        t_atom one = num(1);
        // Realtime is switched on before "write" starts the recording.
        object_attr_setvalueof(x, gensym("realtime"), 1, &one);
        send(x, "write", {sym(path.c_str()), num(30), sym("jpeg"), sym("normal")});
        milf_idle();
        // The clock starts after the recording has been opened and one idle pass made, so the ten
        // seconds cover only the feeding of matrices.
        const auto began = std::chrono::steady_clock::now();
        for (int n = 0; std::chrono::steady_clock::now() - began < std::chrono::seconds(10); ++n) {
            auto *cells = reinterpret_cast<uint8_t *>(in->data);
            // Changes byte 1 of every 97th cell, 3168 cells a pass, so successive matrices differ.
            // On pass n = 0, i = 97 writes 97 to byte 389; on the next pass the same byte gets 98.
            // Sums above 255 wrap.
            for (int i = 0; i < 640 * 480; i += 97) cells[i * 4 + 1] = static_cast<uint8_t>(n + i);
            pxm_object_method(x, gensym("matrix_calc"), inputs, outputs);
            milf_idle();
            // A sleep lasts at least 5 ms, so ten seconds hold at most 2000 passes. Several
            // matrices can arrive for each of the 300 frames due at 30 a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        t_atom rv;
        rv.a_type = A_NOTHING;
        // Recording has to stop before framecount opens the same path. The answer is caught in rv
        // so that an object in it can be freed.
        object_method_typed(x, gensym("stop"), 0, nullptr, &rv);
        if (rv.a_type == A_OBJ) object_free(rv.a_w.w_obj);
        frames = framecount(path);
    }
    state.counters["frames"] = static_cast<double>(frames);
    // The lists must let go of the matrices without freeing them, since both are freed on their
    // own below.
    pxm_linklist_chuck(inputs);
    pxm_linklist_chuck(outputs);
    pxm_object_free(x);
    pxm_object_free(in);
    pxm_object_free(out);
}

void BM_Purge1000(benchmark::State &state) {
    auto *settings = static_cast<t_object *>(gensym("pxm")->thing);
    const std::string base = moviebench::folder() + "/cachebase";
    const std::string cache = base + "/spigot-cache";
    std::error_code ec;
    // An existing folder is no error here. That matters because the benchmark library may call
    // this function several times with growing iteration counts, and each call writes the files
    // again.
    std::filesystem::create_directories(cache, ec);
    if (!settings || ec) {
        state.SkipWithError("no settings object or folder");
        return;
    }
    std::ofstream log(cache + "/spigot_log.xml");
    log << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spigot-log>\n";
    for (int i = 0; i < 1000; ++i) {
        const std::string n = cache + "/movie" + std::to_string(i);
        // The unnamed streams close at the end of their statements, so each audio file of 1024
        // bytes and its record are written out before the next is made.
        std::ofstream(n + ".aif") << std::string(1024, 'a');
        std::ofstream(n + ".xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spigot-data lastaccess=\"1\">\n"
                                  << "<sourcemovie path=\"/movies/movie" << i
                                  << ".mov\" movieduration=\"1\" audioduration=\"1\" moddate=\"0\" />\n"
                                  << "<audiofile path=\"" << n << ".aif\" moddate=\"0\" />\n</spigot-data>\n";
        // Every record gets its own access value in the log, from 0 to 999.
        log << "<spigot-data path=\"" << n << ".xml\" lastaccess=\"" << i << "\" />\n";
    }
    log << "</spigot-log>\n";
    // Closed by hand because log lives to the end of the function, and its last lines could
    // otherwise still sit in the buffer when the purge reads the file.
    log.close();
    // The setting takes the base folder, not the "spigot-cache" folder inside it that holds the
    // files.
    send(settings, "spigot_cache", {sym(base.c_str())});
    for (auto _ : state) send(settings, "spigot_cachesize", {num(1000)});  // stores the size and purges
    // Sent after timing ends. The settings object is reached through its symbol and not made here,
    // so a size of 1000 would otherwise stay set on it.
    send(settings, "spigot_cachesize", {num(-1)});
    // Counts records, so the goal of 0.5 s for one walk corresponds to 2000 items a second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}

// One iteration keeps the library from repeating a ten-second recording to fill its minimum time.
// Real time is used because the loop mostly sleeps, which CPU time would leave out.
BENCHMARK(BM_RealtimeJpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Purge1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
