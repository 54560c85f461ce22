/* Hash tables from pointer-sized keys (in practice symbols) to values (in practice objects).
 *
 * A table has an odd number of slots (59 by default); each slot is a linked list of entries
 * with its own lock, made on the first store into the slot. Values are freed by the item flags
 * of the table and of each entry (rux_linklist.h). Stores and removals are announced to the
 * table's clients with object_notify: "hashtab_entry_new" and "hashtab_entry_free" with the key,
 * "hashtab_free" with null; ITEM_FLAG_SILENT in the table's or the entry's flags keeps them
 * quiet.
 *
 * What a caller may rely on across threads: finding, storing and removing a key are each
 * atomic within the key's slot; hashtab_getsize never tears. The callbacks of hashtab_funall,
 * hashtab_methodall and hashtab_objfunall run with the slot's lock released and may delete
 * entries of the table; hashtab_funall_sorted's callback may delete the entry it is given.
 * hashtab_clear, hashtab_chuck and freeing the table must not run while other threads use it. */
#ifndef RUX_HASHTAB_H
#define RUX_HASHTAB_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_linklist.h"

RUX_BEGIN_DECLS

/* An entry as callbacks receive it. */
typedef struct t_hashtab_entry {
    t_object ob;
    t_symbol *key;
    t_object *value;
    long flags;
    t_hashtab *owner;
} t_hashtab_entry;

#define HASHTAB_DEFAULT_SLOTS 59

RUX_API t_hashtab *hashtab_new(long slotcount);
RUX_API t_rux_err hashtab_store(t_hashtab *x, t_symbol *key, t_object *val);
RUX_API t_rux_err hashtab_storeflags(t_hashtab *x, t_symbol *key, t_object *val, long flags);
/* Replaces an existing value without freeing it, keeping the entry's flags. */
RUX_API t_rux_err hashtab_store_safe(t_hashtab *x, t_symbol *key, t_object *val);
RUX_API t_rux_err hashtab_lookup(t_hashtab *x, t_symbol *key, t_object **val);
RUX_API t_rux_err hashtab_lookupflags(t_hashtab *x, t_symbol *key, t_object **val, long *flags);
RUX_API t_rux_err hashtab_lookupentry(t_hashtab *x, t_symbol *key, t_hashtab_entry **entry);
RUX_API t_rux_err hashtab_delete(t_hashtab *x, t_symbol *key);
RUX_API t_rux_err hashtab_chuckkey(t_hashtab *x, t_symbol *key);
/* Frees every entry (values by the flags); answers -1. */
RUX_API t_rux_err hashtab_clear(t_hashtab *x);
/* Frees the table but none of its values; answers -1. */
RUX_API t_rux_err hashtab_chuck(t_hashtab *x);
RUX_API long hashtab_getsize(t_hashtab *x);
/* With *kc 0 or *kv null the keys come in a new block that the caller frees with
 * sysmem_freeptr; otherwise the caller's array is filled up to *kc. */
RUX_API t_rux_err hashtab_getkeys(t_hashtab *x, long *kc, t_symbol ***kv);
RUX_API void hashtab_readonly(t_hashtab *x, long readonly);
/* fun (entry, arg) for every entry, slot by slot. */
RUX_API t_rux_err hashtab_funall(t_hashtab *x, t_method fun, void *arg);
/* fun (entry, arg) for every entry in the order of cmp (entry, entry). */
RUX_API t_rux_err hashtab_funall_sorted(t_hashtab *x, t_method fun, void *arg, t_cmpfn cmp);
/* The first value for which test (value, arg) answers nonzero. */
RUX_API t_rux_err hashtab_findfirst(t_hashtab *x, void **value, t_cmpfn test, void *arg);
/* object_method (value, selector, ...) for every object value, up to fifteen argument words. */
RUX_API t_rux_err hashtab_methodall(t_hashtab *x, t_symbol *selector, ...);
/* fun (value, arg) for every value that is a live object. */
RUX_API t_rux_err hashtab_objfunall(t_hashtab *x, t_method fun, void *arg);
RUX_API void hashtab_flags(t_hashtab *x, long flags);
RUX_API long hashtab_getflags(t_hashtab *x);
RUX_API t_rux_err hashtab_keyflags(t_hashtab *x, t_symbol *key, long flags);
RUX_API long hashtab_getkeyflags(t_hashtab *x, t_symbol *key);
/* Posts the table's statistics to the console. */
RUX_API void hashtab_print(t_hashtab *x);

/* The constructor of the entry class: key and value set, flags and owner cleared. */
RUX_API t_hashtab_entry *hashtab_entry_create(t_symbol *key, t_object *value);

RUX_END_DECLS

#endif
