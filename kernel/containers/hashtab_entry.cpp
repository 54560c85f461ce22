// Entries of hash tables: key, value, entry flags and owning table. An entry passes messages on
// to its value ("forward", "objfun") when the value is a live object.
#include <cstdarg>

#include "hashtab.h"
#include "kernel/objects/object_internal.h"
#include "rux_oldclass.h"
#include "rux_sysmem.h"

namespace rux {

namespace {

int32_t all_flags(const t_hashtab_entry *x) {
    return static_cast<int32_t>(x->flags) | (x->owner ? hashtab_flags_of(x->owner) : 0);
}

}  // namespace

bool hashtab_value_is_object(const void *value) { return object_isalive_valid(value); }

void *hashtab_entry_free(t_hashtab_entry *x) {
    if (t_object *value = x->value) {
        int32_t all = all_flags(x);
        if (all & ITEM_FLAG_MEMORY) sysmem_freeptr(value);
        else if (!(all & (ITEM_FLAG_REFERENCE | ITEM_FLAG_DATA)) && hashtab_value_is_object(value)) freeobject(value);
    }
    x->key = nullptr;
    x->value = nullptr;
    x->flags = 0;
    x->owner = nullptr;
    return nullptr;
}

// "forward" (entry, selector, fifteen words): the message goes on to the value. Reading every
// word reads past what a caller passed.
__attribute__((no_sanitize_address)) void *hashtab_entry_forward(t_hashtab_entry *x, t_symbol *s, ...) {
    intptr_t w[15];
    double d[8];
    va_list ap, aq;
    va_start(ap, s);
    va_copy(aq, ap);
    for (intptr_t &word : w) word = va_arg(ap, intptr_t);
    for (double &dbl : d) dbl = va_arg(aq, double);
    va_end(aq);
    va_end(ap);
    t_object *value = x->value;
    if (!value || !hashtab_value_is_object(value)) return nullptr;
    if (all_flags(x) & (ITEM_FLAG_DATA | ITEM_FLAG_MEMORY)) return nullptr;
    return object_method(value, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12],
                         w[13], w[14], intptr_t{0}, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

// "objfun" (entry, function, argument): function (value, argument) when the value is a live
// object.
void *hashtab_entry_objfun(t_hashtab_entry *x, t_method fn, void *arg) {
    t_object *value = x->value;
    if (!fn || !value || !hashtab_value_is_object(value)) return nullptr;
    fn(value, arg);
    return nullptr;
}

}  // namespace rux

using namespace rux;

extern "C" RUX_API t_hashtab_entry *hashtab_entry_create(t_symbol *key, t_object *value) {
    t_class *c = hashtab_entry_class();
    if (!c) return nullptr;
    auto *x = static_cast<t_hashtab_entry *>(object_alloc(c));
    if (!x) return nullptr;
    x->key = key;
    x->value = value;
    x->flags = 0;
    x->owner = nullptr;
    return x;
}
