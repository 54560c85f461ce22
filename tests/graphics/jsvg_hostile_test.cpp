// Vector pictures the renderer must not meet: text that would be laid out taller than it can
// measure (it ends the process), pictures that would cost minutes, and pictures that name files
// past the look they get. Each is refused with a word; real pictures load and draw as before.
#include <string>

#include "rux_jsvg.h"
#include "common/open_pipe.h"
#include "graphics/graphics_test_util.h"
#include "graphics/pictures/jsvg_vet.h"
#include "kernel/kernel_test_util.h"

// Text in a picture is laid out through the system's font configuration and 2-D library, whose
// process-wide caches of font descriptions and glyphs are never freed.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcairo.so\n"; }

namespace {

using gtest_graphics::Canvas;
using gtest_graphics::file_ref;
using gtest_graphics::FileRef;
using gtest_graphics::TempFolder;

const std::string kHead = R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64">)~";

std::string doc(const std::string &body) { return kHead + body + "</svg>"; }

std::string repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

bool refused_with_a_word(const ruxtest::ConsoleCapture &console) {
    for (const std::string &l : console.lines())
        if (l.find("picture refused: ") != std::string::npos) return true;
    return false;
}

// Loads, measures and draws the picture as the fuzz target does: plainly, then scaled and turned.
void load_and_draw(t_jsvg *svg) {
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    Canvas c(64, 64);
    jsvg_render(svg, c.g);
    jgraphics_scale(c.g, 3, 0.5);
    jgraphics_rotate(c.g, 0.7);
    jsvg_render(svg, c.g);
}

// The picture of the text is refused, with a word; were it not, it is drawn as the fuzz target
// draws it.
void expect_refused(const std::string &text) {
    SCOPED_TRACE(text.substr(0, 300));
    ruxtest::ConsoleCapture console;
    t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
    EXPECT_EQ(svg, nullptr);
    EXPECT_TRUE(refused_with_a_word(console));
    if (svg) {
        load_and_draw(svg);
        jsvg_destroy(svg);
    }
}

// Every way a text's laid-out height can grow past what the renderer measures: each of these
// ended the process before.
TEST(JsvgHostile, TextTooLargeToLayOutIsRefused) {
    const std::string lines2028 = repeat("M&#x2028;", 10000), lines13 = repeat("M&#13;", 10000);
    const std::string cases[] = {
        doc(R"~(<text y="20" font-size="1e7">Hi</text>)~"),
        doc(R"~(<text y="20" font-size="433893.5">Hi</text>)~"),
        doc(R"~(<text y="20" font-size="2000000px">Hi</text>)~"),
        doc(R"~(<text y="20" style="font-size:1e7px">Hi</text>)~"),
        doc(R"~(<text y="20" style="FONT-SIZE : 3E6PX !important">Hi</text>)~"),
        doc(R"~(<text y="20" style="font\-size:3e6px">Hi</text>)~"),
        doc(R"~(<text y="20" style="font: italic bold 3e6px/2 serif">Hi</text>)~"),
        doc(R"~(<text y="20" font="3e6px serif">Hi</text>)~"),
        doc(R"~(<g font-size="1000"><text y="20" font-size="5000em">Hi</text></g>)~"),
        doc(R"~(<text y="20" font-size="1e8%">Hi</text>)~"),
        doc(R"~(<text y="20"><tspan font-size="40em"><tspan font-size="40em"><tspan font-size="40em">Hi</tspan></tspan></tspan></text>)~"),
        doc(R"~(<text y="20" font-size="3e5pt">Hi</text>)~"),
        doc(R"~(<text y="20" font-size="calc(2000px * 2000)">Hi</text>)~"),
        doc(R"~(<text y="20" transform="scale(100000)">Hi</text>)~"),
        doc(R"~(<g transform="scale(300) rotate(30)"><g transform="scale(300)"><text y="20">Hi</text></g></g>)~"),
        doc(R"~(<text y="20" transform="matrix(0,1e6,1e6,0,0,0)">Hi</text>)~"),
        doc(R"~(<text y="20" transform="skewX(89.99999)">Hi</text>)~"),
        doc(R"~(<text y="20" style="transform: scale(1e6)">Hi</text>)~"),
        kHead.substr(0, kHead.size() - 1) + R"~( viewBox="0 0 0.00001 0.00001"><text y="0.00001">Hi</text></svg>)~",
        doc(R"~(<svg width="64" height="64" viewBox="0 0 0.00001 0.00001"><text y="0.00001">Hi</text></svg>)~"),
        doc(R"~(<style>text { font-size: 1e7px }</style><text y="20">Hi</text>)~"),
        doc(R"~(<style>/*"*/ .a { content: "x"; font-size: 3e6px } /*"*/</style><text class="a" y="20">Hi</text>)~"),
        doc(R"~(<defs><text id="t" y="20">Hi</text></defs><use xlink:href="#t" font-size="1e7"/>)~"),
        doc(R"~(<defs><text id="t" y="20">Hi</text></defs><use href="#t" transform="scale(1e6)"/>)~"),
        doc(R"~(<defs><g id="a" transform="scale(100)"><text y="20">Hi</text></g><use id="b" href="#a" transform="scale(100)"/>)~"
            R"~(<use id="c" href="#b" transform="scale(100)"/></defs><use href="#c" transform="scale(100)"/>)~"),
        doc(R"~(<defs><symbol id="s" viewBox="0 0 0.0001 0.0001"><text y="0.0001">Hi</text></symbol></defs><use href="#s" width="64" height="64"/>)~"),
        doc(R"~(<defs><pattern id="p" width="1" height="1" patternContentUnits="objectBoundingBox"><text y="0.5" font-size="0.5">Hi</text></pattern></defs>)~"
            R"~(<rect width="1e7" height="1e7" fill="url(#p)"/>)~"),
        doc(R"~(<defs><marker id="m" markerWidth="10" markerHeight="10"><text y="5">Hi</text></marker></defs>)~"
            R"~(<path d="M0 0 L10 10" stroke="black" stroke-width="1e5" marker-end="url(#m)"/>)~"),
        R"~(<!DOCTYPE svg [<!ENTITY e "&#60;&#116;&#101;&#120;&#116; y='20' font-size='1e7'>Hi&#60;/&#116;&#101;&#120;&#116;>">]>)~"
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">&e;</svg>)~",
        doc(R"~(<text y="20" font-size="200">)~" + lines2028 + "</text>"),
        doc(R"~(<text y="20" font-size="200" xml:space="preserve">)~" + lines13 + "</text>"),
    };
    for (const std::string &text : cases) expect_refused(text);
}

// Work no real picture asks for, and references that would escape the look: refused.
TEST(JsvgHostile, PicturesBeyondAnyRealOneAreRefused) {
    std::string sizes;
    for (int i = 0; i < 100; ++i) sizes += "<text y=\"20\" font-size=\"" + std::to_string(12 + i * 0.01) + "\">Hi</text>";
    const std::string cases[] = {
        doc(repeat(R"~(<text y="20">Hi</text>)~", static_cast<int>(rux::graphics::kSvgMaxTextElements) + 1)),
        doc(R"~(<text y="20">)~" + std::string(static_cast<size_t>(rux::graphics::kSvgMaxTextBytes) + 1, 'a') + "</text>"),
        doc(sizes),
        doc(repeat("<g/>", static_cast<int>(rux::graphics::kSvgMaxElements))),
        doc(R"~(<g id="g"><text y="20">Hi</text><use href="#g"/></g>)~"),
        doc(R"~(<style>@import url(other.css);</style><text y="20">Hi</text>)~"),
        "<?xml-stylesheet href=\"other.css\"?>" + doc(R"~(<text y="20">Hi</text>)~"),
        doc(R"~(<xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href="other.txt" parse="text"/>)~"),
        doc(R"~(<use href="other.svg#t"/>)~"),
        doc(R"~(<rect width="10" height="10" fill="url(other.svg#p)"/>)~"),
        doc(R"~(<image width="10" height="10" href="data:image/svg+xml;base64,PHN2Zy8+"/>)~"),
        doc(R"~(<image width="10" height="10" href="data:image/png;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4="/>)~"),
        "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + doc(R"~(<text y="20">Hi</text>)~"),
    };
    for (const std::string &text : cases) expect_refused(text);
}

// Pictures as people make them: text in style sheets, symbols, transforms, many labels.
TEST(JsvgHostile, RealPicturesWithTextLoadAndDraw) {
    const std::string labels = repeat(R"~(<text x="2" y="20" font-size="10">label</text>)~", 2000);
    const std::string cases[] = {
        doc(R"~(<text x="2" y="20" font-family="Liberation Sans" font-size="14">Hello</text>)~"),
        doc(R"~(<style>.t{font-size:12px;font-family:serif} .big{font-size:1.5em}</style><g class="t"><text class="big" y="20">Hi<tspan font-size="80%">lo</tspan></text></g>)~"),
        doc(R"~(<g transform="matrix(1.3333333,0,0,-1.3333333,0,64)"><text transform="scale(1,-1)" y="-20" style="font-size:10.58333302px;font-family:sans-serif">PDF</text></g>)~"),
        doc(R"~(<defs><symbol id="s" viewBox="0 0 100 100"><text y="50" font-size="40">S</text></symbol></defs><use href="#s" width="32" height="32"/><use href="#s" x="32" width="32" height="32"/>)~"),
        kHead.substr(0, kHead.size() - 1) + R"~( viewBox="0 0 1 1"><text y="0.5" font-size="0.3">tiny</text></svg>)~",
        doc(R"~(<text y="20" font-size="30">one&#10;two&#10;three</text>)~"),
        doc(labels),
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + doc("<text y=\"20\">caf\xe9</text>"),
    };
    for (const std::string &text : cases) {
        SCOPED_TRACE(text.substr(0, 200));
        ruxtest::ConsoleCapture console;
        t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
        ASSERT_NE(svg, nullptr);
        load_and_draw(svg);
        jsvg_destroy(svg);
        EXPECT_TRUE(console.lines().empty()) << console.lines().front();
    }
    // The text is drawn.
    t_jsvg *svg = jsvg_create_from_xmlstring(doc(R"~(<rect width="64" height="64" fill="white"/><text x="2" y="40" font-size="40" fill="black">MW</text>)~").c_str());
    ASSERT_NE(svg, nullptr);
    Canvas c(64, 64);
    jsvg_render(svg, c.g);
    int dark = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) dark += (c.argb(x, y) & 0xff) < 100;
    EXPECT_GT(dark, 50);
    jsvg_destroy(svg);
}

// A text that is laid out within bounds at its own size but not when drawn much larger: the
// picture is not drawn at that scale (it said so once), and is drawn again at a small one.
TEST(JsvgHostile, DrawnTooLargeForItsTextNothingIsDrawn) {
    t_jsvg *svg = jsvg_create_from_xmlstring(doc(R"~(<rect width="64" height="64" fill="red"/><text y="20" font-size="50000">a&#10;b&#10;c&#10;d</text>)~").c_str());
    ASSERT_NE(svg, nullptr);
    ruxtest::ConsoleCapture console;
    Canvas large(16, 16);
    jgraphics_scale(large.g, 10, 10);
    jsvg_render(svg, large.g);
    jsvg_render(svg, large.g);
    EXPECT_EQ(large.argb(2, 2), 0u);
    EXPECT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.contains("jsvg: picture not drawn: at this scale its text would be too large to lay out"));
    Canvas plain(16, 16);
    jsvg_render(svg, plain.g);
    EXPECT_EQ(plain.argb(2, 2) >> 16 & 0xff, 0xffu);
    jsvg_destroy(svg);
}

// Pictures named by a picture in its folder are looked at too: a pipe would keep the renderer
// waiting for ever, and a vector picture named as a picture would escape the look.
TEST(JsvgHostile, PicturesNamedByAPictureAreLookedAt) {
    TempFolder folder;
    const ruxtest::OpenPipe pipe(folder.file("pipe.png")), own(folder.file("own.svg"));
    ASSERT_TRUE(pipe.made() && own.made());
    juce::File(folder.file("inner.png")).replaceWithText(doc(R"~(<text y="20" font-size="1e7">Hi</text>)~"));
    for (const char *href : {"pipe.png", "inner.png"}) {
        SCOPED_TRACE(href);
        juce::File(folder.file("outer.svg")).replaceWithText(doc(std::string(R"~(<image width="10" height="10" href=")~") + href + "\"/>"));
        FileRef ref = file_ref(folder.file("outer.svg"));
        ruxtest::ConsoleCapture console;
        t_jsvg *svg = jsvg_create_from_file(ref.name, ref.path);
        EXPECT_EQ(svg, nullptr);
        EXPECT_TRUE(refused_with_a_word(console));
        if (svg) {
            load_and_draw(svg);
            jsvg_destroy(svg);
        }
    }
    // The picture's own file as a pipe is refused before it is read.
    FileRef ref = file_ref(own.name());
    ruxtest::ConsoleCapture console;
    EXPECT_EQ(jsvg_create_from_file(ref.name, ref.path), nullptr);
    EXPECT_TRUE(console.contains(own.name() + ": can't open: it is not a regular file (a pipe, device or socket)"));
}

}  // namespace
