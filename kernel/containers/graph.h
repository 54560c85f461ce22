// Internals of the multigraph classes.
#pragma once

#include "rux_graph.h"

namespace rux {

// Registers "multinode", "multiedge" and "graph" in "nobox" (start-up).
void graph_initclasses();
t_class *multinode_class();
t_class *multiedge_class();
t_class *multigraph_class();

// Frees a payload as its item flags say.
void graph_freepayload(void *payload, long flags);

}  // namespace rux
