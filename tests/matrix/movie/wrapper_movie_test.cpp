// The named matrix wrapper's pictures and movies: its matrix written as an image file and as a
// one-frame movie, and a movie's frame read into it.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "common/file_failures.h"
#include "common/writer_targets.h"
#include "movie_object_util.h"
#include "picture_files.h"

#include "matrix/core/named/pxm_matrix_wrapper.h"
#include "rux_atomarray.h"
#include "rux_attr.h"

namespace {

using namespace movieobj;
using namespace picturefiles;

// The JPEG with the coded data of its scan replaced by bytes that code nothing (and hold no
// marker); empty when it has no scan.
std::string damaged_scan(std::string jpeg) {
    const size_t scan = jpeg.find("\xFF\xDA");
    if (scan == std::string::npos || jpeg.size() < scan + 4) return std::string();
    const size_t data = scan + 2 + (static_cast<unsigned char>(jpeg[scan + 2]) << 8 | static_cast<unsigned char>(jpeg[scan + 3]));
    if (jpeg.size() < data + 3) return std::string();
    std::fill(jpeg.begin() + static_cast<std::ptrdiff_t>(data), jpeg.end() - 2, '\xFE');
    return jpeg;
}

// A red picture of 6 x 4 pixels made by the ffmpeg tool, in the format the file name says.
std::string small_picture(const char *file) {
    return movietest::made(file, {"-f", "lavfi", "-i", "color=c=red:size=6x4", "-frames:v", "1"});
}

class WrapperMovies : public qttest::Started {
protected:
    void SetUp() override {
        ASSERT_FALSE(test_movie().empty());
        ASSERT_NE(movies_path(), 0);
        std::vector<t_atom> args = {sym("x5_movie_wrapper"), lng(4), sym("char"), lng(8), lng(6)};
        w = object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), static_cast<long>(args.size()), args.data());
        ASSERT_NE(w, nullptr);
        m = static_cast<pxm_matrix *>(pxm_object_method(w, gensym("getmatrix")));
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                pxmtest::put<unsigned char>(m, {x, y}, 0, 255);
                pxmtest::put<unsigned char>(m, {x, y}, 1, static_cast<unsigned char>(x * 30));
                pxmtest::put<unsigned char>(m, {x, y}, 2, static_cast<unsigned char>(y * 40));
                pxmtest::put<unsigned char>(m, {x, y}, 3, static_cast<unsigned char>(x * y));
            }
    }
    void TearDown() override { object_free(w); }
    static std::vector<std::string> words(const std::vector<t_atom> &atoms) {
        std::vector<std::string> out;
        for (const t_atom &a : atoms) out.push_back(text_of(a));
        return out;
    }
    void *w = nullptr;
    pxm_matrix *m = nullptr;
};

TEST_F(WrapperMovies, TheMatrixBecomesAnImageFile) {
    const std::string path = in_folder("x5_wrapped.png");
    ::unlink(path.c_str());
    EXPECT_EQ(words(typed(w, "exportimage", {sym(path.c_str())})), (std::vector<std::string>{"x5_wrapped.png", "1"}));
    std::string expected;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) expected += {static_cast<char>(x * 30), static_cast<char>(y * 40), static_cast<char>(x * y)};
    EXPECT_EQ(movietest::ffmpeg_frame(path, 0, "rgb24"), expected);
    EXPECT_NE(static_cast<pxm::MatrixWrapper *>(w)->image_settings, nullptr) << "kept for the next export";
    ::unlink(path.c_str());
    // Again, with the settings of the first export.
    EXPECT_EQ(words(typed(w, "exportimage", {sym(path.c_str())})), (std::vector<std::string>{"x5_wrapped.png", "1"}));
    ::unlink(path.c_str());
}

TEST_F(WrapperMovies, TheMatrixBecomesAOneFrameMovie) {
    const std::string path = in_folder("x5_wrapped.mov");
    ::unlink(path.c_str());
    EXPECT_EQ(words(typed(w, "exportmovie", {sym(path.c_str()), lng(30), sym("jpeg")})),
              (std::vector<std::string>{"x5_wrapped.mov", "1"}));
    const std::string probe = movietest::ffprobe(path);
    EXPECT_NE(probe.find("nb_frames=1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=8"), std::string::npos) << probe;
    ::unlink(path.c_str());
}

// The image and the movie replace plain files only: a pipe, a device or a folder in their
// place is refused, told and answered with failure; a link to a file is followed, the link kept.
TEST_F(WrapperMovies, ExportsReplaceOnlyAPlainFile) {
    for (const char *message : {"exportimage", "exportmovie"})
        ruxtest::check_writer_targets(message, std::string("x5_target.") + (message[6] == 'i' ? "png" : "mov"),
                                      [&](const std::string &target, auto &posted) {
                                          std::vector<std::string> answer;
                                          posted = pxmtest::posts_of([&] {
                                              answer = words(typed(w, message, {sym(target.c_str())}));
                                          });
                                          return !answer.empty() && answer.back() == "1";
                                      });
}

// An image that cannot be written names its file and why on the console and answers failure;
// the file it would have replaced stays as it was, and no temporary file is left: its folder
// missing, a folder this user may not write, a full disk, a matrix larger than any picture.
TEST_F(WrapperMovies, AnImageThatCannotBeWrittenIsNamedWithWhy) {
    const auto exported = [&](void *wrapper, const std::string &target, std::vector<std::string> &posted) {
        std::vector<std::string> answer;
        posted = pxmtest::posts_of([&] { answer = words(typed(wrapper, "exportimage", {sym(target.c_str())})); });
        return !answer.empty() && answer.back() == "1";
    };
    ruxtest::check_write_failures(
        "x5_failing.png", [](const std::string &target) { return "exportimage: could not write " + target; },
        [&](const std::string &target, std::vector<std::string> &posted) { return exported(w, target, posted); });

    std::vector<t_atom> args = {sym("x5_tall_wrapper"), lng(4), sym("char"), lng(1), lng(1000000)};
    void *tall = object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), static_cast<long>(args.size()), args.data());
    ASSERT_NE(tall, nullptr);
    ruxtest::FailureFolder place;
    const std::string target = place.path() + "/x5_failing.png";
    std::ofstream(target) << "old";
    std::vector<std::string> posted;
    EXPECT_FALSE(exported(tall, target, posted));
    EXPECT_EQ(posted, std::vector<std::string>{"exportimage: could not write " + target +
                                               ": a picture of 1 x 1000000 pixels: its sides must be from 1 to 32767"});
    EXPECT_EQ(ruxtest::file_contents(target), "old");
    EXPECT_EQ(ruxtest::folder_entries(place.path()), std::set<std::string>{"x5_failing.png"});
    object_free(tall);
}

TEST_F(WrapperMovies, AMoviesFrameIsReadIntoTheMatrixAtItsOwnSizeWithAdapt) {
    // Made with a shape, the wrapper keeps it.
    EXPECT_EQ(words(typed(w, "importmovie", {sym("t.mov")})), (std::vector<std::string>{"t.mov", "1"}));
    EXPECT_EQ(m->info.dim[0], 8);
    object_attr_setlong(w, gensym("adapt"), 1);
    EXPECT_EQ(words(typed(w, "importmovie", {sym("t.mov"), lng(300)})), (std::vector<std::string>{"t.mov", "1"}));
    EXPECT_EQ(m->info.dim[0], 320);
    EXPECT_EQ(m->info.dim[1], 240);
    EXPECT_EQ(words(typed(w, "importmovie", {sym("x5_no_such.mov")})).back(), "0");
}

}  // namespace

namespace {

using namespace movieobj;
using namespace picturefiles;

// The RGB bytes of row y of a picture of the width: red rises from left to right, green from top
// to bottom (over `height` rows), blue stays at 128.
std::string gradient_row(uint32_t width, uint32_t height, uint32_t y) {
    std::string row(static_cast<size_t>(width) * 3, '\0');
    for (uint32_t x = 0; x < width; ++x) {
        row[x * 3] = static_cast<char>(x * 255 / std::max<uint32_t>(1, width - 1));
        row[x * 3 + 1] = static_cast<char>(y * 255 / std::max<uint32_t>(1, height - 1));
        row[x * 3 + 2] = static_cast<char>(128);
    }
    return row;
}

// The TIFF of 8 x 8 RGB pixels in one strip of 192 bytes, damaged as `damage` does.
std::string rgb_tiff(const std::function<void(Tiff &)> &damage) {
    Tiff t;
    t.width = t.height = 8;
    t.samples = 3;
    damage(t);
    return t.bytes();
}

// Pictures that cannot be decoded into a matrix, each made from its bytes: the import answers
// failure, an error names the file, and the matrix keeps its shape and cells, with or without
// adapt; a movie object does not read them. The sizes are refused from the header, before a decoder is asked for the pixels; data
// that the decoder finds damaged behind a sound header is refused when the decoder says so.
TEST_F(WrapperMovies, APictureThatCannotBeDecodedFailsNamingTheFileAndKeepsTheMatrix) {
    const std::string scan = damaged_scan(movietest::read_file(small_picture("x5_small.jpg")));
    ASSERT_FALSE(scan.empty());
    const std::string stream = deflated_rows(8, 8, 3, [](uint32_t y, std::string &row) { row = gradient_row(8, 8, y); });
    const std::string half_stream = stream.substr(0, stream.size() / 2);
    const struct {
        const char *file;
        std::string bytes;
    } cases[] = {
        {"x5_cut.png", png(2, 2).substr(0, 21)},
        {"x5_empty.png", png(0, 0)},
        {"x5_huge.png", png(100000, 100000)},
        {"x5_square.png", png(65535, 65535)},
        {"x5_wide.png", png(2147483647, 1)},
        {"x5_square.gif", gif(65535, 65535)},
        {"x5_square.jpg", jpeg_header(65535, 65535)},
        {"x5_huge.bmp", bmp(2000000000, -2000000000)},
        {"x5_not_zlib.png", png(2, 2, "these bytes are no zlib stream")},
        {"x5_lzw0.gif", gif(2, 2, 0)},
        {"x5_lzw12.gif", gif(2, 2, 12)},
        {"x5_lzw255.gif", gif(2, 2, 255)},
        {"x5_strip_past_end.tif", tiff(2, 2, 100000)},
        {"x5_damaged_scan.jpg", scan},
        {"x5_cut_pixels.bmp", bmp(2, 2, 4)},
        // A matrix of the size would take 1 GiB, which none may.
        {"x5_over_the_limit.png", png(16384, 16384)},
        // Rows whose data ends inside them: a PNG whose one data chunk holds the first half of its
        // stream (its checksum right, the end after it), a TIFF strip of 96 of the 192 bytes its
        // rows take, and one whose file ends 96 bytes into the strip.
        {"x5_half_stream.png", png_with(8, 8, 2, half_stream)},
        {"x5_short_strip.tif", rgb_tiff([](Tiff &t) {
             t.counts = {96};
             t.pixels = std::string(96, '\x80');
         })},
        {"x5_strip_cut.tif", rgb_tiff([](Tiff &t) { t.pixels = std::string(96, '\x80'); })},
        // A TIFF whose directory lists no strip at all.
        {"x5_no_strips.tif", rgb_tiff([](Tiff &t) { t.omit_strips = true; })},
    };
    const std::string before = cells(m);
    for (long adapt : {0L, 1L}) {
        object_attr_setlong(w, gensym("adapt"), adapt);
        for (const auto &c : cases) {
            const std::string path = in_folder(c.file);
            write_file(path, c.bytes);
            std::vector<std::string> answer;
            const std::vector<std::string> lines =
                pxmtest::posts_of([&] { answer = words(typed(w, "importmovie", {sym(path.c_str())})); });
            EXPECT_EQ(answer, (std::vector<std::string>{path, "0"})) << c.file << " adapt " << adapt;
            bool named = false;
            for (const std::string &line : lines) named = named || line.find(path) != std::string::npos;
            EXPECT_TRUE(named) << c.file << " adapt " << adapt << ": " << ::testing::PrintToString(lines);
            EXPECT_EQ(m->info.dim[0], 8) << c.file;
            EXPECT_EQ(m->info.dim[1], 6) << c.file;
            EXPECT_EQ(cells(m), before) << c.file << " adapt " << adapt;
        }
    }
    // A movie object reads none of them either, and says why naming the file.
    for (const auto &c : cases) {
        const std::string path = in_folder(c.file);
        Object movie;
        std::pair<std::string, long> answer;
        const std::vector<std::string> lines = pxmtest::posts_of([&] { answer = read(movie.get(), path); });
        EXPECT_EQ(answer, std::make_pair(path, 0L)) << c.file;
        bool named = false;
        for (const std::string &line : lines) named = named || line.find(path) != std::string::npos;
        EXPECT_TRUE(named) << c.file << ": " << ::testing::PrintToString(lines);
    }
}

// Pictures of sizes a matrix holds are read: the header check passes them on, and their
// decoders find nothing wrong with them.
TEST_F(WrapperMovies, PicturesOfSizesAMatrixHoldsAreRead) {
    object_attr_setlong(w, gensym("adapt"), 1);
    for (const char *file : {"x5_small.png", "x5_small.gif", "x5_small.jpg", "x5_small.bmp", "x5_small.tif"}) {
        const std::string path = small_picture(file);
        ASSERT_FALSE(path.empty()) << file;
        EXPECT_EQ(words(typed(w, "importmovie", {sym(path.c_str())})), (std::vector<std::string>{path, "1"})) << file;
        EXPECT_EQ(m->info.dim[0], 6) << file;
        EXPECT_EQ(m->info.dim[1], 4) << file;
        // Red, opaque (near enough for the pictures that go through YUV).
        const std::string first = cells(m).substr(0, 4);
        ASSERT_EQ(first.size(), 4u) << file;
        EXPECT_EQ(static_cast<unsigned char>(first[0]), 255) << file;
        EXPECT_GT(static_cast<unsigned char>(first[1]), 200) << file;
        EXPECT_LT(static_cast<unsigned char>(first[2]), 50) << file;
        EXPECT_LT(static_cast<unsigned char>(first[3]), 50) << file;
    }
    // The sound twins of the damaged pictures made from bytes: only the damage refuses those.
    const struct {
        const char *file;
        std::string bytes;
    } twins[] = {
        {"x5_twin.png", png(2, 2, zlib_stored(std::string(18, '\0')))},
        {"x5_twin.gif", gif(2, 2)},
        {"x5_twin.tif", tiff(2, 2, 122)},
        {"x5_twin.bmp", bmp(2, 2, 16)},
    };
    for (const auto &c : twins) {
        const std::string path = in_folder(c.file);
        write_file(path, c.bytes);
        EXPECT_EQ(words(typed(w, "importmovie", {sym(path.c_str())})), (std::vector<std::string>{path, "1"})) << c.file;
        EXPECT_EQ(m->info.dim[0], 2) << c.file;
        EXPECT_EQ(m->info.dim[1], 2) << c.file;
    }
}

// Pictures open by what their bytes are, whatever their names say: JPEGs larger than the bytes a
// reader is chosen by (made by the ffmpeg tool, and by libjpeg baseline and progressive) and an
// animated PNG (read as its first picture), named with their own suffixes, another kind's suffix
// or none; read into a matrix, and by a movie object.
TEST_F(WrapperMovies, PicturesOpenByTheirBytesWhateverTheirNames) {
    object_attr_setlong(w, gensym("adapt"), 1);
    auto gradient = [](uint32_t width, uint32_t height) {
        return [=](uint32_t y, std::string &row) { row = gradient_row(width, height, y); };
    };
    const std::string made_jpeg = movietest::made("x9_made.jpg", {"-f", "lavfi", "-i", "testsrc2=size=640x480", "-frames:v", "1"});
    const std::string made_apng =
        movietest::made("x9_made.apng", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=5", "-frames:v", "3", "-f", "apng"});
    ASSERT_FALSE(made_jpeg.empty());
    ASSERT_FALSE(made_apng.empty());
    const struct {
        const char *kind;
        std::string bytes;
        int32_t width, height;
        bool gradient;  // made from gradient_row
        std::vector<std::string> names;
    } pictures[] = {
        {"ffmpeg", movietest::read_file(made_jpeg), 640, 480, false, {".jpg", ".jpeg", ".JPG", "", ".png"}},
        {"baseline", jpeg(1024, 768, 90, false, gradient(1024, 768)), 1024, 768, true, {".jpg", ".JPG", ""}},
        {"progressive", jpeg(800, 600, 90, true, gradient(800, 600)), 800, 600, true, {".jpeg", ""}},
        {"animated", movietest::read_file(made_apng), 64, 48, false, {".png", ".apng", "", ".jpg"}},
    };
    for (const auto &p : pictures) {
        if (p.width > 64) ASSERT_GT(p.bytes.size(), 4096u) << p.kind << ": its end lies past the bytes a reader is chosen by";
        for (const std::string &suffix : p.names) {
            const std::string path = in_folder(std::string("x9_") + p.kind + suffix);
            write_file(path, p.bytes);
            const std::string what = std::string(p.kind) + " as \"" + suffix + "\"";
            EXPECT_EQ(words(typed(w, "importmovie", {sym(path.c_str())})), (std::vector<std::string>{path, "1"})) << what;
            EXPECT_EQ(m->info.dim[0], p.width) << what;
            EXPECT_EQ(m->info.dim[1], p.height) << what;
            if (p.gradient) {
                // Opaque, red rising to the right, green downwards, blue at the middle.
                for (const auto &[x, y] : std::vector<std::pair<int32_t, int32_t>>{{16, 16}, {p.width - 16, 16}, {16, p.height - 16}}) {
                    std::vector<int> cell;
                    for (int32_t plane = 0; plane < 4; ++plane) cell.push_back(pxmtest::get<unsigned char>(m, {x, y}, plane));
                    const std::vector<int> want = {255, x * 255 / (p.width - 1), y * 255 / (p.height - 1), 128};
                    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(cell[k], want[k], 8) << what << " cell " << x << "," << y;
                }
            }
            Object movie;
            EXPECT_EQ(read(movie.get(), path), std::make_pair(path, 1L)) << what;
        }
    }
}

// Pictures larger than a movie's frame can be are read into the matrix, up to what a matrix
// holds: 32,768 rows, a row of 33,000 pixels, rows wider than a frame's in every picture format;
// with adapt the matrix takes their size, without it they are scaled into the matrix's. A movie
// object refuses them before decoding, naming the file and why.
TEST_F(WrapperMovies, PicturesLargerThanAMoviesFrameAreReadUpToTheMatrixLimit) {
    Tiff wide_tiff;
    wide_tiff.width = 5000;
    wide_tiff.height = 3;
    wide_tiff.samples = 3;
    wide_tiff.rows = 1;
    wide_tiff.pixels = std::string(5000 * 3 * 3, '\xff');
    // White made by the ffmpeg tool (a GIF's palette made from the picture, so that it holds white).
    const auto white = [](const char *file, const char *size) {
        return movietest::read_file(movietest::made(file, {"-f", "lavfi", "-i", std::string("color=c=white:r=1:d=1:size=") + size,
                                                           "-frames:v", "1", "-vf",
                                                           "split[a][b];[a]palettegen[p];[b][p]paletteuse"}));
    };
    const struct {
        const char *file;
        std::string bytes;
        int32_t width, height;
    } cases[] = {
        {"x11_tall.png", png_plain(4, 32768, 0, 255), 4, 32768},
        {"x11_long.png", png_plain(33000, 2, 0, 255), 33000, 2},
        {"x12_wide.png", png_plain(5000, 3, 2, 255), 5000, 3},
        {"x12_wide.jpg", jpeg(5000, 3, 95, false, [](uint32_t, std::string &row) { row.assign(5000 * 3, '\xff'); }), 5000, 3},
        {"x12_wide.tif", wide_tiff.bytes(), 5000, 3},
        {"x12_wide.bmp", white("x12_wide.bmp", "5000x4"), 5000, 4},
        {"x12_wide.gif", white("x12_wide.gif", "5000x4"), 5000, 4},
    };
    pxm_matrix_info small = m->info;
    for (const auto &c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.file;
        const std::string path = in_folder(c.file);
        write_file(path, c.bytes);
        const auto all_white = [&] {
            const std::string all = cells(m);
            return !all.empty() && std::all_of(all.begin(), all.end(), [](char b) { return static_cast<unsigned char>(b) >= 250; });
        };
        object_attr_setlong(w, gensym("adapt"), 1);
        EXPECT_EQ(words(typed(w, "importmovie", {sym(path.c_str())})), (std::vector<std::string>{path, "1"})) << c.file;
        EXPECT_EQ(m->info.dim[0], c.width) << c.file;
        EXPECT_EQ(m->info.dim[1], c.height) << c.file;
        EXPECT_TRUE(all_white()) << c.file;
        object_attr_setlong(w, gensym("adapt"), 0);
        pxm_object_method(m, gensym("setinfo"), &small);
        EXPECT_EQ(words(typed(w, "importmovie", {sym(path.c_str())})), (std::vector<std::string>{path, "1"})) << c.file;
        EXPECT_EQ(m->info.dim[0], 8) << c.file;
        EXPECT_EQ(m->info.dim[1], 6) << c.file;
        EXPECT_TRUE(all_white()) << c.file;

        Object movie;
        std::pair<std::string, long> answer;
        const std::vector<std::string> lines = pxmtest::posts_of([&] { answer = read(movie.get(), path); });
        EXPECT_EQ(answer, std::make_pair(path, 0L)) << c.file;
        EXPECT_EQ(lines, (std::vector<std::string>{"pxm.qt.movie: " + path + ": a picture of " + std::to_string(c.width) + " x " +
                                                   std::to_string(c.height) +
                                                   " pixels, larger than a movie's frame can be (\"importmovie\" reads it "
                                                   "into a matrix)"}))
            << c.file;
    }
}

// Every kind of pixel a PNG or a JPEG holds comes out as A,R,G,B, opaque where the picture has no
// alpha: grey of 1 and of 8 bits, grey with alpha, a palette with a transparent entry, 16-bit RGB
// (scaled to 8), an interlaced RGBA picture (its passes put together), grey and C,M,Y,K JPEGs.
TEST_F(WrapperMovies, EveryKindOfPixelComesOutAsARGB) {
    object_attr_setlong(w, gensym("adapt"), 1);
    using Cell = std::array<int, 4>;
    std::vector<std::string> rgba;
    for (int y = 0; y < 8; ++y) {
        std::string row;
        for (int x = 0; x < 8; ++x)
            row += {static_cast<char>(x * 32), static_cast<char>(y * 32), static_cast<char>(200), static_cast<char>(100 + x + y)};
        rgba.push_back(row);
    }
    const auto rows_of = [](int n, const std::string &row) { return std::vector<std::string>(static_cast<size_t>(n), row); };
    const struct {
        const char *file;
        std::string bytes;
        int32_t width, height;
        std::function<Cell(int32_t, int32_t)> want;
        int tolerance;
    } cases[] = {
        {"x9_grey1.png", png_written(2, 2, 1, PNG_COLOR_TYPE_GRAY, false, {"\x80", "\x40"}), 2, 2,
         [](int32_t x, int32_t y) {
             const int v = (x == 0) == (y == 0) ? 255 : 0;
             return Cell{255, v, v, v};
         },
         0},
        {"x9_grey8.png", png_written(2, 2, 8, PNG_COLOR_TYPE_GRAY, false, {"\x10\x20", "\x30\x40"}), 2, 2,
         [](int32_t x, int32_t y) {
             const int v = 0x10 * (1 + x + 2 * y);
             return Cell{255, v, v, v};
         },
         0},
        {"x9_grey_alpha.png", png_written(2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, {std::string("\x50\0\x60\xff", 4)}), 2,
         1, [](int32_t x, int32_t) { return x == 0 ? Cell{0, 0x50, 0x50, 0x50} : Cell{255, 0x60, 0x60, 0x60}; }, 0},
        {"x9_palette.png",
         png_written(2, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {std::string("\0\x01", 2)}, {{255, 0, 0}, {0, 255, 0}}, "\x80"),
         2, 1, [](int32_t x, int32_t) { return x == 0 ? Cell{128, 255, 0, 0} : Cell{255, 0, 255, 0}; }, 0},
        {"x9_rgb16.png", png_written(1, 1, 16, PNG_COLOR_TYPE_RGB, false, {std::string("\xAB\xCD\x12\x34\xFF\xFF", 6)}), 1, 1,
         [](int32_t, int32_t) { return Cell{255, 0xAB, 0x12, 0xFF}; }, 1},
        {"x9_interlaced.png", png_written(8, 8, 8, PNG_COLOR_TYPE_RGBA, true, rgba), 8, 8,
         [](int32_t x, int32_t y) { return Cell{100 + x + y, x * 32, y * 32, 200}; }, 0},
        {"x9_grey.jpg", jpeg(16, 16, 100, false, [](uint32_t, std::string &row) { row.assign(16, '\x60'); }, JCS_GRAYSCALE), 16,
         16, [](int32_t, int32_t) { return Cell{255, 0x60, 0x60, 0x60}; }, 2},
        // Stored inverted, as an Adobe marker says: no cyan, all magenta, no yellow, no black.
        {"x9_cmyk.jpg",
         jpeg(16, 16, 100, false,
              [](uint32_t, std::string &row) {
                  row.clear();
                  for (int x = 0; x < 16; ++x) row += std::string("\xff\0\xff\xff", 4);
              },
              JCS_CMYK),
         16, 16, [](int32_t, int32_t) { return Cell{255, 255, 0, 255}; }, 3},
    };
    for (const auto &c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.file;
        const std::string path = in_folder(c.file);
        write_file(path, c.bytes);
        EXPECT_EQ(words(typed(w, "importmovie", {sym(path.c_str())})), (std::vector<std::string>{path, "1"})) << c.file;
        ASSERT_EQ(m->info.dim[0], c.width) << c.file;
        ASSERT_EQ(m->info.dim[1], c.height) << c.file;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                const Cell want = c.want(x, y);
                for (int32_t plane = 0; plane < 4; ++plane)
                    EXPECT_NEAR(pxmtest::get<unsigned char>(m, {x, y}, plane), want[static_cast<size_t>(plane)], c.tolerance)
                        << c.file << " cell " << x << "," << y << " plane " << plane;
            }
    }
}

}  // namespace
