// Views that are not built yet: a patcher view in a host window ("livewind"), the web browser box
// ("jweb") and the popup patcher holder ("jpatcherholder"). Their registrations stand at their
// place in the start-up order and register nothing for now.
#pragma once

namespace rux {

void livewind_initclass();
void jweb_initclass();
void jpatcherholder_initclass();

}  // namespace rux
