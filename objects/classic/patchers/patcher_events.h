// The objects that report what happens to their patcher, and those that act on patchers.
#pragma once

#include "rux_types.h"

namespace rux {

void *loadbang_new();
void *freebang_new();
void *closebang_new();
void *active_new();
void *thispatcher_new(t_symbol *s, long ac, t_atom *av);
void *pcontrol_new(t_symbol *s, long ac, t_atom *av);
void *pvar_new(t_symbol *s, long ac, t_atom *av);

// Test hook: the query of the modifier keys held now (null: the keyboard's).
void loadbang_setmodifierquery(long (*query)());

}  // namespace rux
