// Matrices and offscreen worlds: "fromgworld" and "togworld" (plane maps, cell types, regions,
// nearest and bilinear sampling, 16-bit worlds, errors), and the exported helpers that clear a
// world, compare its size with a matrix's and describe a matrix's memory as a pixel map.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "movie_test_util.h"
#include "pxm_matrix_util.h"

#include "pxm_gworld.h"
#include "matrix/movie/pxm_qt_framework.h"

namespace {

namespace mv = plat::movie;
using pxmtest::get;
using pxmtest::make_matrix;
using pxmtest::put;

using MatrixWorlds = qttest::Started;

// An offscreen world of the format, disposed with the object.
class World {
public:
    World(int32_t width, int32_t height, mv::FourCC format = mv::k32ARGB) {
        // Rectangles run top, left, bottom, right, so height comes before width. The sides are
        // 16-bit and must not exceed 32767.
        pxm::qt().world_new(&w_, format, mv::Rect16{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)});
    }
    ~World() { pxm::qt().world_dispose(w_); }
    // A copy would dispose the same world a second time.
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    t_pxm_qt_gworld get() const { return pxm::pxm_of(w_); }
    mv::PixMap &pixmap() const { return *pxm::qt().world_pixmap(w_); }
    // The field carries flag bits above the byte count; without the mask every row offset would be
    // wrong.
    int32_t rowbytes() const { return pixmap().rowbytes & mv::kRowBytesMask; }
    // Steps by rowbytes because rows may be padded beyond width x 4. A cell is always 4 bytes, so
    // in a 16-bit world x counts pairs of pixels.
    uint8_t *cell(int32_t x, int32_t y) const { return static_cast<uint8_t *>(pixmap().base) + y * rowbytes() + x * 4; }

private:
    mv::World w_ = nullptr;
};

// A byte of each pixel that differs between neighbours, planes and rows.
uint8_t pattern(int32_t x, int32_t y, int k) { return static_cast<uint8_t>(x * 7 + y * 13 + k * 61); }

// Values wrap at 256: byte 2 of cell (20, 10) is 140 + 130 + 122 = 392, stored as 136. The size
// given must fit in the world, as nothing checks it.
void fill_pattern(const World &w, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int k = 0; k < 4; ++k) w.cell(x, y)[k] = pattern(x, y, k);
}

// The record is passed by pointer and can come back changed: the region test below reads the
// clamped rectangle out of it.
long send(void *m, const char *message, t_pxm_qt_gworld w, t_pxm_matrix_gworld_info *info) {
    return pxmtest::result_of(pxm_object_method(m, gensym(message), w, info));
}

// Everything but the flags and the map stays zero. The default map pairs byte k with plane k; a
// map given instead needs at least four entries, since they are read unchecked.
t_pxm_matrix_gworld_info record(int32_t flags, std::vector<int32_t> map = {0, 1, 2, 3}) {
    t_pxm_matrix_gworld_info info{};
    info.flags = flags;
    for (int k = 0; k < 4; ++k) info.planemap[k] = map[static_cast<size_t>(k)];
    return info;
}

// Regions in these records include their last row and column: all of a 6 x 4 image is 0, 0, 3, 5.
void set_rect(int16_t (&r)[4], int16_t top, int16_t left, int16_t bottom, int16_t right) {
    r[0] = top;
    r[1] = left;
    r[2] = bottom;
    r[3] = right;
}

// Whole rows of cells move at once; a width that is no multiple of 4 cells leaves a tail.
class MatrixWorldsSized : public qttest::Started, public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {};

TEST_P(MatrixWorldsSized, PixelBytesLandInTheirPlanesAndTheReversedMapSwapsThem) {
    const int32_t w = GetParam().first, h = GetParam().second;
    World world(w, h);
    fill_pattern(world, w, h);
    auto m = make_matrix("char", 4, {w, h});
    // Without a record the map is 0 1 2 3 and the whole world goes to the whole matrix.
    ASSERT_EQ(send(m.get(), "fromgworld", world.get(), nullptr), 0);
    // Collecting into one flag gives one failure instead of up to 320 x 240 x 4 = 307200. It is
    // never reset, so an early mismatch also fails the later checks that use it.
    bool same = true;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k) same = same && get<uint8_t>(m.get(), {x, y}, k) == pattern(x, y, k);
    EXPECT_TRUE(same) << "alpha, red, green, blue in planes 0 to 3";

    t_pxm_matrix_gworld_info rev = record(0, {3, 2, 1, 0});
    // Fills the same matrix again, now with byte k in plane 3 - k; the copies back to a world
    // below start from this reversed layout.
    ASSERT_EQ(send(m.get(), "fromgworld", world.get(), &rev), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k) same = same && get<uint8_t>(m.get(), {x, y}, 3 - k) == pattern(x, y, k);
    EXPECT_TRUE(same) << "map 3 2 1 0 reverses each cell";

    // And back: the reversed matrix with the reversed map gives the pixels again.
    World out(w, h);
    ASSERT_EQ(send(m.get(), "togworld", out.get(), &rev), 0);
    // Only the w x 4 bytes of pixels are compared, because the padding after them has no defined
    // content.
    for (int32_t y = 0; y < h; ++y) same = same && std::memcmp(out.cell(0, y), world.cell(0, y), w * 4) == 0;
    EXPECT_TRUE(same);
    // A map that is neither: byte k from plane (k + 1) mod 4.
    t_pxm_matrix_gworld_info rot = record(0, {1, 2, 3, 4});
    ASSERT_EQ(send(m.get(), "togworld", out.get(), &rot), 0);
    // Byte 0 comes from plane 1, which holds source byte 2 since the reversed copy. Cell (5, 2)
    // exists in both sizes, and in the 7 x 3 one it lies in the tail after the first four cells.
    EXPECT_EQ(out.cell(5, 2)[0], pattern(5, 2, 2));
    EXPECT_EQ(out.cell(5, 2)[1], pattern(5, 2, 1));
    EXPECT_EQ(out.cell(5, 2)[3], pattern(5, 2, 3)) << "entry 4 wraps to plane 0, which holds byte 3";
}

// 320 divides into blocks of four cells with nothing left over; 7 gives one block and a tail of
// three.
INSTANTIATE_TEST_SUITE_P(Sizes, MatrixWorldsSized, ::testing::Values(std::make_pair(320, 240), std::make_pair(7, 3)));

TEST_F(MatrixWorlds, ValuesConvertBetweenPixelBytesAndCellTypes) {
    World world(2, 1);
    // Covers both ends and two values between: as floats they become 0, 0.2, about 0.502 and 1,
    // while longs keep the plain numbers.
    const uint8_t px[4] = {0, 51, 128, 255};
    std::memcpy(world.cell(0, 0), px, 4);
    std::memcpy(world.cell(1, 0), px, 4);

    auto f32 = make_matrix("float32", 4, {2, 1});
    auto f64 = make_matrix("float64", 4, {2, 1});
    auto lng = make_matrix("long", 4, {2, 1});
    auto one = make_matrix("char", 1, {2, 1});
    for (pxm_matrix *m : {f32.get(), f64.get(), lng.get(), one.get()})
        ASSERT_EQ(send(m, "fromgworld", world.get(), nullptr), 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(get<float>(f32.get(), {1, 0}, k), px[k] / 255.0f) << k;
        EXPECT_DOUBLE_EQ(get<double>(f64.get(), {1, 0}, k), px[k] / 255.0) << k;
        EXPECT_EQ(get<int32_t>(lng.get(), {1, 0}, k), px[k]) << k;
    }
    // With a single plane all map entries wrap to 0, so the four bytes are written over each other
    // in order and 255 is the last.
    EXPECT_EQ(get<uint8_t>(one.get(), {0, 0}), 255) << "every byte maps to plane 0; the last one stays";

    // Matrix to pixels: floats clamped to 0..1, times 255, truncated; longs keep their low 8 bits.
    const struct {
        const char *type;
        double value;
        uint8_t byte;
    } cases[] = {
        {"float32", 1.5, 255}, {"float32", -0.2, 0}, {"float32", 0.5, 127},  {"float64", 0.25, 63},
        {"float64", NAN, 0},   {"long", 258, 2},     {"long", -1, 255},      {"char", 200, 200},
    };
    // The fractions show truncation: 0.5 x 255 = 127.5 gives 127 and 0.25 x 255 = 63.75 gives 63.
    // For longs, 258 is 0x102 and keeps 0x02, while -1 has all bits set and gives 255. NaN must
    // come out as 0, although it compares false with both clamping limits.
    for (const auto &c : cases) {
        auto m = make_matrix(c.type, 4, {1, 1});
        for (int k = 0; k < 4; ++k) {
            // The table holds doubles; each value is cast to the cell type first, since put writes
            // the bytes of the type it is given.
            if (std::strcmp(c.type, "float32") == 0) put<float>(m.get(), {0, 0}, k, static_cast<float>(c.value));
            else if (std::strcmp(c.type, "float64") == 0) put<double>(m.get(), {0, 0}, k, c.value);
            else if (std::strcmp(c.type, "long") == 0) put<int32_t>(m.get(), {0, 0}, k, static_cast<int32_t>(c.value));
            else put<uint8_t>(m.get(), {0, 0}, k, static_cast<uint8_t>(c.value));
        }
        World out(1, 1);
        ASSERT_EQ(send(m.get(), "togworld", out.get(), nullptr), 0);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(out.cell(0, 0)[k], c.byte) << c.type << " " << c.value;
    }
}

TEST_F(MatrixWorlds, RegionsAreClampedAndASourceGivenBackwardsFlips) {
    const int32_t w = 6, h = 4;
    World world(w, h);
    fill_pattern(world, w, h);

    // Bottom to top: the image arrives upside down.
    auto m = make_matrix("char", 4, {w, h});
    t_pxm_matrix_gworld_info up = record(PXM_GWORLD_USESRCRECT);
    // Top 3 and bottom 0: a first edge beyond the second makes the copy walk downwards through the
    // rows, so matrix row 0 takes world row 3.
    set_rect(up.srcrect, h - 1, 0, 0, w - 1);
    ASSERT_EQ(send(m.get(), "fromgworld", world.get(), &up), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) EXPECT_EQ(get<uint8_t>(m.get(), {x, y}, 1), pattern(x, h - 1 - y, 1)) << x << "," << y;

    // Right to left from the matrix: the world gets the mirror image.
    World out(w, h);
    t_pxm_matrix_gworld_info mirror = record(PXM_GWORLD_USESRCRECT);
    // The source is the matrix this time, so the rectangle counts matrix cells: columns 5 to 0,
    // rows in their normal order.
    set_rect(mirror.srcrect, 0, w - 1, h - 1, 0);
    ASSERT_EQ(send(m.get(), "togworld", out.get(), &mirror), 0);
    // Both flips show here: the matrix was already upside down, so world row 0 gets original row h
    // - 1, now mirrored as well.
    for (int32_t x = 0; x < w; ++x) EXPECT_EQ(out.cell(x, 0)[2], pattern(w - 1 - x, h - 1, 2)) << x;

    // A destination region is clamped into the matrix, written back, and only it is written.
    auto small = make_matrix("char", 4, {4, 3});
    // Marks every cell with 9. The copied pixel has 0 in plane 0, so written and untouched cells
    // can be told apart.
    std::memset(small->data, 9, static_cast<size_t>(small->info.size));
    t_pxm_matrix_gworld_info part = record(PXM_GWORLD_USEDSTRECT | PXM_GWORLD_USESRCRECT);
    // In a 4 x 3 matrix left 100 becomes 3 and bottom -5 becomes 0. The edges are clamped but not
    // sorted, so the region stays backwards in both directions.
    set_rect(part.dstrect, 1, 100, -5, 2);
    set_rect(part.srcrect, 0, 0, 0, 0);  // one pixel for the whole region
    ASSERT_EQ(send(small.get(), "fromgworld", world.get(), &part), 0);
    EXPECT_EQ(part.dstrect[0], 1);
    EXPECT_EQ(part.dstrect[1], 3);
    EXPECT_EQ(part.dstrect[2], 0);
    EXPECT_EQ(part.dstrect[3], 2);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // Rows 1 to 0 and columns 3 to 2 are four cells, whatever the direction they are
            // walked in.
            const bool inside = y <= 1 && x >= 2;
            EXPECT_EQ(get<uint8_t>(small.get(), {x, y}, 0), inside ? pattern(0, 0, 0) : 9) << x << "," << y;
        }
}

TEST_F(MatrixWorlds, SizesDifferingAreSampledNearestOrBilinear) {
    // Nearest: a 3 x 2 world into a 6 x 4 matrix repeats each pixel twice each way.
    World world(3, 2);
    fill_pattern(world, 3, 2);
    auto big = make_matrix("char", 4, {6, 4});
    ASSERT_EQ(send(big.get(), "fromgworld", world.get(), nullptr), 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(get<uint8_t>(big.get(), {x, y}, 3), pattern(x / 2, y / 2, 3));

    // Bilinear between two pixels 0 and 255: the middle cell is their mean in each cell type.
    World two(2, 1);
    std::memset(two.cell(0, 0), 0, 4);
    std::memset(two.cell(1, 0), 255, 4);
    // When interpolating, the outer cells fall on the outer pixels: three cells over two pixels
    // sit at 0, 0.5 and 1.
    t_pxm_matrix_gworld_info interp = record(PXM_GWORLD_INTERP);
    auto c = make_matrix("char", 4, {3, 1});
    auto l = make_matrix("long", 4, {3, 1});
    auto f = make_matrix("float32", 4, {3, 1});
    for (pxm_matrix *m : {c.get(), l.get(), f.get()}) ASSERT_EQ(send(m, "fromgworld", two.get(), &interp), 0);
    EXPECT_EQ((std::vector<int>{get<uint8_t>(c.get(), {0, 0}), get<uint8_t>(c.get(), {1, 0}), get<uint8_t>(c.get(), {2, 0})}),
              (std::vector<int>{0, 127, 255})) << "(255 x 128 x 256) >> 16";
    EXPECT_EQ(get<int32_t>(l.get(), {1, 0}, 2), 127);
    EXPECT_FLOAT_EQ(get<float>(f.get(), {1, 0}, 2), 0.5f) << "the weighted sum over 255, not truncated";
    EXPECT_FLOAT_EQ(get<float>(f.get(), {2, 0}, 2), 1.0f);

    // Backwards, and from matrices of each type into a world three pixels wide.
    t_pxm_matrix_gworld_info back = record(PXM_GWORLD_INTERP | PXM_GWORLD_USESRCRECT);
    // Left 1 and right 0 read the two pixels in reverse, which swaps the ends and leaves the
    // middle the same.
    set_rect(back.srcrect, 0, 1, 0, 0);
    ASSERT_EQ(send(c.get(), "fromgworld", two.get(), &back), 0);
    EXPECT_EQ(get<uint8_t>(c.get(), {0, 0}), 255);
    EXPECT_EQ(get<uint8_t>(c.get(), {1, 0}), 127);
    EXPECT_EQ(get<uint8_t>(c.get(), {2, 0}), 0);

    auto mc = make_matrix("char", 4, {2, 1});
    auto ml = make_matrix("long", 4, {2, 1});
    auto mf = make_matrix("float64", 4, {2, 1});
    // Only the second cell is set; the 0 expected at the left edge relies on a new matrix starting
    // out as zeros.
    for (int k = 0; k < 4; ++k) {
        put<uint8_t>(mc.get(), {1, 0}, k, 255);
        put<int32_t>(ml.get(), {1, 0}, k, 255);
        put<double>(mf.get(), {1, 0}, k, 1.0);
    }
    for (pxm_matrix *m : {mc.get(), ml.get(), mf.get()}) {
        World out(3, 1);
        ASSERT_EQ(send(m, "togworld", out.get(), &interp), 0);
        EXPECT_EQ(out.cell(0, 0)[1], 0);
        // All three types meet at 127: the float64 mean 0.5 x 255 = 127.5 is truncated, as the
        // integer means are.
        EXPECT_EQ(out.cell(1, 0)[1], 127);
        EXPECT_EQ(out.cell(2, 0)[1], 255);
    }
}

TEST_F(MatrixWorlds, ASixteenBitWorldIsHalfAsManyCellsWide) {
    // Eight pixels of 2 bytes make 16 bytes a row, which is four cells of 4 bytes.
    World world(8, 2, mv::k2vuy);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            for (int k = 0; k < 4; ++k) world.cell(x, y)[k] = pattern(x, y, k);
    auto m = make_matrix("char", 4, {4, 2});
    EXPECT_EQ(pxm_gworld_matrix_equal_dim(world.get(), m.get()), 1);
    ASSERT_EQ(send(m.get(), "fromgworld", world.get(), nullptr), 0);
    EXPECT_EQ(get<uint8_t>(m.get(), {3, 1}, 2), pattern(3, 1, 2));

    World wide(640, 10, mv::k2vuy);
    auto cells320 = make_matrix("char", 4, {320, 10});
    auto cells640 = make_matrix("char", 4, {640, 10});
    // Widths are compared in cells, 640 / 2 = 320, so the matrix with the same number as the world
    // does not match.
    EXPECT_EQ(pxm_gworld_matrix_equal_dim(wide.get(), cells320.get()), 1);
    EXPECT_EQ(pxm_gworld_matrix_equal_dim(wide.get(), cells640.get()), 0);

    World argb(320, 240);
    auto same = make_matrix("char", 4, {320, 240});
    // Has as many cells as the world, so it shows that width and height are compared separately.
    auto turned = make_matrix("char", 4, {240, 320});
    EXPECT_EQ(pxm_gworld_matrix_equal_dim(argb.get(), same.get()), 1);
    EXPECT_EQ(pxm_gworld_matrix_equal_dim(argb.get(), turned.get()), 0);
    EXPECT_EQ(pxm_gworld_matrix_equal_dim(nullptr, same.get()), 0);
    EXPECT_EQ(pxm_gworld_matrix_equal_dim(argb.get(), nullptr), 0);
}

TEST_F(MatrixWorlds, MissingArgumentsOrMemoryAreRefusedAndLocksGivenBack) {
    World world(4, 4);
    auto m = make_matrix("char", 4, {4, 4});
    for (const char *message : {"fromgworld", "togworld"}) {
        EXPECT_EQ(send(m.get(), message, nullptr, nullptr), PXM_ERR_INVALID_PTR) << message;
        EXPECT_EQ(pxmtest::result_of(pxm_object_method(nullptr, gensym(message), world.get(), nullptr)), 0)
            << "a null object answers nothing";
    }
    // Handle data is locked for the copy and unlocked after it.
    auto handled = make_matrix("char", 4, {4, 4}, PXM_MATRIX_DATA_HANDLE);
    ASSERT_NE(handled, nullptr);
    EXPECT_EQ(send(handled.get(), "fromgworld", world.get(), nullptr), 0);
    // "lock" answers the state before it, so 0 means that the copy gave its own lock back.
    EXPECT_EQ(pxmtest::result_of(pxmtest::msg(handled.get(), "lock", 0L)), 0) << "left unlocked as it was";

    pxmtest::msg(m.get(), "freedata");
    // A matrix without memory gives the generic error, distinct from the invalid pointer reported
    // for a missing world.
    EXPECT_EQ(send(m.get(), "fromgworld", world.get(), nullptr), PXM_ERR_GENERIC);
    EXPECT_EQ(send(m.get(), "togworld", world.get(), nullptr), PXM_ERR_GENERIC);
}

TEST_F(MatrixWorlds, AnEmptyMatrixMovesNothing) {
    World world(4, 4);
    fill_pattern(world, 4, 4);
    // A matrix on someone else's memory keeps a width of 0.
    auto m = make_matrix("char", 4, {0, 4}, PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE);
    ASSERT_NE(m, nullptr);
    // If the width were raised to 1 on creation, the copies below would have a cell to move and
    // the test would prove nothing.
    ASSERT_EQ(m->info.dim[0], 0);
    // The matrix's data starts in the middle, with 32 guard bytes before it. The last column of a
    // width of 0 is -1, so a region clamped carelessly would write 4 bytes ahead of the data.
    std::vector<uint8_t> memory(64, 7);
    ASSERT_EQ(pxmtest::result_of(pxmtest::msg(m.get(), "data", static_cast<void *>(memory.data() + 32))), 0);
    // Once as a plain copy and once with both regions and interpolation, so that neither way of
    // copying touches memory.
    for (int32_t flags : {0, PXM_GWORLD_USESRCRECT | PXM_GWORLD_USEDSTRECT | PXM_GWORLD_INTERP}) {
        // Built anew on each pass, because a copy can write its clamped region back into the
        // record.
        t_pxm_matrix_gworld_info all = record(flags);
        set_rect(all.srcrect, 0, 0, 3, 3);
        set_rect(all.dstrect, 0, 0, 3, 3);
        // Having nothing to move counts as success, not as an error.
        EXPECT_EQ(send(m.get(), "fromgworld", world.get(), &all), 0);
        EXPECT_EQ(send(m.get(), "togworld", world.get(), &all), 0);
    }
    EXPECT_EQ(memory, std::vector<uint8_t>(64, 7)) << "no cell before or at the data was touched";
    EXPECT_EQ(world.cell(0, 0)[0], pattern(0, 0, 0)) << "the world is left alone";
}

TEST_F(MatrixWorlds, ClearFillsEveryRowWithTheColourMostSignificantFirst) {
    World world(3, 2);
    // Fills the padding along with the pixels, so that a clear running past the width would show.
    std::memset(world.pixmap().base, 0x5A, static_cast<size_t>(world.rowbytes()) * 2);
    pxm_gworld_clear(world.get(), 0xff102030u);
    // The colour's top byte lands at the lowest address, whatever the byte order of the machine.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ((std::vector<int>(world.cell(x, y), world.cell(x, y) + 4)), (std::vector<int>{0xff, 0x10, 0x20, 0x30}));
    // Three pixels use bytes 0 to 11, so cell 3 is the first one behind them. The check relies on
    // rows being longer than 12 bytes.
    EXPECT_EQ(world.cell(3, 0)[0], 0x5A) << "the row's padding is not the port's";

    // 16-bit pixels: two to a word, so half the words.
    World yuv(4, 1, mv::k2vuy);
    // Four pixels of 2 bytes are two 32-bit words, and each word takes the whole value.
    pxm_gworld_clear(yuv.get(), 0x80108010u);
    for (int32_t x = 0; x < 2; ++x)
        EXPECT_EQ((std::vector<int>(yuv.cell(x, 0), yuv.cell(x, 0) + 4)), (std::vector<int>{0x80, 0x10, 0x80, 0x10}));
    pxm_gworld_clear(nullptr, 0);  // nothing to do
}

TEST_F(MatrixWorlds, OnlyFourPlaneCharMatricesServeAsAWorldsMemory) {
    auto argb = make_matrix("char", 4, {320, 240});
    auto three = make_matrix("char", 3, {320, 240});
    auto floats = make_matrix("float32", 4, {320, 240});
    auto one = make_matrix("char", 1, {320, 240});
    // Has the type and plane count of the matrix that is accepted, so its size alone is what gets
    // it refused.
    auto toowide = make_matrix("char", 4, {4096, 2});  // rows of 16384 bytes
    t_pxm_matrix_gworld_info plain = record(0);
    // Sharing memory leaves no copying step in which to interpolate, pick a region or reorder
    // planes, so a record asking for any of these rules it out. A record that asks for nothing is
    // as good as none.
    t_pxm_matrix_gworld_info interp = record(PXM_GWORLD_INTERP);
    t_pxm_matrix_gworld_info region = record(PXM_GWORLD_USEDSTRECT);
    t_pxm_matrix_gworld_info reversed = record(0, {3, 2, 1, 0});
    const struct {
        t_pxm_matrix_gworld_info *info;
        void *matrix;
        long can;
    } cases[] = {
        {nullptr, argb.get(), 1},   {&plain, argb.get(), 1},     {&interp, argb.get(), 0},
        {&region, argb.get(), 0},   {&reversed, argb.get(), 0},  {nullptr, three.get(), 0},
        {nullptr, floats.get(), 0}, {nullptr, one.get(), 0},     {nullptr, toowide.get(), 0},
        {nullptr, nullptr, 0},
    };
    // The pointer difference is the row's index in the table, printed to identify a failing case.
    for (const auto &c : cases) EXPECT_EQ(pxm_gworld_can_coerce_matrix(c.info, c.matrix), c.can) << &c - cases;

    // What can be coerced is described as 32-bit pixels; the rest is refused.
    t_pxm_qt_pixmap pm{};
    for (void *refused : std::vector<void *>{three.get(), floats.get(), one.get(), toowide.get(), nullptr})
        EXPECT_EQ(pxm_coerce_matrix_pixmap(refused, &pm), PXM_ERR_GENERIC);
    EXPECT_EQ(pxm_coerce_matrix_pixmap(argb.get(), nullptr), PXM_ERR_GENERIC);

    auto row = make_matrix("char", 4, {100, 1});
    ASSERT_EQ(pxm_coerce_matrix_pixmap(row.get(), &pm), 0);
    // The pixel map points at the matrix's own memory and copies nothing, so the matrix must
    // outlive whatever is drawn through it.
    EXPECT_EQ(pm.baseaddr, row->data);
    // 100 cells x 4 bytes = 400, with the top bit set as a flag. The cast reads the field as
    // unsigned, since a signed 16-bit value with that bit set would be negative.
    EXPECT_EQ(static_cast<uint16_t>(pm.rowbytes), 400 | 0x8000);
    EXPECT_EQ(pm.bounds.bottom, 1);
    // These bounds end one past the last pixel, unlike the regions in the world records, which
    // include it.
    EXPECT_EQ(pm.bounds.right, 100);
    EXPECT_EQ(pm.pixelsize, 32);
    EXPECT_EQ(pm.pixelformat, 0x20u);
    EXPECT_EQ(pm.hres, 0x480000);

    // The framework draws straight into such a matrix through a world on its memory.
    ASSERT_EQ(pxm_coerce_matrix_pixmap(argb.get(), &pm), 0);
    // The matrix's own row stride is used, not width x 4, so any padding between its rows is
    // respected.
    EXPECT_EQ(static_cast<uint16_t>(pm.rowbytes), static_cast<uint16_t>(argb->info.dimstride[1] | 0x8000));
    mv::World on = nullptr;
    ASSERT_EQ(pxm::qt().world_new_on(&on, mv::k32ARGB, mv::Rect16{pm.bounds.top, pm.bounds.left, pm.bounds.bottom, pm.bounds.right},
                                     pm.baseaddr, pm.rowbytes & mv::kRowBytesMask),
              mv::kOk);
    pxm_gworld_clear(pxm::pxm_of(on), 0x01020304u);
    // The very last cell is right only if stride, width and height all are; a wrong stride would
    // have put the colour elsewhere.
    EXPECT_EQ(get<uint8_t>(argb.get(), {319, 239}, 0), 1);
    EXPECT_EQ(get<uint8_t>(argb.get(), {319, 239}, 3), 4);
    // The world only borrows the matrix's memory, so it has to go before the matrix does.
    pxm::qt().world_dispose(on);
}

}  // namespace
