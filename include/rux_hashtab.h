/* Hash tables from pointer-sized keys (in practice symbols) to values (in practice objects). */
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
RUX_API t_rux_err hashtab_lookup(t_hashtab *x, t_symbol *key, t_object **val);
RUX_API t_rux_err hashtab_lookupflags(t_hashtab *x, t_symbol *key, t_object **val, long *flags);
RUX_API t_rux_err hashtab_delete(t_hashtab *x, t_symbol *key);
RUX_API t_rux_err hashtab_chuckkey(t_hashtab *x, t_symbol *key);
RUX_API t_rux_err hashtab_clear(t_hashtab *x);
RUX_API long hashtab_getsize(t_hashtab *x);
RUX_API t_rux_err hashtab_getkeys(t_hashtab *x, long *kc, t_symbol ***kv);
RUX_API void hashtab_readonly(t_hashtab *x, long readonly);
RUX_API t_rux_err hashtab_funall(t_hashtab *x, t_method fun, void *arg);
RUX_API void hashtab_flags(t_hashtab *x, long flags);
RUX_API long hashtab_getflags(t_hashtab *x);

RUX_END_DECLS

#endif
