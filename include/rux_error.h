/* Subscription to the errors that objects post: every error posted with object_error is also
 * handed, as atoms, to each subscriber's "error" method. */
#ifndef RUX_ERROR_H
#define RUX_ERROR_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Subscribes the object (the newest subscriber hears first; twice subscribed, twice told). */
RUX_API void error_subscribe(t_object *x);
/* Removes the object's newest subscription, if any. */
RUX_API void error_unsubscribe(t_object *x);

RUX_END_DECLS

#endif
