/*
 * Supplies an empty initialiser, so calling it changes no state.
 */
#include "graphics/dataview/jdatatest_least.h"

namespace rux {

void jdatatest_initclass() {}

}  // namespace rux
