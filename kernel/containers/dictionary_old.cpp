// The older key/value store kept for plug-ins: a linked list of entries that are appended and
// never replaced (lookups find the first of a key), and its growable atom arrays.
#include <cstring>
#include <mutex>

#include "dictionary.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/tinyclass.h"
#include "rux_atom.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

// Builds the dict_* and dictarray_* calls on two small object classes, one for list entries and
// one for atom arrays. Text keys are interned first, so both key forms meet in append and find,
// which work on symbols. Values are copied as atoms, without cloning the objects they point to,
// and an entry or array frees the live objects it holds when it is freed itself. Arrays travel
// inside object atoms, and the calls that read or write them go through array_of, which checks the
// class. append and dictarray_new define the classes before allocating.
struct t_dictarray {
    t_tinyobject ob;
    t_atom *atoms;  // `length` atoms, or null for length 0
    long length;
};

namespace rux {

namespace {

struct DictEntry {
    t_tinyobject ob;
    t_symbol *key;
    t_atom value;
};

// Null until define_classes has run, so array_of and the two allocating functions test the class
// pointers first.
t_class *g_entry_class = nullptr;
t_class *g_array_class = nullptr;
std::once_flag g_classes_once;

void *entry_free(DictEntry *e) {
    // The entry owns the object in its value, but that object may have been freed elsewhere, so it
    // is freed only while still alive.
    if (e->value.a_type == A_OBJ && object_isalive_valid(e->value.a_w.w_obj)) object_free(e->value.a_w.w_obj);
    return nullptr;
}

void *array_free(t_dictarray *x) {
    for (long i = 0; i < x->length && x->atoms; ++i)
        if (x->atoms[i].a_type == A_OBJ && object_isalive_valid(x->atoms[i].a_w.w_obj)) object_free(x->atoms[i].a_w.w_obj);
    if (x->atoms) sysmem_freeptr(x->atoms);
    x->atoms = nullptr;
    x->length = 0;
    return nullptr;
}

void define_classes() {
    // Defines both classes in one step; a second thread arriving meanwhile waits until the set-up
    // is done.
    std::call_once(g_classes_once, [] {
        tinyclass_define(&g_entry_class, "dict_entry", sizeof(DictEntry), reinterpret_cast<t_method>(entry_free), true, {});
        tinyclass_define(&g_array_class, "dictarray", sizeof(t_dictarray), reinterpret_cast<t_method>(array_free), true, {});
    });
}

long key_matches(void *item, void *key) { return static_cast<DictEntry *>(item)->key == key ? 1 : 0; }

DictEntry *find(t_dict *x, t_symbol *key) {
    void *item = nullptr;
    if (!x || !key) return nullptr;
    linklist_findfirst(x, &item, key_matches, key);
    return static_cast<DictEntry *>(item);
}

void append(t_dict *x, t_symbol *key, const t_atom *a) {
    // Nothing is reported to the caller: a null argument or a failed allocation just drops the
    // value.
    if (!x || !key || !a) return;
    define_classes();
    auto *e = g_entry_class ? static_cast<DictEntry *>(object_alloc(g_entry_class)) : nullptr;
    if (!e) return;
    e->key = key;
    // A shallow copy: an object in the atom now belongs to the entry, and entry_free will free it.
    e->value = *a;
    linklist_append(x, e);
}

// The array an atom holds, or null.
t_dictarray *array_of(const t_atom *a) {
    // No array can exist before its class does, so a null class pointer already answers the
    // question.
    if (!a || a->a_type != A_OBJ || !g_array_class) return nullptr;
    t_object *o = a->a_w.w_obj;
    return object_valid(o) && object_class_of(o) == g_array_class ? reinterpret_cast<t_dictarray *>(o) : nullptr;
}

// The slot at the index, growing the array to hold it; null for a negative index or when the
// block cannot grow. New slots between the old length and the index are left empty.
t_atom *slot_for(t_dictarray *x, long index) {
    if (index < 0) return nullptr;
    if (index >= x->length) {
        // Writing index 5 into an array of length 2 asks for 6 atoms; the length becomes 6 and
        // slots 2 to 4 stay cleared.
        t_ptr_size bytes = static_cast<t_ptr_size>(index + 1) * sizeof(t_atom);
        auto *grown = reinterpret_cast<t_atom *>(x->atoms ? sysmem_resizeptrclear(x->atoms, bytes) : sysmem_newptrclear(bytes));
        // The result is held apart from x->atoms until here, so a failure leaves the pointer and
        // the length unchanged.
        if (!grown) return nullptr;
        x->atoms = grown;
        x->length = index + 1;
    }
    return x->atoms + index;
}

// Unlike slot_for, this never grows the array: an index at or past the length gives null.
const t_atom *item(const t_atom *a, long index) {
    t_dictarray *x = array_of(a);
    if (!x || index < 0 || index >= x->length || !x->atoms) return nullptr;
    return x->atoms + index;
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_dict *dict_new(t_atom *a) {
    t_dict *x = linklist_new();
    // The dictionary is a bare linked list, which is why dict_entryisdict looks for that class
    // name. The atom is optional.
    if (x && a) atom_setobj(a, x);
    return x;
}

RUX_API void dict_appendatom(t_dict *x, const char *key, const t_atom *a) { append(x, key ? gensym(key) : nullptr, a); }

RUX_API void dict_appendatom2(t_dict *x, t_symbol *key, const t_atom *a) { append(x, key, a); }

RUX_API void dict_appendlong(t_dict *x, const char *key, t_atom_long value) {
    t_atom a;
    atom_setlong(&a, value);
    dict_appendatom(x, key, &a);
}

RUX_API void dict_appendfloat(t_dict *x, const char *key, double value) {
    t_atom a;
    atom_setfloat(&a, value);
    dict_appendatom(x, key, &a);
}

RUX_API void dict_appendsym(t_dict *x, const char *key, t_symbol *value) {
    t_atom a;
    atom_setsym(&a, value);
    dict_appendatom(x, key, &a);
}

// Copies the atom only, so an object in it still belongs to the entry and goes when the entry is
// freed.
RUX_API t_rux_err dict_getatom2(t_dict *x, t_symbol *key, t_atom *a) {
    DictEntry *e = find(x, key);
    if (!e || !a) return RUX_ERR_GENERIC;
    *a = e->value;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err dict_getatom(t_dict *x, const char *key, t_atom *a) {
    return dict_getatom2(x, key ? gensym(key) : nullptr, a);
}

RUX_API t_rux_err dict_getlong(t_dict *x, const char *key, t_atom_long *value) {
    t_atom a;
    if (dict_getatom(x, key, &a) != RUX_ERR_NONE || !value) return RUX_ERR_GENERIC;
    if (a.a_type == A_LONG)
        *value = a.a_w.w_long;
    else if (a.a_type == A_FLOAT)
        *value = float_to_long(a.a_w.w_float);
    else
        return RUX_ERR_INVALID_PTR;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err dict_getfloat(t_dict *x, const char *key, double *value) {
    t_atom a;
    if (dict_getatom(x, key, &a) != RUX_ERR_NONE || !value) return RUX_ERR_GENERIC;
    if (a.a_type == A_LONG)
        *value = a.a_w.w_long;
    else if (a.a_type == A_FLOAT)
        *value = a.a_w.w_float;
    else
        return RUX_ERR_INVALID_PTR;
    return RUX_ERR_NONE;
}

// Takes symbols only: a stored number gives RUX_ERR_INVALID_PTR, a missing key RUX_ERR_GENERIC,
// and in both cases the output is untouched.
RUX_API t_rux_err dict_getsym(t_dict *x, const char *key, t_symbol **value) {
    t_atom a;
    if (dict_getatom(x, key, &a) != RUX_ERR_NONE || !value) return RUX_ERR_GENERIC;
    if (a.a_type != A_SYM) return RUX_ERR_INVALID_PTR;
    *value = a.a_w.w_sym;
    return RUX_ERR_NONE;
}

RUX_API long dict_entryisarray(t_dict *x, t_symbol *key) {
    DictEntry *e = find(x, key);
    return e && array_of(&e->value) ? 1 : 0;
}

RUX_API long dict_entryisdict(t_dict *x, t_symbol *key) {
    static t_symbol *const linklist = gensym("linklist");
    DictEntry *e = find(x, key);
    return e && e->value.a_type == A_OBJ && object_classname(e->value.a_w.w_obj) == linklist ? 1 : 0;
}

// Counts entries, not distinct keys: appending one key twice gives 2, although find reaches only
// the first.
RUX_API long dict_getentrycount(t_dict *x) { return x ? linklist_getsize(x) : 0; }

RUX_API t_dictarray *dictarray_new(long length, const t_atom *src, t_atom *a) {
    define_classes();
    auto *x = g_array_class ? static_cast<t_dictarray *>(object_alloc(g_array_class)) : nullptr;
    if (!x) return nullptr;
    // Set before the block is requested, so that object_free below meets an empty array in
    // array_free.
    x->atoms = nullptr;
    x->length = 0;
    if (length > 0) {
        x->atoms = reinterpret_cast<t_atom *>(sysmem_newptrclear(static_cast<t_ptr_size>(length) * sizeof(t_atom)));
        if (!x->atoms) {
            object_free(x);
            return nullptr;
        }
        x->length = length;
        // Object pointers from src are copied as they are, and array_free will free those objects,
        // so the array takes them over. Without src the atoms stay cleared.
        if (src) std::memcpy(x->atoms, src, static_cast<size_t>(length) * sizeof(t_atom));
    }
    if (a) atom_setobj(a, x);
    return x;
}

RUX_API void dictarray_setatom(t_atom *a, long index, const t_atom *value) {
    t_dictarray *x = array_of(a);
    if (!x || !value) return;
    if (t_atom *slot = slot_for(x, index)) *slot = *value;
}

RUX_API void dictarray_setsym(t_atom *a, long index, t_symbol *value) {
    t_atom v;
    atom_setsym(&v, value);
    dictarray_setatom(a, index, &v);
}

RUX_API void dictarray_setlong(t_atom *a, long index, t_atom_long value) {
    t_atom v;
    atom_setlong(&v, value);
    dictarray_setatom(a, index, &v);
}

RUX_API t_rux_err dictarray_getatom(t_atom *a, long index, t_atom *value) {
    const t_atom *it = item(a, index);
    if (!it || !value) return RUX_ERR_GENERIC;
    *value = *it;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err dictarray_getsym(t_atom *a, long index, t_symbol **value) {
    const t_atom *it = item(a, index);
    if (!it || !value) return RUX_ERR_GENERIC;
    if (it->a_type != A_SYM) return RUX_ERR_INVALID_PTR;
    *value = it->a_w.w_sym;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err dictarray_getlong(t_atom *a, long index, t_atom_long *value) {
    const t_atom *it = item(a, index);
    if (!it || !value) return RUX_ERR_GENERIC;
    if (it->a_type == A_LONG)
        *value = it->a_w.w_long;
    else if (it->a_type == A_FLOAT)
        *value = float_to_long(it->a_w.w_float);
    else
        return RUX_ERR_INVALID_PTR;
    return RUX_ERR_NONE;
}

// An index out of range, an atom that holds no array and a slot never written all give 0.
RUX_API long dictarray_gettype(t_atom *a, long index) {
    const t_atom *it = item(a, index);
    return it ? it->a_type : 0;
}

RUX_API t_rux_err dictarray_getlength(t_atom *a, long *length) {
    t_dictarray *x = array_of(a);
    if (!x || !length) return RUX_ERR_GENERIC;
    *length = x->length;
    return RUX_ERR_NONE;
}

}  // extern "C"
