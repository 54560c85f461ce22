#include "objects/initclasses_least.h"

extern "C" {

void key_initclass(void) {}
void keyup_initclass(void) {}
void menubar_initclass(void) {}

}  // extern "C"
