// The one word that the menu-bar object sets and clears.
#include "objects/menubar/menubar_source.h"

namespace rux {

namespace {
t_hmenu g_source = nullptr;
}

t_hmenu menubar_sourcemenu() { return g_source; }

void menubar_setsourcemenu(t_hmenu menu) { g_source = menu; }

}  // namespace rux
