// Dates for display.
#pragma once

#include "rux_sysinfo.h"

namespace rux {

// Today's local date; tests replace it (null restores the system's).
using SysToday = t_datetime (*)();
void sysinfo_settodayfunction(SysToday fn);

}  // namespace rux
