// How a "juibogus" placeholder looks: an outlined, hatched rectangle labelled with the class it
// stands in for, the label shrunk to fit or left out when even small text would not fit.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rux_attr.h"
#include "rux_jbox.h"
#include "rux_jfont.h"
#include "rux_jgraphics.h"
#include "rux_jtextlayout.h"
#include "rux_patcherview.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "bogus.h"
#include "patcher/interface/classattr.h"

namespace rux {

namespace {

// Both ends are tried: the label search runs 24, 23, ... down to and including 10.
constexpr double kLargestLabel = 24;
constexpr double kSmallestLabel = 10;

const char *system_fontname() {
    t_symbol *name = preferences_getsym("system_fontname");
    return name && name->name[0] ? name->name : "Arial";
}

// Diagonal lines `gap` apart across the rectangle, each cut at its edges.
void hatch(t_jgraphics *g, const t_rect &r, double gap) {
    // Stops short of width + height, where the line would shrink to a point in the far corner.
    // With a 20 x 10 rectangle and gap 5, d runs 5 to 25; d = 15 gives the segment (15, 0) to (5,
    // 10), and d = 25 gives (20, 5) to (15, 10).
    for (double d = gap; d < r.width + r.height; d += gap) {
        // The line x + y = d (from the top-left corner), clipped to the rectangle.
        const double x0 = std::min(d, r.width), y0 = d - x0;
        const double y1 = std::min(d, r.height), x1 = d - y1;
        jgraphics_move_to(g, r.x + x0, r.y + y0);
        jgraphics_line_to(g, r.x + x1, r.y + y1);
    }
    // The segments gather in one path, so a single stroke draws them together.
    jgraphics_stroke(g);
}

}  // namespace

// One font is resized for each trial and destroyed on the way out, whether or not a size was
// found. A font that cannot be created also gives 0, which the painter takes as "no label".
double juibogus_labelsize(const char *label, double width, double height) {
    t_jfont *font = jfont_create(system_fontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL,
                                 kLargestLabel);
    if (!font) return 0;
    double chosen = 0;
    for (double size = kLargestLabel; size >= kSmallestLabel; size -= 1) {
        jfont_set_font_size(font, size);
        double w = 0, h = 0;
        jfont_text_measure(font, label, &w, &h);
        // Both tests are strict, so a box with zero width or height never gets a label. In a 100 x
        // 20 box the text must measure under 90 x 18.
        if (w < 0.9 * width && h < 0.9 * height) {
            chosen = size;
            break;
        }
    }
    jfont_destroy(font);
    return chosen;
}

void *juibogus_paint(t_object *x, t_object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    auto *box = reinterpret_cast<t_jbox *>(x);
    if (!g || !box) return nullptr;
    // The presentation rectangle counts only when the view is in presentation mode and the box
    // belongs to the presentation.
    const bool presentation = view && object_attr_getlong(view, PATCHER_SYM("presentation")) && box->presentation;
    const t_rect r = presentation ? box->presentation_rect : box->patching_rect;
    // Drawing starts at 0, 0: only the size is taken from the box's rectangle, not its position.
    const t_rect local = {0, 0, r.width, r.height};

    const t_jrgba outline = {0.8, 0.8, 0.8, 1}, lines = {0.73, 0.62, 0.52, 0.35}, grey = {0.6, 0.6, 0.6, 1};
    jgraphics_set_source_jrgba(g, &outline);
    jgraphics_rectangle(g, local.x, local.y, local.width, local.height);
    jgraphics_stroke(g);
    jgraphics_set_source_jrgba(g, &lines);
    hatch(g, local, 5);

    t_symbol *realclass = object_attr_getsym(x, PATCHER_SYM("realclass"));
    char label[512];
    std::snprintf(label, sizeof(label), "(%s)", realclass && realclass->name[0] ? realclass->name : "juibogus");
    const double size = juibogus_labelsize(label, r.width, r.height);
    // The outline and hatching are already drawn by now, so a tiny box loses only its label.
    if (size <= 0) return nullptr;
    t_jfont *font = jfont_create(system_fontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, size);
    t_jtextlayout *layout = font ? jtextlayout_withbgcolor(g, nullptr) : nullptr;
    if (layout) {
        jtextlayout_set(layout, label, font, 0.1 * r.width, 0.1 * r.height, 0.9 * r.width, 0.9 * r.height,
                        static_cast<t_jgraphics_text_justification>(9), JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
        jtextlayout_settextcolor(layout, &grey);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    if (font) jfont_destroy(font);
    return nullptr;
}

}  // namespace rux
