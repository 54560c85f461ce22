// Visiting every patcher of every window.
#pragma once

#include "rux_object.h"

extern "C" {
// Calls fn(patcher, arg) once for every patcher of every window. There are no patcher windows
// yet, so nothing is visited.
void patcher_eachdo(t_method fn, void *arg);
}
