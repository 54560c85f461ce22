// Fonts: faces by name and font number, sizes, measurements, box fonts, and text drawn at the
// current point of a context.
#include <cmath>
#include <limits>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "app/fonttable.h"
#include "graphics/graphics_test_util.h"
#include "graphics/test_view.h"
#include "rux_jbox.h"
#include "rux_jfont.h"
#include "rux_preferences.h"

namespace {

using gtest_graphics::Canvas;
using gtest_graphics::obj;

// A font is reference counted, so the smart pointer gives back its one reference through
// jfont_destroy instead of deleting the memory.
struct FontDeleter {
    void operator()(t_jfont *f) const { jfont_destroy(f); }
};
using Font = std::unique_ptr<t_jfont, FontDeleter>;

// The bounding box (x1, y1, x2, y2 inclusive) of the pixels painted more than a threshold;
// x1 > x2 when there are none.
struct Box {
    int x1, y1, x2, y2;
};

// Starts inside out, so the first painted pixel sets all four edges. An empty 60 by 40 canvas
// gives {60, 40, -1, -1}, which callers recognise by x1 > x2.
Box painted(const Canvas &c, int w, int h, int threshold = 64) {
    Box b{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (c.alpha(x, y) > threshold) {
                b.x1 = std::min(b.x1, x);
                b.y1 = std::min(b.y1, y);
                b.x2 = std::max(b.x2, x);
                b.y2 = std::max(b.y2, y);
            }
    return b;
}

TEST(Font, FacesAbsentHereMapToStandInsAndNamesTheSystemLacksToTheDefault) {
    const struct {
        const char *name;
        const char *face;
    } cases[] = {{"Arial", "Liberation Sans"},         {"arial", "Liberation Sans"},
                 {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
                 {"Courier", "Liberation Mono"},        {"Tahoma", "Liberation Sans"},
                 {"MS Shell Dlg", "Liberation Sans"},   {"DejaVu Sans", "DejaVu Sans"}};
    for (const auto &k : cases) {
        Font f(jfont_create(k.name, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12));
        EXPECT_EQ(f->font.getTypefaceName(), juce::String(k.face)) << k.name;
    }
    Font missing(jfont_create("No Such Face 123", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12));
    // Compared with the toolkit's own default name, because that default depends on the system.
    EXPECT_EQ(missing->font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    double w = 0;
    jfont_text_measure(missing.get(), "abc", &w, nullptr);
    EXPECT_GT(w, 5) << "a missing face still measures and draws";
    EXPECT_EQ(jfont_name_is_arial("Arial"), 1);
    EXPECT_EQ(jfont_name_is_arial("arial"), 0);
}

// The toolkit's font height is the whole line, ascent plus descent, while a size here is the em.
// With a ratio of 1.164, size 20 gives a height of 23.28.
TEST(Font, SizeNamesTheEm) {
    Font f(jfont_create("Arial", JGRAPHICS_FONT_SLANT_ITALIC, JGRAPHICS_FONT_WEIGHT_BOLD, 20));
    EXPECT_TRUE(f->font.isBold());
    EXPECT_TRUE(f->font.isItalic());
    EXPECT_NEAR(rux::graphics::font_size(f->font), 20, 0.01);
    const double ratio = jfont_get_heighttocharheightratio(f.get());
    EXPECT_GT(ratio, 1.0);
    EXPECT_NEAR(f->font.getHeight(), 20 * ratio, 0.01) << "the line height is the ratio times the size";
    jfont_set_font_size(f.get(), 10);
    EXPECT_NEAR(rux::graphics::font_size(f->font), 10, 0.01);
    // A null font must be tolerated: setting its size does nothing, and its ratio is the neutral
    // 1.0.
    jfont_set_font_size(nullptr, 10);
    EXPECT_EQ(jfont_get_heighttocharheightratio(nullptr), 1.0);
    jfont_set_underline(f.get(), 1);
    EXPECT_TRUE(f->font.isUnderlined());
    EXPECT_EQ(jgraphics_getfontscale(), 1.0);
}

// The font file, read with FreeType: its em, ascender and descender in font units, and the
// advance of a text in ems as the toolkit adds it up (advances and the file's kerning pairs).
class FontFile {
public:
    // If the library or the face cannot be opened, `face_` stays null and open() tells so. The
    // measuring methods read `face_` without a check, so callers must ask open() first.
    explicit FontFile(const char *path) {
        if (FT_Init_FreeType(&lib_) == 0) FT_New_Face(lib_, path, 0, &face_);
    }
    // The face goes before the library, because FT_Done_FreeType also destroys the faces still
    // open in it and the face would then be released twice.
    ~FontFile() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    // A copy would hold the same two handles and release them a second time.
    FontFile(const FontFile &) = delete;
    FontFile &operator=(const FontFile &) = delete;
    bool open() const { return face_ != nullptr; }
    // Returned as a double so that the divisions by it below keep their fractions.
    double em() const { return face_->units_per_EM; }
    // The descender is negative below the baseline, so subtracting it adds its depth: 800 and -200
    // at an em of 1000 give 1.0.
    double line_in_ems() const { return (face_->ascender - face_->descender) / em(); }
    double ascent_in_ems() const { return face_->ascender / em(); }
    // Reads one byte as one character, which is right only for ASCII texts such as those used
    // here.
    double advance_in_ems(const std::string &text) const {
        double units = 0;
        FT_UInt previous = 0;
        for (unsigned char c : text) {
            const FT_UInt glyph = FT_Get_Char_Index(face_, c);
            // Unscaled loading gives the advance in font units, so no rounding to pixels enters
            // the sum.
            if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) units += face_->glyph->metrics.horiAdvance;
            FT_Vector kern{0, 0};
            // `previous` is 0 at the first character, so kerning is added only between two glyphs.
            // For a pair that is drawn closer together, kern.x is negative and shortens the text.
            if (previous && FT_Get_Kerning(face_, previous, glyph, FT_KERNING_UNSCALED, &kern) == 0) units += kern.x;
            previous = glyph;
        }
        return units / em();
    }

private:
    // Both handles start as null, so the destructor skips whatever was not opened.
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

// A size is the em of the font file: at size 12 a text is as wide as the file's advances at a
// 12-pixel em, and the ascent and the line height are the file's in ems times the size.
TEST(Font, SizesAndWidthsAreTheFontFilesAtThatEm) {
    const struct {
        const char *face;
        long weight;
        const char *file;
    } faces[] = {
        {"Arial", 0, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
        {"Arial", 1, "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
        {"Courier New", 0, "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"},
    };
    for (const auto &k : faces) {
        FontFile file(k.file);
        // Has to stop the test, because the measurements below would read a null face.
        ASSERT_TRUE(file.open()) << k.file;
        for (double size : {12.0, 9.0, 20.0}) {
            Font f(jfont_create(k.face, JGRAPHICS_FONT_SLANT_NORMAL, static_cast<t_jgraphics_font_weight>(k.weight), size));
            // The second text ends in capitals that are commonly kerned, so a width without
            // kerning would be noticed.
            for (const char *text : {"loadbang", "Hello, World 0123 AVAW"}) {
                double w = 0;
                jfont_text_measure(f.get(), text, &w, nullptr);
                // The file gives the width in ems, so an advance of 4 ems at size 12 must measure
                // 48.
                EXPECT_NEAR(w, file.advance_in_ems(text) * size, 0.01) << k.file << " " << size << " " << text;
            }
            t_jgraphics_font_extents e{};
            jfont_extents(f.get(), &e);
            EXPECT_NEAR(e.ascent, file.ascent_in_ems() * size, 0.01) << k.file << " " << size;
            EXPECT_NEAR(e.height, file.line_in_ems() * size, 0.01) << k.file << " " << size;
            // The ratio does not depend on the size, so it is compared for all three sizes with
            // the same tight tolerance.
            EXPECT_NEAR(jfont_get_heighttocharheightratio(f.get()), file.line_in_ems(), 1e-6) << k.file;
        }
    }
    // Faces of other proportions: the ratio is each file's own line height in ems.
    FontFile dejavu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(dejavu.open());
    Font f(jfont_create("DejaVu Sans", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12));
    EXPECT_NEAR(jfont_get_heighttocharheightratio(f.get()), dejavu.line_in_ems(), 1e-6);
    // A fixed number as a check on FontFile itself, independent of the toolkit's measurements.
    EXPECT_NEAR(dejavu.line_in_ems(), 1.164, 0.001);
}

TEST(Font, FromTheFontTable) {
    rux::fonttable_add(30001, gensym(""));
    rux::fonttable_add(30002, gensym("Times New Roman"));
    const struct {
        short number;
        const char *face;
    } cases[] = {{30001, "Liberation Mono"}, {30002, "Liberation Serif"}, {30003, "Liberation Mono"}};
    for (const auto &k : cases) {
        Font f(jfont_create_from_ruxfont(k.number, 9));
        EXPECT_EQ(f->font.getTypefaceName(), juce::String(k.face)) << k.number;
        EXPECT_NEAR(rux::graphics::font_size(f->font), 9, 0.01);
        EXPECT_FALSE(f->font.isBold());
    }
    EXPECT_EQ(fontinfo_getname(30001), gensym("Arial")) << "an empty entry reads as Arial";
    EXPECT_EQ(fontinfo_getname(30002), gensym("Times New Roman"));
    EXPECT_EQ(fontinfo_getname(30003), gensym("Arial"));
}

TEST(Font, ReferencesAndTheFontList) {
    // A raw pointer, since the references are counted by hand: creating gives one, jfont_reference
    // makes two, the first destroy leaves one and the second frees the font. It must not be read
    // after that.
    t_jfont *f = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    EXPECT_EQ(jfont_reference(f), f);
    jfont_destroy(f);
    EXPECT_EQ(f->refcount, 1);
    jfont_destroy(f);
    long count = 0;
    t_symbol **list = nullptr;
    EXPECT_EQ(jfont_getfontlist(&count, &list), 0);
    ASSERT_NE(list, nullptr);
    bool liberation = false;
    // gensym returns the same pointer for the same name, so comparing pointers compares the names.
    for (long i = 0; i < count; ++i) liberation = liberation || list[i] == gensym("Liberation Sans");
    EXPECT_TRUE(liberation);
    // The caller owns the returned array and frees it; the symbols in it belong to the symbol
    // table and are left alone.
    sysmem_freeptr(list);
}

TEST(Font, MeasuresAndExtents) {
    Font f(jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12));
    // Starts at -1, a value no measurement gives, so a width that was not written can be told from
    // one that was.
    double w = -1, h = -1;
    jfont_text_measure(f.get(), nullptr, &w, &h);
    EXPECT_EQ(w, -1) << "a null text writes only the height";
    EXPECT_NEAR(h, f->font.getHeight(), 1e-9);
    jfont_text_measure(f.get(), "Hello", &w, nullptr);
    double wider = 0;
    jfont_text_measure(f.get(), "Hello, world", &wider, nullptr);
    EXPECT_GT(w, 10);
    EXPECT_GT(wider, w);
    // Filled with ones, so the zeros expected below must have been written by the call.
    t_jgraphics_font_extents e{1, 1, 1, 1, 1};
    jfont_extents(f.get(), &e);
    EXPECT_EQ(e.max_x_advance, 0);
    EXPECT_EQ(e.max_y_advance, 0);
    EXPECT_GT(e.ascent, e.descent);
    // The height is ascent plus descent with no extra leading between lines.
    EXPECT_DOUBLE_EQ(e.ascent + e.descent, e.height);
}

TEST(Font, MeasuresWrapped) {
    Font f(jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12));
    double w = 0, h = 0;
    long lines = 0;
    jfont_text_measure_wrapped(f.get(), "one two three four five six seven", 60, 0, &w, &h, &lines);
    EXPECT_GT(lines, 2);
    EXPECT_LE(w, 60);
    // More than two lines were counted, so the height must exceed two line heights.
    EXPECT_GT(h, f->font.getHeight() * 2);
    // A width of 0 gives no lines at all. `w` and `lines` still hold the earlier results, so the
    // zeros prove that the call writes them.
    jfont_text_measure_wrapped(f.get(), "one", 0, 0, &w, &h, &lines);
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(w, 0);
}

TEST(BoxFont, FaceGivesWeightAndSlant) {
    auto *box = gtest_graphics::testbox_new();
    // The face is a set of bits: 1 is bold, 2 is italic, and 3 is both.
    const struct {
        unsigned char face;
        long weight, slant;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}};
    for (const auto &k : cases) {
        box->fontface = k.face;
        // Starting at -1 shows a result that was left unwritten, since 0 is a valid answer.
        long weight = -1, slant = -1;
        jbox_fontface_to_weight_slant(obj(box), &weight, &slant);
        EXPECT_EQ(weight, k.weight) << int(k.face);
        EXPECT_EQ(slant, k.slant) << int(k.face);
        EXPECT_EQ(jbox_get_font_weight(obj(box)), k.weight);
        EXPECT_EQ(jbox_get_font_slant(obj(box)), k.slant);
    }
    box->fontface = 3;
    box->fontname = gensym("Courier New");
    box->fontsize = 16.5;
    Font f(jbox_createfont(obj(box)));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->font.getTypefaceName(), juce::String("Liberation Mono"));
    EXPECT_TRUE(f->font.isBold() && f->font.isItalic());
    EXPECT_NEAR(rux::graphics::font_size(f->font), 16.5, 0.01);
    EXPECT_EQ(jbox_createfont(nullptr), nullptr);
    // `f` is released only at the end of the scope, after the box, so the font must not depend on
    // the box staying alive.
    object_free(box);
}

TEST(ContextText, SelectingAFaceKeepsTheSize) {
    Canvas c(4, 4);
    jgraphics_set_font_size(c.g, 17);
    // Two faces are chosen one after the other: the second must replace the first, and the size of
    // 17 must survive both.
    jgraphics_select_font_face(c.g, "Times New Roman", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD);
    jgraphics_select_font_face(c.g, "Courier", JGRAPHICS_FONT_SLANT_ITALIC, JGRAPHICS_FONT_WEIGHT_NORMAL);
    EXPECT_NEAR(rux::graphics::font_size(c.g->state->font.font), 17, 0.01);
    EXPECT_EQ(c.g->state->font.font.getTypefaceName(), juce::String("Liberation Mono"));
    Font f(jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 30));
    // Unlike choosing a face by name, this takes over the whole font, size included, so the line
    // height becomes that of size 30.
    jgraphics_select_jfont(c.g, f.get());
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(c.g, &e);
    EXPECT_NEAR(e.height, f->font.getHeight(), 1e-6);
    double w = 0, h = 0;
    jgraphics_text_measure(c.g, "abc", &w, &h);
    double fw = 0;
    jfont_text_measure(f.get(), "abc", &fw, nullptr);
    // Compared without tolerance, because the context and the font must measure the text in the
    // same way.
    EXPECT_EQ(w, fw);
}

TEST(ContextText, ShowTextDoesNotAdvanceTheCurrentPoint) {
    Canvas once(120, 40), twice(120, 40);
    for (Canvas *c : {&once, &twice}) {
        jgraphics_select_font_face(c->g, "Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL);
        jgraphics_set_font_size(c->g, 16);
        jgraphics_move_to(c->g, 5, 30);
        jgraphics_show_text(c->g, "Hello");
    }
    // No move_to comes before this call. If the first text had moved the point, the second would
    // stand to its right and widen the box.
    jgraphics_show_text(twice.g, "Hello");
    // Drawn twice at one place, the same pixels are touched (only their edges grow darker).
    const Box a = painted(once, 120, 40, 0), b = painted(twice, 120, 40, 0);
    EXPECT_LT(a.x1, a.x2);
    EXPECT_EQ(a.x1, b.x1);
    EXPECT_EQ(a.x2, b.x2);
    EXPECT_EQ(a.y2, b.y2);
    double x = 0, y = 0;
    jgraphics_get_current_point(twice.g, &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 30);
}

TEST(ContextText, TextStartsAtTheCurrentPointThroughTheUserTransform) {
    Canvas c(60, 40);
    jgraphics_select_font_face(c.g, "Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL);
    jgraphics_set_font_size(c.g, 8);
    // The point (0, 0) set below becomes (10, 10) on the canvas, so the text lands there only if
    // the transform is applied.
    jgraphics_translate(c.g, 10, 10);
    jgraphics_move_to(c.g, 0, 0);
    jgraphics_show_text(c.g, "H");
    const Box b = painted(c, 60, 40);
    EXPECT_GE(b.x1, 10);
    EXPECT_LE(b.x1, 11) << "the H's stem starts at the baseline's start";
    // Row 9 covers y from 9 to 10, so a letter standing exactly on the baseline at 10 has 9 as its
    // last row.
    EXPECT_GE(b.y2, 9);
    EXPECT_LE(b.y2, 10) << "the H sits on the baseline at canvas y 10";
    EXPECT_LE(b.y1, 5) << "8-point capitals reach well above the baseline";
}

TEST(ContextText, DrawsWithTheSourceColour) {
    Canvas c(60, 40);
    jgraphics_select_font_face(c.g, "Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD);
    jgraphics_set_font_size(c.g, 30);
    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    jgraphics_move_to(c.g, 5, 35);
    jgraphics_show_text(c.g, "I");
    const Box b = painted(c, 60, 40);
    // Nothing painted would give x1 = 60 and x2 = -1, and the middle taken below would mean
    // nothing.
    ASSERT_LT(b.x1, b.x2);
    // The letter is a bold upright stem, so the middle of its box is fully covered and shows the
    // pure source colour, opaque red.
    EXPECT_EQ(c.argb((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2), 0xffff0000u);
}

TEST(ContextText, AntialiasingOntoTransparencyFollowsNativeTextRendering) {
    // Preferences are shared by the whole process, so the value is kept and put back for later
    // tests.
    const char before = preferences_getchar("nativetextrendering");
    preferences_setchar("nativetextrendering", 1);
    EXPECT_EQ(jgraphics_system_canantialiastexttotransparentbg(), 0);
    preferences_setchar("nativetextrendering", 0);
    EXPECT_EQ(jgraphics_system_canantialiastexttotransparentbg(), 1);
    preferences_setchar("nativetextrendering", before);
}

TEST(FontNames, TheFallbackPreferenceReachesTheToolkitThroughTheStandIns) {
    const juce::String before = juce::Font::getFallbackFontName();
    preferences_setsym("fallback_fontname", gensym("Times New Roman"));
    EXPECT_EQ(juce::Font::getFallbackFontName(), juce::String("Liberation Serif"));
    EXPECT_EQ(preferences_getsym("fallback_fontname"), gensym("Times New Roman")) << "the name stays as given";
    preferences_setsym("fallback_fontname", gensym(""));
    EXPECT_EQ(juce::Font::getFallbackFontName(), juce::String());
    // The fallback name is global in the toolkit, so the earlier one is restored for the tests
    // that follow.
    juce::Font::setFallbackFontName(before);
}

}  // namespace
