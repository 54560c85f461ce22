// Sizes of boxes that show text: the height the text needs, fitting to a number of lines or to
// the text's width, keeping the layout through a font change, and scaling with the font.
#pragma once

#include <functional>

#include "rux_jbox.h"

namespace rux {

// What the text field answers for a width and height: the size the text takes there (margins
// included), its lines, and the smallest size that shows one character.
struct t_textlayoutinfo {
    double width;
    double height;
    long lines;
    double minwidth;
    double minheight;
};
// False for a box without a text field (or without a font).
bool jbox_layouttext(t_jbox *b, double width, double height, t_textlayoutinfo *info);
// The last step of constraining a proposed rectangle: a text box (not growing both ways) is at
// least one character wide and exactly as high as its text at that width.
void jbox_fittexttoheight(t_jbox *b, t_rect *r);
// "reline": fits the rectangle to n lines (n = 0: one line, widening by a fifth a text that takes
// two); the width moves one unit at a time, between the smallest width and 1200.
void jbox_reline(t_jbox *b, bool presentation, long n);
// "measuretext": the lines of the text in the rectangle and the ratio of its laid-out width to
// the rectangle's width.
void jbox_measuretext(t_jbox *b, bool presentation, long *lines, double *ratio);
// "fontfixwidth": after a font change, the measured lines, and the width that keeps the ratio.
void jbox_fontfixwidth(t_jbox *b, bool presentation, long lines, double ratio);
// "bfixwidth": the width of the text (at most 600, or what the view shows, and never less than
// its inlets and outlets need); a box without text takes the size of its class's prototype.
void jbox_bfixwidth(t_jbox *b, bool presentation, t_object *view);
// Scales a text box's font with its height and keeps its lines; other boxes just take the rect.
void jbox_scaletorect(t_jbox *b, bool presentation, const t_rect &to);
// The setters of "fontname", "fontface" and "fontsize": `store` stores the new value; a ready
// text box keeps its layout (the "fixwidthonfontchange" preference); then "fontchanged".
void jbox_changefont(t_jbox *b, const std::function<void()> &store);
// Older documents stored the character height: the size grows by 4/3 over the face's ratio of
// line height to character height.
double oldfontsize_converted(t_symbol *fontname, double size);
// A font size given to a box of a patcher from the older file format (file version 0), in the
// size this runtime's fonts draw at the same height.
double jbox_oldfontsize(t_jbox *b, double size);
// The box's text atoms, as text, become its text field's text, unless the field's text already
// gives those atoms: the text as it was typed stays ("0x1F", "$i1" and "1.50" are not written
// again as "31", "\$i1" and "1.5").
void jbox_textatoms_totextfield(t_jbox *b);
// Whether the text, read as a box's text is read, gives exactly these atoms (same types, same
// values): it may then stand for them where the box shows or saves its text.
bool jbox_textgivesatoms(const char *text, const t_atombuf *atoms);
// "bfont", "fontchanged", "bfixwidth"; for text boxes also "reline", "measuretext" (which,
// long *lines, double *ratio) and "fontfixwidth" (which, lines, double *ratio).
void jbox_addsizingmethods(t_class *c, bool textfield);

}  // namespace rux
