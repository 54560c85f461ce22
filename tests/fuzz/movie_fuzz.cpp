// Fuzz target: movie files. The input is written to a file and opened as a movie; every frame is
// drawn by stepping from sample to sample with interesting times, forwards and back, and the
// movie is drawn once more at a time between two samples.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/plat_file.h"
#include "platform/movie/plat_movie_ffmpeg.h"

namespace {

using namespace plat::movie;

// Steps a damaged movie takes at most each way.
constexpr int kMaxSteps = 300;

FfmpegFramework &framework() {
    static FfmpegFramework *const f = [] {
        auto *made = new FfmpegFramework;
        made->set_decoder_threads(1);  // the same steps every run
        made->initialize(2);
        return made;
    }();
    return *f;
}

const std::string &file() {
    static const std::string *const name = [] {
        auto *s = new std::string(plat::private_temp_folder("rux-fuzz-movie"));
        if (!s->empty()) *s += "/input.mov";
        return s;
    }();
    return *name;
}

void step(FfmpegFramework &fw, Movie m, Fixed rate) {
    const FourCC visual = kVisual;
    TimeValue t = rate > 0 ? 0 : fw.movie_duration(m);
    for (int i = 0; i < kMaxSteps; ++i) {
        fw.movie_set_time(m, t);
        fw.movie_task(m, 0);
        TimeValue next = -1, length = 0;
        if (fw.movie_next_time(m, kNextMediaSample, &visual, 1, t, rate, &next, &length) != kOk || next < 0) break;
        if (rate > 0 ? next <= t : next >= t) break;  // never stands still
        t = next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (file().empty()) return 0;
    if (FILE *f = std::fopen(file().c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    FfmpegFramework &fw = framework();
    Handle ref = nullptr;
    FourCC type = 0;
    if (fw.dataref_from_path(file(), &ref, &type) != kOk) return 0;
    Movie m = nullptr;
    int16_t resid = 0;
    const Err err = fw.movie_open(ref, type, kMovieActive, &m, &resid);
    fw.handle_dispose(ref);
    if (err != kOk) return 0;
    // A small world whatever size the movie claims: the box is scaled into it.
    World w = nullptr;
    if (fw.world_new(&w, size % 2 ? k2vuy : k32ARGB, Rect16{0, 0, 48, 64}) == kOk) {
        fw.movie_set_world(m, w);
        fw.movie_set_box(m, Rect16{0, 0, 48, 64});
        step(fw, m, kFixedOne);
        step(fw, m, -kFixedOne);
        fw.movie_set_box(m, Rect16{-8, 16, 40, 96});  // partly outside
        fw.movie_set_time(m, fw.movie_duration(m) / 2 + 1);
        fw.movie_task(m, 0);
    }
    for (int32_t i = 1; i <= fw.movie_track_count(m); ++i) {
        Media md = fw.track_media(fw.movie_track(m, i));
        fw.media_type(md);
        fw.media_sample_count(md);
    }
    fw.movie_dispose(m);
    fw.world_dispose(w);
    return 0;
}
