// The movie object "pxm_qt_movie" of the library, through its messages:
// - frames of a 1080p Motion JPEG (and H.264) movie stepped by "frame" into a 4-plane char matrix,
//   through the offscreen world ("normal") and straight into the matrix ("direct"), against the
//   ffmpeg tool decoding the same file to ARGB with one thread. Goals: 0.8 (normal) and 0.9
//   (direct) of the tool's frames a second.
// - the same in "uyvy" (goal: 1.5 times the frames of "argb").
// - playing at rate 1 with "unique" asked every 5 ms: the new frames a second (goal 29) and how
//   far the movie's time is from the clock's (goal: under a frame).
// - "read" to the first frame out, against the tool decoding the first frame (goal: at most twice
//   its time).
// - a message run at once through the movie's queue ("stop" of a stopped movie; goal 2 µs).
// - the Motion JPEG movie cut ten times (a frame each, eleven pieces left) stepped by "frame"
//   through the offscreen world, against the tool decoding the uncut file. Goal: 0.8 of the
//   tool's frames a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "movie_bench_files.h"
#include "pxm_bench_start.h"
#include "pxm_kernel.h"
#include "rux_atom.h"
#include "rux_main.h"
#include "rux_atomarray.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace {

using moviebench::kFrames;
using moviebench::movie;

void set(void *x, const char *name, long v) {
    t_atom a;
    atom_setlong(&a, v);
    object_attr_setvalueof(x, gensym(name), 1, &a);
}

void setsym(void *x, const char *name, const char *v) {
    t_atom a;
    atom_setsym(&a, gensym(v));
    object_attr_setvalueof(x, gensym(name), 1, &a);
}

long getlong(void *x, const char *name) {
    long ac = 0;
    t_atom *av = nullptr;
    long v = 0;
    if (object_attr_getvalueof(x, gensym(name), &ac, &av) == 0 && ac > 0) v = static_cast<long>(atom_getlong(av));
    if (av) sysmem_freeptr(av);
    return v;
}

void message(void *x, const char *name, long v) {
    t_atom a;
    atom_setlong(&a, v);
    object_method_typed(x, gensym(name), 1, &a, nullptr);
}

bool read(void *x, const std::string &path) { return moviebench::typed_read(x, "read", path); }

t_pxm_result calc(void *x, void *matrix) {
    return static_cast<t_pxm_result>(reinterpret_cast<intptr_t>(pxm_object_method(x, gensym("matrix_calc"), nullptr, matrix)));
}

// A movie object that has read the movie, stopped at time 0.
void *opened(const std::string &path, bool direct, const char *colormode) {
    void *x = pxm_object_new(gensym("pxm_qt_movie"), 1920L, 1080L);
    if (!x) return nullptr;
    set(x, "autostart", 0);
    set(x, "optimize", direct ? 1 : 0);
    setsym(x, "colormode", colormode);
    if (!read(x, path)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void frames(benchmark::State &state, const std::string &codec, bool direct, const char *colormode) {
    const std::string path = movie(codec);
    _pxm_qt_optimize = 1;
    void *x = path.empty() ? nullptr : opened(path, direct, colormode);
    const bool uyvy = std::string(colormode) == "uyvy";
    pxm_matrix *out = pxmbench::matrix("char", 4, uyvy ? 960 : 1920, 1080);
    if (!x || !out) {
        state.SkipWithError("the movie could not be made or read");
        return;
    }
    calc(x, out);  // the first frame after an open goes through the world
    calc(x, out);
    long count = 0;
    for (auto _ : state) {
        for (long f = 0; f < kFrames; ++f) {
            message(x, "frame", f);
            calc(x, out);
            ++count;
        }
        benchmark::DoNotOptimize(out->data);
    }
    state.SetItemsProcessed(count);
    object_free(out);
    object_free(x);
}

void BM_FrameMjpegNormal(benchmark::State &state) { frames(state, "mjpeg", false, "argb"); }

void BM_FrameEditedMjpeg(benchmark::State &state) {
    const std::string path = movie("mjpeg");
    _pxm_qt_optimize = 1;
    void *x = path.empty() ? nullptr : opened(path, false, "argb");
    pxm_matrix *out = pxmbench::matrix("char", 4, 1920, 1080);
    if (!x || !out) {
        state.SkipWithError("the movie could not be made or read");
        return;
    }
    // Frames 50, 45, ... 5 go, the last first: eleven pieces of the movie remain.
    set(x, "editmode", 2);
    for (long f = 50; f >= 5; f -= 5) {
        t_atom range[2];
        atom_setlong(range, f);
        atom_setlong(range + 1, f + 1);
        object_method_typed(x, gensym("cut"), 2, range, nullptr);
    }
    const long left = kFrames - 10;
    calc(x, out);
    long count = 0;
    for (auto _ : state) {
        for (long f = 0; f < left; ++f) {
            message(x, "frame", f);
            calc(x, out);
            ++count;
        }
        benchmark::DoNotOptimize(out->data);
    }
    state.SetItemsProcessed(count);
    object_free(out);
    object_free(x);
}
void BM_FrameMjpegDirect(benchmark::State &state) { frames(state, "mjpeg", true, "argb"); }
void BM_FrameMjpegUyvy(benchmark::State &state) { frames(state, "mjpeg", false, "uyvy"); }
void BM_FrameH264Normal(benchmark::State &state) { frames(state, "h264", false, "argb"); }
void BM_FrameH264Direct(benchmark::State &state) { frames(state, "h264", true, "argb"); }
void BM_FrameH264Uyvy(benchmark::State &state) { frames(state, "h264", false, "uyvy"); }

void tool(benchmark::State &state, const std::string &codec) {
    const std::string path = movie(codec);
    if (path.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the movie");
        return;
    }
    for (auto _ : state)
        if (!moviebench::ffmpeg_decode(path)) state.SkipWithError("the ffmpeg tool failed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

void BM_FfmpegToolMjpeg(benchmark::State &state) { tool(state, "mjpeg"); }
void BM_FfmpegToolH264(benchmark::State &state) { tool(state, "h264"); }

// Plays the whole movie at rate 1, asking for a frame every 5 ms.
void BM_PlaybackUnique(benchmark::State &state) {
    const std::string path = movie("mjpeg");
    void *x = path.empty() ? nullptr : opened(path, false, "argb");
    pxm_matrix *out = pxmbench::matrix("char", 4, 1920, 1080);
    if (!x || !out) {
        state.SkipWithError("the movie could not be made or read");
        return;
    }
    set(x, "unique", 1);
    set(x, "loop", 0);
    const long scale = getlong(x, "timescale");
    double fresh_per_second = 0, worst_drift = 0;
    for (auto _ : state) {
        message(x, "frame", 0);
        calc(x, out);
        set(x, "time", 0);
        object_method_typed(x, gensym("start"), 0, nullptr, nullptr);
        // The preroll's end sets the rate on the main thread.
        for (int i = 0; i < 100 && getlong(x, "time") == 0; ++i) {
            milf_idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto began = std::chrono::steady_clock::now();
        const long from = getlong(x, "time");
        long fresh = 0;
        double seconds = 0;
        // 1.8 s of the 2 s movie.
        while ((seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count()) < 1.8) {
            if (calc(x, out) == PXM_ERR_NONE) ++fresh;
            // The movie's time against the clock's, read together.
            const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            const double expected = from + now * scale;
            worst_drift = std::max(worst_drift, std::fabs(getlong(x, "time") - expected) * 30.0 / scale);
            milf_idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        fresh_per_second = fresh / seconds;
        object_method_typed(x, gensym("stop"), 0, nullptr, nullptr);
    }
    state.counters["new_frames_per_s"] = fresh_per_second;
    state.counters["drift_frames"] = worst_drift;
    object_free(out);
    object_free(x);
}

void BM_ReadToFirstFrame(benchmark::State &state) {
    const std::string path = movie("mjpeg");
    pxm_matrix *out = pxmbench::matrix("char", 4, 1920, 1080);
    if (path.empty() || !out) {
        state.SkipWithError("the movie could not be made");
        return;
    }
    for (auto _ : state) {
        void *x = opened(path, false, "argb");
        if (!x || calc(x, out) != PXM_ERR_NONE) state.SkipWithError("no first frame");
        state.PauseTiming();
        if (x) object_free(x);
        state.ResumeTiming();
    }
    object_free(out);
}

void BM_FfmpegFirstFrame(benchmark::State &state) {
    const std::string path = movie("mjpeg");
    for (auto _ : state)
        if (moviebench::run({"ffmpeg", "-nostdin", "-threads", "1", "-i", path, "-frames:v", "1", "-pix_fmt", "argb", "-f",
                             "null", "-"}) != 0)
            state.SkipWithError("the ffmpeg tool failed");
}

// "stop" of a stopped movie: the queue runs it at once, and the handler has nothing to do.
void BM_RunNowDefer(benchmark::State &state) {
    const std::string path = movie("mjpeg");
    void *x = path.empty() ? nullptr : opened(path, false, "argb");
    if (!x) {
        state.SkipWithError("the movie could not be made or read");
        return;
    }
    t_symbol *stop = gensym("stop");
    auto method = reinterpret_cast<void *(*)(void *, t_symbol *, long, t_atom *)>(object_getmethod(x, stop));
    for (auto _ : state) benchmark::DoNotOptimize(method(x, stop, 0, nullptr));
    object_free(x);
}

BENCHMARK(BM_FrameEditedMjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameMjpegNormal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameMjpegDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameMjpegUyvy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegToolMjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameH264Normal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameH264Direct)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameH264Uyvy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegToolH264)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaybackUnique)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunNowDefer);

}  // namespace

int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
