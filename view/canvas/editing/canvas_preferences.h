// The preferences the patcher canvases read: the box selection colour, the assistance colours,
// the box fade time, the scroll animation time and the object palette background. Defined with
// the first canvas (the palette colour by the interface start-up).
#pragma once

#include "rux_jrgba.h"

void canvas_preferences_define();

t_jrgba canvas_selectioncolor();
t_jrgba canvas_assistance_bgcolor();
t_jrgba canvas_assistance_textcolor();
t_jrgba canvas_objectpalette_bgcolor();
long canvas_boxfadetime();
long canvas_scrollanimatetime();
// The object palette's background colour (black at 0.6 until set), as the preference
// "objectpalette_bgcolor" reads and writes it; the setter refuses fewer than three numbers.
t_rux_err objectpalette_bgcolor_get(t_object *pref, t_object *attr, long *ac, t_atom **av);
t_rux_err objectpalette_bgcolor_set(t_object *pref, t_object *attr, long ac, t_atom *av);
