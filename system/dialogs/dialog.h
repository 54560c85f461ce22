// The file dialogs' internals: remembered folders, the type filters offered by a dialog, and
// the toolkit's chooser behind them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rux_fileformat.h"
#include "rux_types.h"

namespace rux {

// ---- remembered folders ----
t_fourcc dialog_getkey();
// Remembers the folder under the key (replacing an earlier folder of that key).
void dialogpaths_remember(short path, t_fourcc key);
// The folder remembered for the current key: 0 with it, -1 (nothing written) when none.
short dialogpaths_lookup(short *path);
// "setdialogpath" (key text, full folder name): a name that does not resolve is ignored.
void dialogpaths_set(const char *fullname, const char *keytext);
// Writes "ruxdialogpaths.txt" into the preferences folder (quit): 0, or non-zero when the
// folder is missing or the file could not be written.
short dialogpaths_write();
// Forgets every remembered folder (tests).
void dialogpaths_clear();

// ---- types and filters ----
// 1 when the count is 0 or less or the type is in the list.
bool typelist_contains(long count, const t_fourcc *types, t_fourcc type);

// One registration of a suffix for a type, in registry order.
struct DialogFormat {
    std::string suffix;       // with its leading dot
    t_fourcc type;
    std::string description;  // empty when none
};
// The registrations of the file-format registry.
std::vector<DialogFormat> dialog_formats();

// One entry of a dialog's list of types: its description and its patterns ("*.a;*.b").
struct DialogFilter {
    std::string description;
    std::string pattern;
};
// The entries offered for the types: "All Files (*.*)" first, then with `alldocs` one entry for
// every listed suffix, then one entry per type that has a registered suffix.
std::vector<DialogFilter> dialog_makefilters(const std::vector<DialogFormat> &formats, const t_fourcc *types,
                                             long count, bool alldocs);
// The 1-based index of the entry selected for `select` (the "All Documents" entry not counted).
long dialog_filterindex(const t_fourcc *types, long count, t_fourcc select);
// The name after the save dialog's type changed to the entry with `pattern`, as the dialog's
// type-change hook makes it: an extension that the new pattern lacks but another pattern has
// is removed, and the new extension (`defext` when the pattern has it, else the pattern's
// first) appended. The name is unchanged when the new pattern is "*.*" or already fits.
std::string dialog_retype(const std::string &name, const std::string &pattern,
                          const std::vector<DialogFilter> &filters, const std::string &defext);

// ---- the toolkit's chooser ----
enum class ChooserKind { Open, Save, Folder };
enum class ChooserResult { Chosen, Cancelled, Failed };
struct ChooserRequest {
    ChooserKind kind = ChooserKind::Open;
    std::string title;        // empty: the chooser's own
    std::string folder;       // initial folder (full name), may be empty
    std::string proposed;     // proposed file name (save)
    std::string pattern;      // the patterns of the selected entry
};
// Shows the chooser modally; the full name of the choice in `chosen`. Failed when it cannot be
// shown (no display, not on the toolkit's message thread).
ChooserResult dialog_runchooser(const ChooserRequest &request, std::string &chosen);
// Answers the choosers in place of the user (tests); null shows them again.
using ChooserAnswerer = std::function<ChooserResult(const ChooserRequest &request, std::string &chosen)>;
void dialog_setchooseranswerer(ChooserAnswerer answerer);

}  // namespace rux

extern "C" {
// The type of a file by its name, without looking at its contents (collective entries: the
// type recorded in the collective): 0 when the name has a suffix (the type is 0 when the suffix
// is not registered) or the collective holds the entry; 1 when the name has no suffix or the
// entry is missing.
short fileformat_typeinpath(short path, const char *name, t_fourcc *type);
}
