// The preferences the patcher canvases read: the box selection colour, the assistance colours,
// the box fade time and the scroll animation time. Defined with the first canvas.
#pragma once

#include "rux_jrgba.h"

void canvas_preferences_define();

t_jrgba canvas_selectioncolor();
t_jrgba canvas_assistance_bgcolor();
t_jrgba canvas_assistance_textcolor();
long canvas_boxfadetime();
long canvas_scrollanimatetime();
