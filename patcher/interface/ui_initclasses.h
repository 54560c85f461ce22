// Registration of the user-interface classes and the tables they share.
#pragma once

#include <cstddef>

// Registers the classes once per process, in the order of the steps below; a second call does
// nothing.
void ui_initclasses();

namespace rux {

// One step of the registration: its name and what it runs. Each step's registration is guarded
// by its owner, so running a step again registers nothing twice.
struct t_ui_initstep {
    const char *name;
    void (*run)();
};

// The steps after the once-only guard, in their order.
const t_ui_initstep *ui_initclasses_steps(size_t *count);

// How long each step took when ui_initclasses ran, in microseconds (0 before it ran).
const double *ui_initclasses_durations();

// The display names of interface elements: a new table filled from "ruxelements.json" when the
// folder "interfaces" is in the search path. True when the folder was found.
bool ui_initclasses_elementnames();
// Tells the control object, when it exists, that ".json" files are read as JSON. True when it
// was told.
bool ui_initclasses_fileformat();

}  // namespace rux
