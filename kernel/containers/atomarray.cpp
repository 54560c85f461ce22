// Atom arrays: an object owning a growable list of atoms.
#include <cstring>

#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_class.h"
#include "rux_obex.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/text/atom_internal.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

// An array keeps its atoms in one sysmem block, and `av` is null exactly when `ac` is 0. Atoms
// coming in are copied, but an object atom still refers to the same object. Objects are borrowed
// unless `owns` is set, and even then only the free method frees them: clearing, replacing or
// removing atoms just drops the pointers. The class is made on first use, by atomarray_new or
// atomarray_initclass, and only the latter registers it.
t_class *g_class = nullptr;
bool g_registered = false;

// Callers make sure that `ac` is positive and `av` is not null.
t_atom *copy_of(long ac, const t_atom *av) {
    auto *list = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(ac) * sizeof(t_atom)));
    if (list) std::memcpy(list, av, static_cast<size_t>(ac) * sizeof(t_atom));
    return list;
}

t_method m(void *f) { return reinterpret_cast<t_method>(f); }

// The free method: an array that owns its objects frees them first (queued behind the free in
// progress, so nesting takes no stack), as a dictionary frees its owned values.
void atomarray_free(t_atomarray *x) {
    // The objects go before atomarray_clear releases the block that lists them. An object must not
    // sit in two owning arrays, or it would be freed twice.
    if (x->owns)
        for (long i = 0; i < x->ac; ++i)
            if (x->av[i].a_type == A_OBJ) object_free_nested(x->av[i].a_w.w_obj);
    atomarray_clear(x);
}

// Kept apart from registration so that atomarray_new works before atomarray_initclass has run.
// g_class is set last, so it stays null after a failure and the next call tries again.
void make_class() {
    if (g_class) return;
    t_class *c = class_new("atomarray", m(reinterpret_cast<void *>(atomarray_new)),
                           m(reinterpret_cast<void *>(atomarray_free)), sizeof(t_atomarray), nullptr, A_CANT, 0);
    if (!c) return;
    struct M {
        const char *name;
        void *fun;
    };
    const M methods[] = {
        {"setatoms", reinterpret_cast<void *>(atomarray_setatoms)},
        {"setvalueof", reinterpret_cast<void *>(atomarray_setatoms)},
        {"getatoms", reinterpret_cast<void *>(atomarray_getatoms)},
        {"copyatoms", reinterpret_cast<void *>(atomarray_copyatoms)},
        {"getvalueof", reinterpret_cast<void *>(atomarray_copyatoms)},
        {"getindex", reinterpret_cast<void *>(atomarray_getindex)},
        {"duplicate", reinterpret_cast<void *>(atomarray_duplicate)},
        {"getsize", reinterpret_cast<void *>(atomarray_getsize)},
        {"object_clone", reinterpret_cast<void *>(atomarray_clone)},
        {"append", reinterpret_cast<void *>(atomarray_appendatom)},
        {"appendatoms", reinterpret_cast<void *>(atomarray_appendatoms)},
        {"chuckindex", reinterpret_cast<void *>(atomarray_chuckindex)},
        {"clear", reinterpret_cast<void *>(atomarray_clear)},
        {"funall", reinterpret_cast<void *>(atomarray_funall)},
    };
    for (const M &e : methods) class_addmethod(c, m(e.fun), e.name, A_CANT, 0);
    g_class = c;
}

}  // namespace

// This only sets the flag; what counts is the atoms held when the array is freed, including those
// added later.
void atomarray_setowns(t_atomarray *x, bool owns) {
    if (x) x->owns = owns ? 1 : 0;
}

void atomarray_initclass() {
    make_class();
    // The class may already exist through atomarray_new, so g_class alone cannot tell whether it
    // was registered.
    if (g_class && !g_registered) {
        g_registered = true;
        class_register(gensym("nobox"), g_class);
    }
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_atomarray *atomarray_new(long ac, const t_atom *av) {
    make_class();
    auto *x = g_class ? static_cast<t_atomarray *>(object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    x->ac = 0;
    x->av = nullptr;
    x->owns = 0;
    if (ac > 0 && av) {
        x->av = copy_of(ac, av);
        // If the copy fails the array is still returned, but empty, so a caller that needs the
        // atoms should check the size.
        if (x->av) x->ac = static_cast<t_atom_long>(ac);
    }
    return x;
}

RUX_API t_rux_err atomarray_setatoms(t_atomarray *x, long ac, const t_atom *av) {
    if (!x) return RUX_ERR_GENERIC;
    t_atom *fresh = nullptr;
    // A count of 0 or less, or null atoms, empties the array and counts as success.
    if (ac > 0 && av) {
        fresh = copy_of(ac, av);  // copied first: the new atoms may be the array's own
        if (!fresh) {
            // The old atoms are not kept when the copy fails: the array ends up empty.
            atomarray_clear(x);
            return RUX_ERR_GENERIC;
        }
    }
    atomarray_clear(x);
    x->av = fresh;
    x->ac = fresh ? static_cast<t_atom_long>(ac) : 0;
    return RUX_ERR_NONE;
}

// This lends the array's own block. The pointer holds only until the array is next changed or
// freed, and the caller must not free it.
RUX_API t_rux_err atomarray_getatoms(t_atomarray *x, long *ac, t_atom **av) {
    if (!x || !ac || !av) return RUX_ERR_GENERIC;
    *ac = x->ac;
    *av = x->av;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err atomarray_copyatoms(t_atomarray *x, long *ac, t_atom **av) {
    if (!x) return RUX_ERR_GENERIC;
    return atoms_copyout(ac, av, x->ac, x->av);
}

RUX_API t_rux_err atomarray_getindex(t_atomarray *x, long index, t_atom *av) {
    if (!x || !av || index < 0 || index >= x->ac) return RUX_ERR_GENERIC;
    *av = x->av[index];
    return RUX_ERR_NONE;
}

RUX_API t_atom_long atomarray_getsize(t_atomarray *x) { return x ? x->ac : 0; }

// The copy shares the original's objects and never owns them, even if the original does.
RUX_API t_atomarray *atomarray_duplicate(t_atomarray *x) {
    if (!x) return nullptr;
    return atomarray_new(x->ac, x->av);
}

RUX_API t_atomarray *atomarray_clone(t_atomarray *x) {
    t_atomarray *copy = atomarray_duplicate(x);
    if (!copy) return nullptr;
    static t_symbol *const object_clone = gensym("object_clone");
    for (long i = 0; i < copy->ac; ++i) {
        t_atom &a = copy->av[i];
        if (a.a_type != A_OBJ) continue;
        t_object *o = a.a_w.w_obj;
        // A dead object, or one that gives no clone, leaves an object atom with a null pointer.
        // The other atoms keep their indices, but readers of a clone must expect the null.
        t_object *clone = object_isalive_valid(o) ? static_cast<t_object *>(object_method(o, object_clone)) : nullptr;
        if (!clone) {
            cpost("atomarray_clone: non-clonable entity; class is %s", o ? atom_objectname(o) : "<NULL>");
        }
        a.a_w.w_obj = clone;
    }
    // Ownership is set only once no original object is left in the copy; otherwise freeing the
    // copy would free the original's objects too.
    copy->owns = 1;
    return copy;
}

RUX_API void atomarray_clear(t_atomarray *x) {
    if (!x) return;
    if (x->ac) sysmem_freeptr(x->av);
    x->ac = 0;
    x->av = nullptr;
}

RUX_API void atomarray_appendatom(t_atomarray *x, const t_atom *a) { atomarray_appendatoms(x, 1, a); }

RUX_API void atomarray_appendatoms(t_atomarray *x, long ac, const t_atom *av) {
    if (!x || ac <= 0 || !av) return;
    // An empty array has no block to resize, so atomarray_setatoms allocates one.
    if (x->ac == 0 || !x->av) {
        atomarray_setatoms(x, ac, av);
        return;
    }
    long total = x->ac + ac;
    // The new atoms are copied aside first: they may lie inside the block that moves.
    t_atom *added = copy_of(ac, av);
    if (!added) return;
    auto *grown = reinterpret_cast<t_atom *>(sysmem_resizeptr(x->av, static_cast<t_ptr_size>(total) * sizeof(t_atom)));
    // With 3 atoms held and 2 added, the block grows to 5 and the new ones start at index 3. If it
    // cannot grow, the array keeps its old block and count, and the new atoms are dropped without
    // a report.
    if (grown) {
        std::memcpy(grown + x->ac, added, static_cast<size_t>(ac) * sizeof(t_atom));
        x->av = grown;
        x->ac = static_cast<t_atom_long>(total);
    }
    sysmem_freeptr(added);
}

RUX_API void atomarray_chuckindex(t_atomarray *x, long index) {
    if (!x || index < 0 || index >= x->ac) return;
    long after = x->ac - index - 1;
    // Removing index 1 of 4 gives `after` = 2, so atoms 2 and 3 move down one place. The ranges
    // overlap, which memmove allows and memcpy does not.
    if (after > 0) std::memmove(x->av + index, x->av + index + 1, static_cast<size_t>(after) * sizeof(t_atom));
    // The last atom goes through atomarray_clear, which avoids a resize to zero bytes and leaves
    // `av` null.
    if (x->ac == 1) {
        atomarray_clear(x);
        return;
    }
    x->ac -= 1;
    auto *shrunk = reinterpret_cast<t_atom *>(sysmem_resizeptr(x->av, static_cast<t_ptr_size>(x->ac) * sizeof(t_atom)));
    // If shrinking fails, the larger block stays in use with the count already lowered.
    if (shrunk) x->av = shrunk;
}

RUX_API void atomarray_funall(t_atomarray *x, t_method fun, void *arg) {
    if (!x || !fun) return;
    // What `fun` returns is ignored, so it cannot stop the walk. It may change atoms in place, but
    // if it removes the current one, the next atom slides into that slot and is skipped.
    for (long i = 0; i < x->ac; ++i) fun(x->av + i, arg);
}

}  // extern "C"
