/*
 * Gives the shared construction flag its one definition, starting at zero.
 */
#include "patcher/newobj.h"

extern "C" {
char newobj_constructing = 0;
}
