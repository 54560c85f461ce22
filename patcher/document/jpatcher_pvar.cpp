/*
 * Keeps, for each patcher, a list of pvar objects and tells them when a box's scripting name comes
 * or goes. Messages to the patcher add and remove pvars, while a name change only queues a call
 * that carries the name. That call reads the list when it runs, so it reaches the pvars registered
 * at that moment. Finding a box by name uses the patcher's name table, not this list.
 */
#include "jpatcher_pvar.h"

#include <vector>

#include "rux_atom.h"
#include "rux_classic.h"
#include "rux_hashtab.h"
#include "rux_linklist.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "jpatcher.h"
#include "system/paths/path.h"

namespace rux {

namespace {

// Validity is tested before the class is read, and the class before the cast, so a pointer to some
// other object gives null, as does a patcher already marked freed.
t_jpatcher *live_patcher(t_object *x) {
    if (!x || !object_isalive_valid(x) || object_class_of(x) != jpatcher_class()) return nullptr;
    auto *p = reinterpret_cast<t_jpatcher *>(x);
    return p->freed ? nullptr : p;
}

void *m_addpvar(t_jpatcher *x, t_object *pvar) {
    if (!pvar) return nullptr;
    if (!x->pvarlisteners) {
        x->pvarlisteners = linklist_new();
        if (x->pvarlisteners) linklist_flags(x->pvarlisteners, ITEM_FLAG_REFERENCE);  // the pvars are their boxes'
    }
    // Duplicates are not filtered: a pvar added twice has two entries, and "deletepvar" takes out
    // one of them per call.
    if (x->pvarlisteners) linklist_append(x->pvarlisteners, pvar);
    return nullptr;
}

void *m_deletepvar(t_jpatcher *x, t_object *pvar) {
    if (x->pvarlisteners && pvar) {
        long i = linklist_objptr2index(x->pvarlisteners, pvar);
        if (i >= 0) linklist_chuckindex(x->pvarlisteners, i);
    }
    return nullptr;
}

void set_default_path(short path) {
    pathlist_cleardefault();
    pathlist_append(pathlist_default(), pathlist_newnode(path, path, 0, 0));
}

// Forwards "pupdate" to the object with the first folder of the default path list; while it runs,
// a patcher that lives in a folder of the path table makes that folder the default.
void *m_pupdate(t_jpatcher *x, t_object *o) {
    if (!o || !object_isalive_valid(o)) return nullptr;
    // Read before the default is changed, since it is both the argument sent to the object and the
    // value put back afterwards.
    const short previous = defvolume();
    const bool own = x->path < 0;
    if (own) set_default_path(static_cast<short>(x->path));
    object_method(o, gensym("pupdate"), x, nullptr, nullptr, nullptr, reinterpret_cast<void *>(static_cast<intptr_t>(previous)));
    if (own) set_default_path(previous);
    return nullptr;
}

// Runs deferred, so the patcher is checked again here and not trusted from the time of the
// request.
void tell_pvars(void *object, t_symbol *sel, short ac, t_atom *av) {
    t_jpatcher *x = live_patcher(static_cast<t_object *>(object));
    if (!x || !x->pvarlisteners || ac < 1) return;
    t_symbol *name = atom_getsym(av);
    std::vector<t_object *> pvars;
    for (long i = 0; i < linklist_getsize(x->pvarlisteners); ++i)
        pvars.push_back(static_cast<t_object *>(linklist_getindex(x->pvarlisteners, i)));
    // A handler may add or remove pvars, so the walk uses a copy and skips those that have died or
    // left the list meanwhile.
    for (t_object *p : pvars)
        if (object_isalive_valid(p) && linklist_objptr2index(x->pvarlisteners, p) >= 0) object_method(p, sel, name);
}

}  // namespace

void jpatcher_addpvarmethods(t_class *c) {
    class_addmethod(c, reinterpret_cast<t_method>(m_addpvar), "addpvar", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_deletepvar), "deletepvar", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(m_pupdate), "pupdate", A_CANT, 0);
}

t_object *jpatcher_namedbox(t_object *patcher, t_symbol *name) {
    t_jpatcher *x = live_patcher(patcher);
    if (!x || !x->nametable || !name || !name->name[0]) return nullptr;
    t_object *box = nullptr;
    if (hashtab_lookup(x->nametable, name, &box) != RUX_ERR_NONE) return nullptr;
    return box && object_isalive_valid(box) ? box : nullptr;
}

void jpatcher_pvarupdate(t_jpatcher *x, t_symbol *name, bool came) {
    // With nobody registered at this moment nothing is queued, even if a pvar is added before the
    // next tick.
    if (!x->pvarlisteners || linklist_getsize(x->pvarlisteners) == 0) return;
    t_atom a;
    atom_setsym(&a, name);
    defer_low(x, tell_pvars, gensym(came ? "pvar_connect" : "disconnect"), 1, &a);
}

}  // namespace rux
