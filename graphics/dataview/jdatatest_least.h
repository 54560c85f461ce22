// The data-view test box is not built yet: its registration stands at its place in the start-up
// order and registers nothing for now.
#pragma once

namespace rux {

void jdatatest_initclass();

}  // namespace rux
