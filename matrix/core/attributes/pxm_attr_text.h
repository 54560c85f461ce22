// An attribute's value as text ("gettext") and the template of dollar arguments that sets it
// ("getformat").
#pragma once

#include "pxm_attr_class.h"

namespace pxm {

// (attribute, owner, count out, atoms out): n dollar atoms $1 .. $n for the value's count, at
// least 1 and at most 9; answers n.
void *attr_getformat(t_pxm_attr *x, void *owner, long *ac, t_atom **av);
// (attribute, owner, text size, text, maximum values, maximum characters, text flags): the
// value as text, cut to the maxima with " ..." after a cut; allocated when no buffer is given.
void *attr_gettext(t_pxm_attr *x, void *owner, long *textsize, char **text, long maxvalues, long maxchars,
                   long flags);

}  // namespace pxm
