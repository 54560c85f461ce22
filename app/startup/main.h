// The application shell's process-wide state that the kernel reads.
#pragma once

#include "rux_export.h"

extern "C" {

// Set from the control object's "debug" message; kernel modules trace while it is non-zero.
extern short main_debugswitch;

// The start-up sequence of the runtime (the parts of it that exist in this build).
RUX_API void main_startup(void);
// The quit sequence: writes the preferences, the object defaults and the remembered dialog
// folders, stops the scheduler, runs the quit tasks and removes temporary files. Runs once.
RUX_API void main_quitcleanup(void);

}
