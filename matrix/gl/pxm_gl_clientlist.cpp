// Render destinations and their client lists: the "drawto" setter, joining and leaving the list
// that hangs on the destination's hidden symbol, and the layer mark.
#include <string>

#include "matrix/gl/pxm_gl_ob3d_internal.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "rux_critical.h"

namespace pxm::gl {

namespace {

// The list's finding, making, emptying and freeing happen inside the runtime's global critical
// region, where destinations read the symbol's thing too: two joins cannot make two lists, and
// a join cannot lock the mutex of a list being freed.
struct GlobalRegion {
    GlobalRegion() { critical_enter(RUX_CRITICAL_GLOBAL); }
    ~GlobalRegion() { critical_exit(RUX_CRITICAL_GLOBAL); }
    GlobalRegion(const GlobalRegion &) = delete;
    GlobalRegion &operator=(const GlobalRegion &) = delete;
};

t_pxm_gl_clientlist *clientlist_new() {
    auto *l = static_cast<t_pxm_gl_clientlist *>(pxm_newptr(static_cast<long>(sizeof(t_pxm_gl_clientlist))));
    if (!l) return nullptr;
    l->list = pxm_linklist_new();
    l->mutex = nullptr;
    l->changed = 0;
    if (!l->list || systhread_mutex_new(&l->mutex) != 0) {
        if (l->list) pxm_linklist_free(l->list);
        pxm_disposeptr(l);
        return nullptr;
    }
    return l;
}

void clientlist_free(t_pxm_gl_clientlist *l) {
    pxm_linklist_chuck(l->list);
    systhread_mutex_free(l->mutex);
    pxm_disposeptr(l);
}

t_symbol *hidden_symbol(t_symbol *name) { return gensym(("pxm_r3nd3r_" + std::string(name->name)).c_str()); }

}  // namespace

void mark_client_list_changed(t_pxm_ob3d *r) {
    if (!r->dest_sym) return;
    GlobalRegion region;
    auto *l = static_cast<t_pxm_gl_clientlist *>(r->dest_sym->thing);
    if (!l) return;
    systhread_mutex_lock(l->mutex);
    l->changed = 1;
    systhread_mutex_unlock(l->mutex);
}

}  // namespace pxm::gl

using namespace pxm::gl;

extern "C" {

t_pxm_result pxm_ob3d_join_client_list(t_pxm_ob3d *r, void **slot) {
    if (!r || !slot) return PXM_ERR_INVALID_PTR;
    GlobalRegion region;
    auto *l = static_cast<t_pxm_gl_clientlist *>(*slot);
    if (!l) {
        l = clientlist_new();
        if (!l) return PXM_ERR_OUT_OF_MEM;
        *slot = l;
    }
    systhread_mutex_lock(l->mutex);
    if (pxm_linklist_objptr2index(l->list, r->pxmob) < 0) {
        pxm_linklist_append(l->list, r->pxmob);
        l->changed = 1;
    }
    systhread_mutex_unlock(l->mutex);
    return PXM_ERR_NONE;
}

t_pxm_result pxm_ob3d_leave_client_list(t_pxm_ob3d *r, void **slot) {
    if (!r || !slot) return PXM_ERR_INVALID_PTR;
    GlobalRegion region;
    auto *l = static_cast<t_pxm_gl_clientlist *>(*slot);
    if (!l) {
        error("pxm_ob3d_leave_client_list: client remove from empty list!");
        return PXM_ERR_GENERIC;
    }
    systhread_mutex_lock(l->mutex);
    const long index = pxm_linklist_objptr2index(l->list, r->pxmob);
    if (index >= 0) pxm_linklist_chuckindex(l->list, index);
    l->changed = 1;
    const bool empty = pxm_linklist_getsize(l->list) == 0;
    systhread_mutex_unlock(l->mutex);
    if (empty) {
        *slot = nullptr;
        clientlist_free(l);
    }
    return PXM_ERR_NONE;
}

t_pxm_result pxm_ob3d_dest_name_set(void *x, void *, long ac, t_atom *av) {
    t_pxm_ob3d *r = record_of(x);
    if (!r || ac < 1 || !av) return PXM_ERR_NONE;
    t_symbol *s = atom_getsym(av);
    if (s == r->dest_name) return PXM_ERR_NONE;
    if (r->dest_sym && r->dest_sym != _pxm_sym_nothing) {
        // The old destination's context is current only while its clients let go of it.
        t_pxm_gl_context *before = pxm_gl_get_context();
        if (pxm_ob3d_set_context(x) == PXM_ERR_NONE) {
            pxm_object_method(x, ob3d_syms().dest_closing);
            if (pxm_gl_get_context() != before) pxm_gl_set_context(before);
        }
        pxm_ob3d_leave_client_list(r, &r->dest_sym->thing);
    }
    r->dest_name = s;
    r->next = nullptr;
    r->dest_sym = hidden_symbol(s);
    r->dirty = 1;
    pxm_object_method(x, ob3d_syms().render_ptr, nullptr);
    pxm_ob3d_join_client_list(r, &r->dest_sym->thing);
    return PXM_ERR_NONE;
}

}  // extern "C"
