#include "view/host_views_least.h"

namespace rux {

void livewind_initclass() {}
void jweb_initclass() {}

}  // namespace rux
