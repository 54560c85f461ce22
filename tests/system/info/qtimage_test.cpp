// Image import: decoding PNG, JPEG and GIF files into worlds of 32-bit pixels with the import
// options, and the options record itself.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "kernel/kernel_test_util.h"
#include "tests/system/paths/path_test_util.h"
#include "rux.h"
#include "rux_qtimage.h"

namespace {

using ruxtest::TempTree;

// The toolkit's drawing keeps caches that its initialiser clears when the test ends.
class QtImage : public ::testing::Test {
protected:
    // As a fixture member it is built before the test body and destroyed after it, so images local
    // to a test are gone before the toolkit shuts down.
    juce::ScopedJuceInitialiser_GUI gui_;
};

// A picture whose left half is opaque red and right half transparent (or half-transparent blue).
juce::Image two_halves(int w, int h, juce::Colour right) {
    // The image starts cleared and every pixel is then set. With w = 4, columns 0 and 1 are red,
    // and columns 2 and 3 take the given colour.
    juce::Image img(juce::Image::ARGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixelAt(x, y, x < w / 2 ? juce::Colours::red : right);
    return img;
}

void write(juce::ImageFileFormat &format, const juce::Image &img, const std::string &name) {
    juce::File file(name);
    // A FileOutputStream on an existing file continues at its end. Without the deletion, a test
    // that writes the same name twice would leave the old picture in front of the new one.
    file.deleteFile();
    juce::FileOutputStream out(file);
    // A failed ASSERT leaves only this helper, not the calling test. On return the stream is
    // destroyed, which flushes it, so the file is complete before it is opened for reading.
    ASSERT_TRUE(format.writeImageToStream(img, out));
}

// Owns the world that qtimage_open stores in w and disposes of it at the end of the scope. Tests
// of failures leave w null, so the dispose call is made with null too. The size and pixel helpers
// read through w and need it to be set.
struct World {
    t_qti_gworld *w = nullptr;
    ~World() { qti_gworld_dispose(w); }
    int width() const { return w->bounds.right - w->bounds.left; }
    int height() const { return w->bounds.bottom - w->bounds.top; }
    // Rows are stepped by rowbytes rather than width * 4, so padding at the end of a row does no
    // harm. Each pixel takes 4 bytes, in the order its pixel format gives.
    const unsigned char *at(int x, int y) const { return w->pixels + y * w->rowbytes + x * 4; }
};

// Ties the options record to the scope, so it is freed even when an ASSERT leaves the test early.
struct Extra {
    t_qti_extra *x = qti_extra_new();
    ~Extra() { qti_extra_free(x); }
};

// JPEG carries no alpha, so the 255 in each first byte must be filled in by the import. The
// colours are compared with a limit of 200 instead of exact values because the compression is
// lossy.
TEST_F(QtImage, JpegWithDefaultOptionsIsOpaqueArgb) {
    TempTree tree;
    juce::JPEGImageFormat jpeg;
    write(jpeg, two_halves(8, 4, juce::Colours::blue), tree.at("p.jpg"));
    World world;
    ASSERT_EQ(qtimage_open("p.jpg", tree.id(), &world.w, nullptr), 0);
    ASSERT_NE(world.w, nullptr);
    EXPECT_EQ(world.width(), 8);
    EXPECT_EQ(world.height(), 4);
    EXPECT_EQ(world.w->pixelformat, QTI_PIXELFORMAT_ARGB);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(world.at(x, y)[0], 255) << x << "," << y;
    EXPECT_GT(world.at(0, 0)[1], 200) << "red in A, R, G, B order";
    EXPECT_GT(world.at(7, 0)[3], 200) << "blue";
}

TEST_F(QtImage, PngAlphaIsKeptWhenRealAndMadeOpaqueWhenEmpty) {
    TempTree tree;
    juce::PNGImageFormat png;
    write(png, two_halves(4, 2, juce::Colours::blue.withAlpha(0.5f)), tree.at("half.png"));
    Extra extra;
    ASSERT_EQ(qti_extra_pixelformat_set(extra.x, QTI_PIXELFORMAT_BGRA), 0);
    World world;
    ASSERT_EQ(qtimage_open("half.png", tree.id(), &world.w, extra.x), 0);
    // Pixel (0, 0) lies in the opaque red half, and (3, 1) in the half-transparent blue one. In
    // BGRA order, blue is byte 0 and alpha is byte 3. Premultiplied blue would be near 128, so a
    // value above 250 shows that the colour was not scaled by its alpha.
    const unsigned char *red = world.at(0, 0), *blue = world.at(3, 1);
    EXPECT_EQ(red[0], 0);
    EXPECT_EQ(red[2], 255) << "B, G, R, A order";
    EXPECT_EQ(red[3], 255);
    EXPECT_NEAR(blue[3], 128, 1) << "straight alpha";
    EXPECT_GT(blue[0], 250) << "not premultiplied";

    juce::Image clear(juce::Image::ARGB, 3, 3, true);
    write(png, clear, tree.at("clear.png"));
    World empty;
    ASSERT_EQ(qtimage_open("clear.png", tree.id(), &empty.w, extra.x), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(empty.at(x, y)[3], 255) << "an empty alpha channel is no alpha";
}

TEST_F(QtImage, GifFilesAreRead) {
    TempTree tree;
    // A 1 x 1 GIF of one white pixel.
    const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff,
                                 0xff, 0xff, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    tree.file("one.gif", std::string(reinterpret_cast<const char *>(gif), sizeof(gif)));
    World world;
    ASSERT_EQ(qtimage_open("one.gif", tree.id(), &world.w, nullptr), 0);
    EXPECT_EQ(world.width(), 1);
    EXPECT_EQ(world.at(0, 0)[0], 255);
    EXPECT_EQ(world.at(0, 0)[1], 255);
}

TEST_F(QtImage, ScaleModesPlaceThePicture) {
    TempTree tree;
    juce::PNGImageFormat png;
    write(png, two_halves(4, 2, juce::Colours::blue), tree.at("p.png"));
    Extra extra;
    qti_extra_scalemode_set(extra.x, QTI_SCALEMODE_RECT);
    // The rectangle spans columns 20 to 59 and rows 10 to 29, with its middle at column 40. The
    // world is therefore 60 x 30, and the probes at (25, 15) and (55, 25) fall on either side of
    // the middle.
    t_qti_rect rect = {10, 20, 30, 60};  // top, left, bottom, right
    qti_extra_rect_set(extra.x, &rect);
    World placed;
    ASSERT_EQ(qtimage_open("p.png", tree.id(), &placed.w, extra.x), 0);
    EXPECT_EQ(placed.width(), 60) << "the world reaches from the origin to the rectangle's corner";
    EXPECT_EQ(placed.height(), 30);
    EXPECT_GT(placed.at(25, 15)[1], 200) << "red inside the rectangle's left half";
    EXPECT_GT(placed.at(55, 25)[3], 200) << "blue in its right half";

    qti_extra_scalemode_set(extra.x, QTI_SCALEMODE_MATRIX);
    t_qti_matrix m{};
    // The scale factors are 16.16 fixed point, so 2 << 16 means 2 and 3 << 16 means 3: the 4 x 2
    // picture becomes 8 x 6. The corner element has 30 fraction bits, so its 1 is 1 << 30. The
    // other elements stay zero.
    m.m[0][0] = 2 << 16;
    m.m[1][1] = 3 << 16;
    m.m[2][2] = 1 << 30;
    qti_extra_matrix_set(extra.x, &m);
    World scaled;
    ASSERT_EQ(qtimage_open("p.png", tree.id(), &scaled.w, extra.x), 0);
    EXPECT_EQ(scaled.width(), 8);
    EXPECT_EQ(scaled.height(), 6);

    qti_extra_scalemode_set(extra.x, QTI_SCALEMODE_WORLD);
    World given;
    // In this mode the world already in w is the target. The picture is only 2 rows high, so
    // finding red and blue in row 8 shows that it is stretched over the 10 x 10 world.
    given.w = qti_gworld_new(10, 10, QTI_PIXELFORMAT_ARGB);
    // Kept to prove that the pointer is not replaced; the destructor of World then disposes of the
    // same world that was made here.
    t_qti_gworld *before = given.w;
    ASSERT_EQ(qtimage_open("p.png", tree.id(), &given.w, extra.x), 0);
    EXPECT_EQ(given.w, before) << "drawn into the caller's world";
    EXPECT_GT(given.at(1, 8)[1], 200);
    EXPECT_GT(given.at(8, 8)[3], 200);
}

TEST_F(QtImage, FailuresAnswerTheirCodes) {
    TempTree tree;
    tree.file("text.png", "not a picture");
    // One World serves all the calls, which works because a failure leaves w null for the next
    // one.
    World w;
    EXPECT_EQ(qtimage_open("missing.png", tree.id(), &w.w, nullptr), -43);
    EXPECT_EQ(qtimage_open("text.png", tree.id(), &w.w, nullptr), -2048);
    EXPECT_EQ(w.w, nullptr);
    Extra extra;
    // Written straight into the record, past the setter. The file is the same unreadable text.png
    // as before, yet the answer is now -50 instead of -2048: the pixel format is judged before the
    // picture's contents.
    extra.x->pixelformat = FOURCC('y', 'u', 'v', '2');
    EXPECT_EQ(qtimage_open("text.png", tree.id(), &w.w, extra.x), -50);
    EXPECT_EQ(qtimage_open(nullptr, tree.id(), &w.w, nullptr), -50);
}

// A picture whose side is more than a world's 16-bit sides hold makes no world, as a world that
// cannot be had makes none; one of 32767 pixels is read whole.
TEST_F(QtImage, APictureLargerThanAWorldHoldsMakesNone) {
    juce::PNGImageFormat png;
    TempTree tree;
    // These are the largest signed 16-bit value and the one after it. A width of 4 keeps the
    // picture small, at about 131000 pixels, so only the side length can be the reason for a
    // refusal.
    for (const int rows : {32767, 32768}) {
        SCOPED_TRACE(rows);
        write(png, juce::Image(juce::Image::RGB, 4, rows, true), tree.at("tall.png"));
        World w;
        EXPECT_EQ(qtimage_open("tall.png", tree.id(), &w.w, nullptr), rows <= 32767 ? 0 : -108);
        // The height is read through w, so it may be asked for only when a world was made.
        if (rows <= 32767) {
            ASSERT_NE(w.w, nullptr);
            EXPECT_EQ(w.height(), rows);
        } else {
            EXPECT_EQ(w.w, nullptr);
        }
    }
}

// The bytes of a picture written by the toolkit.
std::string encoded(juce::ImageFileFormat &format, const juce::Image &img) {
    juce::MemoryOutputStream out;
    // EXPECT is used because ASSERT returns without a value, which a function returning a string
    // doesn't allow.
    EXPECT_TRUE(format.writeImageToStream(img, out));
    return std::string(static_cast<const char *>(out.getData()), out.getDataSize());
}

TEST_F(QtImage, DamagedPicturesAreRefusedOrReadWhole) {
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    const std::string good_png = encoded(png, two_halves(16, 8, juce::Colours::blue));
    const std::string good_jpeg = encoded(jpeg, two_halves(16, 8, juce::Colours::blue));
    std::string bad_crc = good_png;
    // A PNG starts with an 8-byte signature. The header chunk follows with 4 bytes of length, 4 of
    // type and 13 of data, so its checksum begins at offset 29.
    bad_crc[29] = static_cast<char>(bad_crc[29] ^ 0x55);  // the header chunk's checksum
    std::string huge = good_png;
    // Offset 16 holds the highest byte of the big-endian width, so the width of 16 becomes
    // 0x7f000010.
    huge[16] = 0x7f;  // a width of about two thousand million pixels
    const struct {
        const char *name;
        std::string bytes;
        bool may_read;  // libjpeg reads a picture cut short as far as it goes
    } cases[] = {
        {"crc.png", bad_crc, false},
        {"cut.png", good_png.substr(0, good_png.size() / 2), false},
        {"huge.png", huge, false},
        {"cut.jpg", good_jpeg.substr(0, good_jpeg.size() / 2), true},
        {"header.jpg", std::string("\xff\xd8\xff\xe0", 4) + std::string(60, '\0'), false},
        {"signature.png", good_png.substr(0, 8), false},
    };
    TempTree tree;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tree.file(c.name, c.bytes);
        World world;
        long err = qtimage_open(c.name, tree.id(), &world.w, nullptr);
        // Only cut.jpg may go either way: it is read with the full width of 16 from its header, or
        // it answers -2048. For the other cases a result of 0 ends in the else branch and fails
        // there.
        if (c.may_read && err == 0) {
            ASSERT_NE(world.w, nullptr);
            EXPECT_EQ(world.width(), 16);
        } else {
            EXPECT_EQ(err, -2048);
        }
    }
}

// A GIF of a width x height screen with sixteen colours (colour i is red i * 16, green 255 - i * 16)
// and the given frames; a frame's pixel (x, y) has the colour its function gives. An interlaced
// frame is written in the order of its four passes, as a GIF stores it.
struct GifFrame {
    // The position is relative to the GIF screen and may lie partly or wholly outside it. The
    // colour function gets coordinates within the frame and returns an index into the sixteen
    // colours.
    int left, top, width, height;
    bool interlace;
    int (*colour)(int x, int y);
};

std::string gif_of(int width, int height, std::initializer_list<GifFrame> frames) {
    std::string bytes;
    // giflib hands its output to this callback in pieces, and UserData carries the address of
    // bytes. The callback returns the number of bytes taken; any other count would be treated as a
    // write error.
    auto write = [](GifFileType *g, const GifByteType *data, int n) {
        static_cast<std::string *>(g->UserData)->append(reinterpret_cast<const char *>(data), static_cast<size_t>(n));
        return n;
    };
    int error = 0;
    GifFileType *g = EGifOpen(&bytes, write, &error);
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = {static_cast<GifByteType>(i * 16), static_cast<GifByteType>(255 - i * 16), 0};
    ColorMapObject *map = GifMakeMapObject(16, colours);
    EXPECT_EQ(EGifPutScreenDesc(g, width, height, 4, 0, map), GIF_OK);
    for (const GifFrame &f : frames) {
        EXPECT_EQ(EGifPutImageDesc(g, f.left, f.top, f.width, f.height, f.interlace, nullptr), GIF_OK);
        std::vector<int> order;
        if (f.interlace) {
            // Start row and step for each pass. With a height of 11 the order is 0, 8, then 4,
            // then 2, 6, 10, then 1, 3, 5, 7, 9.
            const int first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = first[pass]; y < f.height; y += step[pass]) order.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y) order.push_back(y);
        }
        std::vector<GifPixelType> row(static_cast<size_t>(f.width));
        // giflib stores lines in the order they arrive and doesn't interlace them itself. The
        // colour is asked for with the real row y, so each line keeps the content of its final
        // place.
        for (int y : order) {
            for (int x = 0; x < f.width; ++x) row[static_cast<size_t>(x)] = static_cast<GifPixelType>(f.colour(x, y));
            EXPECT_EQ(EGifPutLine(g, row.data(), f.width), GIF_OK);
        }
    }
    // Closing writes the trailer and releases g, so bytes is a complete file only from here on.
    EXPECT_EQ(EGifCloseFile(g, &error), GIF_OK);
    // The screen descriptor took its own copy of the colour map, so this one must still be freed
    // here.
    GifFreeMapObject(map);
    return bytes;
}

TEST_F(QtImage, GifFramesAreClippedToTheScreen) {
    TempTree tree;
    const struct {
        int left, top;
        bool painted[2][2];  // [y][x]
    } cases[] = {
        {0, 0, {{true, true}, {true, true}}},
        {1, 1, {{false, false}, {false, true}}},
        {5, 0, {{false, false}, {false, false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
        // At (1, 1) the frame covers columns and rows 1 to 2, of which only pixel (1, 1) is on the
        // 2 x 2 screen. At (5, 0) nothing is, and the file must still open, as a fully transparent
        // world.
        tree.file("f.gif", gif_of(2, 2, {{c.left, c.top, 2, 2, false, [](int, int) { return 1; }}}));
        World world;
        Extra extra;
        qti_extra_pixelformat_set(extra.x, QTI_PIXELFORMAT_RGBA);  // keeps transparency
        ASSERT_EQ(qtimage_open("f.gif", tree.id(), &world.w, extra.x), 0);
        ASSERT_EQ(world.width(), 2);
        ASSERT_EQ(world.height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(world.at(x, y)[3], c.painted[y][x] ? 255 : 0) << x << "," << y;
    }
}

TEST_F(QtImage, InterlacedGifFramesComeOutInRowOrder) {
    TempTree tree;
    // Each row has its own number as its colour, so row 10 must show red 160. The height of 11
    // gives the passes 2, 1, 3 and 5 rows, and a mistake in their order or length would move rows.
    tree.file("i.gif", gif_of(3, 11, {{0, 0, 3, 11, true, [](int, int y) { return y; }}}));
    World world;
    ASSERT_EQ(qtimage_open("i.gif", tree.id(), &world.w, nullptr), 0);
    ASSERT_EQ(world.height(), 11);
    for (int y = 0; y < 11; ++y) EXPECT_EQ(world.at(1, y)[1], y * 16) << "red of row " << y;  // ARGB
}

// Only the first frame is shown, so only it is read: a file damaged in a later frame still shows
// it, and a frame too large to decode is refused before any of its lines is read.
TEST_F(QtImage, GifsAreReadUpToTheirFirstFrame) {
    TempTree tree;
    const std::string two = gif_of(2, 2, {{0, 0, 2, 2, false, [](int, int) { return 3; }},
                                          {0, 0, 2, 2, false, [](int, int) { return 5; }}});
    // A frame's descriptor alone takes 10 bytes, so cutting 6 from the end damages the second
    // frame but can't reach the first.
    tree.file("cut.gif", two.substr(0, two.size() - 6));
    World world;
    ASSERT_EQ(qtimage_open("cut.gif", tree.id(), &world.w, nullptr), 0);
    ASSERT_EQ(world.width(), 2);
    // The first frame's colour 3 has red 48; the second frame's colour 5 would give 80.
    EXPECT_EQ(world.at(1, 1)[1], 3 * 16);

    // The frame's descriptor (after the 6-byte header, the 7-byte screen and the 48-byte colour
    // table, behind its ',') says 40000 x 40000, far beyond what is decoded; its data is 4 pixels.
    std::string huge = gif_of(2, 2, {{0, 0, 2, 2, false, [](int, int) { return 1; }}});
    // 6 + 7 + 48 = 61. The check stops the test if the layout differs, before the wrong bytes are
    // patched.
    ASSERT_EQ(huge[61], ',');
    // Width is at offsets 66 and 67 and height at 68 and 69, low byte first: 40000 is 0x9c40, so
    // 0x40 is followed by 0x9c.
    huge[66] = huge[68] = static_cast<char>(40000 & 0xff);
    huge[67] = huge[69] = static_cast<char>(40000 >> 8);
    tree.file("huge.gif", huge);
    World none;
    EXPECT_NE(qtimage_open("huge.gif", tree.id(), &none.w, nullptr), 0);
    EXPECT_EQ(none.w, nullptr);
}

TEST_F(QtImage, OptionsRecordAndItsAccessors) {
    Extra e;
    // Starts at -1, and the rectangle and time below also start with values unlike the defaults,
    // so a getter that returned 0 without storing anything would be noticed.
    long v = -1;
    ASSERT_EQ(qti_extra_scalemode_get(e.x, &v), 0);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(qti_extra_pixelformat_get(e.x, &v), 0);
    EXPECT_EQ(v, 32);
    EXPECT_EQ(qti_extra_pixelformat_set(e.x, 0), -1);
    t_qti_matrix m{};
    ASSERT_EQ(qti_extra_matrix_get(e.x, &m), 0);
    EXPECT_EQ(m.m[0][0], 0x10000) << "the identity";
    EXPECT_EQ(m.m[1][1], 0x10000);
    EXPECT_EQ(m.m[2][2], 0x40000000);
    t_qti_rect r{1, 2, 3, 4};
    ASSERT_EQ(qti_extra_rect_get(e.x, &r), 0);
    EXPECT_EQ(r.right, 0);
    double t = -1;
    qti_extra_time_set(e.x, 500);
    ASSERT_EQ(qti_extra_time_get(e.x, &t), 0);
    EXPECT_EQ(t, 500);
    qti_extra_flags_set(e.x, 3);
    ASSERT_EQ(qti_extra_flags_get(e.x, &v), 0);
    EXPECT_EQ(v, 3);
    // A null record or a null place for the result answers -1, whereas freeing a null record is
    // allowed.
    EXPECT_EQ(qti_extra_scalemode_get(nullptr, &v), -1);
    EXPECT_EQ(qti_extra_time_get(e.x, nullptr), -1);
    EXPECT_EQ(qti_extra_rect_set(nullptr, &r), -1);
    qti_extra_free(nullptr);
}

TEST_F(QtImage, MissingEntriesSaySo) {
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(qtimage_getrect(), -1);
    EXPECT_EQ(handle2tempfile(), -1);
    EXPECT_TRUE(console.contains("qtimage_getrect: need to fix for windows"));
    EXPECT_TRUE(console.contains("handle2tempfile: needs to be done for windows"));
}

}  // namespace
