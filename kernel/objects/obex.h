// The obex record: registration state, the four slot values and the retain count of an object.
#pragma once

#include <atomic>

#include "rux_obex.h"

namespace rux {

struct t_obex_record {
    int32_t regflags;          // bit 0 attached to itself, bit 1 registered, bit 2 clients attached
    t_symbol *regnamespace;
    t_symbol *regname;
    void *notifymethod;        // kNotifyUnresolved until looked up
    t_object *attributes_slot;
    t_object *patcher_slot;
    t_object *box_slot;
    t_object *time_slot;
    std::atomic<int32_t> retaincount;
};

constexpr intptr_t kNotifyUnresolved = 74;

t_hashtab *obex_new();
// The object's storage as it is now: null for an attribute object whose own attributes are
// still records (object_obex_get makes them first).
t_hashtab *object_obex_get_unsettled(void *x);
// Removes a key from the storage's table without freeing its value (slots are not touched);
// -1 without storage.
t_rux_err object_obex_remove(void *x, t_symbol *key);
t_obex_record *obex_record(void *x);
// The same without making an attribute's recorded attributes into objects (see
// attr_meta_pending.h): an attribute that still holds records has no storage, so it was never
// retained nor registered, and the paths that free it read its record this way, dropping the
// records instead of making objects only to free them.
t_obex_record *obex_record_unsettled(void *x);

// Takes one reference without freeing; answers whether the count is now below 1.
bool object_release_nofree(void *x);
// Whether an object's count is below 1 (objects without storage count as released).
bool object_released(void *x);

}  // namespace rux
