// "inspector" and "objectlist" of a patcher: the inspector button of a box asks for the inspector
// of a box or for the list of object names. "inspector" goes on to the patcher's first view; the
// list does not exist yet. The patcher remembers the last request.
#pragma once

#include "rux_types.h"

namespace rux {

void jpatcher_addinspectormethods(t_class *c);

struct InspectorRequest {
    t_symbol *selector = nullptr;  // "inspector" or "objectlist"
    t_object *patcher = nullptr;
    t_object *box = nullptr;
    long count = 0;  // requests so far
};
const InspectorRequest &jpatcher_lastinspectorrequest();

}  // namespace rux
