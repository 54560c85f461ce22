// The record of a hash table, for the kernel modules that keep state in it.
#pragma once

#include <mutex>
#include <vector>

#include "rux_hashtab.h"

struct t_hashtab {
    t_object ob;
    int32_t slotcount;
    void **slots;        // one list per slot, made on first use
    int32_t readonly;
    int32_t flags;
    void *obexrecord;    // the obex record when the table is an object's obex storage
};

namespace rux {

// Registers the "hashtab" class (object system start-up).
void hashtab_initclass();
t_class *hashtab_class();

}  // namespace rux
