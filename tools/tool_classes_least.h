// Registrations of the tool windows at their place in the start-up order. The inspector family
// ("objectlist", "inspector", "attreditor", "inspectorcontroller", "singleinspector", "symobj"),
// the documentation window ("docwindow", tools/docwindow/docwindow.h) and the watchpoint family
// ("wiretap", "tapdisplay", "tapviewer", "tapcontroller" and "history").
#pragma once

namespace rux {

void inspector_initclasses();
void watchpoint_initclasses();
void docwindow_initclass();

}  // namespace rux
