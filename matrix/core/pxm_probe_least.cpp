#include "matrix/core/pxm_probe_least.h"

namespace pxm {

void probe_show() {}

void probe_end() {}

}  // namespace pxm
