// Saving edited movies: a 1080p movie of 60 seconds (2 in the quick run) cut ten times, so that
// eleven pieces remain, and written into a new movie file by the movie framework, beside the
// ffmpeg tool joining the same eleven pieces with its concat demuxer:
// - Motion JPEG, the tool copying the pieces ("-f concat ... -c copy"). Goal: at most 1.2 times
//   the tool's time.
// - H.264 with a key frame every two seconds, the cuts between key frames; the tool encoding
//   the pieces again with libx264 on one thread. Goal: at most the tool's time.
// The movies are made with the ffmpeg tool on first use.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "movie_bench_files.h"
#include "platform/movie/plat_movie_ffmpeg.h"

namespace {

using namespace plat::movie;

constexpr int kPieces = 11;

// A movie of the length in seconds, 1920 × 1080 at 30 frames a second, of the codec ("mjpeg" or
// "h264", a key frame every 60 frames); empty when it cannot be made.
std::string long_movie(const std::string &codec, long seconds) {
    const std::string path = moviebench::folder() + "/" + codec + "-" + std::to_string(seconds) + "s.mov";
    if (moviebench::folder().empty()) return std::string();
    if (std::ifstream(path).good()) return path;
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                                     "-t", std::to_string(seconds)};
    if (codec == "mjpeg") args.insert(args.end(), {"-c:v", "mjpeg", "-q:v", "4", "-pix_fmt", "yuvj420p"});
    else args.insert(args.end(), {"-c:v", "libx264", "-preset", "fast", "-g", "60", "-pix_fmt", "yuv420p"});
    args.push_back(path);
    return moviebench::run(args) == 0 ? path : std::string();
}

// The pieces kept: the even ones of 21 equal parts of the movie, in seconds.
std::vector<std::pair<double, double>> pieces(long seconds) {
    std::vector<std::pair<double, double>> out;
    const double part = static_cast<double>(seconds) / (2 * kPieces - 1);
    for (int i = 0; i < kPieces; ++i) out.emplace_back(2 * i * part, (2 * i + 1) * part);
    return out;
}

void save_cut(benchmark::State &state, const std::string &codec) {
    const long seconds = state.range(0);
    const std::string path = long_movie(codec, seconds);
    if (path.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the movie");
        return;
    }
    FfmpegFramework fw;
    fw.initialize(2);
    const std::string target = moviebench::folder() + "/saved-" + codec + ".mov";
    for (auto _ : state) {
        Handle ref = nullptr;
        FourCC type = 0;
        Movie m = nullptr;
        int16_t resid = 0;
        if (fw.dataref_from_path(path, &ref, &type) != kOk || fw.movie_open(ref, type, kMovieActive, &m, &resid) != kOk) {
            state.SkipWithError("the movie could not be opened");
            return;
        }
        fw.handle_dispose(ref);
        // The gaps between the pieces, the last first.
        const TimeScale scale = fw.movie_timescale(m);
        const auto kept = pieces(seconds);
        for (int i = kPieces - 2; i >= 0; --i) {
            const TimeValue from = static_cast<TimeValue>(kept[i].second * scale);
            const TimeValue to = static_cast<TimeValue>(kept[i + 1].first * scale);
            fw.movie_delete_segment(m, from, to - from);
        }
        Handle out = nullptr;
        Storage storage = 0;
        const bool ok = fw.dataref_from_path(target, &out, &type) == kOk &&
                        fw.moviefile_create(out, type, 0, -2, kCreateDeleteCurrentFile | kCreateDontCreateMovie, &storage,
                                            nullptr) == kOk &&
                        fw.moviefile_add(storage, m) == kOk && fw.moviefile_close(storage) == kOk;
        fw.handle_dispose(out);
        fw.movie_dispose(m);
        if (!ok) state.SkipWithError("the movie could not be saved");
    }
}

void ffmpeg_concat(benchmark::State &state, const std::string &codec) {
    const long seconds = state.range(0);
    const std::string path = long_movie(codec, seconds);
    if (path.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the movie");
        return;
    }
    const std::string list = moviebench::folder() + "/pieces-" + codec + ".txt";
    {
        std::ofstream f(list);
        for (const auto &p : pieces(seconds)) f << "file '" << path << "'\ninpoint " << p.first << "\noutpoint " << p.second << "\n";
    }
    const std::string target = moviebench::folder() + "/joined-" + codec + ".mov";
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-f", "concat", "-safe", "0", "-i", list};
    if (codec == "mjpeg") args.insert(args.end(), {"-c", "copy"});
    else args.insert(args.end(), {"-c:v", "libx264", "-threads", "1"});
    args.push_back(target);
    for (auto _ : state)
        if (moviebench::run(args) != 0) state.SkipWithError("the ffmpeg tool failed");
}

void BM_SaveCutsMjpeg(benchmark::State &state) { save_cut(state, "mjpeg"); }
void BM_FfmpegConcatCopyMjpeg(benchmark::State &state) { ffmpeg_concat(state, "mjpeg"); }
void BM_SaveCutsH264(benchmark::State &state) { save_cut(state, "h264"); }
void BM_FfmpegConcatX264(benchmark::State &state) { ffmpeg_concat(state, "h264"); }

BENCHMARK(BM_SaveCutsMjpeg)->Arg(60)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegConcatCopyMjpeg)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveCutsH264)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegConcatX264)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
