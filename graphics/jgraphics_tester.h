// "jgraphics_tester": a box that exercises the drawing interface. It holds a transform, a
// pattern with its own matrix, gradient colour stops and one of thirty fixed drawings (or a
// loaded image or picture), and paints them into itself.
#pragma once

namespace rux {

// Registers "jgraphics_tester" in "box"; a second call does nothing.
void jgraphics_tester_initclass();

}  // namespace rux
