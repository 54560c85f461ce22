// The view methods that reach the canvas's painting.
#pragma once

#include "rux_class.h"

// "dragactive" (flag): a drag over the view shows as a frame along the visible area.
void patcherview_paint_addmethods(t_class *c);
