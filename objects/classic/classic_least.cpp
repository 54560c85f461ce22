/*
 * Posts an error naming the requested object and returns null to the maker.
 */
#include "objects/classic/classic_least.h"

#include "objects/classic/classic.h"

namespace rux {

void *classic_unavailable(t_symbol *s, long, t_atom *) {
    classic_boxerror("%s: not available yet", s ? s->name : "");
    return nullptr;
}

}  // namespace rux
