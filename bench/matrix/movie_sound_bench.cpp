// Extracting a movie's sound as the sound output does (2-channel big-endian 32-bit floats, in
// chunks of 4,096 frames written to a file) from ten minutes of 48 kHz AAC, against the ffmpeg
// tool writing the same AIFF ("ffmpeg -i f -ac 2 -f aiff -c:a pcm_f32be out.aif"). Goals: at
// least 0.8 of the tool's frames a second, and every chunk under 2 ms (the counter
// "longest_chunk_ms", the first chunk, which opens the decoder, apart). Items are audio frames; the movie is made with the tool on first use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "movie_bench_files.h"
#include "platform/movie/plat_movie_ffmpeg.h"

namespace {

using namespace plat::movie;

// Pulls a movie's sound through the framework in fixed-size fills, and has the ffmpeg tool convert
// the same movie. Both benchmarks get the path from aac_movie(), which makes the movie once, and
// both count audio frames so that their rates compare. The extraction side opens the movie once,
// then in each iteration begins a session, sets its layout and sample format, drains it into one
// reused buffer and a file, and ends it.
constexpr int kSeconds = 600;
// Must agree with the sample_rate in the tool's arguments below: the tool benchmark counts 600 *
// 48000 = 28,800,000 frames an iteration from these constants.
constexpr int kRate = 48000;

// The static is set on the first call only, so a failure is remembered as an empty path and both
// benchmarks skip.
const std::string &aac_movie() {
    static const std::string path = [] {
        const std::string p = moviebench::folder() + "/sound.mov";
        if (moviebench::folder().empty()) return std::string();
        return moviebench::run({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                                "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(kSeconds), "-ac",
                                "2", "-c:a", "aac", p}) == 0
                   ? p
                   : std::string();
    }();
    return path;
}

void BM_ExtractAac(benchmark::State &state) {
    FfmpegFramework fw;
    fw.initialize(2);
    Handle ref = nullptr;
    FourCC type = 0;
    Movie m = nullptr;
    int16_t resid = 0;
    if (aac_movie().empty() || fw.dataref_from_path(aac_movie(), &ref, &type) != kOk ||
        fw.movie_open(ref, type, kMovieActive, &m, &resid) != kOk) {
        state.SkipWithError("the movie could not be made or opened");
        return;
    }
    fw.handle_dispose(ref);
    const std::string out = moviebench::folder() + "/extracted.raw";
    // A frame is 2 channels of 4 bytes, so 4,096 frames need 8 * 4096 = 32,768 bytes; this has to
    // hold the n asked for in each fill.
    std::vector<char> buffer(8 * 4096);
    double longest = 0, first_longest = 0;
    int64_t frames = 0, chunks = 0, over = 0;
    for (auto _ : state) {
        AudioExtraction x = nullptr;
        if (fw.audio_begin(m, 0, &x) != kOk) {
            state.SkipWithError("no extraction");
            break;
        }
        AudioChannelLayout layout;
        layout.tag = 0x650002;
        fw.audio_set_property(x, kExtractionAudio, kPropChannelLayout, sizeof layout, &layout);
        AudioStreamDescription d;
        size_t used = 0;
        // Read, changed and set back, so fields not assigned below keep what the extraction
        // reported.
        fw.audio_get_property(x, kExtractionAudio, kPropStreamDescription, sizeof d, &d, &used);
        d.flags = kAudioFloat | kAudioBigEndian | kAudioPacked;
        d.bytes_per_packet = d.bytes_per_frame = 8;
        d.frames_per_packet = 1;
        d.channels = 2;
        d.bits = 32;
        fw.audio_set_property(x, kExtractionAudio, kPropStreamDescription, sizeof d, &d);
        // "wb" empties the file, so each iteration writes it afresh. Without a file the extraction
        // is still timed, just not written.
        FILE *f = std::fopen(out.c_str(), "wb");
        for (bool first = true;; first = false) {
            AudioBufferList list;
            list.count = 1;
            list.buffers[0] = AudioBuffer{2, static_cast<uint32_t>(buffer.size()), buffer.data()};
            // n goes in as the frames wanted and is read back as the frames delivered, so it is
            // set again for each fill.
            uint32_t n = 4096, flags = 0;
            const auto t0 = std::chrono::steady_clock::now();
            const Err err = fw.audio_fill(x, &n, &list, &flags);
            if (f && n) std::fwrite(buffer.data(), 8, n, f);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (first) first_longest = std::max(first_longest, ms);
            else longest = std::max(longest, ms);
            // Unlike longest_chunk_ms, this count takes in the first chunk of each iteration.
            over += ms >= 2.0;
            ++chunks;
            frames += n;
            // Tested after the write and the counts, because the fill that reports completion may
            // also carry the last frames.
            if (err || n == 0 || (flags & kExtractionComplete)) break;
        }
        if (f) std::fclose(f);
        fw.audio_end(x);
    }
    state.SetItemsProcessed(frames);
    state.counters["longest_chunk_ms"] = longest;
    state.counters["first_chunk_ms"] = first_longest;
    state.counters["chunks_over_2ms"] = static_cast<double>(over);
    state.counters["chunks"] = static_cast<double>(chunks);
    fw.movie_dispose(m);
}

void BM_FfmpegToolAiff(benchmark::State &state) {
    if (aac_movie().empty()) {
        state.SkipWithError("the movie could not be made");
        return;
    }
    const std::string out = moviebench::folder() + "/tool.aif";
    for (auto _ : state) {
        if (moviebench::run({"ffmpeg", "-nostdin", "-y", "-i", aac_movie(), "-ac", "2", "-f", "aiff", "-c:a", "pcm_f32be",
                             out}) != 0)
            state.SkipWithError("the ffmpeg tool failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSeconds * kRate);
}

// Wall-clock time matters for the pair: the tool works in its own process, whose processor time
// would not show in this one's.
BENCHMARK(BM_ExtractAac)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FfmpegToolAiff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
