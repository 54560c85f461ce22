// Measuring the text of boxes, remembered: a box's line count and size are asked for at every
// save and layout, and most boxes of a patcher share a font and many share their text.
#pragma once

#include "rux_object.h"

namespace rux {

// A box's font as its attributes give it.
struct t_textfont {
    t_symbol *name;
    double size;
    long weight;
    long slant;
    char underline;
};

struct t_textsize {
    double width;
    double height;
    long lines;
};

// The font of the box; false without a box.
bool textfont_of(t_object *box, char underline, t_textfont *font);
// One line of text, as jfont_text_measure measures it.
t_textsize textfont_measure(const t_textfont &font, const char *text);
// Text wrapped at a width, as jfont_text_measure_wrapped measures it.
t_textsize textfont_measure_wrapped(const t_textfont &font, const char *text, double wrap, long flag);

}  // namespace rux
