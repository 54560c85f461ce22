// Text in a context: the state's font, measuring, and one line of text drawn at the current
// point through the user and device transforms.
#include "graphics/enum_number.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "rux_jfont.h"
#include "platform/plat_text.h"

extern "C" {

// Any nonzero slant counts as italic and any nonzero weight as bold, so values outside the enums
// still pick one of the four combinations. The face is built in a temporary t_jfont, of which the
// state takes over just the inner font.
RUX_API void jgraphics_select_font_face(t_jgraphics *g, const char *family, t_jgraphics_font_slant slant,
                                        t_jgraphics_font_weight weight) {
    // The new face keeps the size of the characters of the state's font.
    const bool italic = rux::graphics::enum_number(slant) != 0, bold = rux::graphics::enum_number(weight) != 0;
    t_jfont *f = jfont_create(family, italic ? JGRAPHICS_FONT_SLANT_ITALIC : JGRAPHICS_FONT_SLANT_NORMAL,
                              bold ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL,
                              rux::graphics::font_size(rux::graphics::font_of(&g->state->font)));
    // Taken before the temporary is destroyed. The other fields of the state's own t_jfont stay as
    // they were.
    g->state->font.font = rux::graphics::font_of(f);
    jfont_destroy(f);
}

// A null jfont leaves the state's font unchanged.
RUX_API void jgraphics_select_jfont(t_jgraphics *g, t_jfont *jfont) {
    if (jfont) g->state->font.font = rux::graphics::font_of(jfont);
}

RUX_API void jgraphics_set_font_size(t_jgraphics *g, double size) { jfont_set_font_size(&g->state->font, size); }

RUX_API void jgraphics_set_underline(t_jgraphics *g, char underline) { jfont_set_underline(&g->state->font, underline); }

RUX_API void jgraphics_font_extents(t_jgraphics *g, t_jgraphics_font_extents *extents) {
    jfont_extents(&g->state->font, extents);
}

RUX_API void jgraphics_text_measure(t_jgraphics *g, const char *utf8, double *width, double *height) {
    jfont_text_measure(&g->state->font, utf8, width, height);
}

RUX_API void jgraphics_text_measure_wrapped(t_jgraphics *g, const char *utf8, double wrapwidth,
                                            long includewhitespace, double *width, double *height,
                                            long *numlines) {
    jfont_text_measure_wrapped(&g->state->font, utf8, wrapwidth, includewhitespace, width, height, numlines);
}

// Draws with the current point as the left end of the baseline. Nothing here moves that point, so
// two calls in a row start at the same place; a caller advances it with jgraphics_move_to.
RUX_API void jgraphics_show_text(t_jgraphics *g, const char *utf8) {
    if (!utf8 || !*utf8) return;
    double x = 0, y = 0;
    // The point comes back in user space, so the glyphs are laid out in user units and scale and
    // rotate with the user transform.
    jgraphics_get_current_point(g, &x, &y);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(rux::graphics::font_of(&g->state->font), plat::juce_text(utf8), static_cast<float>(x),
                         static_cast<float>(y));
    rux::graphics::apply_source(g, 1.0);
    const t_jgraphics_state *st = g->state.get();
    // User transform first, device transform second: the glyph positions are in user units until
    // here.
    rux::graphics::draw_glyphs(jgraphics_target(g), glyphs, st->user.followedBy(st->device));
}

}  // extern "C"
