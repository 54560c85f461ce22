// Two boxes that exercise the data view from inside a patcher: "jdatatest", a five-column table
// using every kind of client hook, and "fcb", an editable grid of numbers with a marked cell.
#pragma once

namespace rux {

// Registers "jdatatest" and "fcb" in "box"; a second call does nothing.
void jdatatest_initclass();
void fcb_initclass();

}  // namespace rux
