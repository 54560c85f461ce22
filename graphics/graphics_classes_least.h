// Classes of the graphics layer that are not built yet: the mgraphics message interface and the
// graphics test box. Their registrations stand at their place in the start-up order and register
// nothing for now.
#pragma once

namespace rux {

void mgraphics_initclass();
void jgraphics_tester_initclass();

}  // namespace rux
