// The record of a linked list and the internals that the kernel's other containers (hash
// tables, dictionaries) build on.
#pragma once

#include <cstdint>
#include <mutex>

#include "kernel/containers/list_index.h"
#include "rux_critical.h"
#include "rux_linklist.h"

struct t_linklist_node {
    void *item;
    t_linklist_node *next;
    t_linklist_node *prev;
    int32_t flags;          // per-item flags
    int32_t pos;            // the node's index plus the list's base, while `epoch` is the list's
    t_linklist *owner;      // the list the node is linked into, null once unlinked
    uint32_t epoch;         // 0: never numbered
};

namespace rux {
struct ListVisit;
}

// The 32-bit fields go in pairs, so that no word is half padding (every list and every slot of
// a hash table is one of these).
struct t_linklist {
    t_object ob;
    int32_t count;          // read without the lock: use linklist_count / set_count
    int32_t readonly;       // nonzero: no locking at all (read atomically)
    t_linklist_node *head;
    t_linklist_node *tail;
    t_critical lock;        // null or -1: the global region
    t_linklist_node *cache; // the node last handed out by next, prev or last
    t_linklist_node *iternext;  // the node the innermost visit goes to next
    rux::ListVisit *visits;     // the visits in progress on this list, innermost first
    rux::ListIndex *index;      // item to node, while the list is long; null otherwise
    // Known indexes: the first `numbered` nodes carry their index (plus `base`) under the
    // current epoch; `last_numbered` is the last of them. Removals shorten that run, adding at
    // either end keeps it, other changes of order start it anew; an index asked beyond it
    // extends it from there.
    uint32_t epoch;
    int32_t base;
    int32_t numbered;
    int32_t flags;          // how the list frees its items (linklist_flags)
    t_linklist_node *last_numbered;
    // The node last found by index and its index, so that reading by index in either order
    // steps from it; null once a change of the list may have moved it.
    t_linklist_node *at;
    long at_index;
};

namespace rux {

// One visit in progress: what the enclosing visit will go to next once the inner one ends
// (removals keep every saved position valid, so visits nest on one thread), and the item its
// callback holds. An item removed while a callback holds it is freed by the visit once the
// callback returns, not under the callback's feet.
struct ListVisit {
    t_linklist_node *saved_next;
    ListVisit *outer;
    void *current = nullptr;
    bool free_current = false;
    int32_t current_list_flags = 0;
    int32_t current_node_flags = 0;
};

inline int32_t linklist_count(const t_linklist *x) { return __atomic_load_n(&x->count, __ATOMIC_RELAXED); }
inline void set_count(t_linklist *x, int32_t n) { __atomic_store_n(&x->count, n, __ATOMIC_RELAXED); }
inline bool linklist_lockfree(const t_linklist *x) { return __atomic_load_n(&x->readonly, __ATOMIC_RELAXED) != 0; }

// Holds a list's lock for a scope, unless the list runs lock-free. unlock()/lock() release and
// take it again inside the scope (visits call back with the lock released).
class ListLock {
public:
    explicit ListLock(t_linklist *x, bool always = false) : x_(x), locking_(always || !linklist_lockfree(x)) { lock(); }
    ~ListLock() { unlock(); }
    void lock() {
        if (locking_ && !held_) {
            critical_enter(x_->lock);
            held_ = true;
        }
    }
    void unlock() {
        if (held_) {
            critical_exit(x_->lock);
            held_ = false;
        }
    }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;

private:
    t_linklist *x_;
    bool locking_;
    bool held_ = false;
};

// Node primitives. All of them expect the list's lock to be held by the caller.
t_linklist_node *node_new(void *item);          // before the lock is taken
void node_free(t_linklist_node *node);
t_linklist_node *node_at(t_linklist *x, long index);
t_linklist_node *node_of(t_linklist *x, void *item);   // tests the cache, then the index
t_linklist_node *node_first_of(t_linklist *x, void *item);  // the first node holding it
// Nodes the calling thread stepped over by searches that walk a list, by numbering its nodes and
// by copying a whole list into an array (a test hook: finding an item's node in a long list
// steps over none, and an edit of one item copies no list).
long linklist_walk_steps();
void linklist_count_walk(long steps);
// The node of an item now holds another item (swap, substitute): keeps the index true.
void node_item_changed(t_linklist *x, t_linklist_node *node, void *olditem);
void node_items_swapped(t_linklist *x, t_linklist_node *a, t_linklist_node *b);
long node_index(t_linklist *x, t_linklist_node *node);   // the node must be in the list
// Forgets every known index (the order changed other than at the ends).
void positions_reset(t_linklist *x);
void link_after(t_linklist *x, t_linklist_node *node, t_linklist_node *where);   // null: at the head
void link_before(t_linklist *x, t_linklist_node *node, t_linklist_node *where);  // null: at the tail
// Takes a node out of the chain, keeping the cache and every visit's next node valid.
void unlink_node(t_linklist *x, t_linklist_node *node);
// The item freeing rule of the list for a node's item (lock held or not).
void free_item(int32_t list_flags, int32_t node_flags, void *item);
// With the lock held, for an item just taken out of the list that is to be freed: when a visit's
// callback holds it, leaves the freeing to that visit (the outermost one holding it) and answers
// true; otherwise answers false and the caller frees it.
bool defer_free_to_visit(t_linklist *x, void *item, int32_t list_flags, int32_t node_flags);

// Takes the item's first node out of the list, as linklist_chuckobject does, without working out
// its index (which, deep in a list changed in its middle, means numbering the nodes up to it).
bool linklist_chuckitem(t_linklist *x, void *item);
// Whether the item is in the list, found through the list's index of items without reading it.
bool linklist_hasitem(t_linklist *x, void *item);

// The first node whose item's first word after the object header equals `key`.
t_linklist_node *node_bykey(t_linklist *x, const void *key);

// The free method of the class: clears the list (items freed by the rule), then drops its lock.
void *linklist_free(t_linklist *x);

// A new list that locks with `region` instead of a region of its own (the region must outlive
// the list; an embedded one is not freed with it). Null region: as linklist_new.
t_linklist *linklist_new_locked(t_critical region);

// The class, made on first use; the mutex guards the making of the container classes.
t_class *linklist_class();
std::recursive_mutex &container_class_mutex();
void linklist_initclass();

// Relinks the nodes so that the items come in the order given, each node keeping its flags.
// `items` must hold each item of the list once; otherwise, or while a visit walks the list,
// nothing changes and the answer is false.
bool linklist_reorder(t_linklist *x, void *const *items, long count);

}  // namespace rux

// Internal functions of the list interface, not exported.
extern "C" {
long linklist_findbykey(t_linklist *x, void **item, const void *key);
void linklist_deleterun(t_linklist *x, void **items);
t_rux_err linklist_setitemflags(t_linklist *x, void *item, long flags);
long linklist_getitemflags(t_linklist *x, void *item);
}
