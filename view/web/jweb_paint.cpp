// The web box's placeholder, drawn while its view is unlocked: a light grey field with the URL
// and the page title.
#include "rux_jbox.h"
#include "rux_jfont.h"
#include "rux_jgraphics.h"
#include "rux_jtextlayout.h"
#include "rux_palette.h"
#include "rux_patcherview.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "view/web/jweb.h"

namespace rux {

namespace {

// Each call makes and destroys its own layout. Text too wide for the box is cut with an ellipsis,
// and a line whose layout can't be made is left out.
void centred_line(t_jgraphics *g, t_jfont *font, const char *text, double y, double width, double height) {
    t_jtextlayout *layout = jtextlayout_withbgcolor(g, nullptr);
    if (!layout) return;
    const t_jrgba black{0, 0, 0, 1};
    jtextlayout_set(layout, text, font, 0, y, width, height, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED,
                    JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    jtextlayout_settextcolor(layout, &black);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
}

}  // namespace

void jweb_paintplaceholder(t_jweb *x, t_object *view) {
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    t_rect r;
    // The rectangle is the one for this view. Only its size is used below, as drawing starts from
    // the box's own corner.
    if (!g || jbox_get_rect_for_view(&x->box.header, view, &r) != 0) return;
    RGBColor grey{0, 0, 0};
    palette_getcolor(nullptr, 21, &grey);
    // Palette channels run from 0 to 65535 and the graphics calls take 0 to 1, so 32768 becomes
    // about 0.5.
    const t_jrgba fill{grey.red / 65535.0, grey.green / 65535.0, grey.blue / 65535.0, 1.0};
    jgraphics_set_source_jrgba(g, &fill);
    // Starting at 1 and taking 2 off each dimension leaves a one-unit border on all four sides.
    jgraphics_rectangle(g, 1, 1, r.width - 2, r.height - 2);
    jgraphics_fill(g);
    t_symbol *fontname = preferences_getsym("system_fontname");
    t_jfont *font = jfont_create(fontname && fontname->name[0] ? fontname->name : "Arial", JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_NORMAL, 10);
    // The field is already filled, so without a font the box still shows as plain grey.
    if (!font) return;
    const char *url = x->url && x->url->name[0] ? x->url->name : "jweb";
    // The URL gets the band from y 10 to 30 and the title the one from 20 to 50, both across the
    // full width.
    centred_line(g, font, url, 10, r.width, 20);
    centred_line(g, font, x->title ? x->title->name : "", 20, r.width, 30);
    jfont_destroy(font);
}

}  // namespace rux
