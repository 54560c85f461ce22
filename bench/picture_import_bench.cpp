// "importmovie" of a 6000 x 4000 photograph into a 4-plane char matrix of its size, as a JPEG and
// as the same picture in PNG, against the decoder library alone (libjpeg, libpng) decoding the
// same file in the same run into memory of its own. Goals: the import within 1.5 times the
// library's time; the memory the import takes at its peak (above the matrix it reads into) within
// twice the matrix's bytes; a quit asked during the import answered (the import ended) within a
// second. The pictures are made once with the ffmpeg tool: its test picture with grain, so that
// they compress as a photograph does.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <signal.h>

#include <setjmp.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "app/startup/main_idletick.h"
#include "bench/matrix/movie_bench_files.h"
#include "platform/threads/plat_signalpipe.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// The photograph in the format ("jpg" or "png"); empty when the tool cannot make it.
const std::string &photograph(const std::string &format) {
    static std::string jpg, png;
    std::string &path = format == "png" ? png : jpg;
    if (!path.empty() || moviebench::folder().empty()) return path;
    const std::string made = moviebench::folder() + "/photograph." + format;
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=size=6000x4000,noise=alls=14:allf=u", "-frames:v", "1"};
    if (format == "jpg") args.insert(args.end(), {"-q:v", "2"});
    args.push_back(made);
    if (moviebench::run(args) == 0) path = made;
    return path;
}

std::string bytes_of(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A named matrix wrapper over a 4-plane char matrix of the photograph's size, in the library
// started with its movie framework (which starts at the first idle ticks after the library).
void *wrapper() {
    static void *w = [] {
        pxm_library_start();
        for (int i = 0; i < 4; ++i) main_idletick();
        t_atom args[5];
        atom_setsym(args, gensym("picture_import_bench"));
        atom_setlong(args + 1, 4);
        atom_setsym(args + 2, gensym("char"));
        atom_setlong(args + 3, kWidth);
        atom_setlong(args + 4, kHeight);
        return object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), 5, args);
    }();
    return w;
}

// "importmovie" of the file: true when it answered 1.
bool import(const std::string &path) { return moviebench::typed_read(wrapper(), "importmovie", path); }

// libjpeg alone: the file's bytes read and decoded into RGB rows of its own.
bool libjpeg_decode(const std::string &path) {
    const std::string bytes = bytes_of(path);
    jpeg_decompress_struct info;
    struct Errors {
        jpeg_error_mgr manager;
        jmp_buf jump;
    } errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<Errors *>(c->err)->jump, 1); };
    jpeg_create_decompress(&info);
    std::vector<unsigned char> pixels;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const size_t row = size_t{info.output_width} * info.output_components;
    pixels.resize(row * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW r = pixels.data() + row * info.output_scanline;
        jpeg_read_scanlines(&info, &r, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.data());
    return true;
}

// libpng alone: the file's bytes read and decoded into rows of its own samples, as they are.
bool libpng_decode(const std::string &path) {
    struct Source {
        std::string bytes;
        size_t at = 0;
    } source{bytes_of(path)};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> pixels;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, size_t n) {
        auto *s = static_cast<Source *>(png_get_io_ptr(p));
        if (s->bytes.size() - s->at < n) png_error(p, "the data ends");
        std::memcpy(out, s->bytes.data() + s->at, n);
        s->at += n;
    });
    png_read_info(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t row = png_get_rowbytes(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    pixels.resize(row * height);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels.data() + row * y, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
    return true;
}

// The bytes of the heap in use, large blocks (which the allocator maps apart) included.
long long heap_bytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// A memory figure of the program's status (kB): "VmRSS" now, "VmHWM" its peak since the last
// reset.
long long status_kb(const std::string &field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
    return -1;
}
void reset_resident_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The most heap in use while the work runs, above what was in use when it began, looked at every
// 200 microseconds.
class HeapPeak {
public:
    HeapPeak() : start_(heap_bytes()), most_(start_), watcher_([this] {
                     while (!done_) {
                         most_ = std::max<long long>(most_, heap_bytes());
                         std::this_thread::sleep_for(std::chrono::microseconds(200));
                     }
                 }) {}
    long long end() {
        done_ = true;
        watcher_.join();
        return std::max<long long>(most_, heap_bytes()) - start_;
    }

private:
    const long long start_;
    std::atomic<long long> most_;
    std::atomic<bool> done_{false};
    std::thread watcher_;
};

// The import's peak over the matrix it reads into (which holds the picture before and after):
// the heap's and the resident memory's, in the matrix's bytes.
void import_bench(benchmark::State &state, const char *format) {
    const std::string &path = photograph(format);
    if (path.empty() || !wrapper() || !import(path)) {
        state.SkipWithError("no photograph, no matrix, or the import failed");
        return;
    }
    double heap = 0, resident = 0;
    for (auto _ : state) {
        const long long before_kb = status_kb("VmRSS");
        reset_resident_peak();
        HeapPeak watch;
        const bool read = import(path);
        heap = std::max(heap, static_cast<double>(watch.end()));
        resident = std::max(resident, static_cast<double>(status_kb("VmHWM") - before_kb) * 1024.0);
        if (!read) {
            state.SkipWithError("the import failed");
            return;
        }
    }
    const double matrix_bytes = 4.0 * kWidth * kHeight;
    state.counters["peak_heap_over_matrix_bytes"] = heap / matrix_bytes;
    state.counters["peak_resident_over_matrix_bytes"] = resident / matrix_bytes;
}

void BM_ImportJpeg(benchmark::State &state) { import_bench(state, "jpg"); }
void BM_LibjpegAlone(benchmark::State &state) {
    const std::string &path = photograph("jpg");
    for (auto _ : state)
        if (path.empty() || !libjpeg_decode(path)) state.SkipWithError("libjpeg could not decode the photograph");
}
void BM_ImportPng(benchmark::State &state) { import_bench(state, "png"); }
void BM_LibpngAlone(benchmark::State &state) {
    const std::string &path = photograph("png");
    for (auto _ : state)
        if (path.empty() || !libpng_decode(path)) state.SkipWithError("libpng could not decode the photograph");
}

// The seconds from a quit signal sent into the import (a quarter, half and three quarters of the
// way through an import's time) until the import has ended, the longest of them.
void quit_bench(benchmark::State &state, const char *format) {
    const std::string &path = photograph(format);
    const int pipe = plat::signalpipe_install();
    if (path.empty() || !wrapper() || pipe < 0) {
        state.SkipWithError("no photograph, matrix or signal pipe");
        return;
    }
    const auto began = std::chrono::steady_clock::now();
    import(path);
    const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    for (auto _ : state) {
        double longest = 0;
        for (double part : {0.25, 0.5, 0.75}) {
            std::chrono::steady_clock::time_point asked;
            std::thread signaller([&] {
                std::this_thread::sleep_for(std::chrono::duration<double>(whole * part));
                asked = std::chrono::steady_clock::now();
                ::raise(SIGTERM);
            });
            const bool read = import(path);
            const auto ended = std::chrono::steady_clock::now();
            signaller.join();
            while (plat::signalpipe_next(pipe) != 0) {
            }
            if (read) continue;  // the signal came after the import ended
            longest = std::max(longest, std::chrono::duration<double>(ended - asked).count());
        }
        state.counters["longest_quit_answer_s"] = longest;
        state.counters["import_s"] = whole;
    }
}

void BM_QuitDuringImportJpeg(benchmark::State &state) { quit_bench(state, "jpg"); }
void BM_QuitDuringImportPng(benchmark::State &state) { quit_bench(state, "png"); }

// The least of the repetitions, which a busy machine disturbs least.
double least(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Goal: BM_ImportJpeg within 1.5 times BM_LibjpegAlone, its peaks at most 2 matrices' bytes.
BENCHMARK(BM_ImportJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", least);
BENCHMARK(BM_LibjpegAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", least);
// Goal: BM_ImportPng within 1.5 times BM_LibpngAlone, its peaks at most 2 matrices' bytes.
BENCHMARK(BM_ImportPng)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", least);
BENCHMARK(BM_LibpngAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", least);
// Goal: longest_quit_answer_s under 1.
BENCHMARK(BM_QuitDuringImportJpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuitDuringImportPng)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
