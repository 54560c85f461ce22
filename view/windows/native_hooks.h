// What the document windows do natively beyond the toolkit: menu accelerators and the items of a
// window's own menu bar run their commands for the window, menus are brought up to date before
// they open, and floating windows stand just above the document windows only while the program
// is the active application.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

#include "rux_sysmenu.h"

namespace rux {

struct t_jwind;

// A key no component of a document window took, tried as a menu accelerator: the key with its
// Control, Shift and Alt state is looked up in the accelerator table; a found item that the menu
// update leaves disabled does nothing, another runs its command for the container's window (as a
// menu choice would). True when the key named an accelerator.
bool jwind_runaccelerator(t_jwind *x, const juce::KeyPress &key);
// The table's virtual key of a toolkit key (letters as capitals, digits, F1-F24, Delete, Space,
// Tab, Return, and the punctuation keys of the US layout), 0 for one it does not list.
uint16_t jwind_virtualkey(const juce::KeyPress &key);

// A menu of a window's bar is about to open: the control object's "updatemenu" brings it up to
// date for that window (the window's bar calls this for the menu and each of its submenus; an
// accelerator of the window for the menu of its item).
void jwind_menuwillopen(t_jwind *x, t_hmenu menu);
// An item of a window's bar is highlighted: the clue window shows its command's text.
void jwind_menuhighlighted(uint32_t id);
// An item chosen from a window's own bar runs its command for the container's window.
void jwind_menucommand(t_jwind *x, uint32_t id);

// The program became active (one of its windows took the focus) or stopped being active. On a
// change from the last state seen (inactive at start), every floating window becomes topmost
// (active) or stops being topmost (inactive); floating windows keep their mutual order.
void jwind_applicationactivated(bool active);
// The last activation state seen.
bool jwind_applicationactive();
// Whether any window of the program is the active one.
bool jwind_anywindowactive();

}  // namespace rux
