// The font table (numbers of fonts in older patcher files, and their names) and the two font
// map lists that the control object's font map messages fill.
#pragma once

#include <cstdint>
#include <vector>

#include "rux_types.h"

namespace rux {

// Has the built-in list of fonts registered when the table is first used (once; nothing when
// the table already holds entries).
void fonttable_init();
// Whether the built-in list has been registered (tests).
bool fonttable_builtinsregistered();
// Forgets every entry and the built-in list (tests).
void fonttable_reset_fortests();
// Registers a font under its number and its name (lower-cased): a later registration of the
// same number or name replaces the earlier one. Answers 0.
long fonttable_add(int16_t number, t_symbol *name);
// The name registered for the number, or null when none is.
t_symbol *fonttable_name(int16_t number);
// The number registered for the name, whatever its case; -1 when none is.
int16_t fonttable_number(t_symbol *name);

// One entry of a font map list.
struct FontMapEntry {
    t_symbol *from;
    t_symbol *to;
    bool generic;
};
// Makes the font map and the save font map (start-up; once).
void fontmap_init();
// "fontmap"/"genericfontmap": replaces the to-name of the entry for `from` (its flag stays),
// else appends an entry. "savefontmap"/"genericsavefontmap" always append.
void fontmap_add(t_symbol *from, t_symbol *to, bool generic);
void fontmap_addsave(t_symbol *from, t_symbol *to, bool generic);
// The font map's to-name for the name, or null when it maps nothing.
t_symbol *fontmap_lookup(t_symbol *from);
// A copy of the font map, or of the save font map (tests).
std::vector<FontMapEntry> fontmap_entries(bool save);
// Empties both lists (tests).
void fontmap_reset_fortests();

}  // namespace rux
