// Operations over all rows of a data view that ask its client: sorting by a column, the
// type-ahead search, the plain text of rows, and the column widths saved as a dictionary.
#include "graphics/dataview/jdataview.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_dictionary.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "graphics/dataview/dataview_component.h"
#include "kernel/objects/object_internal.h"

using namespace rux;

namespace {

// Size of the cell text buffers; with the closing zero, at most 511 characters of a cell are
// compared, searched or copied.
constexpr long kTextSize = 512;

// The sort in hand; the comparisons read it. Sorting is main-thread only and not reentrant.
t_jdataview_sortrec g_sortrec;

// Valid only once jdataview_sort has filled the record. The comparison functions receive two row
// ids and nothing else, so the data view and column reach them this way.
t_jdataview *sorted_view() { return reinterpret_cast<t_jdataview *>(g_sortrec.dataview); }
t_jcolumn *sorted_column() { return reinterpret_cast<t_jcolumn *>(g_sortrec.column); }

// Asks the client for the first atom of the cell. When the count comes back as 0, the row sorts as
// the number 0.
double value_of(void *rowid) {
    t_atom atoms[16];
    long count = 0;
    // Room for 16 atoms, though a sort asks for one.
    jdataview_getcellvalue(sorted_view(), sorted_column()->name, rowid, 1, &count, atoms);
    return count > 0 ? atom_getfloat(&atoms[0]) : 0.0;
}

// A nonzero answer puts a before b: for 2 and 5 it is 1 forwards and 0 backwards. Both values are
// fetched from the client at every comparison, so a slow client makes a slow sort.
long compare_values(void *a, void *b) {
    const double va = value_of(a);
    const double vb = value_of(b);
    return g_sortrec.forwards ? va < vb : va >= vb;
}

// The texts are fetched anew for each comparison. Equal texts answer 1 in both directions. The
// column's casesensitive flag chooses between exact and case-blind order.
long compare_texts(void *a, void *b) {
    char ta[kTextSize];
    char tb[kTextSize];
    jdataview_getcelltext(sorted_view(), sorted_column()->name, a, ta, kTextSize);
    jdataview_getcelltext(sorted_view(), sorted_column()->name, b, tb, kTextSize);
    const int order = sorted_column()->casesensitive ? std::strcmp(ta, tb) : strcasecmp(ta, tb);
    return g_sortrec.forwards ? order <= 0 : order >= 0;
}

// A type-ahead entry: the first 31 characters of the cell text upper-cased, and the row.
struct SearchEntry {
    char text[32];
    void *rowid;
};

long compare_entries(void *a, void *b) {
    return strcasecmp(static_cast<SearchEntry *>(a)->text, static_cast<SearchEntry *>(b)->text) <= 0;
}

// The entries in order, taken out of the list once: reaching them one index at a time would walk
// the list from its head for each.
std::vector<SearchEntry *> search_entries(t_jdataview *x) {
    std::vector<SearchEntry *> entries(static_cast<size_t>(linklist_getsize(x->searchcache)));
    if (!entries.empty())
        entries.resize(static_cast<size_t>(linklist_makearray(x->searchcache, reinterpret_cast<void **>(entries.data()),
                                                              static_cast<long>(entries.size()))));
    return entries;
}

// The list is flagged as plain data, so the entries, which came from getbytes, are released here
// one by one before the list goes. Clearing the pointer makes a second call harmless and has the
// next type-ahead build afresh.
void searchcache_free(t_jdataview *x) {
    if (!x->searchcache) return;
    for (SearchEntry *e : search_entries(x)) freebytes(e, sizeof(SearchEntry));
    linklist_chuck(x->searchcache);
    x->searchcache = nullptr;
}

// Takes a snapshot of the search column for all rows, so typing on does not ask the client again.
// It needs searchcolumn to be set, which jdataview_typeahead checks, and it lasts until
// searchcache_free.
void searchcache_build(t_jdataview *x) {
    x->searchcache = linklist_new();
    linklist_flags(x->searchcache, ITEM_FLAG_DATA);
    char text[kTextSize];
    for (long i = 0, n = indexmap_getsize(x->rows); i < n; ++i) {
        void *rowid = jdataview_rowid(x, i);
        jdataview_getcelltext(x, x->searchcolumn->name, rowid, text, kTextSize);
        auto *e = reinterpret_cast<SearchEntry *>(getbytes(sizeof(SearchEntry)));
        // A row whose entry cannot be allocated is left out of the search; the rest still work.
        if (!e) continue;
        size_t k = 0;
        // Stops at 31 characters, which leaves the last place in the array for the closing zero.
        for (; k < sizeof(e->text) - 1 && text[k]; ++k)
            e->text[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[k])));
        e->text[k] = 0;
        e->rowid = rowid;
        linklist_append(x->searchcache, e);
    }
    // The search depends on this order: it stops early and picks neighbours on the assumption that
    // the entries are sorted.
    linklist_sort(x->searchcache, compare_entries);
}

// The row whose text begins with the typed text, or the nearest one.
void *search(t_jdataview *x, const std::string &typed) {
    const std::vector<SearchEntry *> entries = search_entries(x);
    const long n = static_cast<long>(entries.size());
    if (n == 0) return nullptr;
    auto entry = [&entries](long i) { return entries[static_cast<size_t>(i)]; };
    const unsigned char first = static_cast<unsigned char>(entry(0)->text[0]);
    const unsigned char typedfirst = static_cast<unsigned char>(typed[0]);
    unsigned char previous = first;
    SearchEntry *best = nullptr;
    size_t bestlength = 0;
    bool stop = false;
    for (long i = 0; i < n && !stop; ++i) {
        SearchEntry *e = entry(i);
        for (size_t pos = 0; pos < typed.size(); ++pos) {
            if (e->text[pos] == typed[pos]) {
                // Only a longer match replaces the best one, so among equally good entries the
                // first in order wins.
                if (pos >= bestlength) {
                    best = e;
                    bestlength = pos + 1;
                }
                continue;
            }
            // In sorted order, an entry that matches less than the best one means the best group
            // has been passed.
            if (pos < bestlength && best && best != e) stop = true;
            break;
        }
        if (stop) break;
        const unsigned char efirst = static_cast<unsigned char>(e->text[0]);
        // With no match so far, the first entry past the place where the typed letter would stand
        // is taken: typing C with APPLE and DATE gives DATE. Its length of 0 lets a real match
        // still replace it.
        if (!best && i != 0 && efirst >= typedfirst && previous <= typedfirst) {
            best = e;
            bestlength = 0;
        }
        previous = efirst;
    }
    if (best) return best->rowid;
    // Nothing matched, so a letter before the first entry gives the first row and one beyond the
    // last entry gives the last: Z with APPLE and DATE gives DATE.
    if (typedfirst <= first) return entry(0)->rowid;
    if (typedfirst >= static_cast<unsigned char>(entry(n - 1)->text[0])) return entry(n - 1)->rowid;
    return nullptr;
}

struct RestoreContext {
    t_object *dv;
};

// Reads one saved width, where 0 stands for a hidden column: 120 shows the column and sets its
// width, 0 hides it. Names that no longer belong to a column are skipped, and columns missing from
// the dictionary keep their state.
void restore_entry(t_dictionary_entry *entry, RestoreContext *context) {
    t_object *col = jdataview_getnamedcolumn(context->dv, dictionary_entry_getkey(entry));
    if (!col) return;
    t_atom value;
    dictionary_entry_getvalue(entry, &value);
    const long width = atom_getlong(&value);
    if (width != 0) {
        if (!jcolumn_getvisible(col)) jcolumn_setvisible(col, 1);
        jcolumn_setwidth(col, width);
    } else if (jcolumn_getvisible(col)) {
        jcolumn_setvisible(col, 0);
    }
}

}  // namespace

extern "C" {

// Fills the shared record, then reorders the rows through the index map. An unknown or unsortable
// column changes nothing. No notification is sent to the views from here.
RUX_API void jdataview_sort(t_object *dv, t_symbol *colname, long forwards) {
    t_jdataview *x = dataview_of(dv);
    if (!x) return;
    auto *c = reinterpret_cast<t_jcolumn *>(jdataview_getnamedcolumn(dv, colname));
    if (!c || !c->sortable) return;
    // The whole record must be set before any sorting starts, since the comparisons read it.
    g_sortrec.column = &c->ob;
    g_sortrec.forwards = forwards != 0;
    g_sortrec.reserved = 0;
    g_sortrec.client = x->client;
    g_sortrec.dataview = &x->ob;
    if (c->customsortmsg) {
        // customsortmsg names a client method that itself serves as the comparison. The client
        // first gets "sortdata" with the record so it can prepare; with overridesort set, the
        // index map is not sorted here and the order is left to the client.
        t_method m = x->client ? object_getmethod(x->client, c->customsortmsg) : nullptr;
        if (m && m != nothing_method()) {
            object_method(x->client, DV_SYM("sortdata"), c->name, &g_sortrec);
            if (!c->overridesort) indexmap_sort(x->rows, reinterpret_cast<t_cmpfn>(m));
        }
    } else {
        indexmap_sort(x->rows, c->numeric ? compare_values : compare_texts);
    }
    c->sortdirection = forwards != 0 ? 1 : 0;
}

// The caller receives a new dictionary even when there is no view to read widths from; it is then
// empty. Once a table exists, columns are saved by name in header order.
RUX_API void jdataview_savecolumnwidths(t_object *dv, t_dictionary **d) {
    if (!d) return;
    *d = dictionary_new();
    DataViewComponent *view = dv ? jdataview_firstview(dataview_of(dv)) : nullptr;
    if (!view || !view->getTable()) return;
    juce::TableHeaderComponent &header = view->getTable()->getHeader();
    for (int i = 0, n = header.getNumColumns(false); i < n; ++i) {
        const int id = header.getColumnIdOfIndex(i, false);
        t_jcolumn *c = jdataview_columnbyid(dataview_of(dv), id);
        if (!c) continue;
        // A hidden column is saved as 0, which restore_entry reads as an order to hide it.
        const long width = header.isColumnVisible(id) ? header.getColumnWidth(id) : 0;
        dictionary_appendlong(*d, c->name, static_cast<t_atom_long>(width));
    }
}

RUX_API void jdataview_restorecolumnwidths(t_object *dv, t_dictionary *d) {
    if (!dv || !d) return;
    RestoreContext context{dv};
    dictionary_funall(d, reinterpret_cast<t_method>(restore_entry), &context);
}

}  // extern "C"

namespace rux {

// Expects a row id array that ends in a null. Cells are joined by a colon and a space, and empty
// ones leave no separator: Volume, an empty cell and 7 give "Volume: 7" and a line end. Columns
// follow the first view's order where there is one.
void jdataview_getrowstext(t_object *dv, void **rowids, char **text) {
    t_jdataview *x = dataview_of(dv);
    if (!x || !rowids || !text) return;
    std::string all;
    char cell[kTextSize];
    for (void **id = rowids; *id; ++id) {
        bool any = false;
        for (long i = 0, n = jdataview_getnumcolumns(dv); i < n; ++i) {
            auto *c = reinterpret_cast<t_jcolumn *>(jdataview_getnthcolumn(dv, i));
            if (!c || c->hidden) continue;
            jdataview_getcelltext(x, c->name, *id, cell, kTextSize);
            if (!cell[0]) continue;
            if (any) all += ": ";
            all += cell;
            any = true;
        }
        if (any) all += "\r\n";
    }
    // When there is no text, or the allocation below fails, the caller's pointer is left as it
    // was, so it should be set to null beforehand.
    if (all.empty()) return;
    char *out = sysmem_newptr(static_cast<t_ptr_size>(all.size() + 1));
    if (!out) return;
    // The extra byte copies the closing zero. The block comes from sysmem_newptr and passes to the
    // caller.
    std::memcpy(out, all.c_str(), all.size() + 1);
    *text = out;
}

// Finds the row for the text typed so far and selects it. Empty text ends the round and drops the
// entries, so the next key builds them from the current cells.
void jdataview_typeahead(t_object *dv, const char *typed) {
    t_jdataview *x = dataview_of(dv);
    if (!x || !x->searchcolumn) return;
    if (!typed || !typed[0]) {
        searchcache_free(x);
        return;
    }
    if (!x->searchcache) searchcache_build(x);
    // The entries keep 31 characters: so does the search.
    std::string upper(typed, std::min<size_t>(std::strlen(typed), 31));
    // Matches the upper-casing of the entries, because search compares characters exactly. The
    // unsigned cast is needed since toupper is undefined for negative values other than EOF.
    for (char &ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    void *found = search(x, upper);
    if (!found) return;
    jdataview_forcecellvisible(dv, x->searchcolumn->name, found);
    // Goes through the ordinary cell selection, so the client also gets its "selected" message.
    jdataview_selectcell(dv, x->searchcolumn->name, found);
}

void jdataview_freesearchcache(t_jdataview *x) { searchcache_free(x); }

}  // namespace rux
