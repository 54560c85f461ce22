// The setclock's float inlet and outlet. Until the kernel's inlets and outlets exist, the
// inlet is implied ("ft1" reaches the object as a message) and the outlet records what it
// sends, so that tests can read it.
#pragma once

#include <vector>

#include "rux_object.h"

namespace rux {

struct SetclockSent {
    t_object *from;
    double value;
};

void *setclock_io_makeoutlet(t_object *x);
void setclock_io_freeoutlet(void *outlet);
void setclock_io_outletfloat(void *outlet, double f);
// Everything sent so far, oldest first; and forgetting it.
std::vector<SetclockSent> setclock_io_sent();
void setclock_io_clearsent();

}  // namespace rux
