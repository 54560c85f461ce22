// The main-thread queue of qelems.
#pragma once

#include <cstdint>

#include "rux_qelem.h"

struct t_qelem {
    t_qelem *next;
    void *arg;
    t_qelem_fun fun;
    int16_t queued;
    void *owner;  // purge owner
};

namespace rux {

// Stores the purge owner of a qelem and marks the owner's class (the "qelem_setowner" function).
void qelem_setowner(t_qelem *q, void *owner);
// The number of qelems waiting, counted up to `limit`.
int32_t qelem_queuelength(int32_t limit);
// Empties the queue without calling anything (harness reset).
void qelem_clearqueue();

}  // namespace rux
