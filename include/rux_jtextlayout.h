/* Text layouts: a text laid out in a font inside a rectangle (wrapped, or one line cut at the
 * width), measured, drawn in its own colour and queried character by character. Character
 * indexes count code points. */
#ifndef RUX_JTEXTLAYOUT_H
#define RUX_JTEXTLAYOUT_H

#include "rux_types.h"
#include "rux_jgraphics.h"

RUX_BEGIN_DECLS

typedef struct t_jtextlayout t_jtextlayout;

/* Justification bits; a horizontal and a vertical one combine. */
typedef enum {
    JGRAPHICS_TEXT_JUSTIFICATION_LEFT = 1,
    JGRAPHICS_TEXT_JUSTIFICATION_RIGHT = 2,
    JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED = 4,
    JGRAPHICS_TEXT_JUSTIFICATION_TOP = 8,
    JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM = 16,
    JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED = 32,
    JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED = 64,
    JGRAPHICS_TEXT_JUSTIFICATION_CENTERED = 36
} t_jgraphics_text_justification;

/* Layout flags: one line cut at the width, and with it an ellipsis where it is cut. */
typedef enum {
    JGRAPHICS_TEXTLAYOUT_NOWRAP = 1,
    JGRAPHICS_TEXTLAYOUT_USEELLIPSIS = 3
} t_jgraphics_textlayout_flags;

RUX_API t_jtextlayout *jtextlayout_create(void);
/* A layout made for drawing onto this context or background colour (either may be null). */
RUX_API t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *g, const t_jrgba *bgcolor);
RUX_API void jtextlayout_destroy(t_jtextlayout *textlayout);
RUX_API void jtextlayout_set(t_jtextlayout *textlayout, const char *utf8, t_jfont *jfont, double x, double y,
                             double width, double height, t_jgraphics_text_justification justification,
                             t_jgraphics_textlayout_flags flags);
RUX_API void jtextlayout_settextcolor(t_jtextlayout *textlayout, const t_jrgba *textcolor);
/* The bounding box of numchars characters from startindex (-1: all) and the number of lines. */
RUX_API void jtextlayout_measure(t_jtextlayout *textlayout, long startindex, long numchars, long includewhitespace,
                                 double *width, double *height, long *numlines);
RUX_API void jtextlayout_draw(t_jtextlayout *textlayout, t_jgraphics *g);
RUX_API int32_t jtextlayout_getnumchars(t_jtextlayout *textlayout);
/* 0, or -1 for a null layout or rectangle or an index outside the laid-out text. */
RUX_API t_rux_err jtextlayout_getcharbox(t_jtextlayout *textlayout, long index, t_rect *rect);
/* The code point of a character; 0, or -1 as for jtextlayout_getcharbox. */
RUX_API t_rux_err jtextlayout_getchar(t_jtextlayout *textlayout, long index, int32_t *pch);

RUX_END_DECLS

#endif
