/*
 * Keeps two flags, both true at the start, and answers false for any index but 0 or 1.
 */
#include "menu_editswitches.h"

namespace rux {

namespace {
bool g_switches[2] = {true, true};
}

void menu_seteditswitches(bool first, bool second) {
    g_switches[0] = first;
    g_switches[1] = second;
}

bool menu_editswitch(int which) { return which >= 0 && which < 2 && g_switches[which]; }

}  // namespace rux
