// A library without the entry point "main".
#include "ext_common.h"

extern "C" __attribute__((visibility("default"))) int nomain_something(void) { return 1; }
