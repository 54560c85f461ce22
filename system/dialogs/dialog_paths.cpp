// The folders remembered per dialog key, kept across runs as "setdialogpath" messages in
// "ruxdialogpaths.txt".
#include <cstring>
#include <string>
#include <vector>

#include "rux_dialog.h"
#include "rux_path.h"
#include "rux_symbol.h"
#include "rux_textprefs.h"
#include "platform/plat_file.h"
#include "dialog.h"
#include "system/paths/path.h"
#include "system/preferences/preferences.h"

namespace {

// Keeps one folder per dialog key in memory and turns the pairs into preference messages and back.
// dialog_setkey chooses the key that later lookups use, so it must be called before the dialog.
// dialogpaths_set feeds stored messages in, and dialogpaths_write puts the list out again. Folders
// are held as path ids and become full names only when written.
struct Remembered {
    t_fourcc key;
    short path;
};

t_fourcc g_key = 0;
std::vector<Remembered> g_paths;  // in order of first use

std::string key_text(t_fourcc key) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((key >> shift) & 0xff);
        // Stops at the first space, so a key "ab" padded with two spaces is written as "ab";
        // dialogpaths_set pads it again.
        if (c == ' ') break;
        text += c;
    }
    return text;
}

}  // namespace

namespace rux {

t_fourcc dialog_getkey() { return g_key; }

void dialogpaths_remember(short path, t_fourcc key) {
    // A known key is updated in place, so each key occurs once and keeps its position.
    for (Remembered &r : g_paths)
        if (r.key == key) {
            r.path = path;
            return;
        }
    g_paths.push_back({key, path});
}

short dialogpaths_lookup(short *path) {
    for (const Remembered &r : g_paths)
        if (r.key == g_key) {
            if (path) *path = r.path;
            return 0;
        }
    return -1;
}

void dialogpaths_set(const char *fullname, const char *keytext) {
    if (!fullname || !keytext) return;
    short path = 0;
    char leaf[MAX_FILENAME_CHARS];
    // A non-empty leaf means that the name is not a folder.
    if (path_frompathname(fullname, &path, leaf) != 0 || leaf[0]) return;
    char padded[4] = {' ', ' ', ' ', ' '};
    // Shorter keys keep their padding spaces, and characters after the fourth are ignored.
    for (int i = 0; i < 4 && keytext[i]; ++i) padded[i] = keytext[i];
    dialogpaths_remember(path, FOURCC(padded[0], padded[1], padded[2], padded[3]));
}

short dialogpaths_write() {
    short folder = 0;
    if (preferences_getpath("", true, &folder) != 0) return -1;
    t_binbuf *b = textpreferences_open();
    if (!b) return -1;
    for (const Remembered &r : g_paths) {
        std::string full;
        // A folder that is gone is forgotten.
        if (!pathtable_fullname(r.path, full) || full.empty() || !plat::file_stat(full).folder) continue;
        textpreferences_add(b, "sss", gensym("setdialogpath"), gensym(key_text(r.key).c_str()),
                            gensym(full.c_str()));
    }
    return textpreferences_close(b, "ruxdialogpaths.txt", folder);
}

void dialogpaths_clear() {
    // The current key is reset too, so later dialogs remember nothing until a key is set.
    g_paths.clear();
    g_key = 0;
}

}  // namespace rux

extern "C" RUX_API void dialog_setkey(t_fourcc key) { g_key = key; }
