// A* search over an implicit grid of integer points (the patch-cord router's path finder). The
// owner object may supply the costs: "movementcost" (search, from node, x, y, direction) and
// "heuristiccost" (search, x, y), both answering a long; without them a diagonal step costs 14
// per unit, a straight step 10 per unit, and the estimate is 10 times the Manhattan distance.
#pragma once

#include <vector>

#include "rux_types.h"
#include "rux_object.h"

struct t_astarnode {
    t_object ob;
    t_astarnode *parent;
    int32_t direction;  // 0 to 7: the step that reached the node
    int32_t x;
    int32_t y;
    int32_t f;  // g + h
    int32_t g;  // cost from the start
    int32_t h;  // estimate to the goal
};

struct t_astar {
    t_object ob;
    t_object *owner;
    t_linklist *open;          // open nodes by rising f
    t_hashtab *opentable;      // open nodes by point key
    t_hashtab *closedtable;    // closed nodes by point key
    int32_t unused1;
    int32_t unused2;
    int32_t startx;
    int32_t starty;
    int32_t goalx;
    int32_t goaly;
    int32_t orthogonal;        // only steps 1, 3, 5 and 7 when set
    int32_t timelimit;         // milliseconds
    std::vector<t_astarnode *> *made;  // every node of the last search, freed with the search
};

namespace rux {

// Registers "astar" and "astarnode" in "nobox" (start-up).
void astar_initclasses();

// The table key of a point: (y << 16) + (x & 0xFFFF) as a 32-bit value.
int32_t astar_pointkey(int32_t x, int32_t y);

}  // namespace rux

t_astar *astar_new(t_object *owner, long timelimit);
// 0 when the goal was reached, -1 when no path exists or time ran out.
long astar_search(t_astar *x, long startx, long starty, long goalx, long goaly);
// When the last search reached the goal: a new array (sysmem_newptr, the caller frees it) of
// (x, y) pairs from the start to the goal in *path and their number in *count; otherwise *count
// is 0 and *path null. Answers -1 in both cases: callers go by the count.
long astar_getpath(t_astar *x, int32_t **path, long *count);
