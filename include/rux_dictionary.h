/* Dictionaries: key symbols mapped to single atoms, kept in the order in which their keys were
 * stored. Several atoms under one key travel as one atom array; nested dictionaries, strings and
 * other objects as object atoms that the dictionary owns unless the entry's flags say otherwise.
 *
 * Results are 0 for success and -1 for failure (key absent, wrong kind of value, null argument,
 * memory exhausted) unless a function says otherwise.
 *
 * Threads: a dictionary takes no lock of its own; its entry table and key order each lock per
 * call, so a store or a delete is not atomic as a whole. In read-only mode nothing is locked and
 * no thread may change the dictionary while others read it. Fetching a string entry turns it
 * into a symbol in place; that conversion is guarded by the dictionary itself, also in
 * read-only mode, so readers sharing a dictionary may fetch concurrently.
 *
 * The older store (dict_, dictarray_) is kept for plug-ins: a plain linked list of entries that
 * are appended and never replaced. */
#ifndef RUX_DICTIONARY_H
#define RUX_DICTIONARY_H

#include "rux_types.h"
#include "rux_object.h"
#include "rux_binbuf.h"

RUX_BEGIN_DECLS


typedef struct t_dictionary_entry t_dictionary_entry;

/* Entry flags: with either bit set the dictionary only holds the object (never frees or
 * clones it). */
enum { DICTIONARY_ENTRY_REFERENCE = 0x1, DICTIONARY_ENTRY_DATA = 0x2 };

/* Creation and life. Free a dictionary with object_free; that frees every owned value. */
RUX_API t_dictionary *dictionary_new(void);
RUX_API t_rux_err dictionary_clear(t_dictionary *d);
RUX_API t_rux_err dictionary_readonly(t_dictionary *d, long readonly);
/* The prototype of the class (defaults of its attributes), made on first use; null for null. */
RUX_API t_dictionary *dictionary_prototypefromclass(t_class *c);

/* Storing. A store replaces an entry of the same key and moves the key to the end of the order. */
RUX_API t_rux_err dictionary_appendlong(t_dictionary *d, t_symbol *key, t_atom_long value);
RUX_API t_rux_err dictionary_appendfloat(t_dictionary *d, t_symbol *key, double value);
RUX_API t_rux_err dictionary_appendsym(t_dictionary *d, t_symbol *key, t_symbol *value);
RUX_API t_rux_err dictionary_appendatom(t_dictionary *d, t_symbol *key, const t_atom *value);
RUX_API t_rux_err dictionary_appendstring(t_dictionary *d, t_symbol *key, const char *value);
RUX_API t_rux_err dictionary_appendobject(t_dictionary *d, t_symbol *key, t_object *value);
RUX_API t_rux_err dictionary_appendobject_flags(t_dictionary *d, t_symbol *key, t_object *value, long flags);
RUX_API t_rux_err dictionary_appenddictionary(t_dictionary *d, t_symbol *key, t_object *value);
RUX_API t_rux_err dictionary_appendatomarray(t_dictionary *d, t_symbol *key, t_object *value);
RUX_API t_rux_err dictionary_appendatoms(t_dictionary *d, t_symbol *key, long argc, const t_atom *argv);
RUX_API t_rux_err dictionary_appendbinbuf(t_dictionary *d, t_symbol *key, t_binbuf *value);
RUX_API t_rux_err dictionary_appendattribute(t_dictionary *d, t_symbol *key, t_symbol *attrname, t_object *obj);

/* Fetching. Nothing is copied: the caller must not free what it receives unless stated. */
RUX_API t_rux_err dictionary_getatom(t_dictionary *d, t_symbol *key, t_atom *value);
RUX_API t_rux_err dictionary_getlong(t_dictionary *d, t_symbol *key, t_atom_long *value);
RUX_API t_rux_err dictionary_getfloat(t_dictionary *d, t_symbol *key, double *value);
RUX_API t_rux_err dictionary_getsym(t_dictionary *d, t_symbol *key, t_symbol **value);
RUX_API t_rux_err dictionary_getobject(t_dictionary *d, t_symbol *key, t_object **value);
RUX_API t_rux_err dictionary_getatomarray(t_dictionary *d, t_symbol *key, t_object **value);
RUX_API t_rux_err dictionary_getdictionary(t_dictionary *d, t_symbol *key, t_object **value);
RUX_API t_rux_err dictionary_getstring(t_dictionary *d, t_symbol *key, const char **value);
/* The atoms of an atom-array entry, or the entry's own single atom (no conversion). */
RUX_API t_rux_err dictionary_lookupatoms(t_dictionary *d, t_symbol *key, long *argc, t_atom **argv);
/* As dictionary_lookupatoms, with every string among the atoms turned into a symbol. */
RUX_API t_rux_err dictionary_getatoms(t_dictionary *d, t_symbol *key, long *argc, t_atom **argv);
/* A copy under the convention of lists handed to a callee (rux_atom.h). */
RUX_API t_rux_err dictionary_copyatoms(t_dictionary *d, t_symbol *key, long *argc, t_atom **argv);
/* Sets the object's attribute from the entry, or from the class prototype when d lacks it. */
RUX_API t_rux_err dictionary_getattribute(t_dictionary *d, t_symbol *key, t_symbol *attrname, t_object *obj);

/* Fetching with a default, stored when the plain fetch fails; answer the plain fetch's code. */
RUX_API t_rux_err dictionary_getdeflong(t_dictionary *d, t_symbol *key, t_atom_long *value, t_atom_long def);
RUX_API t_rux_err dictionary_getdeffloat(t_dictionary *d, t_symbol *key, double *value, double def);
RUX_API t_rux_err dictionary_getdefsym(t_dictionary *d, t_symbol *key, t_symbol **value, t_symbol *def);
RUX_API t_rux_err dictionary_getdefatom(t_dictionary *d, t_symbol *key, t_atom *value, t_atom *def);
RUX_API t_rux_err dictionary_getdefstring(t_dictionary *d, t_symbol *key, const char **value, const char *def);
/* Only the list pointer takes the default; the count is left alone. */
RUX_API t_rux_err dictionary_getdefatoms(t_dictionary *d, t_symbol *key, long *argc, t_atom **argv, t_atom *def);
RUX_API t_rux_err dictionary_copydefatoms(t_dictionary *d, t_symbol *key, long *argc, t_atom **argv, t_atom *def);

/* Tests and keys. */
RUX_API long dictionary_hasentry(t_dictionary *d, t_symbol *key);
RUX_API long dictionary_entryisstring(t_dictionary *d, t_symbol *key);
RUX_API long dictionary_entryisatomarray(t_dictionary *d, t_symbol *key);
RUX_API long dictionary_entryisdictionary(t_dictionary *d, t_symbol *key);
RUX_API t_atom_long dictionary_getentrycount(t_dictionary *d);
/* A new array of every key in table order (not the key order); free it with dictionary_freekeys. */
RUX_API t_rux_err dictionary_getkeys(t_dictionary *d, long *numkeys, t_symbol ***keys);
RUX_API void dictionary_freekeys(t_dictionary *d, long numkeys, t_symbol **keys);
/* Removes the entry and frees its owned value. */
RUX_API t_rux_err dictionary_deleteentry(t_dictionary *d, t_symbol *key);
/* Removes the entry and leaves its value alive. */
RUX_API t_rux_err dictionary_chuckentry(t_dictionary *d, t_symbol *key);
/* fun (entry, arg) for each entry in key order. */
RUX_API t_rux_err dictionary_funall(t_dictionary *d, t_method fun, void *arg);
RUX_API t_symbol *dictionary_entry_getkey(t_dictionary_entry *x);
RUX_API void dictionary_entry_getvalue(t_dictionary_entry *x, t_atom *value);

/* Copying. Owned objects are cloned with "object_clone"; unowned ones are shared. */
RUX_API t_dictionary *dictionary_clone(t_dictionary *d);
/* Stores the entries of src whose keys dst lacks. */
RUX_API t_rux_err dictionary_copyunique(t_dictionary *dst, t_dictionary *src);
/* keys: a null-terminated array of symbols. */
RUX_API t_rux_err dictionary_copyentries(t_dictionary *src, t_dictionary *dst, t_symbol **keys);

/* Text. dictionary_sprintf formats attribute text ("@key values ...", 4,095 characters at most)
 * into a new dictionary. dictionary_dump posts one line per entry, to the debugger output when
 * `todebugger` is set. */
RUX_API t_dictionary *dictionary_sprintf(const char *fmt, ...) RUX_PRINTF(1, 2);
RUX_API t_rux_err dictionary_dump(t_dictionary *d, long recurse, long todebugger);


/* The older store. */
typedef t_linklist t_dict;
typedef struct t_dictarray t_dictarray;

RUX_API t_dict *dict_new(t_atom *a);
RUX_API void dict_appendatom(t_dict *x, const char *key, const t_atom *a);
RUX_API void dict_appendatom2(t_dict *x, t_symbol *key, const t_atom *a);
RUX_API void dict_appendlong(t_dict *x, const char *key, t_atom_long value);
RUX_API void dict_appendfloat(t_dict *x, const char *key, double value);
RUX_API void dict_appendsym(t_dict *x, const char *key, t_symbol *value);
RUX_API t_rux_err dict_getatom(t_dict *x, const char *key, t_atom *a);
RUX_API t_rux_err dict_getatom2(t_dict *x, t_symbol *key, t_atom *a);
/* -2 for a value of the wrong kind. */
RUX_API t_rux_err dict_getlong(t_dict *x, const char *key, t_atom_long *value);
RUX_API t_rux_err dict_getfloat(t_dict *x, const char *key, double *value);
RUX_API t_rux_err dict_getsym(t_dict *x, const char *key, t_symbol **value);
RUX_API long dict_entryisarray(t_dict *x, t_symbol *key);
RUX_API long dict_entryisdict(t_dict *x, t_symbol *key);
RUX_API long dict_getentrycount(t_dict *x);

RUX_API t_dictarray *dictarray_new(long length, const t_atom *src, t_atom *a);
RUX_API void dictarray_setsym(t_atom *a, long index, t_symbol *value);
RUX_API void dictarray_setlong(t_atom *a, long index, t_atom_long value);
RUX_API void dictarray_setatom(t_atom *a, long index, const t_atom *value);
RUX_API t_rux_err dictarray_getsym(t_atom *a, long index, t_symbol **value);
RUX_API t_rux_err dictarray_getlong(t_atom *a, long index, t_atom_long *value);
RUX_API t_rux_err dictarray_getatom(t_atom *a, long index, t_atom *value);
RUX_API long dictarray_gettype(t_atom *a, long index);
RUX_API t_rux_err dictarray_getlength(t_atom *a, long *length);

RUX_END_DECLS

#endif
