// The movie framework drawing movies frame by frame: a 1080p Motion JPEG movie (and an H.264 one
// where an H.264 encoder is installed to make it) stepped sample by sample and drawn into an
// ARGB world, against the ffmpeg tool decoding the same file to ARGB with one thread
// ("ffmpeg -threads 1 -i f -pix_fmt argb -f null -"). Goal: at least 0.8 of the tool's frames a
// second. Items are frames; the movies are made with the ffmpeg tool on first use.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/plat_movie_ffmpeg.h"

extern char **environ;

namespace {

using namespace plat::movie;

constexpr int kFrames = 60;

int run(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (r != 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string &folder() {
    static const std::string *f = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "rux-movie-bench-XXXXXX").string();
        auto *s = new std::string(mkdtemp(pattern.data()) ? pattern : std::string());
        std::atexit([] {
            std::error_code ec;
            if (!f->empty()) std::filesystem::remove_all(*f, ec);
        });
        return s;
    }();
    return *f;
}

// The movie of the codec ("mjpeg" or "h264"), made on first use; empty when it cannot be made.
std::string movie(const std::string &codec) {
    const std::string path = folder() + "/" + codec + ".mov";
    if (folder().empty()) return std::string();
    if (std::filesystem::exists(path)) return path;
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                                     "-frames:v", std::to_string(kFrames)};
    if (codec == "mjpeg") args.insert(args.end(), {"-c:v", "mjpeg", "-q:v", "4", "-pix_fmt", "yuvj420p"});
    else args.insert(args.end(), {"-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p"});
    args.push_back(path);
    return run(args) == 0 ? path : std::string();
}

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
        if (run({"ffmpeg", "-nostdin", "-threads", "1", "-i", path, "-pix_fmt", "argb", "-f", "null", "-"}) != 0)
            state.SkipWithError("the ffmpeg tool failed");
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
