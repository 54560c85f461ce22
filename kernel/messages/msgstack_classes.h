// The classes of message-stack tracing and the small object queries they share.
#pragma once

#include "rux_msgstack.h"

namespace rux {

t_class *msg_stack_class();
t_class *msg_stack_node_class();
t_class *msg_stack_stats_class();

// The patcher of an object: its obex entry "#P", else its attribute "patcher"; null when none.
t_object *msg_stack_patcherof(t_object *x);
// An object-valued or long-valued attribute read by name (null or 0 when missing).
t_object *msg_stack_attr_obj(void *x, t_symbol *name);
long msg_stack_attr_long(void *x, t_symbol *name);

}  // namespace rux
