// The named search-path table kept for the preferences, with the start-up and help path
// symbols.
#include <string>
#include <vector>

#include "rux_post.h"
#include "rux_symbol.h"
#include "path.h"

namespace {

struct Entry {
    t_symbol *path;
    t_symbol *label;
    int32_t recursive;
};

const long kInitialEntries = 16;
const long kGrowEntries = 10;
// Each entry names a folder, and no more folders than path ids can be known: a larger index
// (a message's or a settings file's) would only make the table grow past what memory holds.
const long kMostEntries = 32767;

std::vector<Entry> g_entries;
t_symbol *g_startup = nullptr;
t_symbol *g_help = nullptr;

// Compared by pointer throughout, which relies on gensym answering the same symbol for the same
// text.
t_symbol *none() { return gensym("<none>"); }

void ensure_entries(long count) {
    if (static_cast<long>(g_entries.size()) < count) g_entries.resize(static_cast<size_t>(count), Entry{none(), none(), 0});
}

// The slash-style spelling of a path symbol; "<none>" stays.
t_symbol *slash_style(t_symbol *path, bool &ok) {
    ok = true;
    if (!path || path == none()) return none();
    std::string out;
    if (!rux::path_conform(path->name, out, PATH_STYLE_OWN, PATH_TYPE_ASIS)) {
        ok = false;
        return none();
    }
    return gensym(out.c_str());
}

}  // namespace

namespace rux {

long path_prefentries_count() {
    ensure_entries(kInitialEntries);
    return static_cast<long>(g_entries.size());
}

// Answers the position of the last entry with a path or label, gaps included: with only entries 1
// and 4 set it gives 4. An empty table still gives 1.
long path_prefentries_inuse() {
    ensure_entries(kInitialEntries);
    for (size_t i = g_entries.size(); i > 0; --i)
        if (g_entries[i - 1].path != none() || g_entries[i - 1].label != none()) return static_cast<long>(i);
    return 1;
}

void path_prefentries_reset() {
    g_entries.clear();
    g_startup = g_help = nullptr;
}

}  // namespace rux

extern "C" {

RUX_API short path_setprefstring(long kind, long index, t_symbol *path, long recursive, t_symbol *label, long) {
    bool ok;
    t_symbol *conformed = slash_style(path, ok);
    switch (kind) {
    case 0:
        g_startup = conformed;
        return 0;
    case 3:
        g_help = conformed;
        return 0;
    case 1:
        break;
    default:
        return static_cast<short>(kind - 3);
    }
    // Index 0 names no entry.
    if (index == 0) return -1;
    if (index > kMostEntries) {
        error("search path: entry %ld is beyond the last possible one (%ld)", index, kMostEntries);
        return -1;
    }
    ensure_entries(index > kInitialEntries ? index : kInitialEntries);
    long count = static_cast<long>(g_entries.size());
    // A negative index asks for the first entry without a path, even if that entry has a label,
    // which is then overwritten.
    if (index < 0) {
        index = 0;
        for (long i = 0; i < count; ++i)
            if (g_entries[static_cast<size_t>(i)].path == none()) {
                index = i + 1;
                break;
            }
        if (!index) {
            // Checked before growing, so this way of adding keeps to the same limit as an explicit
            // index.
            if (count + kGrowEntries > kMostEntries) {
                error("search path: no free entry among the %ld", count);
                return -1;
            }
            ensure_entries(count + kGrowEntries);
            index = count + kGrowEntries;
        }
    } else if (index > count) {
        ensure_entries(index);
    }
    g_entries[static_cast<size_t>(index - 1)] = Entry{conformed, label ? label : none(), recursive ? 1 : 0};
    return 0;
}

RUX_API short path_getprefstring(long kind, long index, t_symbol **path) {
    if (!path) return -1;
    t_symbol *answer = none();
    switch (kind) {
    case 0:
        answer = gensym("rux-startup");
        break;
    case 1: {
        // The count call also makes sure the table is not empty, so the clamped index is valid.
        // With 16 entries, 0 reads entry 1 and 40 reads entry 16.
        long count = rux::path_prefentries_count();
        if (index < 1) index = 1;
        if (index > count) index = count;
        answer = g_entries[static_cast<size_t>(index - 1)].path;
        break;
    }
    case 3:
        answer = g_help ? g_help : none();
        break;
    default:
        break;
    }
    if (answer != none()) {
        bool ok;
        t_symbol *conformed = slash_style(answer, ok);
        if (!ok) error("path_getprefstring: path_nameconform");
        answer = conformed;
    }
    *path = answer;
    return answer == none() ? 1 : 0;
}

}  // extern "C"
