// Least forms of the window services that the preferences call: there are no top-level
// windows and no system window animation to switch yet.
#include "app/rux_control.h"

extern "C" {

void main_setwindowanimation(void) {}

void toplevelwindows_refresh(void) {}

}  // extern "C"
