// Kernel internals shared by the class registry, the object core, dispatch and the older class
// interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rux_class.h"
#include "rux_object.h"
#include "class_method_index.h"

namespace rux {

// The slot before an object's first method entry holds the class and its tag.
inline t_messlist_header *messlist_header(const t_messlist *first) {
    return reinterpret_cast<t_messlist_header *>(const_cast<t_messlist *>(first) - 1);
}

// The class of an object whose header has been checked.
inline t_class *object_class_of(const void *x) {
    return messlist_header(static_cast<const t_object *>(x)->messlist)->cls;
}

// A pointer that looks like a live object: not null, aligned, with a method list and the magic
// word. Reads the header: use object_isalive first when the object may have been freed.
inline bool object_valid(const void *x) {
    if (!x || (reinterpret_cast<uintptr_t>(x) & (alignof(void *) - 1))) return false;
    const t_object *o = static_cast<const t_object *>(x);
    return o->magic == OBJ_MAGIC && o->messlist != nullptr;
}

// A float truncated toward zero to a 32-bit long. Values outside the 32-bit range and NaN give
// the integer-indefinite value, as the processor's conversion does.
inline t_atom_long float_to_long(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<t_atom_long>(d);
}

// The count of a list of atoms that arrives together with its count: a null list is an empty
// one, whatever the count says.
template <typename Count>
inline Count atoms_count(Count ac, const t_atom *av) {
    return av ? ac : 0;
}

// object_alloc for a record of `size` bytes (at least the class's size) that ends in room the
// class uses as it grows, such as a container whose first entries live in its record. Only the
// class's own part is zeroed.
void *object_alloc_sized(t_class *c, size_t size, bool from_heap = false);

// The registry of live objects: every object between object_alloc and its freeing. It answers
// whether a pointer that may have been freed still is an object, without reading it.
void objects_live_insert(const void *x);
void objects_live_erase(const void *x);
// Objects alive in the process (for the memory benchmarks).
long objects_live_count();
bool object_isalive(const void *x);
// Alive and carrying the magic word.
inline bool object_isalive_valid(const void *x) { return object_isalive(x) && object_valid(x); }

// True while this thread frees the object, from the unregistration that tells its clients "free"
// until its memory is given back. A "free" notice heard while it is false came of a registration
// that ended while the object lives on.
bool object_freeing(const void *x);

// Frees an object that a container owns. Called from inside another free on the same thread it
// only queues the object, and the outermost call frees the queue in a loop, so that freeing nested
// containers takes no stack per level. Objects no longer alive when their turn comes are passed.
void object_free_nested(t_object *o);

// Method lists up to this many slots are scanned; longer ones of registered classes are searched
// through the index of their method records (or a table of method objects filed by hand).
constexpr int32_t kMethodScanSlots = 20;

// A method object filed by hand in the table of a class that records no methods, or null.
t_messlist *class_findmethod_filed(t_class *c, t_symbol *s);

// The method entry for a selector among the class's own methods, or null. Inline: every message
// sent by selector starts here.
inline t_messlist *class_findmethod(t_class *c, t_symbol *s) {
    if (!c || !s) return nullptr;
    if (c->methods && c->messcount > kMethodScanSlots) {
        if (const MethodIndex *ix = method_index_of(c)) return method_index_find(ix, s);
        return class_findmethod_filed(c, s);
    }
    if (!c->messlist) return nullptr;
    for (t_messlist *m = c->messlist + 1; m->sym; ++m)
        if (m->sym == s) return m;
    return nullptr;
}

// What typed dispatch finds for a selector when the class's own method is not the answer: an
// invalid receiver (reported), the typed wrapper of an A_CANT method `m`, an attribute message,
// "anything", or the "doesn't understand" report.
t_messlist *typedmess_findother(t_object *x, t_symbol *s, t_messlist *m, long noanything);

// typedmess_findmethod: the class's own typed method at once, anything else through
// typedmess_findother.
inline t_messlist *typedmess_find(t_object *x, t_symbol *s, long noanything) {
    t_messlist *m = nullptr;
    if (__builtin_expect(object_valid(x), 1)) {
        m = class_findmethod(object_class_of(x), s);
        if (m && m->types[0] != A_CANT) return m;
    }
    return typedmess_findother(x, s, m, noanything);
}

// Set once object_init has run.
bool object_system_ready();

// The static method entries answered for attribute messages.
t_messlist *mess_attr_getdump();
t_messlist *mess_attr_setvalueof();

// The do-nothing method (nullfn).
t_method nothing_method();

// Calls `fun` with the receiver (unless null-receiver), then `nwords` words and `ndoubles`
// doubles, as the platform passes mixed arguments.
void *call_method_words(t_method fun, void *receiver, bool with_receiver, const intptr_t *words, int nwords,
                        const double *doubles, int ndoubles);

}  // namespace rux
