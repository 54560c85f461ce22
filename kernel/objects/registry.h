// Start-up of the registration tables.
#pragma once

#include "rux_types.h"

namespace rux {

// Makes the registration classes, the namespace directory and the pointer map (object_init).
t_rux_err registry_init();
// Turns on self-notification: from now on the object's own notifications (its attribute
// changes among them) reach its "notify" method, registered or not.
void object_selfnotify_on(void *x);

}  // namespace rux
