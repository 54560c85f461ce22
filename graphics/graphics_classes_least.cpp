/*
 * Empty bodies let start-up call both functions without any effect.
 */
#include "graphics/graphics_classes_least.h"

namespace rux {

void mgraphics_initclass() {}
void jgraphics_tester_initclass() {}

}  // namespace rux
