#include "objects/initclasses_least.h"

extern "C" {

void menubar_initclass(void) {}

}  // extern "C"
