// The named matrix wrapper's pictures and movies: its matrix written as an image file and as a
// one-frame movie, and a movie's frame read into it.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/file_failures.h"
#include "common/writer_targets.h"
#include "movie_object_util.h"

#include "matrix/core/named/pxm_matrix_wrapper.h"
#include "rux_atomarray.h"
#include "rux_attr.h"

namespace {

using namespace movieobj;

uint32_t crc32_of(const std::string &bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le32(uint32_t v) { return le16(v) + le16(v >> 16); }

std::string png_chunk(const std::string &type, const std::string &data) {
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc32_of(type + data));
}

// Bytes in a zlib stream of one stored (not deflated) block.
std::string zlib_stored(const std::string &bytes) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : bytes) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const auto n = static_cast<uint32_t>(bytes.size());
    return std::string("\x78\x01\x01", 3) + le16(n) + le16(~n) + bytes + be32(b << 16 | a);
}

// A PNG of RGBA pixels whose header gives the size, with `idat` as its data: by default one row
// of one pixel.
std::string png(uint32_t width, uint32_t height, const std::string &idat = zlib_stored(std::string(5, '\0'))) {
    return std::string("\x89PNG\r\n\x1A\n", 8) +
           png_chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x06\0\0\0", 5)) +
           png_chunk("IDAT", idat) + png_chunk("IEND", "");
}

// A GIF whose screen and frame have the size, with a two-colour table and a tiny raster whose
// codes start at the LZW minimum code size given.
std::string gif(uint16_t width, uint16_t height, unsigned char lzw_minimum = 2) {
    return "GIF89a" + le16(width) + le16(height) + std::string("\x80\0\0\0\0\0\xFF\xFF\xFF,", 10) + le16(0) + le16(0) +
           le16(width) + le16(height) + std::string(1, '\0') + std::string(1, static_cast<char>(lzw_minimum)) +
           std::string("\x02\x44\x01\0;", 5);
}

// A TIFF of grey bytes in one strip that its directory places at `offset` (the pixels follow the
// directory, at byte 122).
std::string tiff(uint16_t width, uint16_t height, uint32_t offset) {
    auto entry = [](uint16_t tag, uint16_t type, uint32_t value) {
        return le16(tag) + le16(type) + le32(1) + (type == 3 ? le16(value) + le16(0) : le32(value));
    };
    const uint32_t bytes = uint32_t{width} * height;
    return std::string("II*\0", 4) + le32(8) + le16(9) + entry(256, 3, width) + entry(257, 3, height) + entry(258, 3, 8) +
           entry(259, 3, 1) + entry(262, 3, 1) + entry(273, 4, offset) + entry(277, 3, 1) + entry(278, 3, height) +
           entry(279, 4, bytes) + le32(0) + std::string(bytes, '\x80');
}

// A JPEG whose frame header gives the size, ending before any table or scan.
std::string jpeg(uint16_t width, uint16_t height) {
    const std::string app0 = std::string("\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 18);
    const std::string frame = std::string("\xFF\xC0\0\x0B\x08", 5) + std::string{static_cast<char>(height >> 8), static_cast<char>(height)} +
                              std::string{static_cast<char>(width >> 8), static_cast<char>(width)} +
                              std::string("\x01\x01\x11\0", 4);
    return std::string("\xFF\xD8", 2) + app0 + frame + std::string("\xFF\xD9", 2);
}

// A BMP of 24-bit pixels whose info header gives the size (a negative height is top down),
// with `pixels` bytes of pixels: by default 4.
std::string bmp(int32_t width, int32_t height, uint32_t pixels = 4) {
    return "BM" + le32(54 + pixels) + le32(0) + le32(54) + le32(40) + le32(static_cast<uint32_t>(width)) +
           le32(static_cast<uint32_t>(height)) + le16(1) + le16(24) + le32(0) + le32(pixels) + le32(2835) + le32(2835) +
           le32(0) + le32(0) + std::string(pixels, '\0');
}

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

// Pictures that cannot be decoded into a matrix, each made from its bytes: the import answers
// failure, an error names the file, and the matrix keeps its shape and cells, with or without
// adapt. The sizes are refused from the header, before a decoder is asked for the pixels; data
// that the decoder finds damaged behind a sound header is refused when the decoder says so.
TEST_F(WrapperMovies, APictureThatCannotBeDecodedFailsNamingTheFileAndKeepsTheMatrix) {
    const std::string scan = damaged_scan(movietest::read_file(small_picture("x5_small.jpg")));
    ASSERT_FALSE(scan.empty());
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
        {"x5_square.jpg", jpeg(65535, 65535)},
        {"x5_huge.bmp", bmp(2000000000, -2000000000)},
        {"x5_not_zlib.png", png(2, 2, "these bytes are no zlib stream")},
        {"x5_lzw0.gif", gif(2, 2, 0)},
        {"x5_lzw12.gif", gif(2, 2, 12)},
        {"x5_lzw255.gif", gif(2, 2, 255)},
        {"x5_strip_past_end.tif", tiff(2, 2, 100000)},
        {"x5_damaged_scan.jpg", scan},
        {"x5_cut_pixels.bmp", bmp(2, 2, 4)},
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

}  // namespace
