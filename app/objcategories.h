// The object categories that the control object's "oblist" messages fill: categories sorted by
// name and, in each, object names sorted by name, both without regard to case.
#pragma once

#include <utility>
#include <vector>

#include "rux_types.h"

namespace rux {

// Adds the object name to the category (made in its sorted place when missing); an equal name
// goes after those already there.
void objcategories_add(t_symbol *category, t_symbol *name);
// Posts "cat: <category>" for every category in order and, after each, " <name>" for each of
// its names.
void objcategories_post();
// The categories and their names in order (tests).
std::vector<std::pair<t_symbol *, std::vector<t_symbol *>>> objcategories_list();
// Forgets every category (tests).
void objcategories_reset_fortests();

}  // namespace rux
