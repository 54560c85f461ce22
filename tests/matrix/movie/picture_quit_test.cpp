// A quit asked while a large picture is decoded into a matrix stops the decode. The signal
// handler is the process's for good, hence a process of its own.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/heap_in_use.h"
#include "movie_object_util.h"
#include "picture_files.h"
#include "picture_writers.h"
#include "platform/threads/plat_signalpipe.h"
#include "rux_attr.h"

namespace {

using namespace movieobj;
using namespace picturefiles;
using namespace picturewriters;

// The quit signal read through the signal pipe, in the folder of the tests' pictures.
class PictureDecodeQuitIsolated : public qttest::Started {
protected:
    void SetUp() override {
        pipe = plat::signalpipe_install();
        ASSERT_GE(pipe, 0);
        ASSERT_NE(movies_path(), 0);
    }
    int pipe = -1;
};

// A named matrix of 8 x 6 cells of 4 planes of char that takes the size of what it imports.
void *adapting_wrapper(const char *name) {
    std::vector<t_atom> args = {sym(name), lng(4), sym("char"), lng(8), lng(6)};
    void *w = object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), static_cast<long>(args.size()), args.data());
    if (w) object_attr_setlong(w, gensym("adapt"), 1);
    return w;
}

// The signal comes once the decode is under way (the memory for the picture's cells taken) and
// well before it could end: the import answers failure, says why naming the file, and leaves the
// matrix as it was. Once the request has been handed on, the same picture is read whole. PNG,
// TIFF (strips of a few rows) and a progressive JPEG, each read by its own library.
TEST_F(PictureDecodeQuitIsolated, AQuitAskedWhileAPictureDecodesStopsTheDecode) {
    constexpr uint32_t kSide = 3000;
    Tiff tiff;
    tiff.width = tiff.height = kSide;
    tiff.rows = 8;
    tiff.pixels = std::string(size_t{kSide} * kSide, '\x60');
    const struct {
        const char *file;
        std::string bytes;
    } pictures[] = {
        {"x8_quit.png", png_plain(kSide, kSide, 0, 0x60)},
        {"x8_quit.tif", tiff.bytes()},
        {"x8_quit.jpg", jpeg(kSide, kSide, 90, true,
                             [](uint32_t y, std::string &row) { row.assign(size_t{kSide} * 3, static_cast<char>(y % 251)); })},
    };
    void *w = adapting_wrapper("x8_quit_wrapper");
    ASSERT_NE(w, nullptr);
    auto *m = static_cast<pxm_matrix *>(pxm_object_method(w, gensym("getmatrix")));
    const pxm_matrix_info small = m->info;
    const long long cells_bytes = 4LL * kSide * kSide;
    for (const auto &p : pictures) {
        const std::string path = in_folder(p.file);
        write_file(path, p.bytes);
        pxm_object_method(m, gensym("setinfo"), const_cast<pxm_matrix_info *>(&small));
        const std::string before = cells(m);
        const long long in_use = ruxtest::heap_in_use();
        std::atomic<bool> raised{false};
        std::thread signaller([&] {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (ruxtest::heap_in_use() - in_use < cells_bytes && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            raised = ::raise(SIGTERM) == 0;
        });
        std::vector<t_atom> answer;
        const std::vector<std::string> lines = pxmtest::posts_of([&] { answer = typed(w, "importmovie", {sym(path.c_str())}); });
        signaller.join();
        ASSERT_TRUE(raised) << p.file;
        ASSERT_EQ(answer.size(), 2u) << p.file;
        EXPECT_EQ(text_of(answer[0]), path) << p.file;
        EXPECT_EQ(text_of(answer[1]), "0") << p.file;
        EXPECT_EQ(lines, (std::vector<std::string>{"pxm.qt.movie: " + path + ": reading stopped: the program is quitting"}))
            << p.file;
        EXPECT_EQ(m->info.dim[0], 8) << p.file;
        EXPECT_EQ(m->info.dim[1], 6) << p.file;
        EXPECT_EQ(cells(m), before) << p.file;

        while (plat::signalpipe_next(pipe) != 0) {
        }
        answer = typed(w, "importmovie", {sym(path.c_str())});
        ASSERT_EQ(answer.size(), 2u) << p.file;
        EXPECT_EQ(text_of(answer[1]), "1") << p.file;
        EXPECT_EQ(m->info.dim[0], static_cast<int32_t>(kSide)) << p.file;
    }
    object_free(w);
}

// A quit asked half way through the import of a BMP (rows in the file's order), a GIF
// (lines from giflib) and a TIFF of one compressed strip (which libtiff can decode only from its
// start) stops the decode soon: the import answers failure naming the file and keeps the matrix.
// Each picture is first read whole, which times the import.
TEST_F(PictureDecodeQuitIsolated, AQuitStopsTheDecodeOfBmpGifAndOneStripTiff) {
    constexpr uint32_t kSide = 3000;
    GifWritten gif;
    gif.width = gif.height = static_cast<int>(kSide);
    gif.index = [](int x, int y) { return (x ^ y) & 255; };
    TiffWritten tiff;
    tiff.width = tiff.height = kSide;
    tiff.compression = COMPRESSION_LZW;
    tiff.pixel = [](uint32_t x, uint32_t y, unsigned char *p) {
        p[0] = static_cast<unsigned char>(x);
        p[1] = static_cast<unsigned char>(y);
        p[2] = static_cast<unsigned char>(x ^ y);
    };
    const struct {
        const char *file;
        std::string bytes;
    } pictures[] = {
        {"quit_rows.bmp", bmp(kSide, kSide, kSide * kSide * 3)},
        {"quit_lines.gif", gif.bytes()},
        {"quit_one_strip.tif", tiff.bytes()},
    };
    void *w = adapting_wrapper("quit_routes_wrapper");
    ASSERT_NE(w, nullptr);
    auto *m = static_cast<pxm_matrix *>(pxm_object_method(w, gensym("getmatrix")));
    const pxm_matrix_info small = m->info;
    for (const auto &p : pictures) {
        ASSERT_FALSE(p.bytes.empty()) << p.file;
        const std::string path = in_folder(p.file);
        write_file(path, p.bytes);
        const auto began = std::chrono::steady_clock::now();
        std::vector<t_atom> answer = typed(w, "importmovie", {sym(path.c_str())});
        const auto whole = std::chrono::steady_clock::now() - began;
        ASSERT_EQ(answer.size(), 2u) << p.file;
        ASSERT_EQ(text_of(answer[1]), "1") << p.file;
        ASSERT_EQ(m->info.dim[0], static_cast<int32_t>(kSide)) << p.file;

        pxm_object_method(m, gensym("setinfo"), const_cast<pxm_matrix_info *>(&small));
        const std::string before = cells(m);
        std::chrono::steady_clock::time_point asked;
        std::thread signaller([&] {
            std::this_thread::sleep_for(whole / 2);
            asked = std::chrono::steady_clock::now();
            ::raise(SIGTERM);
        });
        std::vector<std::string> lines;
        lines = pxmtest::posts_of([&] { answer = typed(w, "importmovie", {sym(path.c_str())}); });
        const auto ended = std::chrono::steady_clock::now();
        signaller.join();
        while (plat::signalpipe_next(pipe) != 0) {
        }
        ASSERT_EQ(answer.size(), 2u) << p.file;
        EXPECT_EQ(text_of(answer[1]), "0") << p.file << ": read whole in spite of the quit (a whole import took "
                                           << std::chrono::duration<double>(whole).count() << " s)";
        EXPECT_EQ(lines, (std::vector<std::string>{"pxm.qt.movie: " + path + ": reading stopped: the program is quitting"}))
            << p.file;
        EXPECT_LT(std::chrono::duration<double>(ended - asked).count(), 1.0) << p.file;
        EXPECT_EQ(m->info.dim[0], 8) << p.file;
        EXPECT_EQ(cells(m), before) << p.file;
    }
    object_free(w);
}

}  // namespace
