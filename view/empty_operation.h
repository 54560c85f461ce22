// The common empty operation as a method: classes register it for selectors they take and do
// nothing with.
#pragma once

#include "rux_object.h"

namespace rux {
t_method empty_operation();
}  // namespace rux
