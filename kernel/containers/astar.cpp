// A* search: the open list ordered by f (newest first among equals), open and closed tables by
// point, costs from the owner's methods or the defaults, and a time limit.
#include "astar.h"

#include <climits>
#include <cstdlib>
#include <mutex>

#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "platform/threads/plat_clock.h"

namespace rux {

namespace {

// The search runs over grid points that become nodes only when reached. astar_search takes the
// open node with the lowest f, closes it and prices its neighbours, until the goal is taken, no
// open node is left or time runs out. The parent links then give astar_getpath its route, which
// has to be read before the next search, because reset frees the nodes. An open node stands both
// in the list, for order, and in the open table, for finding it by point, so the two must change
// together.
constexpr long kTableSlots = 997;
// The index is the direction stored in a node and passed to "movementcost". Even directions are
// diagonal and odd ones straight: 0 is (-1, -1), 1 is (0, -1), 3 is (1, 0). Reordering the entries
// would break kOrthogonal, which picks the odd ones.
constexpr int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

t_class *g_astar = nullptr;
t_class *g_node = nullptr;
std::once_flag g_once;

using MoveCost = void *(*)(t_astar *, t_astarnode *, long, long, long);
using Estimate = void *(*)(t_astar *, long, long);

// The key is a number carried in a symbol pointer and must never be dereferenced.
t_symbol *key_of(int32_t x, int32_t y) {
    return reinterpret_cast<t_symbol *>(static_cast<intptr_t>(astar_pointkey(x, y)));
}

t_astarnode *lookup(t_hashtab *table, int32_t x, int32_t y) {
    t_object *found = nullptr;
    hashtab_lookup(table, key_of(x, y), &found);
    return reinterpret_cast<t_astarnode *>(found);
}

// x->made owns the nodes; a table must only refer to them, since reset frees each one through that
// vector.
void store(t_hashtab *table, t_astarnode *n) {
    hashtab_storeflags(table, key_of(n->x, n->y), &n->ob, ITEM_FLAG_REFERENCE | ITEM_FLAG_SILENT);
}

// For one step this gives 14 on a diagonal and 10 on a straight, close to the ratio of the square
// root of 2 to 1 without leaving integers.
long default_movementcost(const t_astarnode *from, long x, long y) {
    const long dx = std::labs(x - from->x), dy = std::labs(y - from->y);
    if (dx == dy) return 14 * dx;
    return 10 * (dx + dy);
}

// Insert before the first node whose f is not lower: among equal f the newest comes first.
long not_lower(void *listed, void *inserted) {
    return static_cast<t_astarnode *>(listed)->f >= static_cast<t_astarnode *>(inserted)->f;
}

// Costs are 32-bit: sums saturate instead of wrapping.
int32_t saturate(long long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void open_insert(t_astar *x, t_astarnode *n) {
    void *ref = nullptr;
    // With f values 50, 70, 90 in the list, a new 70 goes before the old 70, while a new 100 finds
    // no such node and is appended.
    linklist_findfirst(x->open, &ref, not_lower, n);
    if (ref) linklist_insertbeforeobjptr(x->open, n, ref);
    else linklist_append(x->open, n);
    store(x->opentable, n);
}

// Frees the nodes of the previous search and empties the structures.
void reset(t_astar *x) {
    // The list and tables are emptied before the nodes are freed, so none of them is left pointing
    // at a freed node.
    linklist_clear(x->open);
    hashtab_clear(x->opentable);
    hashtab_clear(x->closedtable);
    if (x->made) {
        for (t_astarnode *n : *x->made) object_free(n);
        x->made->clear();
    }
}

t_astarnode *new_node(t_astar *x) {
    auto *n = static_cast<t_astarnode *>(object_alloc(g_node));
    // Recording the node at once lets reset free it whatever becomes of it in the search.
    if (n) x->made->push_back(n);
    return n;
}

void astar_free(t_astar *x) {
    // This must come first, as it still uses the list and both tables.
    reset(x);
    if (x->open) object_free(x->open);
    if (x->opentable) object_free(x->opentable);
    if (x->closedtable) object_free(x->closedtable);
    delete x->made;
    x->made = nullptr;
}

}  // namespace

int32_t astar_pointkey(int32_t x, int32_t y) {
    // The point (3, 2) gives 131072 + 3 = 131075, and (-1, 2) gives 131072 + 65535 = 196607. Only
    // the low 16 bits of each coordinate count, so points whose x or y differ by 65536 share a
    // key; a search needs its points within a narrower span than that. The unsigned arithmetic
    // keeps the shift of a negative y well defined.
    return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) + (static_cast<uint32_t>(x) & 0xFFFFu));
}

void astar_initclasses() {
    // astar_new comes through here on each call, so the classes must be made just once, even with
    // several threads.
    std::call_once(g_once, [] {
        g_astar = class_new("astar", reinterpret_cast<t_method>(astar_new), reinterpret_cast<t_method>(astar_free),
                            sizeof(t_astar), nullptr, A_CANT, 0);
        g_node = class_new("astarnode", nullptr, nullptr, sizeof(t_astarnode), nullptr, 0);
        class_register(gensym("nobox"), g_astar);
        class_register(gensym("nobox"), g_node);
    });
}

}  // namespace rux

using namespace rux;

t_astar *astar_new(t_object *owner, long timelimit) {
    astar_initclasses();
    auto *x = static_cast<t_astar *>(object_alloc(g_astar));
    if (!x) return nullptr;
    x->owner = owner;
    x->timelimit = static_cast<int32_t>(timelimit);
    x->open = linklist_new();
    x->opentable = hashtab_new(kTableSlots);
    x->closedtable = hashtab_new(kTableSlots);
    x->made = new std::vector<t_astarnode *>;
    if (!x->open || !x->opentable || !x->closedtable) {
        object_free(x);
        return nullptr;
    }
    linklist_flags(x->open, ITEM_FLAG_REFERENCE);
    hashtab_flags(x->opentable, ITEM_FLAG_REFERENCE | ITEM_FLAG_SILENT);
    hashtab_flags(x->closedtable, ITEM_FLAG_REFERENCE | ITEM_FLAG_SILENT);
    return x;
}

long astar_search(t_astar *x, long startx, long starty, long goalx, long goaly) {
    if (!x) return -1;
    // The clock starts before reset, so freeing the last search's nodes counts against the limit.
    const double started = plat::clock_monotonic_ms();
    static const int kAll[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    static const int kOrthogonal[4] = {1, 3, 5, 7};
    const int *directions = x->orthogonal ? kOrthogonal : kAll;
    const int ndirections = x->orthogonal ? 4 : 8;
    MoveCost movementcost = nullptr;
    Estimate heuristiccost = nullptr;
    // The two methods are fetched once per search and are independent: an owner may supply one and
    // leave the other to the default.
    if (x->owner) {
        movementcost = reinterpret_cast<MoveCost>(zgetfn(x->owner, gensym("movementcost")));
        heuristiccost = reinterpret_cast<Estimate>(zgetfn(x->owner, gensym("heuristiccost")));
    }

    reset(x);
    x->startx = static_cast<int32_t>(startx);
    x->starty = static_cast<int32_t>(starty);
    x->goalx = static_cast<int32_t>(goalx);
    x->goaly = static_cast<int32_t>(goaly);
    // Only the point is set below. The start node's g and parent must come zeroed from
    // object_alloc, because costs add up from that g and astar_getpath stops at the null parent.
    t_astarnode *start = new_node(x);
    if (!start) return -1;
    start->x = x->startx;
    start->y = x->starty;
    open_insert(x, start);

    for (;;) {
        auto *node = static_cast<t_astarnode *>(linklist_getindex(x->open, 0));
        // An empty list means that every point that could be reached has been closed without
        // meeting the goal.
        if (!node) return -1;
        linklist_chuckindex(x->open, 0);
        hashtab_chuckkey(x->opentable, key_of(node->x, node->y));
        // Time is tested before the node is closed, so a goal taken too late is not in the closed
        // table and astar_getpath finds no route.
        if (plat::clock_monotonic_ms() - started > x->timelimit) return -1;
        store(x->closedtable, node);
        // The goal is tested when taken from the list, not when first reached, so a cheaper way to
        // it can still replace its parent while it waits.
        if (node->x == x->goalx && node->y == x->goaly) return 0;

        for (int i = 0; i < ndirections; ++i) {
            const int dir = directions[i];
            const long long lx = static_cast<long long>(node->x) + kDx[dir];
            const long long ly = static_cast<long long>(node->y) + kDy[dir];
            if (lx != saturate(lx) || ly != saturate(ly)) continue;  // off the grid
            const int32_t nx = static_cast<int32_t>(lx), ny = static_cast<int32_t>(ly);
            // A closed point is not opened again, even if a cheaper way to it turns up later.
            if (lookup(x->closedtable, nx, ny)) continue;
            const bool goal = nx == x->goalx && ny == x->goaly;
            // The step onto the goal stays free and "movementcost" is not asked about it, so no
            // cost the owner sets can keep the goal out of reach.
            long step = 0;
            if (!goal)
                step = movementcost ? reinterpret_cast<intptr_t>(movementcost(x, node, nx, ny, dir))
                                    : default_movementcost(node, nx, ny);
            const int32_t g = saturate(static_cast<long long>(node->g) + step);
            t_astarnode *next = lookup(x->opentable, nx, ny);
            if (next) {
                // On equal cost the route found first stays.
                if (g >= next->g) continue;
                // The node leaves the list and the table before its f changes, because its place
                // in the list depends on f; open_insert puts it back into both.
                linklist_chuckobject(x->open, next);
                hashtab_chuckkey(x->opentable, key_of(nx, ny));
            } else if (!(next = new_node(x))) {
                return -1;
            }
            next->parent = node;
            next->direction = dir;
            next->x = nx;
            next->y = ny;
            next->g = g;
            // With the default costs, from (0, 0) to the goal (5, 3), the neighbour (1, 1) gets g
            // 14 and h 10 * (4 + 2) = 60, so f 74, while (1, 0) gets 10 + 70 = 80. The diagonal is
            // therefore expanded first.
            next->h = saturate(heuristiccost ? static_cast<long long>(reinterpret_cast<intptr_t>(heuristiccost(x, nx, ny)))
                                             : 10LL * (std::llabs(static_cast<long long>(nx) - x->goalx) +
                                                       std::llabs(static_cast<long long>(ny) - x->goaly)));
            next->f = saturate(static_cast<long long>(next->g) + next->h);
            open_insert(x, next);
        }
    }
}

long astar_getpath(t_astar *x, int32_t **path, long *count) {
    if (count) *count = 0;
    if (path) *path = nullptr;
    if (!x || !path || !count) return -1;
    // The goal is in the closed table only if the last search took it from the open list, so this
    // lookup is the test for success.
    t_astarnode *goal = lookup(x->closedtable, x->goalx, x->goaly);
    if (!goal) return -1;
    long n = 0;
    for (t_astarnode *p = goal; p; p = p->parent) ++n;
    auto *pairs = reinterpret_cast<int32_t *>(sysmem_newptr(sizeof(int32_t) * 2 * static_cast<size_t>(n)));
    if (!pairs) return -1;
    // Parents lead from the goal back to the start, so the pairs are filled from the end. With
    // three nodes the goal lands in pairs[4] and pairs[5] and the start in pairs[0] and pairs[1].
    long i = n;
    for (t_astarnode *p = goal; p; p = p->parent) {
        --i;
        pairs[2 * i] = p->x;
        pairs[2 * i + 1] = p->y;
    }
    *path = pairs;
    *count = n;
    return -1;
}
