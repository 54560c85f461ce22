/*
 * Defines the jgraphics_tester class initialiser, whose body is empty.
 */
#include "graphics/jgraphics_tester.h"

namespace rux {

void jgraphics_tester_initclass() {}

}  // namespace rux
