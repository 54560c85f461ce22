// Vector pictures: their size, rendering through the context's transforms, loading from files,
// texts and module data, and documents that must not reach outside their folder or recurse.
#include <string>

#include "rux_jsvg.h"
#include "graphics/graphics_test_util.h"
#include "kernel/kernel_test_util.h"

namespace {

using gtest_graphics::Canvas;
using gtest_graphics::file_ref;
using gtest_graphics::FileRef;
using gtest_graphics::solid_rgb;
using gtest_graphics::TempFolder;
using gtest_graphics::write_png;

const char kRect[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">
  <rect x="10" y="10" width="100" height="50" fill="#3366cc"/></svg>)";

// A picture whose every coordinate is `scale` times that of the base drawing.
std::string drawing(double scale) {
    // Numbers are written with six decimals, so drawing(2) gives its width of 60 as "120.000000".
    auto n = [scale](double v) { return std::to_string(v * scale); };
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + n(60) + R"(" height=")" + n(40) + R"(">)" +
           R"(<circle cx=")" + n(20) + R"(" cy=")" + n(20) + R"(" r=")" + n(15) + R"(" fill="#d04020"/>)" +
           R"(<path d="M)" + n(5) + " " + n(35) + " L" + n(55) + " " + n(5) + R"(" stroke="#203080" stroke-width=")" +
           n(3) + R"(" fill="none"/>)" + R"(<rect x=")" + n(35) + R"(" y=")" + n(10) + R"(" width=")" + n(20) +
           R"(" height=")" + n(20) + R"(" fill="#20a040" fill-opacity="0.5"/></svg>)";
}

TEST(Jsvg, SizeIsTheRightAndBottomOfWhatItDraws) {
    // The rectangle ends at 10 + 100 = 110 across and 10 + 50 = 60 down; the document's declared
    // 200 by 100 must not be what is returned.
    t_jsvg *svg = jsvg_create_from_xmlstring(kRect);
    ASSERT_NE(svg, nullptr);
    double w = -1, h = -1;
    jsvg_get_size(svg, &w, &h);
    EXPECT_DOUBLE_EQ(w, 110);
    EXPECT_DOUBLE_EQ(h, 60);
    // Either result pointer may be null; the other must still be filled in.
    jsvg_get_size(svg, nullptr, &h);
    EXPECT_DOUBLE_EQ(h, 60);
    EXPECT_EQ(jsvg_destroy(svg), 0);
    // Starting from -1 shows that the call on a null picture really writes zeros and does not just
    // leave the variables alone.
    w = h = -1;
    jsvg_get_size(nullptr, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(jsvg_destroy(nullptr), 0);
}

TEST(Jsvg, TextThatIsNoPictureGivesNullAndPostsNothing) {
    ruxtest::ConsoleCapture console;
    // The last text holds a zero byte, so as a C string it ends right after the "<": a byte order
    // mark and one character.
    for (const char *text : {"", "not xml at all", "<svg", "<html><body/></html>", "\xff\xfe<\x00s"})
        EXPECT_EQ(jsvg_create_from_xmlstring(text), nullptr) << text;
    EXPECT_EQ(jsvg_create_from_xmlstring(nullptr), nullptr);
    EXPECT_TRUE(console.lines().empty()) << console.lines().front();
}

TEST(Jsvg, DrawnScaledEqualsThePictureDrawnAtThatSize) {
    t_jsvg *base = jsvg_create_from_xmlstring(drawing(1).c_str());
    t_jsvg *twice = jsvg_create_from_xmlstring(drawing(2).c_str());
    ASSERT_NE(base, nullptr);
    ASSERT_NE(twice, nullptr);
    Canvas scaled(120, 80), large(120, 80);
    // The 60 by 40 drawing doubled fills the 120 by 80 canvas exactly, as the drawing made at
    // twice the size does unscaled.
    jgraphics_scale(scaled.g, 2, 2);
    jsvg_render(base, scaled.g);
    jsvg_render(twice, large.g);
    // Both canvases are held to one reference file, so each may be off from it by the tolerance,
    // but neither is compared with the other directly.
    EXPECT_TRUE(gtest_graphics::matches_reference(scaled.image(), "svg_scaled.png"));
    EXPECT_TRUE(gtest_graphics::matches_reference(large.image(), "svg_scaled.png"));
    // Sharp: the right edge of the rectangle lies on a device pixel boundary, not smeared over two.
    EXPECT_GT(scaled.alpha(109, 50), 100);
    // The rectangle ends at (35 + 20) * 2 = 110, so column 109 is its last and has about half
    // alpha, 128, while column 110 must be untouched. Row 50 lies within its 20 to 60, clear of
    // the stroke and the circle. A picture rendered at its own size and then enlarged could bleed
    // into column 110.
    EXPECT_EQ(scaled.alpha(110, 50), 0);
    jsvg_destroy(base);
    jsvg_destroy(twice);
}

TEST(Jsvg, RenderingKeepsTransparencyAndTheTranslation) {
    t_jsvg *svg = jsvg_create_from_xmlstring(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="#ff0000" fill-opacity="0.5"/></svg>)");
    ASSERT_NE(svg, nullptr);
    Canvas c(40, 40);
    // An opaque blue ground makes the blend measurable: half red over it gives about 128 red and
    // 127 blue at full alpha. Lost transparency would leave no blue.
    jgraphics_set_source_rgba(c.g, 0, 0, 1, 1);
    jgraphics_paint(c.g);
    jgraphics_translate(c.g, 20, 20);
    jsvg_render(svg, c.g);
    // The translated picture covers 20 to 30 in both directions, so (5, 5) keeps the ground and
    // (25, 25) is well inside the picture.
    EXPECT_EQ(c.argb(5, 5), 0xff0000ffu) << "outside the picture";
    const uint32_t blended = c.argb(25, 25);
    EXPECT_EQ(blended >> 24, 0xffu);
    EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xff), 128, 2);
    EXPECT_NEAR(static_cast<int>(blended & 0xff), 127, 2);
    // A null picture or a null context must be passed over; nothing is checked after these two
    // calls except that they return.
    jsvg_render(nullptr, c.g);
    jsvg_render(svg, nullptr);
    jsvg_destroy(svg);
}

TEST(Jsvg, FilesAreFoundThroughThePathSystem) {
    TempFolder folder;
    juce::File(folder.file("rect.svg")).replaceWithText(kRect);
    // The loader takes a folder's path id and a bare name, so the full name is split here. The id
    // in ref.path is used again below for the other files, which lie in the same folder.
    FileRef ref = file_ref(folder.file("rect.svg"));
    t_jsvg *svg = jsvg_create_from_file(ref.name, ref.path);
    ASSERT_NE(svg, nullptr);
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    EXPECT_EQ(w, 110);
    jsvg_destroy(svg);

    ruxtest::ConsoleCapture console;
    EXPECT_EQ(jsvg_create_from_file("rect.svg", -30000), nullptr);
    EXPECT_TRUE(console.contains("jsvg_create_from_file: can't get pathname"));
    // Cleared before each further step, since both failures post the same message and the earlier
    // line would otherwise satisfy the next check.
    console.clear();
    EXPECT_EQ(jsvg_create_from_file("missing.svg", ref.path), nullptr);
    EXPECT_TRUE(console.contains("jsvg_create_from_file: can't get pathname")) << "no such file";
    console.clear();
    // A file that is no picture gives null without a word; one that is no plain file is named.
    juce::File(folder.file("text.svg")).replaceWithText("plain words");
    EXPECT_EQ(jsvg_create_from_file("text.svg", ref.path), nullptr);
    EXPECT_TRUE(console.lines().empty()) << console.lines().front();
    // A folder with a picture's name is found by the path system but cannot be read, so unlike a
    // missing file it is reported with its full name.
    ASSERT_TRUE(juce::File(folder.file("folder.svg")).createDirectory());
    EXPECT_EQ(jsvg_create_from_file("folder.svg", ref.path), nullptr);
    EXPECT_TRUE(console.contains(folder.file("folder.svg") + ": can't open: it is a folder"));
}

TEST(Jsvg, ModuleDataServesAsAPicture) {
    // Only the address of this variable matters: it is the key under which the data is registered
    // and looked up.
    static const int module = 0;
    // The length leaves out the terminating zero, which is not part of the document.
    rux::graphics::resource_register(&module, "rect", kRect, sizeof kRect - 1);
    t_jsvg *svg = jsvg_create_from_resource(&module, "rect");
    ASSERT_NE(svg, nullptr);
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    EXPECT_EQ(h, 60);
    jsvg_destroy(svg);
    EXPECT_EQ(jsvg_create_from_resource(&module, "missing"), nullptr);
    EXPECT_EQ(jsvg_create_from_resource(nullptr, "rect"), nullptr);
    // The entry is taken out again so that it does not outlast the test under this module's key.
    rux::graphics::resource_unregister_module(&module);
}

// Whether any pixel of the canvas is mostly red.
bool shows_red(const Canvas &c, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blue is not looked at, which is enough here because the documents contain only pure
            // red and pure blue. A pixel that cannot be read comes back as 0xdeadbeef, whose red
            // of 173 is under the limit, so it does not count as red.
            const uint32_t p = c.argb(x, y);
            if (((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) < 50) return true;
        }
    return false;
}

TEST(Jsvg, PicturesReadOnlyFromTheirOwnFolder) {
    TempFolder outer;
    const std::string inner = outer.file("pictures");
    ASSERT_TRUE(juce::File(inner).createDirectory());
    // The same red picture lies in the parent folder and beside the documents, so only its place
    // can decide whether it is read.
    write_png(solid_rgb(8, 8, juce::Colours::red), outer.file("x.png"));
    write_png(solid_rgb(8, 8, juce::Colours::red), inner + "/beside.png");
    // The image covers a blue rectangle of the same size: red on the canvas means the file was
    // read, blue alone means it was not.
    auto document = [](const char *href) {
        return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="8" height="8"><rect width="8" height="8" fill="#0000ff"/><image width="8" height="8" xlink:href=")") +
               href + R"("/></svg>)";
    };
    struct Case {
        const char *name, *href;
        bool read;
    } cases[] = {{"up.svg", "../x.png", false},
                 {"absolute.svg", "", false},
                 {"beside.svg", "beside.png", true}};
    // The folder's name is known only at run time, so this case gets its address here. The case
    // keeps just a pointer into the string, which therefore has to live until the loop is done.
    const std::string absolute = "file://" + outer.file("x.png");
    cases[1].href = absolute.c_str();
    for (const Case &k : cases) {
        juce::File(inner + "/" + k.name).replaceWithText(document(k.href));
        FileRef ref = file_ref(inner + "/" + k.name);
        t_jsvg *svg = jsvg_create_from_file(ref.name, ref.path);
        // A reference that may not be followed does not spoil the document: it still loads, and
        // only the image is left out.
        ASSERT_NE(svg, nullptr) << k.name;
        Canvas c(8, 8);
        jsvg_render(svg, c.g);
        EXPECT_EQ(shows_red(c, 8, 8), k.read) << k.name;
        jsvg_destroy(svg);
    }
    // A text names no folder: it reads no file at all.
    t_jsvg *svg = jsvg_create_from_xmlstring(document(absolute.c_str()).c_str());
    // This is the same absolute address as in the second case, now in a document that came from
    // memory and not from a file.
    ASSERT_NE(svg, nullptr);
    Canvas c(8, 8);
    jsvg_render(svg, c.g);
    EXPECT_FALSE(shows_red(c, 8, 8));
    jsvg_destroy(svg);
}

TEST(Jsvg, SelfReferencesAndDeepNestingEndHarmlessly) {
    // One element that uses itself, and two groups that use each other, so that following
    // references naively would never end.
    const std::string self =
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10">)"
        R"(<use id="u" xlink:href="#u"/><g id="a"><use xlink:href="#b"/></g><g id="b"><use xlink:href="#a"/></g>)"
        R"(<rect width="4" height="4"/></svg>)";
    std::string deep = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)";
    // A hundred thousand open groups around one rectangle would exhaust the stack of a reader or
    // renderer that recurses once per level without a limit.
    for (int i = 0; i < 100000; ++i) deep += "<g>";
    deep += R"(<rect width="4" height="4"/>)";
    for (int i = 0; i < 100000; ++i) deep += "</g>";
    deep += "</svg>";
    // The cast gives both pointers one type, because deep is not const and the list's element type
    // could not be deduced otherwise.
    for (const std::string *text : {&self, static_cast<const std::string *>(&deep)}) {
        t_jsvg *svg = jsvg_create_from_xmlstring(text->c_str());
        if (!svg) continue;  // refused: harmless too
        // No size or pixel is checked: the test passes if loading, measuring, drawing and
        // destroying all return.
        double w = 0, h = 0;
        jsvg_get_size(svg, &w, &h);
        Canvas c(10, 10);
        jsvg_render(svg, c.g);
        jsvg_destroy(svg);
    }
}

}  // namespace
