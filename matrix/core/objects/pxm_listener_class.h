// The listener class "pxm_listener" (see pxm_listener.h).
#pragma once

namespace pxm {

// Makes and registers the class (once).
void listener_initclass();

}  // namespace pxm
