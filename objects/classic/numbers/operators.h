// The seventeen binary operator objects ("+", "-", ... ">>"): an int class for each and a float
// class for eleven of them, all built at start-up.
#pragma once

#include "rux_object.h"
#include "rux_types.h"

extern "C" {
// Builds the 17 int and 11 float operator classes (start-up).
void operator_initclasses(void);
}

namespace rux {
// The constructors entered in the classic object table, in table order: "+", "-", "*", "/",
// ">", ">=", "<", "<=", "==", "!=", "&", "|", "&&", "||", "%", "<<", ">>".
constexpr int kOperatorCount = 17;
const char *operator_name(int index);
t_method operator_constructor(int index);
}  // namespace rux
