// The "searchentry" box: a one-line text field that edits on a click, shows a grey hint while
// empty ("emptytext"), and tells its attached clients "searchtext" with its text on Return (and
// at every change with "output_on_keypress"); "repetitious" tells the same text again.
#pragma once

namespace ruxsearchentry {

// Registers "searchentry" in "box" (once).
void initclass();

}  // namespace ruxsearchentry
