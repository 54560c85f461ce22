// The order and filter of the inspector's rows, as the hash tables' sorted visit of two tables
// (hashtab_funall_sorted2) applies them to the values of the inspector's two row tables.
#pragma once

#include "rux_hashtab.h"

extern "C" {
// Nonzero when the row of `a` is to be listed before the row of `b`: inner rows first, then by
// category, "order" and label.
long inspector_compare_rows(t_hashtab_entry *a, t_hashtab_entry *b);
// Shows the entry's row in its inspector's data view or hides it, by the chosen category (null,
// the empty symbol or "All" shows every row).
void inspector_filter_row(t_hashtab_entry *entry, t_symbol *category);
}
