/* Connections: named channels with one server and a chain of clients, over which the server
 * sends messages to all clients. The clients carry their own link field; the link function
 * that the clients' side supplies walks the chain:
 *     next = link (client, &slot)
 * answers the client after the given one (null at the end) and stores in slot the address of
 * the given client's link field. A new client's link field must be null.
 * Clients are sent "freeserver" and "newserver" as method calls (client, server, 0), found with
 * getfn; clients are only told anything when the connection has a link function. */
#ifndef RUX_CONNECTION_H
#define RUX_CONNECTION_H

#include "rux_types.h"

RUX_BEGIN_DECLS

typedef void *(*t_connection_link)(void *client, void ***slot);

/* Makes the object the server of the channel; answers the connection. */
RUX_API void *connection_server(t_object *x, t_symbol *name);
/* Adds the object as a client. Answers the current server (null when none), or (void *)-1
 * without change when the server's class name is not `classname`. */
RUX_API void *connection_client(t_object *x, t_symbol *name, t_symbol *classname, t_connection_link link);
/* From the server only: every client gets selector (client, server, arg), in chain order. */
RUX_API void connection_send(t_object *x, t_symbol *name, t_symbol *selector, void *arg);
/* The server leaves (freeing an empty connection) or a client leaves the chain. */
RUX_API void connection_delete(t_object *x, t_symbol *name);

RUX_END_DECLS

#endif
