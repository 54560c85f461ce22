#include "patcher/bpatcher_least.h"

namespace rux {

void bpatcher_initclasses() {}

}  // namespace rux
