// Objects that subscribed to posted errors.
#pragma once

#include "rux_types.h"

// Sends the error, attributed to the poster, to every subscriber; nothing when there is none.
void error_notifysubscribers(t_object *x, const char *text);
