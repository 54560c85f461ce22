/*
 * Answers each request for the font panel with null.
 */
#include "tools/fontpanel_least.h"

extern "C" t_object *fontpanel_get(void) { return nullptr; }
