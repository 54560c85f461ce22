// Frames of the movie object in matrices: the frame of a time as ffmpeg decodes it, through the
// offscreen world and straight into the output's memory; plane maps of outputs with fewer planes;
// "adapt"; the colour modes; clearing; and direct mode bound to the memory it was built on.
#include "movie_object_util.h"

#include "pxm_kernel.h"

namespace {

using namespace movieobj;

class MovieOutput : public qttest::Started {
protected:
    void SetUp() override {
        ASSERT_FALSE(test_movie().empty());
        ASSERT_NE(movies_path(), 0);
        saved_ = _pxm_qt_optimize;
    }
    void TearDown() override { _pxm_qt_optimize = saved_; }
    int32_t saved_ = 1;
};

TEST_F(MovieOutput, FrameFiveIsFfmpegsDecodeInNormalAndDirectMode) {
    const std::string expected = movietest::ffmpeg_frame(test_movie(), 5, "argb");
    ASSERT_EQ(expected.size(), 320u * 240u * 4u);
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "normal");
        _pxm_qt_optimize = direct ? 1 : 0;
        Object m;
        setlong(m.get(), "optimize", direct ? 1 : 0);
        setlong(m.get(), "autostart", 0);
        ASSERT_EQ(read(m.get(), "t.mov").second, 1);
        pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
        send(m.get(), "frame", {lng(5)});
        EXPECT_EQ(getlong(m.get(), "time"), 100);
        // The first frame after an open goes through the world; direct mode starts with the next.
        ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
        EXPECT_LE(max_difference(cells(out.get()), expected), 2);
        ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
        EXPECT_EQ(m->outputstate, direct ? 1 : 0);
        EXPECT_LE(max_difference(cells(out.get()), expected), 2);
        send(m.get(), "frame", {lng(0)});
        ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
        EXPECT_LE(max_difference(cells(out.get()), movietest::ffmpeg_frame(test_movie(), 0, "argb")), 2);
    }
}

TEST_F(MovieOutput, OutputsWithFewerPlanesTakeTheLastPlanesFirst) {
    Object m;
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    send(m.get(), "frame", {lng(3)});
    pxmtest::Matrix argb = pxmtest::make_matrix("char", 4, {320, 240});
    ASSERT_EQ(output(m.get(), argb.get()), PXM_ERR_NONE);
    pxmtest::Matrix one = pxmtest::make_matrix("char", 1, {320, 240});
    pxmtest::Matrix three = pxmtest::make_matrix("char", 3, {320, 240});
    ASSERT_EQ(output(m.get(), one.get()), PXM_ERR_NONE);
    ASSERT_EQ(output(m.get(), three.get()), PXM_ERR_NONE);
    for (int32_t x : {0, 100, 319})
        for (int32_t y : {0, 120, 239}) {
            EXPECT_EQ(pxmtest::get<uint8_t>(one.get(), {x, y}, 0), pxmtest::get<uint8_t>(argb.get(), {x, y}, 3));
            EXPECT_EQ(pxmtest::get<uint8_t>(three.get(), {x, y}, 0), pxmtest::get<uint8_t>(argb.get(), {x, y}, 3));
            EXPECT_EQ(pxmtest::get<uint8_t>(three.get(), {x, y}, 1), pxmtest::get<uint8_t>(argb.get(), {x, y}, 1));
            EXPECT_EQ(pxmtest::get<uint8_t>(three.get(), {x, y}, 2), pxmtest::get<uint8_t>(argb.get(), {x, y}, 2));
        }
}

TEST_F(MovieOutput, AdaptGivesTheOutputTheMoviesSize) {
    ASSERT_FALSE(large_movie().empty());
    for (const char *mode : {"argb", "uyvy"}) {
        SCOPED_TRACE(mode);
        Object m;
        setsym(m.get(), "colormode", mode);
        setlong(m.get(), "adapt", 1);
        ASSERT_EQ(read(m.get(), "large.mov").second, 1);
        pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {320, 240});
        ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
        EXPECT_EQ(out->info.dim[0], std::string(mode) == "uyvy" ? 320 : 640);
        EXPECT_EQ(out->info.dim[1], 480);
    }
}

TEST_F(MovieOutput, UyvyOutputIsFfmpegsFourTwoTwo) {
    Object m;
    setsym(m.get(), "colormode", "uyvy");
    EXPECT_EQ(getsym(m.get(), "colormode"), "uyvy");
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    send(m.get(), "frame", {lng(5)});
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {160, 240});
    // The change of colour mode clears the first output.
    ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(pxmtest::get<uint8_t>(out.get(), {10, 10}, p), (0x80108010u >> (24 - 8 * p)) & 0xff);
    ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
    EXPECT_LE(max_difference(cells(out.get()), movietest::ffmpeg_frame(test_movie(), 5, "uyvy422")), 2);
    // A smaller output goes through the AYUV conversion and is scaled.
    pxmtest::Matrix half = pxmtest::make_matrix("char", 4, {80, 120});
    ASSERT_EQ(output(m.get(), half.get()), PXM_ERR_NONE);
    EXPECT_EQ(half->info.dim[0], 80);
    EXPECT_EQ(half->info.dim[1], 120);
}

TEST_F(MovieOutput, OnlyArgbAndUyvyAreColourModes) {
    Object m;
    setsym(m.get(), "colormode", "foo");
    EXPECT_EQ(getsym(m.get(), "colormode"), "argb");
    setsym(m.get(), "colormode", "uyvy");
    setsym(m.get(), "colormode", "rgba");
    EXPECT_EQ(getsym(m.get(), "colormode"), "uyvy");
}

TEST_F(MovieOutput, ClearClearsTheNextOutputWithoutAMovie) {
    Object m;
    pxmtest::Matrix out = pxmtest::make_matrix("char", 4, {16, 8});
    std::memset(out->data, 0x5a, static_cast<size_t>(out->info.size));
    // A new object outputs one (black) frame, then nothing.
    ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
    std::memset(out->data, 0x5a, static_cast<size_t>(out->info.size));
    ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
    EXPECT_EQ(pxmtest::get<uint8_t>(out.get(), {3, 3}, 1), 0x5a) << "nothing to output";
    send(m.get(), "clear");
    ASSERT_EQ(output(m.get(), out.get()), PXM_ERR_NONE);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(pxmtest::get<uint8_t>(out.get(), {3, 3}, p), p == 0 ? 0xff : 0) << p;
}

TEST_F(MovieOutput, DirectModeBelongsToTheMemoryItWasBuiltOn) {
    _pxm_qt_optimize = 1;
    Object m;
    setlong(m.get(), "optimize", 1);
    ASSERT_EQ(read(m.get(), "t.mov").second, 1);
    send(m.get(), "frame", {lng(5)});
    const std::string five = movietest::ffmpeg_frame(test_movie(), 5, "argb");
    auto first = std::make_unique<pxmtest::Matrix>(pxmtest::make_matrix("char", 4, {320, 240}));
    ASSERT_EQ(output(m.get(), first->get()), PXM_ERR_NONE);
    ASSERT_EQ(output(m.get(), first->get()), PXM_ERR_NONE);
    ASSERT_EQ(m->outputstate, 1);
    // A second output of the same size gets the frame too.
    pxmtest::Matrix second = pxmtest::make_matrix("char", 4, {320, 240});
    ASSERT_EQ(output(m.get(), second.get()), PXM_ERR_NONE);
    EXPECT_LE(max_difference(cells(second.get()), five), 2);
    // The first one freed: the next frame is drawn where it is asked for, never into freed memory
    // (the sanitizer would tell).
    first.reset();
    send(m.get(), "frame", {lng(7)});
    pxmtest::Matrix third = pxmtest::make_matrix("char", 4, {320, 240});
    ASSERT_EQ(output(m.get(), third.get()), PXM_ERR_NONE);
    EXPECT_LE(max_difference(cells(third.get()), movietest::ffmpeg_frame(test_movie(), 7, "argb")), 2);
}

}  // namespace
