// The movie framework drawing movies frame by frame: a 1080p Motion JPEG movie (and an H.264 one
// where an H.264 encoder is installed to make it) stepped sample by sample and drawn into an
// ARGB world, against the ffmpeg tool decoding the same file to ARGB with one thread
// ("ffmpeg -threads 1 -i f -pix_fmt argb -f null -"). Goal: at least 0.8 of the tool's frames a
// second. Items are frames; the movies are made with the ffmpeg tool on first use.
#include <benchmark/benchmark.h>

#include <string>

#include "movie_bench_files.h"
#include "platform/movie/plat_movie_ffmpeg.h"

namespace {

using namespace plat::movie;
using moviebench::kFrames;
using moviebench::movie;

void task_frames(benchmark::State &state, const std::string &codec) {
    const std::string path = movie(codec);
    if (path.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the movie");
        return;
    }
    FfmpegFramework fw;
    fw.set_decoder_threads(static_cast<int>(state.range(0)));
    fw.initialize(2);
    Handle ref = nullptr;
    FourCC type = 0;
    Movie m = nullptr;
    int16_t resid = 0;
    World w = nullptr;
    if (fw.dataref_from_path(path, &ref, &type) != kOk || fw.movie_open(ref, type, kMovieActive, &m, &resid) != kOk ||
        fw.world_new(&w, k32ARGB, Rect16{0, 0, 1080, 1920}) != kOk) {
        state.SkipWithError("the movie could not be opened");
        return;
    }
    fw.handle_dispose(ref);
    fw.movie_set_world(m, w);
    const FourCC video = kVideoMedia;
    long frames = 0;
    for (auto _ : state) {
        TimeValue t = 0;
        for (;;) {
            fw.movie_set_time(m, t);
            fw.movie_task(m, 0);
            ++frames;
            TimeValue next = -1;
            fw.movie_next_time(m, kNextMediaSample, &video, 1, t, kFixedOne, &next, nullptr);
            if (next < 0) break;
            t = next;
        }
        benchmark::DoNotOptimize(fw.world_pixmap(w)->base);
    }
    state.SetItemsProcessed(frames);
    fw.movie_dispose(m);
    fw.world_dispose(w);
}

void ffmpeg_tool(benchmark::State &state, const std::string &codec) {
    const std::string path = movie(codec);
    if (path.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the movie");
        return;
    }
    for (auto _ : state) {
        if (!moviebench::ffmpeg_decode(path)) state.SkipWithError("the ffmpeg tool failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

void BM_TaskMjpeg(benchmark::State &state) { task_frames(state, "mjpeg"); }
void BM_TaskH264(benchmark::State &state) { task_frames(state, "h264"); }
void BM_FfmpegToolMjpeg(benchmark::State &state) { ffmpeg_tool(state, "mjpeg"); }
void BM_FfmpegToolH264(benchmark::State &state) { ffmpeg_tool(state, "h264"); }

// Decoder threads: 1 as the tool is given, and 0 (as many as the decoder likes) as the library
// runs.
BENCHMARK(BM_TaskMjpeg)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegToolMjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TaskH264)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegToolH264)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
