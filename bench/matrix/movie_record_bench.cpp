// Recording 1080p ARGB frames into a Motion JPEG movie as the recorder does (a compression
// sequence of quality "normal", each frame added as a sample, the file written at the end)
// against the ffmpeg tool encoding the same raw frames from a pipe with one thread
// ("ffmpeg -f rawvideo -pix_fmt argb -s 1920x1080 -i - -c:v mjpeg -threads 1"). Goal: at least
// 0.8 of the tool's frames a second. Items are frames.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "movie_bench_files.h"
#include "platform/movie/plat_movie_ffmpeg.h"

namespace {

using namespace plat::movie;

// 300 frames are 10 seconds at the 30 frames a second used by both benchmarks.
constexpr int kW = 1920, kH = 1080, kFrames = 300;

const std::string &folder() { return moviebench::folder(); }

// A moving pattern, so that no two frames are alike.
void paint(uint8_t *base, int rowbytes, int n) {
    for (int y = 0; y < kH; ++y) {
        // Steps by rowbytes, which may be larger than kW * 4; bytes past the last pixel are left
        // as they were.
        uint8_t *row = base + static_cast<size_t>(y) * rowbytes;
        for (int x = 0; x < kW; ++x) {
            // The bytes lie in the order A, R, G, B, with alpha opaque. The casts below wrap at
            // 256: x = 300 in frame 0 gives a red of 44.
            row[x * 4] = 255;
            row[x * 4 + 1] = static_cast<uint8_t>(x + n * 4);
            row[x * 4 + 2] = static_cast<uint8_t>(y + n);
            row[x * 4 + 3] = static_cast<uint8_t>((x ^ y) + n * 2);
        }
    }
}

void BM_RecordMjpeg(benchmark::State &state) {
    FfmpegFramework fw;
    fw.initialize(2);
    World w = nullptr;
    if (fw.world_new(&w, k32ARGB, Rect16{0, 0, kH, kW}) != kOk) {
        state.SkipWithError("no world");
        return;
    }
    PixMap *pm = fw.world_pixmap(w);
    // The field carries flag bits beside the row length, so it must be masked before it serves as
    // a stride.
    const int rowbytes = pm->rowbytes & kRowBytesMask;
    // Eight pictures painted ahead keep the painting out of the measured time. With rows of 7680
    // bytes they take about 66 MB.
    std::vector<std::vector<uint8_t>> frames(8, std::vector<uint8_t>(static_cast<size_t>(rowbytes) * kH));
    for (size_t i = 0; i < frames.size(); ++i) paint(frames[i].data(), rowbytes, static_cast<int>(i));
    const FourCC jpeg = fourcc('j', 'p', 'e', 'g');
    for (auto _ : state) {
        Handle ref = nullptr, desc = nullptr;
        FourCC type = 0;
        Storage storage = 0;
        Movie m = nullptr;
        Track t = nullptr;
        Media md = nullptr;
        CompressionSequence seq = nullptr;
        int32_t most = 0;
        // When no new file reference can be had, the same path is tried as an ordinary one; the
        // loop ends only if both fail.
        if (fw.dataref_new_file(folder() + "/f.mov", &ref, &type) != kOk && fw.dataref_from_path(folder() + "/f.mov", &ref, &type) != kOk) break;
        fw.moviefile_create(ref, type, 0, -2, kCreateDeleteCurrentFile, &storage, &m);
        fw.handle_dispose(ref);
        // Sizes are 16.16 fixed point: 1920 becomes 125829120.
        fw.track_new(m, kW << 16, kH << 16, 0, &t);
        fw.media_new(t, kVideoMedia, 600, nullptr, 0, &md);
        fw.media_begin_edits(md);
        // Starts empty, goes to cseq_begin and then along with each sample, so it is disposed of
        // only after the last use.
        fw.handle_new(nullptr, 0, &desc);
        // The upper bound for one compressed frame, so a single buffer serves the whole sequence.
        fw.compress_max_size(pm, pm->bounds, 0, 512, jpeg, nullptr, &most);
        std::vector<char> buffer(static_cast<size_t>(most));
        fw.cseq_begin(&seq, pm, pm->bounds, jpeg, nullptr, 512, 512, 50, 4, desc);
        for (int n = 0; n < kFrames; ++n) {
            // The pictures repeat in turn: frame 299 shows picture 3.
            const std::vector<uint8_t> &src = frames[static_cast<size_t>(n) % frames.size()];
            // The sequence compresses from the world's pixels, so each frame is copied there
            // first. The copy is timed, as is the tool's pipe.
            std::copy(src.begin(), src.end(), static_cast<uint8_t *>(pm->base));
            int32_t size = 0;
            bool sync = true;
            fw.cseq_frame(seq, pm, pm->bounds, 4, buffer.data(), buffer.size(), &size, &sync);
            // Only the size bytes just produced are added, not the whole buffer. At 600 units a
            // second, a duration of 20 makes 30 frames a second.
            fw.media_add_sample(md, buffer.data(), static_cast<size_t>(size), 20, desc, 1, 0, nullptr);
        }
        fw.cseq_end(seq);
        fw.media_end_edits(md);
        // The samples become part of the track only here, over the media's full duration, so this
        // follows the last sample and precedes writing the movie.
        fw.track_insert_media(t, 0, 0, fw.media_duration(md), kFixedOne);
        if (fw.moviefile_add(storage, m) != kOk) state.SkipWithError("the movie was not written");
        fw.moviefile_close(storage);
        fw.movie_dispose(m);
        fw.handle_dispose(desc);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
    fw.world_dispose(w);
}

void BM_FfmpegToolMjpeg(benchmark::State &state) {
    // Raw video has no row padding or frame headers: the tool splits the stream by size alone,
    // 7680 * 1080 = 8294400 bytes a frame.
    const int rowbytes = kW * 4;
    std::vector<std::vector<uint8_t>> frames(8, std::vector<uint8_t>(static_cast<size_t>(rowbytes) * kH));
    for (size_t i = 0; i < frames.size(); ++i) paint(frames[i].data(), rowbytes, static_cast<int>(i));
    const std::string cmd = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt argb -s 1920x1080 -r 30 -i - -c:v mjpeg "
                            "-threads 1 " + folder() + "/tool.mov";
    for (auto _ : state) {
        FILE *p = popen(cmd.c_str(), "w");
        if (!p) {
            state.SkipWithError("the ffmpeg tool could not run");
            break;
        }
        for (int n = 0; n < kFrames; ++n) {
            const std::vector<uint8_t> &src = frames[static_cast<size_t>(n) % frames.size()];
            fwrite(src.data(), 1, src.size(), p);
        }
        // Closing the pipe tells the tool that its input has ended, and pclose waits for it to
        // exit, so finishing the file is timed too.
        if (pclose(p) != 0) state.SkipWithError("the ffmpeg tool failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

// Two iterations record 600 frames on each side.
BENCHMARK(BM_RecordMjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FfmpegToolMjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
