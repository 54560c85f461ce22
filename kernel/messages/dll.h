// The small doubly linked record ("dll" objects) that holds an outlet's connections and an
// inlet's incoming connections.
#pragma once

#include "rux_object.h"

struct t_dll {
    t_object ob;
    t_dll *next;
    t_dll *prev;
    void *data1;
    void *data2;
    long flags;
};

namespace rux {

// Flag bits of a connection record.
constexpr long kDllMonitored = 0x1;
constexpr long kDllBreakpoint = 0x2;
// A connection removed while a send was walking its outlet: skipped, freed after the walk.
constexpr long kDllRemoved = 0x10000;

void dll_initclass();
// A new record in front of `following` (or alone).
t_dll *dll_new(t_dll *following);

}  // namespace rux
