// The records of dictionaries and their entries, and the internals shared by the dictionary
// files.
#pragma once

#include <mutex>
#include <vector>

#include "kernel/containers/dict_store.h"
#include "rux_attr.h"
#include "rux_dictionary.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"

struct t_dictionary {
    t_object ob;
    // The entries, their key order and index. Its lock guards every call, also the in-place
    // turning of string values into symbols in read-only mode.
    rux::DictStore store;
};

// An entry as handed to a caller (dictionary_funall): a copy of the key, value and flags of its
// slot, kept up to date while the entry lives. The dictionary owns the value, never the entry.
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

// Completes a new object's dictionary as dictionary_copyclassdefaults does (the prototype's
// entries it lacks, a stored user default first); arrays of numbers and symbols go in as plain
// lists instead of clones.
t_rux_err class_completedictionary(t_class *c, t_dictionary *dst);

// Registers "dictionary" and "dictionary_entry" (object system start-up, or first use).
void dictionary_initclass();

// A new dictionary whose record holds the first `keys` entries (rounded up to a power of two, at
// most kMostFirstSlots): one block for a dictionary whose size is known when it is made.
t_dictionary *dictionary_new_room(uint32_t keys);

// Whether a slot holds an owned object: an object atom whose flags leave it to the dictionary.
inline bool dictionary_owns(const DictSlot &e) { return slot_owns(e); }

// Entry objects alive in the process (made only for callers handed one).
long dictionary_entry_objects();

// Whether the dictionary holds a key.
bool dictionary_haskey(t_dictionary *d, t_symbol *key);

// Copies the value of a key (as stored, no conversion, a plain value too) and its flags; false
// when absent.
bool dictionary_peek(t_dictionary *d, t_symbol *key, t_atom *value, long *flags = nullptr);

// Calls fn (slot, arg) for each entry in key order with the lock released, as dictionary_funall
// does: the callback may store and delete entries of the same dictionary; the slot it is given
// stays readable until it returns.
void dictionary_visit(t_dictionary *d, void (*fn)(const DictSlot &slot, void *arg), void *arg);
// The same, handing plain values (kPlainText, kPlainAtoms) as they are held.
void dictionary_visit_plain(t_dictionary *d, void (*fn)(const DictSlot &slot, void *arg), void *arg);

// Turns string objects and plain texts among the atoms of a key's value into symbols in place
// (under the dictionary's lock), freeing owned strings and the texts after; `av` points into the
// key's value.
void dictionary_convert_strings(t_dictionary *d, t_symbol *key, long ac, t_atom *av);

// Atom arrays and strings as the dictionary holds them: objects of their classes.
t_object *atomarray_make(long ac, const t_atom *av);
t_rux_err atomarray_atoms(t_object *aa, long *ac, t_atom **av);
bool is_atomarray(const t_object *o);
bool is_dictionary(const t_object *o);
t_object *string_make(const char *text);
const char *string_text(t_object *s);

// Turns a string atom into the symbol of its text in place and answers the string when its
// holder owns it (null otherwise): the caller frees it once it has let go of the dictionary's
// lock, so that nothing is called inside that guard.
t_object *dictionary_convert_string(t_atom *a, bool owned);

// Plain values (see kPlainText): made from a text or a copy of atoms (false when memory runs
// out), read, and freed with the objects an atom list owns (all but `keep`).
bool plain_text_atom(const char *text, size_t length, t_atom *out);
bool plain_atoms_atom(long ac, const t_atom *av, t_atom *out);
const char *plain_text(const t_atom &a);
long plain_count(const t_atom &a);
t_atom *plain_atoms(const t_atom &a);
void plain_release(const t_atom &a, const t_object *keep = nullptr);
// The texts among a plain list's atoms (its strings once it is an array).
long plain_texts_in(const t_atom &a);
// The object a plain value becomes, empty, made outside the dictionary's lock; plain_fill then
// moves the value's block into it (under the lock, nothing called), a list's texts into strings
// taken from the back of `strings` (empty strings made beforehand).
t_object *plain_vessel(const t_atom &a);
void plain_fill(t_object *vessel, const t_atom &a, std::vector<t_object *> &strings);
// Makes the plain value of slot i into its object; false when memory ran out (the value stays
// plain). Called without the lock, the slot held by the caller (a visit, or found just before).
bool dictionary_materialize(t_dictionary *d, uint32_t i);
// The atoms of a key's plain list as held (texts among them plain too); false when the value is
// no plain list.
bool dictionary_plainlist(t_dictionary *d, t_symbol *key, long *ac, t_atom **av);

// The clone of an owned value by its "object_clone" method, or null.
t_object *dictionary_clone_value(t_object *o);

// An attribute's value in a new list (the caller frees it); with `frozen` set, the frozen value
// of a frozen attribute.
t_rux_err dictionary_attr_value(t_object *obj, t_symbol *attrname, long frozen, long *ac, t_atom **av);

}  // namespace rux
