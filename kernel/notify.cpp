// Notification of attached clients.
#include "rux_notify.h"

// Clients attach through registration, which this build does not have: no object has
// listeners to tell yet.
extern "C" RUX_API t_rux_err object_notify(void *, t_symbol *, void *) { return RUX_ERR_NONE; }
