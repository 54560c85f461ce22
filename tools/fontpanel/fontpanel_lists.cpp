// The recently used and favourite font names: dictionaries whose keys are the names in the
// order they were first added (the values are the empty symbol), kept in the preferences folder.
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "system/preferences/preferences.h"
#include "tools/fontpanel/fontpanel.h"
#include "tools/fontpanel/fontpanel_internal.h"

namespace rux {

namespace {

const char kRecent[] = "recentfonts.ruxfonts";
const char kFavorite[] = "favoritefonts.ruxfonts";

// A failed read, or one that leaves no dictionary, gives a new empty dictionary, so a first run
// without saved files starts with empty lists and not with an error.
t_dictionary *read_list(short folder, const char *name) {
    t_dictionary *d = nullptr;
    if (dictionary_read(name, folder, &d) == RUX_ERR_NONE && d) return d;
    return dictionary_new();
}

}  // namespace

void fontpanel_readlists(t_fontpanel *x) {
    short folder = 0;
    // Zero from preferences_getpath means success. Without a folder both lists start empty and no
    // read is tried.
    const bool found = preferences_getpath("", false, &folder) == 0;
    x->recent = found ? read_list(folder, kRecent) : dictionary_new();
    x->favorite = found ? read_list(folder, kFavorite) : dictionary_new();
}

// A name already in the list is left where it is, so adding "Arial", "Times", "Arial" gives the
// keys Arial, Times. Null and empty names are dropped.
void fontpanel_addto(t_dictionary *list, t_symbol *name) {
    if (!list || !name || !name->name[0] || dictionary_hasentry(list, name)) return;
    dictionary_appendsym(list, name, gensym(""));
}

std::vector<t_symbol *> fontpanel_keys(t_dictionary *list) {
    std::vector<t_symbol *> out;
    if (!list) return out;
    // In the order the names were added.
    dictionary_funall(list, reinterpret_cast<t_method>(+[](t_dictionary_entry *entry, void *arg) {
                          // The lambda captures nothing, so unary plus can turn it into a plain
                          // function pointer; the vector travels through arg instead.
                          static_cast<std::vector<t_symbol *> *>(arg)->push_back(dictionary_entry_getkey(entry));
                      }),
                      &out);
    return out;
}

std::vector<t_symbol *> fontpanel_recentfonts() {
    t_fontpanel *x = fontpanel_current();
    return x ? fontpanel_keys(x->recent) : std::vector<t_symbol *>();
}

std::vector<t_symbol *> fontpanel_favoritefonts() {
    t_fontpanel *x = fontpanel_current();
    return x ? fontpanel_keys(x->favorite) : std::vector<t_symbol *>();
}

}  // namespace rux

using namespace rux;

// A null panel drops the name silently. The change stays in memory until fontpanel_savefontlists
// runs.
extern "C" void fontpanel_addrecentfont(t_symbol *name) {
    if (auto *x = reinterpret_cast<t_fontpanel *>(fontpanel_get())) fontpanel_addto(x->recent, name);
}

extern "C" void fontpanel_addfavoritefont(t_symbol *name) {
    if (auto *x = reinterpret_cast<t_fontpanel *>(fontpanel_get())) fontpanel_addto(x->favorite, name);
}

// Writes under the same file names that fontpanel_readlists reads, so both sides must change
// together.
extern "C" void fontpanel_savefontlists(void) {
    t_fontpanel *x = fontpanel_current();
    if (!x) return;
    if (x->recent) preferences_writedictionary(x->recent, kRecent);
    if (x->favorite) preferences_writedictionary(x->favorite, kFavorite);
}
