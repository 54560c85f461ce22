// The preset objects ("preset", "preobj", "vpreset") are not built yet: their registration stands
// at its place in the start-up order and registers nothing for now.
#pragma once

namespace rux {

void preset_initclasses();

}  // namespace rux
