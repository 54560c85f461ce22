// The recent-files messages of the control object.
#pragma once

#include "rux_types.h"

namespace rux {
// "recentfile" (type, full name, optional long): accepted and not recorded.
void recent_recordfile(t_symbol *type, t_symbol *fullname, long flag);
}  // namespace rux
