// The inspector's row order and filter: rows are listed by name, and a filter shows the rows
// whose names contain its text.
#include "tools/inspector_rows.h"

#include <cstring>

namespace {

std::vector<t_symbol *> &shown_rows() {
    static auto *rows = new std::vector<t_symbol *>;
    return *rows;
}

const char *row_name(const t_hashtab_entry *e) { return (e && e->key && e->key->name) ? e->key->name : ""; }

}  // namespace

namespace rux {

const std::vector<t_symbol *> &inspector_rows_shown() { return shown_rows(); }

void inspector_rows_clear() { shown_rows().clear(); }

}  // namespace rux

extern "C" {

long inspector_compare_rows(t_hashtab_entry *a, t_hashtab_entry *b) {
    // Equal names answer nonzero, so rows of equal name keep the order they came in.
    return std::strcmp(row_name(a), row_name(b)) <= 0 ? 1 : 0;
}

void inspector_filter_row(t_hashtab_entry *entry, t_symbol *filter) {
    if (!entry) return;
    const char *text = (filter && filter->name) ? filter->name : "";
    if (*text && !std::strstr(row_name(entry), text)) return;
    shown_rows().push_back(entry->key);
}

}  // extern "C"
