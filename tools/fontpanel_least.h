// The font panel in its least form: there is none yet.
#pragma once

#include "rux_types.h"

extern "C" {
// The single font panel, made on first use; null while the panel does not exist.
t_object *fontpanel_get(void);
}
