// Lists of objects that the inspector inspects: copied from pointers or object atoms, or made of
// the inner objects of boxes.
#include <algorithm>
#include <cstring>

#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "tools/inspector/inspector_internal.h"

namespace rux {

namespace {

t_class *g_class = nullptr;

// Frees only the array of pointers. The objects themselves are not owned by the list and outlive
// it.
void objectlist_free(t_objectlist *x) {
    if (x->count && x->objects) sysmem_freeptr(x->objects);
    x->objects = nullptr;
    x->count = 0;
}

// Gives a list with room for count pointers, left unfilled, so each caller must write every entry.
// A count of zero or less gives an empty list with a null array. The count is set only once the
// array exists, so freeing a half-made list is harmless.
t_objectlist *make(long count) {
    if (!g_class) objectlist_initclass();
    auto *x = static_cast<t_objectlist *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->count = 0;
    x->objects = nullptr;
    if (count > 0) {
        x->objects = reinterpret_cast<t_object **>(sysmem_newptr(static_cast<t_ptr_size>(count * sizeof(t_object *))));
        if (!x->objects) {
            object_free(x);
            return nullptr;
        }
        x->count = static_cast<int32_t>(count);
    }
    return x;
}

}  // namespace

bool inspector_alive(const void *o) { return o && object_isalive_valid(o); }

// A dead object has no class to ask, so it counts as no box.
bool inspector_isbox(t_object *o) {
    t_class *c = inspector_alive(o) ? object_class(o) : nullptr;
    return c && (c->flags & CLASS_FLAG_UIOBJECT);
}

void objectlist_initclass() {
    if (g_class) return;
    t_class *c = class_new("objectlist", nullptr, reinterpret_cast<t_method>(objectlist_free), sizeof(t_objectlist),
                           nullptr, 0);
    if (!c) return;
    class_register(gensym("nobox"), c);
    g_class = c;
}

// The pointers are copied as they are, without a check that the objects live; a null array gives
// an empty list whatever the count.
t_objectlist *objectlist_new(long count, t_object *const *objects) {
    t_objectlist *x = make(objects ? count : 0);
    if (x && x->count) std::memcpy(x->objects, objects, sizeof(t_object *) * static_cast<size_t>(x->count));
    return x;
}

// Atoms that hold no live object become null entries instead of being dropped, so positions still
// agree with the atoms. Code that walks such a list must expect nulls.
t_objectlist *objectlist_new_atoms(long ac, const t_atom *av) {
    t_objectlist *x = make(av ? ac : 0);
    for (long i = 0; x && i < x->count; ++i) {
        t_object *o = atom_gettype(av + i) == A_OBJ ? static_cast<t_object *>(atom_getobj(av + i)) : nullptr;
        x->objects[i] = inspector_alive(o) ? o : nullptr;
    }
    return x;
}

t_objectlist *objectlist_new_inner(const t_objectlist *boxes) {
    t_objectlist *x = make(objectlist_count(boxes));
    for (long i = 0; x && i < x->count; ++i) {
        t_object *box = boxes->objects[i];
        t_object *inner = nullptr;
        if (inspector_isbox(box)) inner = reinterpret_cast<t_jbox *>(box)->object;
        // A box without a live inner object stays in the list itself, as does an entry that is no
        // box; the result has the same length and order as the input.
        x->objects[i] = inner && inspector_alive(inner) ? inner : box;
    }
    return x;
}

// Order counts here: a, b differs from b, a, while objectlist_matches accepts both.
bool objectlist_equal(const t_objectlist *a, const t_objectlist *b) {
    const long n = objectlist_count(a);
    if (n != objectlist_count(b)) return false;
    return n == 0 || std::equal(a->objects, a->objects + n, b->objects);
}

bool objectlist_matches(const t_objectlist *x, long count, t_object *const *objects) {
    if (objectlist_count(x) != count) return false;
    for (long i = 0; i < count; ++i)
        if (!objectlist_contains(x, objects[i])) return false;
    return true;
}

// The count is tested first because an empty list has a null array.
bool objectlist_contains(const t_objectlist *x, const void *o) {
    const long n = objectlist_count(x);
    return n && std::find(x->objects, x->objects + n, o) != x->objects + n;
}

// Lists of none or one are of one class. In longer lists a null entry makes the answer false.
bool objectlist_oneclass(const t_objectlist *x) {
    const long n = objectlist_count(x);
    for (long i = 1; i < n; ++i)
        if (!x->objects[i] || !x->objects[0] || object_class(x->objects[i]) != object_class(x->objects[0])) return false;
    return true;
}

// Takes out every occurrence and keeps the order of the rest: removing a from a, b, a leaves b
// with a count of 1. The array is not shrunk, but when nothing remains it is freed and set to
// null, the state the other functions expect of an empty list.
void objectlist_remove(t_objectlist *x, t_object *o) {
    if (!objectlist_contains(x, o)) return;
    t_object **end = std::remove(x->objects, x->objects + x->count, o);
    const long n = end - x->objects;
    if (n == 0) {
        sysmem_freeptr(x->objects);
        x->objects = nullptr;
    }
    x->count = static_cast<int32_t>(n);
}

}  // namespace rux
