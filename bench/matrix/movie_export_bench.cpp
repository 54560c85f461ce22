// Writing movies out through the movie framework against the ffmpeg tool doing the same:
// - export of a 1080p Motion JPEG movie of 60 frames by the movie exporter into PNG and into
//   H.264 against the tool's single-threaded transcode ("ffmpeg -threads 1 -i f -c:v png
//   -threads 1 out.mov", the same with libx264); goal: at least 0.8 of its frames a second;
// - flattening a movie of about 500 MB with the movie resource first against
//   "ffmpeg -i f -c copy -movflags +faststart out.mov"; goal: at most 1.2 times its time.
// Items are frames (exports) and bytes (flatten). The movies are made with the ffmpeg tool on
// first use and removed at exit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "movie_bench_files.h"
#include "platform/movie/plat_movie_ffmpeg.h"

namespace {

using namespace plat::movie;
using moviebench::kFrames;

// About 500 MB: 1080p Motion JPEG at the best quantiser, the test picture with noise.
constexpr int kLargeFrames = 900;

// The initialiser of the static runs once per process, so the first caller pays for the encoding
// and later callers get the stored path. A failure is stored as well: the empty string comes back
// from then on and the tool is not run again. Both flatten benchmarks make their first call before
// their timing loop, which keeps the encoding out of the measured time.
const std::string &large_movie() {
    static const std::string path = [] {
        const std::string p = moviebench::folder() + "/large.mov";
        // Without a folder, p would name a file in the root directory, so this test has to come
        // before the tool is run.
        if (moviebench::folder().empty()) return std::string();
        const int r = moviebench::run({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                                       "testsrc2=size=1920x1080:rate=30,noise=alls=40:allf=t", "-frames:v",
                                       std::to_string(kLargeFrames), "-c:v", "mjpeg", "-q:v", "1", "-pix_fmt",
                                       "yuvj420p", p});
        return r == 0 ? p : std::string();
    }();
    return path;
}

// Ties a movie to the framework that opened it. The destructor's body runs before the members are
// destroyed, so the movie is disposed of while fw still exists. Callers must test ok before they
// use movie.
struct Opened {
    FfmpegFramework fw;
    Movie movie = nullptr;
    bool ok = false;
    explicit Opened(const std::string &path) {
        fw.initialize(2);
        Handle ref = nullptr;
        FourCC type = 0;
        int16_t resid = 0;
        // The chain stops at the first failure, so movie_open never gets a reference that could
        // not be made.
        ok = !path.empty() && fw.dataref_from_path(path, &ref, &type) == kOk &&
             fw.movie_open(ref, type, kMovieActive, &movie, &resid) == kOk;
        // Tested apart from ok, because the reference can exist although opening the movie failed.
        if (ref) fw.handle_dispose(ref);
    }
    ~Opened() {
        if (movie) fw.movie_dispose(movie);
    }
};

// Sets the exporter up once, outside the timing loop, by changing the codec in its own settings;
// the loop then measures the exports alone.
void export_with(benchmark::State &state, FourCC codec) {
    Opened o(moviebench::movie("mjpeg"));
    if (!o.ok) {
        state.SkipWithError("the movie could not be made or opened");
        return;
    }
    FfmpegFramework &fw = o.fw;
    Component c = fw.component_next(nullptr, ComponentDescription{kMovieExporter, fourcc('M', 'o', 'o', 'V'), 0, 0, 0});
    Instance i = nullptr;
    AtomContainer settings = nullptr;
    if (!c || fw.component_open(c, &i) != kOk || fw.exporter_get_settings(i, &settings) != kOk) {
        state.SkipWithError("no movie exporter");
        return;
    }
    Atom video = 0, spatial = 0;
    // The video atom is looked up under the root, 0, and serves as the parent in the next search,
    // so the two calls cannot change places.
    fw.atoms_next(settings, 0, kSettingsVideo, 0, &video);
    fw.atoms_next(settings, video, kSettingsSpatial, 0, &spatial);
    // The codec fills the first four bytes, highest byte first whatever the byte order of the
    // machine: 'png ' becomes 70 6E 67 20 in hex. Bytes 12 and 13 hold 02 00, and the rest are
    // zero.
    const unsigned char d[14] = {static_cast<unsigned char>(codec >> 24), static_cast<unsigned char>(codec >> 16),
                                 static_cast<unsigned char>(codec >> 8), static_cast<unsigned char>(codec), 0, 0, 0, 0, 0,
                                 0, 0, 0, 2, 0};
    fw.atoms_set_data(settings, spatial, d, sizeof d);
    // Handed back before the loop, so each export of this run uses the chosen codec.
    fw.exporter_set_settings(i, settings);
    fw.atoms_dispose(settings);
    const std::string out = moviebench::folder() + "/exported.mov";
    Handle ref = nullptr;
    FourCC type = 0;
    fw.dataref_from_path(out, &ref, &type);
    for (auto _ : state) {
        // From time 0 for the full duration, so one iteration writes the whole movie, to the same
        // target each time.
        if (fw.movie_export(o.movie, ref, type, i, 0, fw.movie_duration(o.movie), 0) != kOk)
            state.SkipWithError("the export failed");
    }
    // One iteration counts as a whole movie of frames: with 60 frames, 10 iterations give 600
    // items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
    fw.handle_dispose(ref);
    fw.component_close(i);
}

// Reads the same source movie as export_with, so the frame rates can be compared. Starting the
// tool is part of each measured iteration.
void tool_transcode(benchmark::State &state, const char *encoder) {
    const std::string in = moviebench::movie("mjpeg");
    if (in.empty()) {
        state.SkipWithError("the movie could not be made");
        return;
    }
    const std::string out = moviebench::folder() + "/tool.mov";
    for (auto _ : state) {
        // An ffmpeg option applies to the next file named, so the first "-threads 1" limits the
        // decoder and the second the encoder.
        if (moviebench::run({"ffmpeg", "-nostdin", "-y", "-threads", "1", "-i", in, "-c:v", encoder, "-threads", "1", out}) != 0)
            state.SkipWithError("the ffmpeg tool failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

// The trailing space fills the code up to four characters.
void BM_ExportPng(benchmark::State &state) { export_with(state, fourcc('p', 'n', 'g', ' ')); }
void BM_FfmpegToolPng(benchmark::State &state) { tool_transcode(state, "png"); }
void BM_ExportH264(benchmark::State &state) { export_with(state, fourcc('a', 'v', 'c', '1')); }
void BM_FfmpegToolH264(benchmark::State &state) { tool_transcode(state, "libx264"); }

void BM_FlattenFastStart(benchmark::State &state) {
    Opened o(large_movie());
    if (!o.ok) {
        state.SkipWithError("the movie could not be made or opened");
        return;
    }
    FfmpegFramework &fw = o.fw;
    const std::string out = moviebench::folder() + "/flat.mov";
    for (auto _ : state) {
        Handle ref = nullptr;
        FourCC type = 0;
        Storage storage = 0;
        fw.dataref_from_path(out, &ref, &type);
        // No movie is asked for here, hence the null last argument: the content comes from the
        // movie already open in o.
        Err err = fw.moviefile_create(ref, type, fourcc('T', 'V', 'O', 'D'), -1, 0x90000000u | kCreateDontCreateMovie,
                                      &storage, nullptr);
        if (!err) err = fw.moviefile_add_flattened(storage, o.movie, kFlattenDataFork | kFlattenFastStart);
        // Depends on storage and not on err, so the file is also closed after a failed flatten.
        if (storage) fw.moviefile_close(storage);
        fw.handle_dispose(ref);
        if (err) state.SkipWithError("the flatten failed");
    }
    // Counts the size of the source, not of the file written. The tool's benchmark does the same,
    // so both rates rest on equal bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(large_movie())));
}

void BM_FfmpegToolFastStart(benchmark::State &state) {
    const std::string &in = large_movie();
    if (in.empty()) {
        state.SkipWithError("the movie could not be made");
        return;
    }
    const std::string out = moviebench::folder() + "/tool-flat.mov";
    for (auto _ : state) {
        // "-c copy" passes the compressed frames on unchanged, and "+faststart" moves the index to
        // the front once the data is written.
        if (moviebench::run({"ffmpeg", "-nostdin", "-y", "-i", in, "-c", "copy", "-movflags", "+faststart", out}) != 0)
            state.SkipWithError("the ffmpeg tool failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(std::filesystem::file_size(in)));
}

// Real time matters for the tool's runs, whose work happens in another process and would not show
// in this one's CPU time.
BENCHMARK(BM_ExportPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegToolPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportH264)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegToolH264)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed count, as each iteration writes about 500 MB: three make roughly 1.5 GB.
BENCHMARK(BM_FlattenFastStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FfmpegToolFastStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
