// The built-in runners of the cell controls' modal parts.
#include "graphics/dataview/cell_runners.h"

#include <vector>

#include "rux_dialog.h"
#include "rux_locatefile.h"
#include "rux_path.h"
#include "graphics/colour/colour_selector.h"
#include "platform/plat_text.h"
#include "view/windows/modal_editor_window.h"

namespace rux {

namespace {

// The built-in popup, colour, file and save runners ask this first and return at once without a
// display, the popup with 0 and the file and save runners with false, as if nothing had been
// chosen.
bool has_display() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

// The target area is a single pixel, so the menu opens at the given screen point. The result is
// the id of the chosen item, or 0 for none.
int builtin_popup(juce::PopupMenu &menu, juce::Point<int> screen) {
    if (!has_display()) return 0;
    return menu.showMenu(juce::PopupMenu::Options().withTargetScreenArea({screen.x, screen.y, 1, 1}));
}

void builtin_colour(ColourSelectorWithSwatches &selector, juce::Component &nextTo) {
    if (!has_display() || !nextTo.isShowing()) return;
    selector.runNextTo(nextTo);
}

// Gives false when the dialog is cancelled or a path cannot be made, and chosen is then left as it
// was.
bool builtin_file(bool folder, const t_fourcc *types, long count, juce::String &chosen) {
    if (!has_display()) return false;
    char full[MAX_PATH_CHARS];
    if (folder) {
        short path = 0;
        if (getfolder(&path) != 0) return false;
        if (path_topathname(path, "", full) != 0) return false;
        chosen = plat::juce_text(full);
        return true;
    }
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    t_fourcc type = 0;
    std::vector<t_fourcc> list(types, types + (count > 0 ? count : 0));
    if (open_dialog(name, &path, &type, list.empty() ? nullptr : list.data(), static_cast<short>(list.size())) != 0)
        return false;
    // A file the search path finds again by its name is given by its name alone.
    char found[MAX_FILENAME_CHARS];
    // The search works on a copy, so name stays as the dialog gave it for the full path below.
    std::snprintf(found, sizeof found, "%s", name);
    short foundpath = 0;
    t_fourcc foundtype = 0;
    // The folder must match too: if the search finds a file of the same name elsewhere, the bare
    // name would lead to the wrong one, and the full path is given.
    if (locatefile_extended(found, &foundpath, &foundtype, nullptr, 0) == 0 && foundpath == path) {
        chosen = plat::juce_text(name);
        return true;
    }
    if (path_topathname(path, name, full) != 0) return false;
    chosen = plat::juce_text(full);
    return true;
}

bool builtin_save(const juce::String &proposed, const t_fourcc *types, long count, juce::String &chosen) {
    if (!has_display()) return false;
    char name[MAX_FILENAME_CHARS];
    std::snprintf(name, sizeof name, "%s", proposed.toRawUTF8());
    short path = 0;
    t_fourcc type = 0;
    std::vector<t_fourcc> list(types, types + (count > 0 ? count : 0));
    if (saveasdialog_extended(name, &path, &type, list.empty() ? nullptr : list.data(), static_cast<short>(list.size())) != 0)
        return false;
    char full[MAX_PATH_CHARS];
    // The file to be saved need not exist yet, so its name is made with path_topotentialname() and
    // not, as for an opened file, with path_topathname().
    if (path_topotentialname(path, name, full, 0) != 0) return false;
    chosen = plat::juce_text(full);
    return true;
}

// An empty runner stands for the built-in one. The setters below replace these, and setting an
// empty runner brings the built-in one back.
CellPopupRunner g_popup;
CellColourRunner g_colour;
CellEditorRunner g_editor;
CellFileRunner g_file;
CellSaveRunner g_save;
bool g_colouropen = false;

}  // namespace

void cell_setpopuprunner(CellPopupRunner runner) { g_popup = std::move(runner); }
void cell_setcolourrunner(CellColourRunner runner) { g_colour = std::move(runner); }
void cell_seteditorrunner(CellEditorRunner runner) { g_editor = std::move(runner); }
void cell_setfilerunner(CellFileRunner runner) { g_file = std::move(runner); }
void cell_setsaverunner(CellSaveRunner runner) { g_save = std::move(runner); }

// The caller's members may be gone when this returns, since a modal run lets other events through;
// the cell controls check for that themselves.
int cell_runpopup(juce::PopupMenu &menu, juce::Point<int> screen) {
    return g_popup ? g_popup(menu, screen) : builtin_popup(menu, screen);
}

void cell_runcolour(ColourSelectorWithSwatches &selector, juce::Component &nextTo) {
    // The flag is cleared however the run ends.
    struct Open {
        Open() { g_colouropen = true; }
        ~Open() { g_colouropen = false; }
    } open;
    if (g_colour)
        g_colour(selector, nextTo);
    else
        builtin_colour(selector, nextTo);
}

// text is both the starting text and the result, and it counts only when true is returned.
bool cell_runeditor(juce::Component *nextTo, const juce::String &title, juce::String &text) {
    return g_editor ? g_editor(nextTo, title, text) : ModalEditorWindow::run(nextTo, title, text);
}

bool cell_runfile(bool folder, const t_fourcc *types, long count, juce::String &chosen) {
    return g_file ? g_file(folder, types, count, chosen) : builtin_file(folder, types, count, chosen);
}

bool cell_runsave(const juce::String &proposed, const t_fourcc *types, long count, juce::String &chosen) {
    return g_save ? g_save(proposed, types, count, chosen) : builtin_save(proposed, types, count, chosen);
}

// True only while cell_runcolour() is running, whichever runner it uses.
bool cell_colourselectoropen() { return g_colouropen; }

}  // namespace rux
