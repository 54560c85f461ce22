// The records of dictionaries and their entries, and the internals shared by the dictionary
// files.
#pragma once

#include <mutex>

#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"

struct t_dictionary {
    t_object ob;
    t_hashtab *entries;  // key symbol to entry; holds the entries without owning them
    t_linklist *order;   // the same entries in the order their keys were stored; owns them
    // Guards the in-place turning of string values into symbols while readers fetch, also in
    // read-only mode, where neither the table nor the list locks.
    std::mutex convert_lock;
};

struct t_dictionary_entry {
    t_object ob;
    t_symbol *key;
    t_atom value;
    long flags;  // DICTIONARY_ENTRY_REFERENCE / _DATA: the value is only held
};

extern "C" {
// Internal to every store: replaces the entry of the key. The old value stays until the new
// entry is in place, and an object stored again under its own key is kept.
t_rux_err dictionary_storeatom(t_dictionary *d, t_symbol *key, const t_atom *a, long flags);
// As dictionary_appendattribute; with `frozen` set a frozen attribute gives its frozen value.
t_rux_err dictionary_appendattribute_frozen(t_dictionary *d, t_symbol *key, t_symbol *attrname, t_object *obj,
                                            long frozen);
// Adds the class's prototype entries that dst lacks, preferring the user's stored defaults.
t_rux_err dictionary_copyclassdefaults(t_class *c, t_dictionary *dst);
// A new dictionary from attribute text ("@key values ...").
t_dictionary *dictionary_fromstring(const char *text);
// Turns a string-object atom into the symbol of its text in place, freeing the string.
void atom_stringtosym(t_atom *a);
}

namespace rux {

// Registers "dictionary" and "dictionary_entry" (object system start-up, or first use).
void dictionary_initclass();

// Whether an atom holds an owned object: an object atom whose flags leave it to the dictionary.
inline bool dictionary_owns(const t_dictionary_entry *e) {
    return e->value.a_type == A_OBJ && !(e->flags & (DICTIONARY_ENTRY_REFERENCE | DICTIONARY_ENTRY_DATA));
}

// The entry of a key, or null (the table's lock only).
t_dictionary_entry *dictionary_findentry(t_dictionary *d, t_symbol *key);

// Atom arrays and strings as the dictionary holds them: objects of their classes.
t_object *atomarray_make(long ac, const t_atom *av);
t_rux_err atomarray_atoms(t_object *aa, long *ac, t_atom **av);
bool is_atomarray(const t_object *o);
bool is_dictionary(const t_object *o);
t_object *string_make(const char *text);
const char *string_text(t_object *s);

// Turns a string atom into the symbol of its text in place and answers the string when its
// holder owns it (null otherwise): the caller frees it once it has let go of the dictionary's
// convert_lock, so that no lock is taken inside that guard.
t_object *dictionary_convert_string(t_atom *a, bool owned);

// The clone of an owned value by its "object_clone" method, or null.
t_object *dictionary_clone_value(t_object *o);

// An attribute's value in a new list (the caller frees it); with `frozen` set, the frozen value
// of a frozen attribute.
t_rux_err dictionary_attr_value(t_object *obj, t_symbol *attrname, long frozen, long *ac, t_atom **av);

}  // namespace rux
