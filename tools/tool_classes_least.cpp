#include "tools/tool_classes_least.h"

#include "tools/inspector/inspector.h"
#include "tools/wiretap_least.h"

namespace rux {

void inspector_initclasses() { inspector_initclass(); }
// "tapdisplay", "tapviewer", "tapcontroller" and "history" join "wiretap" when they are built.
void watchpoint_initclasses() { wiretap_initclass(); }
void docwindow_initclass() {}

}  // namespace rux
