// What the cell controls run modally: popup menus, the colour selector, the modal text editor
// and the file choosers (the colour selector's save chooser among them). Each goes through a replaceable runner, so tests (and a program without
// a display) can answer them; an empty function restores the built-in one.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "rux_fileformat.h"

class ColourSelectorWithSwatches;

namespace rux {

// Shows the menu at the screen point; the chosen item id, 0 for none.
using CellPopupRunner = std::function<int(juce::PopupMenu &menu, juce::Point<int> screen)>;
// Runs the selector modally next to the component; the selector announces every change of its
// colour to its change listeners while it runs.
using CellColourRunner = std::function<void(ColourSelectorWithSwatches &selector, juce::Component &nextTo)>;
// Runs the modal text editor beside the component with the title on the text; true with the new
// text when confirmed.
using CellEditorRunner = std::function<bool(juce::Component *nextTo, const juce::String &title, juce::String &text)>;
// Chooses a folder (`folder` set) or a file of the types; true with the full name chosen.
using CellFileRunner = std::function<bool(bool folder, const t_fourcc *types, long count, juce::String &chosen)>;
// Chooses a file to write, proposing the name; true with the full name chosen.
using CellSaveRunner =
    std::function<bool(const juce::String &proposed, const t_fourcc *types, long count, juce::String &chosen)>;

void cell_setpopuprunner(CellPopupRunner runner);
void cell_setcolourrunner(CellColourRunner runner);
void cell_seteditorrunner(CellEditorRunner runner);
void cell_setfilerunner(CellFileRunner runner);
void cell_setsaverunner(CellSaveRunner runner);

int cell_runpopup(juce::PopupMenu &menu, juce::Point<int> screen);
void cell_runcolour(ColourSelectorWithSwatches &selector, juce::Component &nextTo);
bool cell_runeditor(juce::Component *nextTo, const juce::String &title, juce::String &text);
bool cell_runfile(bool folder, const t_fourcc *types, long count, juce::String &chosen);
bool cell_runsave(const juce::String &proposed, const t_fourcc *types, long count, juce::String &chosen);

// Whether a colour selector opened by a cell is running now (process-wide).
bool cell_colourselectoropen();

}  // namespace rux
