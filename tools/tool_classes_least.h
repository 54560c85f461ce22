// Registrations of the tool windows at their place in the start-up order. The inspector family
// ("objectlist", "inspector", "attreditor", "inspectorcontroller", "singleinspector", "symobj")
// and the documentation window ("docwindow") are not built yet and register nothing for now; the
// watchpoint family is "wiretap", "tapdisplay", "tapviewer", "tapcontroller" and "history".
#pragma once

namespace rux {

void inspector_initclasses();
void watchpoint_initclasses();
void docwindow_initclass();

}  // namespace rux
