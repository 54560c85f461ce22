/* Registration of objects by name, attachment of clients and notification. */
#ifndef RUX_NOTIFY_H
#define RUX_NOTIFY_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Registers the object under a name in a namespace; answers the object that now holds the name
 * (another object of the same class when the name was taken), or null. */
RUX_API void *object_register(t_symbol *name_space, t_symbol *s, void *x);
RUX_API t_rux_err object_unregister(void *x);
RUX_API void *object_findregistered(t_symbol *name_space, t_symbol *s);
RUX_API t_rux_err object_findregisteredbyptr(t_symbol **name_space, t_symbol **s, void *x);
RUX_API t_hashtab *reg_object_namespace_lookup(t_symbol *name_space);

RUX_API void *object_attach(t_symbol *name_space, t_symbol *s, void *client);
RUX_API t_rux_err object_detach(t_symbol *name_space, t_symbol *s, void *client);
RUX_API t_rux_err object_attach_byptr(void *client, void *registeredobject);
RUX_API t_rux_err object_attach_byptr_register(void *client, void *object, t_symbol *name_space);
RUX_API t_rux_err object_detach_byptr(void *client, void *registeredobject);

/* Tells the clients attached to the object (and the object itself when it attached to itself)
 * the message, with data; each client's "notify" method gets (client, sender's registered
 * name, message, sender, data). */
RUX_API t_rux_err object_notify(void *x, t_symbol *s, void *data);

/* A new name of the form u followed by nine digits. */
RUX_API t_symbol *symbol_unique(void);

RUX_END_DECLS

#endif
