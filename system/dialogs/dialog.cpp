// The open and save dialogs and the folder chooser: the caller's type list becomes the list of
// types offered, the remembered folder of the dialog key the initial folder, and the choice a
// file name, a path id and a file type.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "rux_dialog.h"
#include "rux_path.h"
#include "rux_post.h"
#include "rux_textprefs.h"
#include "platform/plat_file.h"
#include "dialog.h"
#include "system/files/fileformat.h"
#include "system/paths/path.h"
#include "system/info/post.h"

namespace {

// Runs the open, save and folder dialogs in one shape: the caller's types become filters, the
// chooser yields a full path, and that path is split into a file name and a path id. Prompts, the
// save folder and the selected type are set beforehand through setters and held in file-wide
// variables that the next dialog reads. The save folder and selected type serve one save dialog
// and are then cleared, while prompts stay until replaced. The open and save dialogs record the
// chosen folder under the current dialog key. Nothing here locks the shared variables.
std::string g_openprompt, g_saveprompt, g_openmessage, g_savemessage;
bool g_hasopenprompt = false, g_hassaveprompt = false;
short g_savefolder = 0;
t_fourcc g_selectedtype = 0;
short g_autoextension = 1;

const t_fourcc kText = FOURCC('T', 'E', 'X', 'T');
const t_fourcc kBinary = FOURCC('r', 'u', 'x', 'b');

// The full name of a folder that still exists, or "".
std::string existing_folder(short path) {
    // An id that no longer resolves and a folder deleted since both give "", which leaves the
    // request without an initial folder.
    std::string full;
    if (!rux::pathtable_fullname(path, full) || !plat::file_stat(full).folder) return std::string();
    return full;
}

std::string remembered_folder() {
    short path = 0;
    // A key of 0 means that no key is set, so the lookup is skipped.
    if (!rux::dialog_getkey() || rux::dialogpaths_lookup(&path) != 0) return std::string();
    return existing_folder(path);
}

void remember(short path) {
    // With no key set, the chosen folder is not recorded at all.
    if (t_fourcc key = rux::dialog_getkey()) rux::dialogpaths_remember(path, key);
}

std::string selected_pattern(const std::vector<rux::DialogFilter> &filters, long index) {
    // The index is 1-based, and one outside the list falls back to the first entry. The list must
    // not be empty; dialog_makefilters ensures that by always adding "All Files" first.
    if (index < 1 || static_cast<size_t>(index) > filters.size()) return filters.front().pattern;
    return filters[static_cast<size_t>(index) - 1].pattern;
}

// The registered suffix of the name for one of the types, without its dot, or "".
std::string default_extension(const char *name, const t_fourcc *types, long count) {
    size_t len = std::strlen(name);
    for (const rux::DialogFormat &f : rux::dialog_formats()) {
        // The suffix must be shorter than the name, so ".txt" alone does not count as having an
        // extension, and the pointer arithmetic below stays inside the name. For "a.txt" the
        // comparison starts at 5 - 4 = 1 and the result is "txt".
        if (!rux::typelist_contains(count, types, f.type) || f.suffix.size() >= len) continue;
        if (strcasecmp(name + len - f.suffix.size(), f.suffix.c_str()) == 0) return f.suffix.substr(1);
    }
    return std::string();
}

std::string leaf_of(const std::string &full) {
    size_t slash = full.find_last_of('/');
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

// Says so, naming the folder, when the folder of a file chosen to be saved is missing or is no
// folder (a chooser may move into a folder that does not exist); false when it is a folder.
bool folder_refused(const std::string &chosen) {
    const size_t slash = chosen.find_last_of('/');
    // A file directly under the root has its slash at 0 and would leave an empty folder name.
    // False lets the caller post its general message instead.
    if (slash == std::string::npos || slash == 0) return false;
    const std::string folder = chosen.substr(0, slash);
    const plat::FileStat st = plat::file_stat(folder);
    if (st.folder) return false;
    error("%s: %s", folder.c_str(), st.exists ? "not a folder" : "no such folder");
    return true;
}

char *store(std::string &slot, bool &has, const char *text) {
    // Null clears the setting, while an empty text still counts as set. The returned pointer
    // refers to the stored string itself, so it holds only until the next call for the same slot.
    has = text != nullptr;
    slot = text ? text : "";
    return has ? slot.data() : nullptr;
}

}  // namespace

namespace rux {
// The option "savedialogshowsfilelocation" (a preference bound to this variable).
char g_savedialogshowsfilelocation = 0;
}  // namespace rux

extern "C" {

// Returns 0 on a choice and 1 otherwise; on 1 the caller's name, path and type are left as they
// were. The name buffer must hold MAX_FILENAME_CHARS.
RUX_API short open_dialog(char *name, short *path, t_fourcc *type, t_fourcc *types, short ntypes) {
    if (!name || !path) return 1;
    long count = types ? ntypes : 0;
    // The preselected type is the caller's incoming type if there is a type pointer, else the
    // first of the list, else 0.
    t_fourcc select = type ? *type : (count > 0 ? types[0] : 0);
    std::vector<rux::DialogFilter> filters = rux::dialog_makefilters(rux::dialog_formats(), types, count, true);
    rux::ChooserRequest request;
    request.kind = rux::ChooserKind::Open;
    request.title = g_hasopenprompt ? g_openprompt : std::string();
    request.folder = remembered_folder();
    request.pattern = selected_pattern(filters, rux::dialog_filterindex(types, count, select));
    std::string chosen;
    rux::ChooserResult result = rux::dialog_runchooser(request, chosen);
    if (result != rux::ChooserResult::Chosen) {
        // Cancelling is silent; only a chooser that could not run is reported, though both return
        // 1.
        if (result == rux::ChooserResult::Failed) post("Error in file open dialog!\n");
        return 1;
    }
    char leaf[MAX_FILENAME_CHARS];
    short folder = 0;
    // An empty leaf means that the path names no file, so it counts as an error.
    if (path_frompathname(chosen.c_str(), &folder, leaf) != 0 || !leaf[0]) {
        post("Error in file open dialog!\n");
        return 1;
    }
    if (type) {
        if (count > 0) fileformat_gettype(type, leaf, folder, types, count, 1);
        else fileformat_gettype(type, leaf, folder, nullptr, 0, 0);
    }
    strncpy_zero(name, leaf, MAX_FILENAME_CHARS);
    *path = folder;
    remember(folder);
    return 0;
}

RUX_API short saveasdialog_extended(char *name, short *path, t_fourcc *type, t_fourcc *types, short ntypes) {
    if (!name || !path) return 1;
    // Without a type list the dialog offers text alone: it calls itself once with a list of one
    // type. The local variable stands in for a missing type pointer, as the type is written before
    // the call.
    if (!types || ntypes <= 0) {
        t_fourcc text = kText;
        t_fourcc selected = kText;
        if (!type) type = &selected;
        *type = kText;
        return saveasdialog_extended(name, path, type, &text, 1) ? 1 : 0;
    }
    long count = ntypes;
    t_fourcc select = types[0];
    // A type set through saveas_setselectedtype wins over the caller's type, which wins over the
    // first of the list. It is cleared at once, so even a cancelled dialog uses it up.
    if (g_selectedtype) {
        select = g_selectedtype;
        g_selectedtype = 0;
    } else if (type && *type) {
        select = *type;
    }
    std::vector<rux::DialogFilter> filters = rux::dialog_makefilters(rux::dialog_formats(), types, count, false);
    rux::ChooserRequest request;
    request.kind = rux::ChooserKind::Save;
    request.title = g_hassaveprompt ? g_saveprompt : std::string();
    // A folder given through saveasdialog_pathset goes before the remembered one. If it no longer
    // exists the request has no folder; the remembered one is not tried.
    request.folder = g_savefolder ? existing_folder(g_savefolder) : remembered_folder();
    g_savefolder = 0;
    char proposed[MAX_FILENAME_CHARS];
    // The name is both input and output: its incoming text is the proposal, copied here so that
    // the caller's buffer changes only on success.
    strncpy_zero(proposed, name, sizeof(proposed));
    request.proposed = proposed;
    request.pattern = selected_pattern(filters, rux::dialog_filterindex(types, count, select));
    // Taken from the proposed name before the dialog runs, so that a proposal "a.txt" can make a
    // newly typed "b" end in ".txt" too.
    std::string defext = default_extension(proposed, types, count);
    std::string chosen;
    rux::ChooserResult result = rux::dialog_runchooser(request, chosen);
    if (result != rux::ChooserResult::Chosen) {
        if (result == rux::ChooserResult::Failed) post("Error in save dialog!\n");
        return 1;
    }
    // A name typed without an extension gets the one of the selected type.
    std::string leafname = leaf_of(chosen);
    // Only the leaf is tested, since a dot in a folder name says nothing about the file. For
    // "/x/song" the first 7 - 4 = 3 characters, "/x/", are kept and the completed leaf is put
    // after them.
    if (leafname.find('.') == std::string::npos) {
        std::string typed = rux::dialog_retype(leafname, request.pattern, filters, defext);
        chosen = chosen.substr(0, chosen.size() - leafname.size()) + typed;
    }
    char leaf[MAX_FILENAME_CHARS];
    short folder = 0;
    // The file may not exist yet, hence the call for potential path names rather than the one
    // open_dialog uses.
    if (path_frompotentialpathname(chosen.c_str(), &folder, leaf) != 0 || !leaf[0]) {
        if (!folder_refused(chosen)) post("Error in save dialog!\n");
        return 1;
    }
    // A leaf still without a dot has no suffix to judge by, so the type keeps its incoming value.
    if (type && std::strchr(leaf, '.')) fileformat_gettype(type, leaf, folder, types, count, 0);
    strncpy_zero(name, leaf, MAX_FILENAME_CHARS);
    *path = folder;
    remember(folder);
    return 0;
}

// A null binary pointer offers text only, by passing the list from its second element with a count
// of 1. Otherwise both types are offered, a non-zero value preselects the binary one, and success
// writes back 2 for binary or 0 for any other type.
RUX_API short saveas_dialog(char *name, short *path, short *binary) {
    t_fourcc types[2] = {kBinary, kText};
    t_fourcc type = binary && *binary ? kBinary : kText;
    short r = binary ? saveasdialog_extended(name, path, &type, types, 2)
                     : saveasdialog_extended(name, path, &type, types + 1, 1);
    if (r == 0 && binary) *binary = type == kBinary ? 2 : 0;
    return r;
}

RUX_API short getfolder(short *path) {
    if (!path) return -1;
    rux::ChooserRequest request;
    request.kind = rux::ChooserKind::Folder;
    std::string chosen;
    short folder = 0;
    char leaf[MAX_FILENAME_CHARS];
    // The choice must resolve with an empty leaf, which shows that it is a folder and not a file.
    // Unlike in the other dialogs, failure also writes 0 to the path.
    if (rux::dialog_runchooser(request, chosen) != rux::ChooserResult::Chosen ||
        path_frompathname(chosen.c_str(), &folder, leaf) != 0 || leaf[0]) {
        *path = 0;
        return -1;
    }
    *path = folder;
    return 0;
}

RUX_API void saveasdialog_pathset(short path, short force) {
    // Without force the folder is taken only when the preference is on; otherwise the call changes
    // nothing. A path of 0 withdraws an earlier folder.
    if (force || rux::g_savedialogshowsfilelocation) g_savefolder = path;
}

RUX_API char *open_promptset(const char *text) { return store(g_openprompt, g_hasopenprompt, text); }
RUX_API char *saveas_promptset(const char *text) { return store(g_saveprompt, g_hassaveprompt, text); }

RUX_API char *open_messageset(const char *text) {
    bool has = false;
    return store(g_openmessage, has, text);
}

RUX_API char *saveas_messageset(const char *text) {
    bool has = false;
    return store(g_savemessage, has, text);
}

RUX_API short saveas_autoextension(short value) {
    g_autoextension = value;
    return g_autoextension;
}

RUX_API t_fourcc saveas_setselectedtype(t_fourcc type) {
    g_selectedtype = type;
    return type;
}

RUX_API short file_getfsspec_from_elaboratedname(void) {
    post_bug("file_getfsspec_from_elaboratedname: no longer supported");
    return -1;
}

RUX_API short file_getelaboratedname_from_fsspec(void) {
    post_bug("file_getelaboratedname_from_fsspec: no longer supported");
    return -1;
}

}  // extern "C"
