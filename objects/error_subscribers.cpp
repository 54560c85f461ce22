#include "objects/error_subscribers.h"

// Subscribing needs the error object, which this build does not have: there are never any
// subscribers to tell.
void error_notifysubscribers(t_object *, const char *) {}
