// Obex storage: a small hash table per object, with a record of registration state, slot values
// and the retain count.
#include "obex.h"

#include <cstring>
#include <new>

#include "rux_hashtab.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/attributes/attr_meta_pending.h"
#include "kernel/containers/hashtab.h"
#include "object_internal.h"
#include "kernel/messages/outlet.h"

namespace rux {

namespace {

// Gives an object a hash table for keyed values, with a t_obex_record attached to it that holds
// four direct slots and the retain count. The helpers first find the word in which an object keeps
// the table pointer, then object_obex_get reads it and object_obex_set writes it. Writers go
// through object_obex_enforce, which makes missing storage, while readers accept that there is
// none. Because the count lives in the record, an object without storage has no count until
// something enforces storage on it.
constexpr long kObexSlots = 7;

enum class SlotKey { None, Attributes, Patcher, Box, Time };

// Symbols are compared by pointer, which works because gensym gives the same symbol for the same
// name. The statics make each lookup by name happen once. A null key falls through to None.
SlotKey slot_key(t_symbol *key) {
    static t_symbol *attributes = gensym("attributes");
    static t_symbol *patcher = gensym("#P");
    static t_symbol *box = gensym("#B");
    static t_symbol *time = gensym("time");
    if (key == attributes) return SlotKey::Attributes;
    if (key == patcher) return SlotKey::Patcher;
    if (key == box) return SlotKey::Box;
    if (key == time) return SlotKey::Time;
    return SlotKey::None;
}

// Answers null for None, so callers must rule that out before they dereference the result.
t_object **slot_of(t_obex_record *r, SlotKey k) {
    switch (k) {
    case SlotKey::Attributes: return &r->attributes_slot;
    case SlotKey::Patcher: return &r->patcher_slot;
    case SlotKey::Box: return &r->box_slot;
    case SlotKey::Time: return &r->time_slot;
    default: return nullptr;
    }
}

// Where an object keeps its storage: at its class's obex offset, or, for an object of a class
// without one, in the first element of its inlet list (its first inlet, or an obex container).
t_hashtab **obex_word(void *x) {
    t_class *c = object_class_of(x);
    if (c->obexoffset > 0) return reinterpret_cast<t_hashtab **>(static_cast<char *>(x) + c->obexoffset);
    return nullptr;
}

// Tiny objects have no inlet list, so a tiny class without an obex offset has nowhere to keep
// storage.
bool keeps_obex_in_inlets(void *x) {
    t_class *c = object_class_of(x);
    return c->obexoffset <= 0 && !c->tiny;
}

t_hashtab **inlet_obex_word(void *x) {
    t_inlet *first = static_cast<t_object *>(x)->inlets;
    return first ? &first->obexholder : nullptr;
}

// On failure nothing is stored and the caller still owns `obex`.
t_rux_err obex_set_sneaky(void *x, t_hashtab *obex) {
    auto *o = static_cast<t_object *>(x);
    if (!o->inlets && obex) o->inlets = obex_container_new(o);
    t_hashtab **word = inlet_obex_word(x);
    // Clearing an object that has no inlets counts as success, since there is nothing to clear.
    // Storing fails here if no container could be made.
    if (!word) return obex ? RUX_ERR_GENERIC : RUX_ERR_NONE;
    // Different storage is never overwritten, as its pointer would be lost. Null and the same
    // pointer pass.
    if (*word && obex && *word != obex) {
        error("object_obex_set_sneaky: already existing outlet object %s for %s", object_classname(*word)->name,
              object_classname(x)->name);
        return RUX_ERR_GENERIC;
    }
    *word = obex;
    return RUX_ERR_NONE;
}

}  // namespace

t_hashtab *obex_new() {
    t_hashtab *h = hashtab_new(kObexSlots);
    if (!h) return nullptr;
    auto *record = reinterpret_cast<t_obex_record *>(sysmem_newptrclear(sizeof(t_obex_record)));
    if (!record) {
        freeobject(h);
        return nullptr;
    }
    // The record is raw zeroed memory, so the atomic is constructed in place, and object_obex_free
    // destroys it by hand. The count starts at 1 for the creator: one retain makes it 2, and the
    // second release brings it to 0.
    new (&record->retaincount) std::atomic<int32_t>(1);
    record->notifymethod = reinterpret_cast<void *>(kNotifyUnresolved);
    h->obexrecord = record;
    return h;
}

t_obex_record *obex_record(void *x) {
    t_hashtab *h = object_obex_get(x);
    return h ? static_cast<t_obex_record *>(h->obexrecord) : nullptr;
}

t_rux_err object_obex_remove(void *x, t_symbol *key) {
    t_hashtab *h = object_obex_get(x);
    if (!h) return RUX_ERR_GENERIC;
    return hashtab_chuckkey(h, key);
}

t_obex_record *obex_record_unsettled(void *x) {
    t_hashtab *h = object_obex_get_unsettled(x);
    return h ? static_cast<t_obex_record *>(h->obexrecord) : nullptr;
}

bool object_release_nofree(void *x) {
    t_obex_record *r = obex_record_unsettled(x);
    if (!r) return true;
    // fetch_sub answers the count before the subtraction, hence the extra minus 1. When two
    // threads release a count of 2, just one of them sees it reach 0.
    return r->retaincount.fetch_sub(1) - 1 < 1;
}

bool object_released(void *x) {
    t_obex_record *r = obex_record_unsettled(x);
    return !r || r->retaincount.load() < 1;
}

t_hashtab *object_obex_get_unsettled(void *x) {
    if (!object_valid(x)) return nullptr;
    if (t_hashtab **word = obex_word(x)) return *word;
    if (!keeps_obex_in_inlets(x)) return nullptr;
    t_hashtab **word = inlet_obex_word(x);
    return word ? *word : nullptr;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_hashtab *object_obex_get(void *x) {
    if (!object_valid(x)) return nullptr;
    if (t_hashtab **word = obex_word(x)) return *word;
    // Settling can create the storage, so it has to come before the word is read. Classes with an
    // obex offset have already returned.
    if (keeps_obex_in_inlets(x)) attr_meta_settle(x);
    return object_obex_get_unsettled(x);
}

// With an obex offset the old pointer is replaced without being freed. The inlet route refuses to
// replace other storage instead.
RUX_API t_rux_err object_obex_set(void *x, t_hashtab *obex) {
    if (!object_valid(x)) return RUX_ERR_GENERIC;
    if (t_hashtab **word = obex_word(x)) {
        *word = obex;
        return RUX_ERR_NONE;
    }
    if (keeps_obex_in_inlets(x)) return obex_set_sneaky(x, obex);
    return RUX_ERR_GENERIC;
}

RUX_API t_hashtab *object_obex_enforce(void *x) {
    if (!object_valid(x)) return nullptr;
    if (t_hashtab *h = object_obex_get(x)) return h;
    // Checked before allocating, so that no table is built for an object that has no place to keep
    // it.
    if (!obex_word(x) && !keeps_obex_in_inlets(x)) return nullptr;
    t_hashtab *h = obex_new();
    if (h && object_obex_set(x, h) != RUX_ERR_NONE) {
        freeobject(h);
        return nullptr;
    }
    return h;
}

// A slot key succeeds even when its slot is empty, so callers must test `val` and not just the
// error code.
RUX_API t_rux_err object_obex_lookup(void *x, t_symbol *key, t_object **val) {
    if (!val) return RUX_ERR_GENERIC;
    *val = nullptr;
    t_hashtab *h = object_obex_get(x);
    if (!h) return RUX_ERR_GENERIC;
    SlotKey k = slot_key(key);
    if (k != SlotKey::None) {
        *val = *slot_of(static_cast<t_obex_record *>(h->obexrecord), k);
        return RUX_ERR_NONE;
    }
    return hashtab_lookup(h, key, val);
}

RUX_API t_rux_err object_obex_storeflags(void *x, t_symbol *key, t_object *val, long flags) {
    t_hashtab *h = object_obex_enforce(x);
    if (!h) return RUX_ERR_GENERIC;
    SlotKey k = slot_key(key);
    t_rux_err err = RUX_ERR_NONE;
    // The patcher and box live only in their slots. Attributes and time go into the table as well,
    // though object_obex_lookup reads them from the slots.
    if (k != SlotKey::Patcher && k != SlotKey::Box) err = hashtab_storeflags(h, key, val, flags);
    if (k != SlotKey::None) *slot_of(static_cast<t_obex_record *>(h->obexrecord), k) = val;
    return err;
}

RUX_API t_rux_err object_obex_store(void *x, t_symbol *key, t_object *val) {
    return object_obex_storeflags(x, key, val, 0);
}

RUX_API void object_obex_free(void *x) {
    t_hashtab *h = object_obex_get(x);
    if (!h) return;
    if (!object_isalive_valid(h)) {
        cpost("object_obex_free: %lx: bad obex object\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(h)));
        return;
    }
    // These values must leave the table before it is freed, because chucking a key does not free
    // its value.
    hashtab_chuckkey(h, gensym("dumpout"));
    hashtab_chuckkey(h, gensym("#P"));
    hashtab_chuckkey(h, gensym("#B"));
    auto *record = static_cast<t_obex_record *>(h->obexrecord);
    h->obexrecord = nullptr;
    if (record) {
        record->retaincount.~atomic();
        sysmem_freeptr(record);
    }
    freeobject(h);
    // Clearing the word comes last, so that later lookups find no storage. obex_set_sneaky accepts
    // null even though the word still holds the old table.
    object_obex_set(x, nullptr);
}

// Retaining an object without storage creates it with a count of 1 and then raises it to 2, so two
// releases are needed to free the object.
RUX_API t_rux_err object_retain(t_object *x) {
    if (!object_obex_enforce(x)) return RUX_ERR_GENERIC;
    obex_record(x)->retaincount.fetch_add(1);
    return RUX_ERR_NONE;
}

// An object without storage is left alone and gives an error, whereas object_release_nofree
// answers true for it.
RUX_API t_rux_err object_release(t_object *x) {
    t_obex_record *r = obex_record(x);
    if (!r) return RUX_ERR_GENERIC;
    if (r->retaincount.fetch_sub(1) - 1 < 1) freeobject(x);
    return RUX_ERR_NONE;
}

}  // extern "C"
