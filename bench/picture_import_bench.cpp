// "importmovie" of a 6000 x 4000 photograph into a 4-plane char matrix of its size, as a JPEG and
// as the same picture in PNG, and of a 4000 x 3000 one as a 24-bit BMP and as its 256-colour GIF,
// against a decoder library alone (libjpeg, libpng, stb_image's BMP reader, giflib) decoding the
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
#include <map>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>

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

// The photograph's size in each format.
struct Size {
    int width, height;
};
Size size_of(const std::string &format) { return format == "bmp" || format == "gif" ? Size{4000, 3000} : Size{6000, 4000}; }

// The photograph in the format ("jpg", "png", "bmp" of 24 bits, "gif" of 256 colours); empty when
// the tool cannot make it.
const std::string &photograph(const std::string &format) {
    static std::map<std::string, std::string> made;
    std::string &path = made[format];
    if (!path.empty() || moviebench::folder().empty()) return path;
    const Size size = size_of(format);
    const std::string file = moviebench::folder() + "/photograph." + format;
    // One picture a second for one second: the palette of a GIF is made once its input ends.
    const std::string source = "testsrc2=size=" + std::to_string(size.width) + "x" + std::to_string(size.height) +
                               (format == "gif" ? ":rate=1:duration=1" : "") + ",noise=alls=14:allf=u";
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", source, "-frames:v", "1"};
    if (format == "jpg") args.insert(args.end(), {"-q:v", "2"});
    if (format == "bmp") args.insert(args.end(), {"-pix_fmt", "bgr24"});
    // The palette made from the picture, as a tool that writes a GIF of a photograph makes it.
    if (format == "gif") args.insert(args.end(), {"-vf", "split[a][b];[a]palettegen=max_colors=256:reserve_transparent=0[p];[b][p]paletteuse"});
    args.push_back(file);
    if (moviebench::run(args) == 0) path = file;
    return path;
}

std::string bytes_of(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A named matrix wrapper over a 4-plane char matrix of the size, in the library started with its
// movie framework (which starts at the first idle ticks after the library).
void *wrapper(Size size) {
    static std::map<std::pair<int, int>, void *> made;
    void *&w = made[{size.width, size.height}];
    if (w) return w;
    static const bool started = [] {
        pxm_library_start();
        for (int i = 0; i < 4; ++i) main_idletick();
        return true;
    }();
    (void)started;
    t_atom args[5];
    const std::string name = "picture_import_bench_" + std::to_string(size.width) + "x" + std::to_string(size.height);
    atom_setsym(args, gensym(name.c_str()));
    atom_setlong(args + 1, 4);
    atom_setsym(args + 2, gensym("char"));
    atom_setlong(args + 3, size.width);
    atom_setlong(args + 4, size.height);
    w = object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), 5, args);
    return w;
}

// "importmovie" of the photograph's file: true when it answered 1.
bool import(const std::string &format) {
    return moviebench::typed_read(wrapper(size_of(format)), "importmovie", photograph(format));
}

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

// stb_image alone: the file's bytes read and decoded into rows of R,G,B,A of its own.
bool stb_decode(const std::string &path) {
    const std::string bytes = bytes_of(path);
    int width = 0, height = 0, channels = 0;
    stbi_uc *pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(bytes.data()), static_cast<int>(bytes.size()),
                                            &width, &height, &channels, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
    return pixels != nullptr;
}

// giflib alone: the file's bytes read, its pictures decoded (DGifSlurp) and the first one's
// colours looked up into rows of R,G,B,A of its own.
bool giflib_decode(const std::string &path) {
    struct Source {
        std::string bytes;
        size_t at = 0;
    } source{bytes_of(path)};
    int error = 0;
    GifFileType *gif = DGifOpen(&source, [](GifFileType *g, GifByteType *out, int n) {
        auto *s = static_cast<Source *>(g->UserData);
        const size_t k = std::min(static_cast<size_t>(n), s->bytes.size() - s->at);
        std::memcpy(out, s->bytes.data() + s->at, k);
        s->at += k;
        return static_cast<int>(k);
    }, &error);
    if (!gif) return false;
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    if (ok) {
        const SavedImage &first = gif->SavedImages[0];
        const ColorMapObject *colours = first.ImageDesc.ColorMap ? first.ImageDesc.ColorMap : gif->SColorMap;
        ok = colours != nullptr;
        const size_t count = size_t{static_cast<unsigned>(first.ImageDesc.Width)} * static_cast<unsigned>(first.ImageDesc.Height);
        std::vector<unsigned char> pixels(ok ? count * 4 : 0);
        for (size_t i = 0; ok && i < count; ++i) {
            const GifColorType &c = colours->Colors[first.RasterBits[i] % colours->ColorCount];
            unsigned char *p = pixels.data() + 4 * i;
            p[0] = c.Red;
            p[1] = c.Green;
            p[2] = c.Blue;
            p[3] = 255;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    DGifCloseFile(gif, &error);
    return ok;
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
    if (path.empty() || !wrapper(size_of(format)) || !import(format)) {
        state.SkipWithError("no photograph, no matrix, or the import failed");
        return;
    }
    double heap = 0, resident = 0;
    for (auto _ : state) {
        const long long before_kb = status_kb("VmRSS");
        reset_resident_peak();
        HeapPeak watch;
        const bool read = import(format);
        heap = std::max(heap, static_cast<double>(watch.end()));
        resident = std::max(resident, static_cast<double>(status_kb("VmHWM") - before_kb) * 1024.0);
        if (!read) {
            state.SkipWithError("the import failed");
            return;
        }
    }
    const Size size = size_of(format);
    const double matrix_bytes = 4.0 * size.width * size.height;
    state.counters["peak_heap_over_matrix_bytes"] = heap / matrix_bytes;
    state.counters["peak_resident_over_matrix_bytes"] = resident / matrix_bytes;
}

// A library alone on the photograph's file.
void alone_bench(benchmark::State &state, const char *format, bool (*decode)(const std::string &)) {
    const std::string &path = photograph(format);
    for (auto _ : state)
        if (path.empty() || !decode(path)) state.SkipWithError("the library could not decode the photograph");
}

void BM_ImportJpeg(benchmark::State &state) { import_bench(state, "jpg"); }
void BM_LibjpegAlone(benchmark::State &state) { alone_bench(state, "jpg", libjpeg_decode); }
void BM_ImportPng(benchmark::State &state) { import_bench(state, "png"); }
void BM_LibpngAlone(benchmark::State &state) { alone_bench(state, "png", libpng_decode); }
void BM_ImportBmp(benchmark::State &state) { import_bench(state, "bmp"); }
void BM_StbBmpAlone(benchmark::State &state) { alone_bench(state, "bmp", stb_decode); }
void BM_ImportGif(benchmark::State &state) { import_bench(state, "gif"); }
void BM_GiflibAlone(benchmark::State &state) { alone_bench(state, "gif", giflib_decode); }

// The seconds from a quit signal sent into the import (a quarter, half and three quarters of the
// way through an import's time) until the import has ended, the longest of them.
void quit_bench(benchmark::State &state, const char *format) {
    const std::string &path = photograph(format);
    const int pipe = plat::signalpipe_install();
    if (path.empty() || !wrapper(size_of(format)) || pipe < 0) {
        state.SkipWithError("no photograph, matrix or signal pipe");
        return;
    }
    const auto began = std::chrono::steady_clock::now();
    import(format);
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
            const bool read = import(format);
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
void BM_QuitDuringImportBmp(benchmark::State &state) { quit_bench(state, "bmp"); }
void BM_QuitDuringImportGif(benchmark::State &state) { quit_bench(state, "gif"); }

// The least of the repetitions, which a busy machine disturbs least.
double least(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Goal: BM_ImportJpeg within 1.5 times BM_LibjpegAlone, its peaks at most 2 matrices' bytes.
BENCHMARK(BM_ImportJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", least);
BENCHMARK(BM_LibjpegAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", least);
// Goal: BM_ImportPng within 1.5 times BM_LibpngAlone, its peaks at most 2 matrices' bytes.
BENCHMARK(BM_ImportPng)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", least);
BENCHMARK(BM_LibpngAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", least);
// Goal: BM_ImportBmp within 1.5 times BM_StbBmpAlone, its peaks at most 2 matrices' bytes.
BENCHMARK(BM_ImportBmp)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", least);
BENCHMARK(BM_StbBmpAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", least);
// Goal: BM_ImportGif within 1.5 times BM_GiflibAlone, its peaks at most 2 matrices' bytes.
BENCHMARK(BM_ImportGif)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", least);
BENCHMARK(BM_GiflibAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", least);
// Goal: longest_quit_answer_s under 1.
BENCHMARK(BM_QuitDuringImportJpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuitDuringImportPng)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuitDuringImportBmp)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuitDuringImportGif)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
