#include "objects/preset_least.h"

namespace rux {

void preset_initclasses() {}

}  // namespace rux
