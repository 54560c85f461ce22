// No document window carries a menu bar of its own, so there is no bar to fit.
#include "view/jwind_least.h"

extern "C" void jwind_fitmenubar(void *, long, long) {}
