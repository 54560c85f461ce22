// Fetching from dictionaries: single atoms with their conversions, atom lists, defaults and the
// tests of what an entry holds.
#include <string>
#include <vector>

#include "dictionary.h"
#include "kernel/objects/object_internal.h"
#include "rux_atom.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace rux {

namespace {

// The fetch under the lock: while a change is under way, or to turn a string into a symbol.
// A plain text becomes its symbol as a string would; a plain atom list becomes its atom array.
__attribute__((noinline)) t_rux_err fetch_locked(t_dictionary *d, t_symbol *key, t_atom *out) {
    DictStore &s = d->store;
    for (;;) {
        t_object *dead = nullptr;
        char *dead_text = nullptr;
        uint32_t list = kNoSlot;
        {
            WriteGuard guard(s, true);
            const uint32_t i = store_find(s, key);
            if (i == kNoSlot) return RUX_ERR_GENERIC;
            DictSlot &x = store_slot(s, i);
            if (x.value.a_type == A_OBJ && atomisstring(&x.value)) {
                dead = dictionary_convert_string(&x.value, slot_owns(x));
                if (t_dictionary_entry *e = store_handed(s, i)) e->value = x.value;
            } else if (x.value.a_type == kPlainText) {
                dead_text = const_cast<char *>(plain_text(x.value));
                atom_setsym(&x.value, gensym(dead_text));
            } else if (x.value.a_type == kPlainAtoms) {
                list = i;
            }
            *out = x.value;
        }
        if (dead) object_free(dead);
        if (dead_text) sysmem_freeptr(dead_text);
        if (list == kNoSlot) return RUX_ERR_NONE;
        if (!dictionary_materialize(d, list)) return RUX_ERR_GENERIC;
    }
}

// Copies the entry's atom, turning a string into a symbol first. Fetches of plain atoms read
// without the lock.
inline __attribute__((always_inline)) t_rux_err fetch(t_dictionary *d, t_symbol *key, t_atom *out) {
    if (!d || !out) return RUX_ERR_GENERIC;
    const DictStore &s = d->store;
    OptimisticRead read(s);
    if (read.usable()) {
        const uint32_t i = store_find_unlocked(s, key);
        t_atom v;
        v.a_type = A_NOTHING;
        if (i != kNoSlot) v = store_slot(s, i).value;
        // An object value is left to the lock: a string among them may be turned into a symbol
        // (and freed) by another reader at any moment.
        if (v.a_type != A_OBJ && !atom_is_plain(v) && read.valid()) {
            if (i == kNoSlot) return RUX_ERR_GENERIC;
            *out = v;
            return RUX_ERR_NONE;
        }
    }
    return fetch_locked(d, key, out);
}

// The entry's atom as stored.
t_rux_err peek(t_dictionary *d, t_symbol *key, t_atom *out) {
    return dictionary_peek(d, key, out) ? RUX_ERR_NONE : RUX_ERR_GENERIC;
}

t_rux_err fetch_object_of(t_dictionary *d, t_symbol *key, t_object **value, bool (*test)(const t_object *)) {
    t_atom a;
    t_rux_err err = fetch(d, key, &a);
    if (err != RUX_ERR_NONE || !value) return err != RUX_ERR_NONE ? err : static_cast<t_rux_err>(RUX_ERR_GENERIC);
    *value = a.a_w.w_obj;
    return a.a_type == A_OBJ && test(a.a_w.w_obj) ? RUX_ERR_NONE : RUX_ERR_GENERIC;
}

bool any_object(const t_object *) { return true; }

enum class Quick { Answered, Missing, Other };

// What most entries hold answered in one look-up: a plain list of numbers and symbols (the
// block an atom array made of it would hold), or one number or symbol (the slot's own atom,
// which stays put while the entry lives). Nothing of them needs converting. Missing also for a
// call without a dictionary or a place for the answer. Other: anything else, left to the full
// fetch, with the entry's atom as it was seen in `held`.
Quick quick_atoms(t_dictionary *d, t_symbol *key, long *argc, t_atom **argv, t_atom *held) {
    if (!d || !argc || !argv) return Quick::Missing;
    DictStore &s = d->store;
    SpinGuard guard(s.lock);
    const uint32_t i = store_find(s, key);
    if (i == kNoSlot) return Quick::Missing;
    DictSlot &x = store_slot(s, i);
    *held = x.value;
    switch (x.value.a_type) {
    case kPlainAtoms:
        if (plain_texts_in(x.value)) return Quick::Other;
        *argc = plain_count(x.value);
        *argv = plain_atoms(x.value);
        return Quick::Answered;
    case A_LONG:
    case A_FLOAT:
    case A_SYM:
        *argc = 1;
        *argv = &x.value;
        return Quick::Answered;
    default: return Quick::Other;
    }
}

const char *dollar_text(t_atom_long n) {
    static const char *const texts[] = {"$0", "$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9"};
    return n >= 0 && n <= 9 ? texts[n] : texts[0];
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_rux_err dictionary_getatom(t_dictionary *d, t_symbol *key, t_atom *value) { return fetch(d, key, value); }

RUX_API t_rux_err dictionary_getlong(t_dictionary *d, t_symbol *key, t_atom_long *value) {
    t_atom a;
    t_rux_err err = fetch(d, key, &a);
    if (err == RUX_ERR_NONE && value) *value = a.a_type == A_LONG ? a.a_w.w_long : atom_getlong(&a);
    return value ? err : static_cast<t_rux_err>(RUX_ERR_GENERIC);
}

RUX_API t_rux_err dictionary_getfloat(t_dictionary *d, t_symbol *key, double *value) {
    t_atom a;
    t_rux_err err = fetch(d, key, &a);
    if (err == RUX_ERR_NONE && value) *value = atom_getfloat(&a);
    return value ? err : static_cast<t_rux_err>(RUX_ERR_GENERIC);
}

RUX_API t_rux_err dictionary_getsym(t_dictionary *d, t_symbol *key, t_symbol **value) {
    t_atom a;
    t_rux_err err = fetch(d, key, &a);
    if (err != RUX_ERR_NONE || !value) return RUX_ERR_GENERIC;
    if (a.a_type == A_SYM) {
        *value = a.a_w.w_sym;
        return RUX_ERR_NONE;
    }
    *value = gensym("");
    return RUX_ERR_GENERIC;
}

RUX_API t_rux_err dictionary_getobject(t_dictionary *d, t_symbol *key, t_object **value) {
    return fetch_object_of(d, key, value, any_object);
}

RUX_API t_rux_err dictionary_getatomarray(t_dictionary *d, t_symbol *key, t_object **value) {
    return fetch_object_of(d, key, value, is_atomarray);
}

RUX_API t_rux_err dictionary_getdictionary(t_dictionary *d, t_symbol *key, t_object **value) {
    return fetch_object_of(d, key, value, is_dictionary);
}

RUX_API t_rux_err dictionary_getstring(t_dictionary *d, t_symbol *key, const char **value) {
    t_atom a;
    if (!value || peek(d, key, &a) != RUX_ERR_NONE) return RUX_ERR_GENERIC;
    switch (a.a_type) {
    case A_SYM: *value = a.a_w.w_sym ? a.a_w.w_sym->name : ""; break;
    case A_SEMI: *value = ";"; break;
    case A_COMMA: *value = ","; break;
    case A_DOLLAR: *value = dollar_text(a.a_w.w_long); break;
    case A_DOLLSYM: *value = gensym((std::string("$") + (a.a_w.w_sym ? a.a_w.w_sym->name : "")).c_str())->name; break;
    case kPlainText: *value = plain_text(a); break;
    case A_OBJ:
        if (atomisstring(&a)) {
            const char *text = string_text(a.a_w.w_obj);
            *value = text ? text : "";
        } else {
            *value = "";
        }
        break;
    default: *value = ""; break;
    }
    return RUX_ERR_NONE;
}

RUX_API t_rux_err dictionary_lookupatoms(t_dictionary *d, t_symbol *key, long *argc, t_atom **argv) {
    if (!argc || !argv || !d) return RUX_ERR_GENERIC;
    t_object *array = nullptr;
    for (;;) {
        DictStore &s = d->store;
        uint32_t plain = kNoSlot;
        {
            SpinGuard guard(s.lock);
            const uint32_t i = store_find(s, key);
            if (i == kNoSlot) return RUX_ERR_GENERIC;
            DictSlot &x = store_slot(s, i);
            if (x.value.a_type == kPlainAtoms && !plain_texts_in(x.value)) {
                // The block an atom array made of it would hold: the pointer stays the same.
                *argc = plain_count(x.value);
                *argv = plain_atoms(x.value);
                return RUX_ERR_NONE;
            }
            if (atom_is_plain(x.value)) {
                plain = i;  // its texts are handed out as strings
            } else if (x.value.a_type == A_OBJ && is_atomarray(x.value.a_w.w_obj)) {
                array = x.value.a_w.w_obj;
                break;
            } else {
                // The slot's own atom: slots never move, so the pointer holds while the entry lives.
                *argc = 1;
                *argv = &x.value;
                return RUX_ERR_NONE;
            }
        }
        if (!dictionary_materialize(d, plain)) return RUX_ERR_GENERIC;
    }
    return atomarray_atoms(array, argc, argv);
}

RUX_API t_rux_err dictionary_getatoms(t_dictionary *d, t_symbol *key, long *argc, t_atom **argv) {
    t_atom held{};
    switch (quick_atoms(d, key, argc, argv, &held)) {
    case Quick::Answered: return RUX_ERR_NONE;
    case Quick::Missing: return RUX_ERR_GENERIC;
    case Quick::Other: break;
    }
    // A plain text would become a string only to become its symbol below: it becomes the symbol.
    if (held.a_type == kPlainText) fetch(d, key, &held);
    // So would the texts of a plain list.
    long n = 0;
    t_atom *list = nullptr;
    if (held.a_type == kPlainAtoms && plain_texts_in(held) && dictionary_plainlist(d, key, &n, &list))
        dictionary_convert_strings(d, key, n, list);
    t_rux_err err = dictionary_lookupatoms(d, key, argc, argv);
    if (err != RUX_ERR_NONE) return err;
    bool any = false;
    for (long i = 0; i < *argc && *argv && !any; ++i) any = atomisstring(*argv + i);
    if (any) dictionary_convert_strings(d, key, *argc, *argv);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err dictionary_copyatoms(t_dictionary *d, t_symbol *key, long *argc, t_atom **argv) {
    if (!argc || !argv) return RUX_ERR_GENERIC;
    long n = 0;
    t_atom *src = nullptr;
    t_rux_err err = dictionary_getatoms(d, key, &n, &src);
    if (err != RUX_ERR_NONE) return err;
    return atoms_copyout(argc, argv, n, src);
}

RUX_API t_rux_err dictionary_getattribute(t_dictionary *d, t_symbol *key, t_symbol *attrname, t_object *obj) {
    if (!obj) return RUX_ERR_GENERIC;
    long ac = 0;
    t_atom *av = nullptr;
    t_rux_err err = d ? dictionary_getatoms(d, key, &ac, &av) : static_cast<t_rux_err>(RUX_ERR_GENERIC);
    if (!d || err != RUX_ERR_NONE) err = dictionary_getatoms(dictionary_prototypefromclass(object_class(obj)), key, &ac, &av);
    if (err != RUX_ERR_NONE) return err;
    return object_attr_setvalueof(obj, attrname, ac, av);
}

RUX_API t_rux_err dictionary_getdeflong(t_dictionary *d, t_symbol *key, t_atom_long *value, t_atom_long def) {
    t_rux_err err = dictionary_getlong(d, key, value);
    if (err != RUX_ERR_NONE && value) *value = def;
    return err;
}

RUX_API t_rux_err dictionary_getdeffloat(t_dictionary *d, t_symbol *key, double *value, double def) {
    t_rux_err err = dictionary_getfloat(d, key, value);
    if (err != RUX_ERR_NONE && value) *value = def;
    return err;
}

RUX_API t_rux_err dictionary_getdefsym(t_dictionary *d, t_symbol *key, t_symbol **value, t_symbol *def) {
    t_rux_err err = dictionary_getsym(d, key, value);
    if (err != RUX_ERR_NONE && value) *value = def;
    return err;
}

RUX_API t_rux_err dictionary_getdefatom(t_dictionary *d, t_symbol *key, t_atom *value, t_atom *def) {
    t_rux_err err = dictionary_getatom(d, key, value);
    if (err != RUX_ERR_NONE && value && def) *value = *def;
    return err;
}

RUX_API t_rux_err dictionary_getdefstring(t_dictionary *d, t_symbol *key, const char **value, const char *def) {
    t_rux_err err = dictionary_getstring(d, key, value);
    if (err != RUX_ERR_NONE && value) *value = def;
    return err;
}

RUX_API t_rux_err dictionary_getdefatoms(t_dictionary *d, t_symbol *key, long *argc, t_atom **argv, t_atom *def) {
    t_rux_err err = dictionary_getatoms(d, key, argc, argv);
    if (err != RUX_ERR_NONE && argv) *argv = def;
    return err;
}

// One body under two names: the list is the dictionary's own, not a copy.
RUX_API t_rux_err dictionary_copydefatoms(t_dictionary *d, t_symbol *key, long *argc, t_atom **argv, t_atom *def) {
    return dictionary_getdefatoms(d, key, argc, argv, def);
}

RUX_API long dictionary_hasentry(t_dictionary *d, t_symbol *key) {
    t_atom a;
    // A plain list answers without becoming its array: only the answer is wanted.
    if (peek(d, key, &a) == RUX_ERR_NONE && a.a_type == kPlainAtoms) return 1;
    return fetch(d, key, &a) == RUX_ERR_NONE ? 1 : 0;
}

RUX_API long dictionary_entryisstring(t_dictionary *d, t_symbol *key) {
    t_atom a;
    return peek(d, key, &a) == RUX_ERR_NONE && (a.a_type == kPlainText || atomisstring(&a)) ? 1 : 0;
}

RUX_API long dictionary_entryisatomarray(t_dictionary *d, t_symbol *key) {
    t_atom a;
    return peek(d, key, &a) == RUX_ERR_NONE && (a.a_type == kPlainAtoms || (a.a_type == A_OBJ && is_atomarray(a.a_w.w_obj)))
               ? 1
               : 0;
}

RUX_API long dictionary_entryisdictionary(t_dictionary *d, t_symbol *key) {
    t_atom a;
    return peek(d, key, &a) == RUX_ERR_NONE && a.a_type == A_OBJ && is_dictionary(a.a_w.w_obj) ? 1 : 0;
}

}  // extern "C"
