// Pictures read into a matrix ("importmovie") come out as a standard decoder shows them: TIFFs in
// every orientation and every way of storing their rows, colours straight whatever alpha the file
// has, and the kinds of pixels BMP and GIF files hold.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "movie_object_util.h"
#include "picture_files.h"
#include "picture_writers.h"
#include "rux_attr.h"

namespace {

using namespace movieobj;
using namespace picturefiles;
using namespace picturewriters;
using Cell = std::array<int, 4>;  // A, R, G, B

class PicturePixels : public qttest::Started {
protected:
    void SetUp() override {
        ASSERT_NE(movies_path(), 0);
        std::vector<t_atom> args = {sym("pixels_wrapper"), lng(4), sym("char"), lng(8), lng(6)};
        w = object_new_typed(gensym("pixmo"), gensym("pxm_matrix_wrapper"), static_cast<long>(args.size()), args.data());
        ASSERT_NE(w, nullptr);
        m = static_cast<pxm_matrix *>(pxm_object_method(w, gensym("getmatrix")));
        object_attr_setlong(w, gensym("adapt"), 1);
    }
    void TearDown() override { object_free(w); }
    // Imports the bytes as the file: true when "importmovie" answered 1.
    bool import(const std::string &file, const std::string &bytes) {
        const std::string path = in_folder(file);
        write_file(path, bytes);
        const std::vector<t_atom> answer = typed(w, "importmovie", {sym(path.c_str())});
        return answer.size() == 2 && text_of(answer[1]) == "1";
    }
    Cell cell(int32_t x, int32_t y) const {
        Cell c;
        for (int32_t plane = 0; plane < 4; ++plane) c[static_cast<size_t>(plane)] = pxmtest::get<unsigned char>(m, {x, y}, plane);
        return c;
    }
    // Every cell of the matrix is `want` of its place (within the tolerance); the first few
    // cells that are not, told.
    void expect_cells(const std::string &what, int32_t width, int32_t height, const std::function<Cell(int32_t, int32_t)> &want,
                      int tolerance = 0) {
        ASSERT_EQ(m->info.dim[0], width) << what;
        ASSERT_EQ(m->info.dim[1], height) << what;
        int wrong = 0;
        for (int32_t y = 0; y < height && wrong < 4; ++y)
            for (int32_t x = 0; x < width && wrong < 4; ++x) {
                const Cell got = cell(x, y), expected = want(x, y);
                bool same = true;
                for (size_t k = 0; k < 4; ++k) same = same && std::abs(got[k] - expected[k]) <= tolerance;
                if (!same) {
                    ++wrong;
                    ADD_FAILURE() << what << " cell " << x << "," << y << ": " << ::testing::PrintToString(got) << " instead of "
                                  << ::testing::PrintToString(expected);
                }
            }
    }
    void *w = nullptr;
    pxm_matrix *m = nullptr;
};

// The stored pixel (x, y) of the TIFFs below: each place its own colour.
Cell stored(uint32_t x, uint32_t y) { return Cell{255, static_cast<int>(x * 5 % 256), static_cast<int>(y * 3 % 256), static_cast<int>((x + 7 * y) % 256)}; }

// A TIFF of 40 x 70 RGB pixels in every orientation, stored in strips of 8 rows, one strip
// (compressed, and uncompressed, which libtiff reads in pieces), and tiles of 16 x 16 (the last
// ones partly outside the picture), comes out as a viewer shows it: the rows stored bottom up
// shown from the bottom, columns stored from the right shown from the right, and the rows of the
// orientations 5 to 8 shown as columns (the picture 70 x 40): for each orientation, the stored
// pixel shown at (x, y) of the shown picture.
TEST_F(PicturePixels, TiffsComeOutAsTheirOrientationShowsThem) {
    constexpr uint32_t W = 40, H = 70;
    const struct {
        uint16_t orientation;
        std::function<std::pair<uint32_t, uint32_t>(uint32_t, uint32_t)> stored_at;
    } orientations[] = {
        {ORIENTATION_TOPLEFT, [](uint32_t x, uint32_t y) { return std::make_pair(x, y); }},
        {ORIENTATION_TOPRIGHT, [](uint32_t x, uint32_t y) { return std::make_pair(W - 1 - x, y); }},
        {ORIENTATION_BOTRIGHT, [](uint32_t x, uint32_t y) { return std::make_pair(W - 1 - x, H - 1 - y); }},
        {ORIENTATION_BOTLEFT, [](uint32_t x, uint32_t y) { return std::make_pair(x, H - 1 - y); }},
        // Mirrored about the diagonal from the top left.
        {ORIENTATION_LEFTTOP, [](uint32_t x, uint32_t y) { return std::make_pair(y, x); }},
        // Turned a quarter clockwise: the stored first row is the last column.
        {ORIENTATION_RIGHTTOP, [](uint32_t x, uint32_t y) { return std::make_pair(y, H - 1 - x); }},
        // Mirrored about the other diagonal.
        {ORIENTATION_RIGHTBOT, [](uint32_t x, uint32_t y) { return std::make_pair(W - 1 - y, H - 1 - x); }},
        // Turned a quarter anticlockwise: the stored first row is the first column, from the bottom.
        {ORIENTATION_LEFTBOT, [](uint32_t x, uint32_t y) { return std::make_pair(W - 1 - y, x); }},
    };
    const struct {
        const char *name;
        uint16_t compression;
        uint32_t rows, tile;
    } layouts[] = {
        {"strips", COMPRESSION_LZW, 8, 0},
        {"one_strip_lzw", COMPRESSION_LZW, 0, 0},
        {"one_strip", COMPRESSION_NONE, 0, 0},
        {"tiles", COMPRESSION_LZW, 0, 16},
    };
    for (const auto &layout : layouts)
        for (const auto &o : orientations) {
            TiffWritten tiff;
            tiff.width = W;
            tiff.height = H;
            tiff.compression = layout.compression;
            tiff.rows = layout.rows;
            tiff.tile = layout.tile;
            tiff.orientation = o.orientation;
            tiff.pixel = [](uint32_t x, uint32_t y, unsigned char *p) {
                const Cell c = stored(x, y);
                for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(c[static_cast<size_t>(k) + 1]);
            };
            const std::string what = std::string(layout.name) + " orientation " + std::to_string(o.orientation);
            const std::string bytes = tiff.bytes();
            ASSERT_FALSE(bytes.empty()) << what;
            ASSERT_TRUE(import("oriented_" + std::string(layout.name) + std::to_string(o.orientation) + ".tif", bytes)) << what;
            const bool turned = o.orientation >= ORIENTATION_LEFTTOP;
            expect_cells(what, turned ? H : W, turned ? W : H, [&](int32_t x, int32_t y) {
                const auto [sx, sy] = o.stored_at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                return stored(sx, sy);
            });
        }
}

// A TIFF's colours come out straight, as a PNG of the same colours does: with unassociated alpha
// (as most tools write it) exactly as stored, even where the alpha is 0; with associated alpha
// (the colours stored multiplied by it) divided by it again, to within the rounding of the file;
// without alpha, opaque. Compressed and not, in strips of 4 rows and in one strip.
TEST_F(PicturePixels, TiffColoursComeOutStraightWhateverTheirAlpha) {
    // Straight colours (R, G, B, A) of the four columns.
    const std::array<std::array<int, 4>, 4> colours = {{{255, 0, 0, 127}, {10, 200, 60, 200}, {30, 60, 90, 0}, {90, 40, 250, 255}}};
    const auto straight = [&](int32_t x) {
        const auto &c = colours[static_cast<size_t>(x % 4)];
        return Cell{c[3], c[0], c[1], c[2]};
    };
    std::vector<std::string> rows;
    for (int y = 0; y < 8; ++y) {
        std::string row;
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < 4; ++k) row += static_cast<char>(colours[static_cast<size_t>(x % 4)][static_cast<size_t>(k)]);
        rows.push_back(row);
    }
    ASSERT_TRUE(import("straight.png", png_written(8, 8, 8, PNG_COLOR_TYPE_RGBA, false, rows)));
    expect_cells("png", 8, 8, [&](int32_t x, int32_t) { return straight(x); });
    const struct {
        const char *name;
        uint16_t samples, extra, compression;
        uint32_t rows;
        int tolerance;
    } cases[] = {
        {"unassociated_lzw", 4, EXTRASAMPLE_UNASSALPHA, COMPRESSION_LZW, 4, 0},
        {"unassociated", 4, EXTRASAMPLE_UNASSALPHA, COMPRESSION_NONE, 0, 0},
        {"associated_lzw", 4, EXTRASAMPLE_ASSOCALPHA, COMPRESSION_LZW, 4, 1},
        {"associated", 4, EXTRASAMPLE_ASSOCALPHA, COMPRESSION_NONE, 0, 1},
        {"opaque_lzw", 3, 0, COMPRESSION_LZW, 4, 0},
    };
    for (const auto &c : cases) {
        TiffWritten tiff;
        tiff.samples = c.samples;
        tiff.extra = c.extra;
        tiff.compression = c.compression;
        tiff.rows = c.rows;
        const bool associated = c.extra == EXTRASAMPLE_ASSOCALPHA;
        tiff.pixel = [&](uint32_t x, uint32_t, unsigned char *p) {
            const auto &s = colours[x % 4];
            for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(associated ? (s[static_cast<size_t>(k)] * s[3] + 127) / 255 : s[static_cast<size_t>(k)]);
            if (c.samples == 4) p[3] = static_cast<unsigned char>(s[3]);
        };
        const std::string bytes = tiff.bytes();
        ASSERT_FALSE(bytes.empty()) << c.name;
        ASSERT_TRUE(import(std::string("straight_") + c.name + ".tif", bytes)) << c.name;
        expect_cells(c.name, 8, 8, [&](int32_t x, int32_t) {
            Cell want = straight(x);
            if (c.samples == 3) want[0] = 255;
            // Nothing is left of a colour stored multiplied by an alpha of 0.
            if (associated && want[0] == 0) want = Cell{0, 0, 0, 0};
            return want;
        }, c.tolerance);
    }
}

// A BMP of the info header's size (12 the core one, whose colour table has 3-byte entries; 40;
// 124 with masks for red, green, blue and alpha), the depth and the compression, with the colour
// table (B, G, R), the masks (in the header from its 52-byte form on, else right after it) and
// the pixel data as stored.
std::string bmp_file(uint32_t info, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                     const std::vector<std::array<uint8_t, 3>> &table, const std::vector<uint32_t> &masks, const std::string &data) {
    std::string header;
    if (info == 12) {
        header = le32(12) + le16(static_cast<uint32_t>(width)) + le16(static_cast<uint32_t>(height)) + le16(1) + le16(bits);
    } else {
        header = le32(info) + le32(static_cast<uint32_t>(width)) + le32(static_cast<uint32_t>(height)) + le16(1) + le16(bits) +
                 le32(compression) + le32(static_cast<uint32_t>(data.size())) + le32(2835) + le32(2835) +
                 le32(static_cast<uint32_t>(table.size())) + le32(0);
        if (info >= 52)
            for (size_t i = 0; i < 4; ++i) header += le32(i < masks.size() ? masks[i] : 0);
        header.resize(info, '\0');
        if (info == 40)
            for (uint32_t mask : masks) header += le32(mask);
    }
    for (const auto &e : table) {
        header += std::string{static_cast<char>(e[0]), static_cast<char>(e[1]), static_cast<char>(e[2])};
        if (info != 12) header += '\0';
    }
    const uint32_t offset = 14 + static_cast<uint32_t>(header.size());
    return "BM" + le32(offset + static_cast<uint32_t>(data.size())) + le32(0) + le32(offset) + header + data;
}

// The rows of a picture `height` high as stored bottom up (or top down), each made by `row` and
// padded to 4 bytes.
std::string bmp_rows(int32_t height, bool top_down, const std::function<std::string(int32_t)> &row) {
    std::string data;
    for (int32_t k = 0; k < height; ++k) {
        std::string r = row(top_down ? k : height - 1 - k);
        r.resize((r.size() + 3) / 4 * 4, '\0');
        data += r;
    }
    return data;
}

// The kinds of pixels BMP files hold, as a standard decoder shows them: 24 bits stored bottom up
// and top down, colour tables of 1 bit (in the core header), 4 and 8 bits, run-length coded
// tables of 8 and 4 bits (runs, pixels as they are, a move, and pixels passed over showing the
// table's first colour), 16 bits of 5-5-5 and of 5-6-5 masks, 32 bits with alpha, with an alpha
// of 0 throughout (written by tools that leave that byte unused: opaque) and with the masks of
// the 124-byte header. 5 x 3 pixels, so that the rows are padded.
TEST_F(PicturePixels, BmpPixelsOfEveryKindComeOutAsARGB) {
    constexpr int32_t W = 5, H = 3;
    const std::vector<std::array<uint8_t, 3>> table = {{10, 20, 30}, {200, 100, 0}, {0, 255, 128}, {1, 2, 3}};
    const auto entry = [&](int i) { return Cell{255, table[static_cast<size_t>(i)][2], table[static_cast<size_t>(i)][1], table[static_cast<size_t>(i)][0]}; };
    const auto index = [](int32_t x, int32_t y) { return (x + y) % 4; };
    // Packs the indexes of a row at the depth, the first pixel in the highest bits.
    const auto packed = [&](int bits) {
        return [=](int32_t y) {
            std::string r((W * bits + 7) / 8, '\0');
            for (int32_t x = 0; x < W; ++x) {
                const int v = bits == 1 ? index(x, y) % 2 : index(x, y);
                r[static_cast<size_t>(x * bits / 8)] |= static_cast<char>(v << (8 - bits - (x * bits) % 8));
            }
            return r;
        };
    };
    const auto rgb = [](int32_t x, int32_t y) { return Cell{255, 40 * x, 80 * y, 200 - 30 * x}; };
    const auto bgr_row = [&](int32_t y) {
        std::string r;
        for (int32_t x = 0; x < W; ++x) {
            const Cell c = rgb(x, y);
            r += std::string{static_cast<char>(c[3]), static_cast<char>(c[2]), static_cast<char>(c[1])};
        }
        return r;
    };
    // 5-bit and 6-bit values widened by repeating their top bits.
    const auto five = [](int v) { return (v << 3) | (v >> 2); };
    const auto six = [](int v) { return (v << 2) | (v >> 4); };
    const auto sixteen = [&](bool green6) {
        return [=](int32_t y) {
            std::string r;
            for (int32_t x = 0; x < W; ++x) {
                const uint32_t p = green6 ? (uint32_t(x * 6) << 11) | (uint32_t(y * 20) << 5) | uint32_t(31 - x)
                                          : (uint32_t(x * 6) << 10) | (uint32_t(y * 10) << 5) | uint32_t(31 - x);
                r += le16(p);
            }
            return r;
        };
    };
    const auto sixteen_cell = [&](bool green6) {
        return [=](int32_t x, int32_t y) {
            return Cell{255, five(x * 6), green6 ? six(y * 20) : five(y * 10), five(31 - x)};
        };
    };
    const auto alpha = [](int32_t x, int32_t y) { return (x * 50 + y * 20) % 256; };
    const auto bgra_row = [&](bool zero_alpha) {
        return [=](int32_t y) {
            std::string r = bgr_row(y), out;
            for (int32_t x = 0; x < W; ++x) out += r.substr(static_cast<size_t>(x) * 3, 3) + static_cast<char>(zero_alpha ? 0 : alpha(x, y));
            return out;
        };
    };
    const auto with_alpha = [&](int32_t x, int32_t y) {
        Cell c = rgb(x, y);
        c[0] = alpha(x, y);
        return c;
    };
    // Run-length coded: the bottom row a run of 2 of index 1 then 3 pixels as they are (2, 3, 0)
    // and its end; a move 1 right and 1 up, past the middle row; in the top row a run of 4 of
    // index 3 (8 bits) or alternating 3 and 2 (4 bits); the end.
    const std::string rle8 = std::string("\x02\x01\x00\x03\x02\x03\x00\x00\x00\x00", 10) +
                             std::string("\x00\x02\x01\x01\x04\x03\x00\x01", 8);
    const std::string rle4 = std::string("\x02\x11\x00\x03\x23\x00\x00\x00", 8) +
                             std::string("\x00\x02\x01\x01\x04\x32\x00\x01", 8);
    const auto runs = [&](bool four) {
        return [=](int32_t x, int32_t y) {
            if (y == 2) return entry(x < 2 ? 1 : x == 2 ? 2 : x == 3 ? 3 : 0);
            if (y == 0 && x >= 1) return entry(four ? (x % 2 ? 3 : 2) : 3);
            return entry(0);
        };
    };
    const struct {
        const char *file;
        std::string bytes;
        std::function<Cell(int32_t, int32_t)> want;
    } cases[] = {
        {"bottom_up24.bmp", bmp_file(40, W, H, 24, 0, {}, {}, bmp_rows(H, false, bgr_row)), rgb},
        {"top_down24.bmp", bmp_file(40, W, -H, 24, 0, {}, {}, bmp_rows(H, true, bgr_row)), rgb},
        {"core1.bmp", bmp_file(12, W, H, 1, 0, {table[0], table[1]}, {}, bmp_rows(H, false, packed(1))),
         [&](int32_t x, int32_t y) { return entry(index(x, y) % 2); }},
        {"table4.bmp", bmp_file(40, W, H, 4, 0, table, {}, bmp_rows(H, false, packed(4))),
         [&](int32_t x, int32_t y) { return entry(index(x, y)); }},
        {"table8.bmp", bmp_file(40, W, H, 8, 0, table, {}, bmp_rows(H, false, packed(8))),
         [&](int32_t x, int32_t y) { return entry(index(x, y)); }},
        {"runs8.bmp", bmp_file(40, W, H, 8, 1, table, {}, rle8), runs(false)},
        {"runs4.bmp", bmp_file(40, W, H, 4, 2, table, {}, rle4), runs(true)},
        {"rgb555.bmp", bmp_file(40, W, H, 16, 0, {}, {}, bmp_rows(H, false, sixteen(false))), sixteen_cell(false)},
        {"rgb565.bmp", bmp_file(40, W, H, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, bmp_rows(H, false, sixteen(true))),
         sixteen_cell(true)},
        {"bgra.bmp", bmp_file(40, W, H, 32, 0, {}, {}, bmp_rows(H, false, bgra_row(false))), with_alpha},
        {"bgr0.bmp", bmp_file(40, W, H, 32, 0, {}, {}, bmp_rows(H, false, bgra_row(true))), rgb},
        {"masks124.bmp",
         bmp_file(124, W, H, 32, 3, {}, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, bmp_rows(H, false, bgra_row(false))),
         with_alpha},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(import(c.file, c.bytes)) << c.file;
        expect_cells(c.file, W, H, c.want);
    }
}

// The first picture of a GIF on its screen: colours from its table, interlaced lines put in
// their places; placed inside the screen, the rest shows the background colour, or is
// transparent (white) when the picture has a transparent colour, whose pixels are too.
TEST_F(PicturePixels, GifPicturesComeOutOnTheirScreen) {
    const auto colour = [](int i) { return GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), static_cast<GifByteType>(i * 7 % 256)}; };
    const auto shown = [](int i) { return Cell{255, i, 255 - i, i * 7 % 256}; };
    const auto index = [](int x, int y) { return (x * 3 + y * 11) % 256; };
    const struct {
        const char *file;
        int left, top, frame_width, frame_height;
        bool interlaced;
        int transparent;
    } cases[] = {
        {"whole.gif", 0, 0, 0, 0, false, -1},
        {"interlaced.gif", 0, 0, 0, 0, true, -1},
        {"placed.gif", 3, 2, 6, 9, true, -1},
        {"placed_transparent.gif", 3, 2, 6, 9, false, 17},
    };
    for (const auto &c : cases) {
        GifWritten gif;
        gif.width = 12;
        gif.height = 20;
        gif.left = c.left;
        gif.top = c.top;
        gif.frame_width = c.frame_width;
        gif.frame_height = c.frame_height;
        gif.interlaced = c.interlaced;
        gif.transparent = c.transparent;
        gif.background = 5;
        gif.colour = colour;
        gif.index = index;
        const std::string bytes = gif.bytes();
        ASSERT_FALSE(bytes.empty()) << c.file;
        ASSERT_TRUE(import(c.file, bytes)) << c.file;
        const int fw = c.frame_width ? c.frame_width : 12, fh = c.frame_height ? c.frame_height : 20;
        expect_cells(c.file, 12, 20, [&](int32_t x, int32_t y) {
            const Cell under = c.transparent >= 0 ? Cell{0, 255, 255, 255} : shown(5);
            if (x < c.left || y < c.top || x >= c.left + fw || y >= c.top + fh) return under;
            const int i = index(x - c.left, y - c.top);
            return i == c.transparent ? under : shown(i);
        });
    }
}

}  // namespace
