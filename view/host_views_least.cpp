#include "view/host_views_least.h"

namespace rux {

void jweb_initclass() {}

}  // namespace rux
