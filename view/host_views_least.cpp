/*
 * Passes the start-up call for the browser box to jweb_register.
 */
#include "view/host_views_least.h"

#include "view/web/jweb.h"

namespace rux {

void jweb_initclass() { jweb_register(); }

}  // namespace rux
