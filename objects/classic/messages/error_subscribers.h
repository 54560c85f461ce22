// The error subscribers, as posting sees them.
#pragma once

#include "rux_types.h"

namespace rux {
// Hands an error posted by `poster` (or by no object) to every subscriber: the words of the
// text, after the poster's post name and ":" when there is a poster.
void error_notifysubscribers(t_object *poster, const char *text);
// The number of subscriptions.
long error_subscribercount();
}  // namespace rux
