// Fonts: creation by face name or font number, sizes, measurements and the installed faces.
#include <cmath>
#include <cstring>
#include <mutex>

#include "app/fonttable.h"
#include "graphics/enum_number.h"
#include "graphics/text/jfont.h"
#include "graphics/text/jfont_typeface.h"
#include "graphics/jgraphics/jgraphics_nativetext.h"
#include "graphics/text/jtextlayout_longmeasure.h"
#include "rux_jfont.h"
#include "rux_jtextlayout.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "platform/plat_text.h"

namespace rux::graphics {

juce::Font make_font(const juce::String &name, bool italic, bool bold, double size) {
    // toolkit_face waits for the faces being read before anything reaches the toolkit's fonts.
    const int style = (bold ? juce::Font::bold : 0) | (italic ? juce::Font::italic : 0);
    const juce::String face = toolkit_face(name);
    typefaces_install();
    return with_size(juce::Font(face, 12.0f, style), size);
}

juce::Font with_size(const juce::Font &font, double size) {
    const double em = kFontScale * size;
    juce::Font f(font);
    // The toolkit's height is the line's: the em times the face's line height in ems. The toolkit
    // keeps heights within its own limits.
    f.setHeight(static_cast<float>(std::isfinite(em) ? em * line_height_in_ems(font) : 0));
    return f;
}

double font_size(const juce::Font &font) { return font.getHeight() / line_height_in_ems(font); }

namespace {

// Guards the look-up of deferred faces and what deferred records were made with.
std::mutex g_deferred_lock;

}  // namespace

const juce::Font &font_of(t_jfont *font) {
    if (font->deferred.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(g_deferred_lock);
        if (font->deferred.load(std::memory_order_relaxed)) {
            juce::Font made = make_font(font->family, font->italic, font->bold, font->size);
            made.setUnderline(font->underline);
            font->font = made;
            font->deferred.store(false, std::memory_order_release);
        }
    } else {
        // A record's toolkit font reaches the toolkit's faces only once they have been read.
        fonts_wait();
    }
    return font->font;
}

// Applies a change to a deferred record's description while it is still deferred; false when
// its font is made (the change then goes to the font).
template <typename Change>
bool change_deferred(t_jfont *font, Change change) {
    if (!font->deferred.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> guard(g_deferred_lock);
    if (!font->deferred.load(std::memory_order_relaxed)) return false;
    change(*font);
    return true;
}

}  // namespace rux::graphics

using rux::graphics::font_of;
using rux::graphics::make_font;

extern "C" {

RUX_API t_jfont *jfont_create(const char *family, t_jgraphics_font_slant slant, t_jgraphics_font_weight weight,
                              double fontsize) {
    auto *f = new t_jfont;
    const bool italic = rux::graphics::enum_number(slant) != 0, bold = rux::graphics::enum_number(weight) != 0;
    const juce::String name = plat::juce_text(family ? family : "");
    if (rux::graphics::fonts_deferrable()) {
        f->family = name;
        f->italic = italic;
        f->bold = bold;
        f->size = fontsize;
        f->deferred.store(true, std::memory_order_release);
        return f;
    }
    f->font = make_font(name, italic, bold, fontsize);
    return f;
}

RUX_API t_jfont *jfont_create_from_ruxfont(short number, short size) {
    // An entry the table does not hold, or one holding no name, gives Courier.
    t_symbol *name = rux::fonttable_name(number);
    const char *family = name && name->name && *name->name ? name->name : "Courier";
    return jfont_create(family, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, size);
}

RUX_API t_jfont *jfont_reference(t_jfont *font) {
    if (font) ++font->refcount;
    return font;
}

RUX_API void jfont_destroy(t_jfont *font) {
    if (font && --font->refcount <= 0) delete font;
}

RUX_API void jfont_set_font_size(t_jfont *font, double size) {
    if (!font || rux::graphics::change_deferred(font, [size](t_jfont &f) { f.size = size; })) return;
    font->font = rux::graphics::with_size(font_of(font), size);
}

RUX_API void jfont_set_underline(t_jfont *font, char underline) {
    if (!font || rux::graphics::change_deferred(font, [underline](t_jfont &f) { f.underline = underline != 0; })) return;
    font_of(font);
    font->font.setUnderline(underline != 0);
}

RUX_API double jfont_get_heighttocharheightratio(t_jfont *font) {
    return font ? rux::graphics::line_height_in_ems(font_of(font)) : 1.0;
}

RUX_API void jfont_extents(t_jfont *font, t_jgraphics_font_extents *extents) {
    if (!font || !extents) return;
    const juce::Font &f = font_of(font);
    extents->ascent = f.getAscent();
    extents->height = f.getHeight();
    extents->descent = extents->height - extents->ascent;
    extents->max_x_advance = 0;
    extents->max_y_advance = 0;
}

RUX_API void jfont_text_measure(t_jfont *font, const char *utf8, double *width, double *height) {
    if (!font) return;
    const juce::Font &f = font_of(font);
    if (height) *height = f.getHeight();
    if (utf8 && width) *width = f.getStringWidthFloat(plat::juce_text(utf8));
}

RUX_API void jfont_text_measure_wrapped(t_jfont *font, const char *utf8, double wrapwidth, long includewhitespace,
                                        double *width, double *height, long *numlines) {
    // A long text is measured without laying it out whole (a glyph of a layout costs some forty
    // bytes); a layout measures nothing at a width of 0 or one that is no number.
    const size_t size = utf8 ? std::strlen(utf8) : 0;
    if (font && size > rux::graphics::kLongTextBytes && wrapwidth != 0 && std::isfinite(wrapwidth)) {
        const rux::graphics::WrappedMeasure m = rux::graphics::measure_wrapped_bywindow(
            font_of(font), utf8, size, static_cast<float>(wrapwidth), includewhitespace != 0);
        if (width) *width = m.width;
        if (height) *height = m.height;
        if (numlines) *numlines = m.lines;
        return;
    }
    t_jtextlayout *layout = jtextlayout_create();
    jtextlayout_set(layout, utf8, font, 0, 0, wrapwidth, 100, JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                    static_cast<t_jgraphics_textlayout_flags>(0));
    jtextlayout_measure(layout, 0, -1, includewhitespace, width, height, numlines);
    jtextlayout_destroy(layout);
}

RUX_API t_rux_err jfont_getfontlist(long *count, t_symbol ***list) {
    const juce::StringArray names = juce::Font::findAllTypefaceNames();
    auto **syms = reinterpret_cast<t_symbol **>(sysmem_newptr(sizeof(t_symbol *) * static_cast<size_t>(names.size() + 1)));
    long n = 0;
    if (syms)
        for (const juce::String &name : names) syms[n++] = gensym(name.toRawUTF8());
    if (count) *count = n;
    if (list)
        *list = syms;
    else
        sysmem_freeptr(syms);
    return RUX_ERR_NONE;
}

RUX_API double jgraphics_getfontscale(void) { return rux::graphics::kFontScale; }

RUX_API int32_t jgraphics_system_canantialiastexttotransparentbg(void) { return jgraphics_nativetext_get() ? 0 : 1; }

}  // extern "C"
