// Text in a sketch: drawn at the pen by the toolkit's renderer straight into the bitmap, in the
// sketch's font (size as the character height) and GL's current colour, and measured with the same
// font.
#include <GL/gl.h>

#include <juce_graphics/juce_graphics.h>

#include <cmath>

#include "graphics/pictures/external_data_image.h"
#include "graphics/text/jfont.h"
#include "objects/sketch/sketch_shapes.h"
#include "platform/plat_text.h"

namespace rux::sketch {

namespace {

struct Extent {
    long width = 0, height = 0;
};

juce::Font text_font(const t_sketch *x) {
    const double size = std::trunc(static_cast<double>(x->fontsize) * (sketch_fsaa(x) ? 2 : 1));
    const juce::String face = plat::juce_text(x->font && x->font->name ? x->font->name : "");
    return rux::graphics::make_font(face, false, false, size > 0 && size < 1e6 ? size : 0);
}

// The text of a symbol, or false when its bytes are not UTF-8.
bool decode(t_symbol *s, juce::String *out) {
    const char *bytes = s && s->name ? s->name : "";
    if (!juce::CharPointer_UTF8::isValidString(bytes, std::numeric_limits<int>::max())) return false;
    *out = plat::juce_text(bytes);
    return true;
}

// The width of the text and the height of a line, in the pixels it is drawn at.
Extent measure(const juce::Font &font, const juce::String &text) {
    Extent e;
    e.width = std::lround(font.getStringWidthFloat(text));
    e.height = std::lround(font.getHeight());
    return e;
}

void s_text(t_sketch *x, t_symbol *, long ac, t_atom *av) {
    shape_begin(x);
    if (!x->context) return;
    const double pen[3] = {x->pen[0], x->pen[1], x->pen[2]};
    double win[3];
    sketch_project(x, pen, win);
    const double scale = sketch_fsaa(x) ? 2 : 1;
    double px = win[0] * scale, py = win[1] * scale;
    juce::String text;
    if (!decode(sym_arg(ac, av, 0), &text)) return;
    GLfloat colour[4] = {0, 0, 0, 1};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    const juce::Font font = text_font(x);
    const Extent e = measure(font, text);

    double draw_x = px, draw_y = py;
    bool centred = false, advance = false;
    if (x->halign == syms().right) draw_x = px - e.width;
    else if (x->halign == syms().center) centred = true;
    else advance = true;
    if (x->valign == syms().top) draw_y = py + e.height;
    else if (x->valign == syms().center) draw_y = py + std::trunc((e.height + 0.5) * 0.5);

    sketch_sync_bitmap(x);
    Geometry g;
    if (sketch_dib_geometry(x->offscreen, &g)) {
        // The bitmap's rows run bottom-up: the image over its bytes is the picture upside down,
        // and the drawing is turned over to match.
        juce::Image image(new rux::graphics::ExternalDataImage(juce::Image::ARGB, g.width, g.height, g.bits,
                                                                g.rowbytes, nullptr, nullptr));
        juce::Graphics gr(image);
        gr.addTransform(juce::AffineTransform::verticalFlip(static_cast<float>(g.height)));
        gr.setFont(font);
        auto byte = [](GLfloat v) { return static_cast<juce::uint8>(colour_byte(v)); };
        gr.setColour(juce::Colour(byte(colour[0]), byte(colour[1]), byte(colour[2])));
        // The reference point is the bottom of the text's line: the baseline lies the descent
        // above it.
        const float baseline = static_cast<float>(draw_y - font.getDescent());
        const float left = static_cast<float>(centred ? draw_x - e.width / 2.0 : draw_x);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, text, left, baseline);
        // Only the glyphs that reach into the picture are drawn: the renderer places a glyph in
        // whole pixels and cannot place one far outside (a pen projected to billions of pixels,
        // or to no number at all), where it would not show anyway.
        const juce::Rectangle<float> picture(0.0f, 0.0f, static_cast<float>(g.width), static_cast<float>(g.height));
        for (int i = glyphs.getNumGlyphs(); --i >= 0;)
            if (!glyphs.getGlyph(i).getBounds().intersects(picture)) glyphs.removeRangeOfGlyphs(i, 1);
        glyphs.draw(gr);
        sketch_bitmap_written(x);
    }
    if (advance) {
        const double window[3] = {(px + e.width) / scale, py / scale, win[2]};
        double out[3];
        if (sketch_unproject(x, window, out) == 0)
            for (int k = 0; k < 3; ++k) x->pen[k] = static_cast<float>(out[k]);
    }
}

void *s_gettextinfo(t_sketch *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    juce::String text;
    Extent e;
    if (decode(sym_arg(ac, av, 0), &text)) e = measure(text_font(x), text);
    long out[2] = {e.width, e.height};
    if (sketch_fsaa(x)) {
        out[0] = static_cast<long>(std::trunc((e.width + 0.5) * 0.5));
        out[1] = static_cast<long>(std::trunc((e.height + 0.5) * 0.5));
    }
    answer_longs(rv, out, 2);
    return nullptr;
}

}  // namespace

void sketch_text_setup(t_class *c) {
    class_addmethod(c, m(s_text), "text", A_GIMME, 0);
    class_addmethod(c, m(s_gettextinfo), "gettextinfo", A_GIMMEBACK, 0);
}

}  // namespace rux::sketch
