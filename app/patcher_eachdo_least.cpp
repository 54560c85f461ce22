// Patchers live in windows, and no window holds a patcher yet: the visit finds none.
#include "app/patcher_eachdo_least.h"

extern "C" void patcher_eachdo(t_method, void *) {}
