// The rows of the attribute inspector's list, as the hash tables' sorted visit of two tables
// (hashtab_funall_sorted2) orders and filters them.
#pragma once

#include <vector>

#include "rux_hashtab.h"

extern "C" {
// Nonzero when the row of `a` is to be listed before the row of `b`.
long inspector_compare_rows(t_hashtab_entry *a, t_hashtab_entry *b);
// Shows the entry's row in the inspector's list or hides it, by the filter symbol (null or
// the empty symbol shows every row).
void inspector_filter_row(t_hashtab_entry *entry, t_symbol *filter);
}

namespace rux {

// The keys of the rows shown since the list was last cleared, in the order they were shown.
const std::vector<t_symbol *> &inspector_rows_shown();
void inspector_rows_clear();

}  // namespace rux
