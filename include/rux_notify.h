/* Registration of objects by name, attachment of clients and notification. */
#ifndef RUX_NOTIFY_H
#define RUX_NOTIFY_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Tells the clients attached to the object (and the object itself when it attached to itself)
 * the message, with data. */
RUX_API t_rux_err object_notify(void *x, t_symbol *s, void *data);

RUX_END_DECLS

#endif
