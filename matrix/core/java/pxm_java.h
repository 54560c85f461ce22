// The start of the Java bridge, as the settings object and the movie start call it.
#pragma once

#include "pxm_object.h"

namespace pxm {

// Starts the bridge once: binds the VM that the Java host publishes (making the host when none
// is published), looks up the Java classes and registers the natives. 0, or 'EROR' when there
// is no pixmo.jar, no VM or no object class; a failed start is tried again by the next call.
t_pxm_result pxm_java_init();
// True once a start ran to its end.
bool pxm_java_isstarted();

}  // namespace pxm
