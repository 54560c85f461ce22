// The record that binds a patcher box to its library object: the class extension that says
// where every box of a class keeps its record, the record itself with its lists, and the small
// accessors the other wrapper parts and plug-ins use.
#include <cstring>

#include "pxm_memory.h"
#include "pxm_wrapper.h"
#include "pxm_wrapper_internal.h"
#include "rux_class.h"
#include "rux_classic.h"
#include "rux_proxy.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// Finds, creates and releases the record that ties a box to its library object.
// rux_pxm_classex_setup stores the record's offset in the box class's method list, and record_slot
// reads it back to reach the pointer inside any box of that class. rux_pxm_obex_new makes box and
// record together, rux_pxm_obex_pxmob_set then ties in the library object, and rux_pxm_obex_free
// ends the record. The accessors go through obex_of, so a box without a record yields null or is
// left as it is.
bool looks_like_object(void *x) {
    return x && !(reinterpret_cast<uintptr_t>(x) & (alignof(void *) - 1)) &&
           static_cast<t_object *>(x)->magic == OBJ_MAGIC && static_cast<t_object *>(x)->messlist;
}

// An offset of 120 means that the pointer to the record lies 120 bytes into the box, so that place
// in the box's struct must be a pointer field. Null means the class was never given the extension.
t_rux_pxm_obex **record_slot(void *box) {
    t_rux_pxm_classex *cex = rux_pxm_classex_get(box);
    if (!cex) return nullptr;
    return reinterpret_cast<t_rux_pxm_obex **>(static_cast<char *>(box) + cex->obexoffset);
}

}  // namespace

// The symbols are matched to the members of WrapperSyms by position, so a change in one order must
// be made in the other too.
const WrapperSyms &wrapper_syms() {
    static const WrapperSyms s{
        gensym("rux_pxm_classex"), gensym("ruxwrapper"), gensym("dumpout"), gensym("attr_modified"),
        gensym("get"), gensym("set"), gensym("getname"), gensym("usercanset"), gensym("usercanget"),
        gensym("getmethod"), gensym("getmethodtype"), gensym("pxm_mop"), gensym("usurp_method"), gensym(""),
        gensym("#B"), gensym("pixmo"), gensym("class_pxm_matrix"), gensym("pxm_matrix"), gensym("getinfo"),
        gensym("setinfo"), gensym("frommatrix"), gensym("clear"), gensym("outputmatrix"), gensym("matrix_calc"),
        gensym("free"), gensym("attrindex")};
    return s;
}

t_rux_pxm_obex *obex_of(void *box) {
    t_rux_pxm_obex **slot = record_slot(box);
    return slot ? *slot : nullptr;
}

// Prefix "get" and name "gain" give "getgain". A result longer than 255 characters answers null
// instead of being cut, since a cut name could match a different symbol.
t_symbol *derived_name(const char *prefix, t_symbol *name, const char *suffix) {
    if (!name) return nullptr;
    char text[256];
    const int n = std::snprintf(text, sizeof text, "%s%s%s", prefix, name->name, suffix);
    if (n < 0 || static_cast<size_t>(n) >= sizeof text) return nullptr;
    return gensym(text);
}

AtomList::~AtomList() {
    // The size to free is worked out from ac, so av and ac must be changed together.
    if (av) pxm_freebytes(av, ac * static_cast<long>(sizeof(t_atom)));
}

// Sends to the box's own "dumpout" method if it has one, whereas rux_pxm_obex_dumpout writes
// straight to the outlet kept in the record.
void dumpout_method(void *box, t_symbol *s, long ac, t_atom *av) {
    if (!box) return;
    if (t_method m = zgetfn(static_cast<t_object *>(box), wrapper_syms().dumpout)) m(box, s, ac, av);
}

}  // namespace pxm

using namespace pxm;

extern "C" {

// Must be called while the box class is being set up, because addmess adds to the class under
// construction. The attribute list stays null until rux_pxm_classex_addattr needs it.
PXM_API t_rux_pxm_classex *rux_pxm_classex_setup(long oboffset) {
    auto *cex = static_cast<t_rux_pxm_classex *>(pxm_getbytes(sizeof(t_rux_pxm_classex)));
    if (!cex) return nullptr;
    cex->obexoffset = static_cast<int32_t>(oboffset);
    cex->attributes = nullptr;
    cex->reserved = 0;
    // The record rides in the class's method list in the function slot of an entry that cannot
    // be called by message: a data pointer stored through a function pointer, which this
    // platform carries unchanged.
    addmess(reinterpret_cast<t_method>(cex), "rux_pxm_classex", A_CANT, 0);
    return cex;
}

// Checks the object's alignment and magic before walking its method list, which ends at the entry
// with a null symbol.
PXM_API t_rux_pxm_classex *rux_pxm_classex_get(void *box) {
    if (!looks_like_object(box)) return nullptr;
    t_symbol *key = wrapper_syms().classex;
    for (const t_messlist *m = static_cast<t_object *>(box)->messlist; m->sym; ++m)
        if (m->sym == key) return reinterpret_cast<t_rux_pxm_classex *>(m->fun);
    return nullptr;
}

// Answers the box even when its class has no extension or the record could not be allocated; the
// accessors then find no record. Null means that there is no box at all.
PXM_API void *rux_pxm_obex_new(t_classhandle *boxclass, t_symbol *pxmclassname) {
    if (!boxclass) return nullptr;
    void *box = newobject(boxclass);
    if (!box) return nullptr;
    if (*boxclass) {
        // The runtime lists and dispatches the attributes of a wrapping box.
        t_class *c = reinterpret_cast<t_messlist_header *>(*boxclass)->cls;
        if (c) c->flags &= ~CLASS_FLAG_NOATTRIBUTES;
    }
    t_rux_pxm_obex **slot = record_slot(box);
    if (!slot) return box;
    auto *o = static_cast<t_rux_pxm_obex *>(pxm_getbytes(sizeof(t_rux_pxm_obex)));
    *slot = o;
    if (!o) return box;
    o->pxmob = nullptr;
    o->usurplist = nullptr;
    o->proxylist = nullptr;
    o->inletnum = 0;
    o->dumpout = nullptr;
    o->adornmentlist = nullptr;
    // Read now because the symbol is bound to the patcher box only while that box is being made.
    o->patcherbox = wrapper_syms().box_under_construction->thing;
    // The record is already in its slot and its fields are set, so code that reaches it through
    // the box during this call finds null lists and not leftover memory.
    o->usurplist = usurplist_build(box, pxmclassname);
    return box;
}

PXM_API void rux_pxm_obex_free(void *box) {
    t_rux_pxm_obex **slot = record_slot(box);
    if (!slot || !*slot) return;
    t_rux_pxm_obex *o = *slot;
    // Cleared first, so that nothing reached through the box (the runtime's bridge, a queued
    // call) finds the record while it goes.
    *slot = nullptr;
    // Freeing a list runs its destructor, which clears it. The lists go before the record because
    // the proxies were given the address of its inletnum. The library object is not freed here.
    if (o->usurplist) pxm_linklist_free(o->usurplist);
    if (o->proxylist) pxm_linklist_free(o->proxylist);
    if (o->adornmentlist) pxm_linklist_free(o->adornmentlist);
    pxm_freebytes(o, sizeof(t_rux_pxm_obex));
}

PXM_API t_rux_pxm_obex *rux_pxm_obex_get(void *box) { return obex_of(box); }

// Replaces the pointer without freeing the former record, which the caller must still hold if it
// is to be released. A box whose class has no extension is left alone and still reports success.
PXM_API t_pxm_result rux_pxm_obex_set(void *box, t_rux_pxm_obex *obex) {
    if (!box) return PXM_ERR_GENERIC;
    if (t_rux_pxm_obex **slot = record_slot(box)) *slot = obex;
    return PXM_ERR_NONE;
}

PXM_API void *rux_pxm_obex_pxmob_get(void *box) {
    t_rux_pxm_obex *o = obex_of(box);
    return o ? o->pxmob : nullptr;
}

// The box is also stored in the library object under the "ruxwrapper" symbol, so the box can be
// found from the object. An object that was bound before is neither freed nor unmarked.
PXM_API t_pxm_result rux_pxm_obex_pxmob_set(void *box, void *pxmob) {
    t_rux_pxm_obex *o = obex_of(box);
    if (!o) return PXM_ERR_NONE;
    if (pxmob) object_obex_storeflags(pxmob, wrapper_syms().ruxwrapper, static_cast<t_object *>(box), 1);
    o->pxmob = pxmob;
    return PXM_ERR_NONE;
}

// Each use makes one getter and one setter. The getter answers null without a record; the setter
// then does nothing but still reports success, and it does not free the value it replaces.
#define PXM_OBEX_FIELD(getter, setter, type, field)       \
    PXM_API type getter(void *box) {                      \
        t_rux_pxm_obex *o = obex_of(box);                 \
        return o ? o->field : nullptr;                    \
    }                                                     \
    PXM_API t_pxm_result setter(void *box, type value) {  \
        if (t_rux_pxm_obex *o = obex_of(box)) o->field = value; \
        return PXM_ERR_NONE;                              \
    }

PXM_OBEX_FIELD(rux_pxm_obex_usurplist_get, rux_pxm_obex_usurplist_set, t_pxm_linklist *, usurplist)
PXM_OBEX_FIELD(rux_pxm_obex_proxylist_get, rux_pxm_obex_proxylist_set, t_pxm_linklist *, proxylist)
PXM_OBEX_FIELD(rux_pxm_obex_adornmentlist_get, rux_pxm_obex_adornmentlist_set, t_pxm_linklist *, adornmentlist)
PXM_OBEX_FIELD(rux_pxm_obex_dumpout_get, rux_pxm_obex_dumpout_set, void *, dumpout)

#undef PXM_OBEX_FIELD

PXM_API long rux_pxm_obex_inletnumber_get(void *box) { return box ? proxy_getinlet(static_cast<t_object *>(box)) : 0; }

// The same word is handed to proxy_new, which uses it to record the inlet a message came in by.
PXM_API t_pxm_result rux_pxm_obex_inletnumber_set(void *box, long number) {
    if (t_rux_pxm_obex *o = obex_of(box)) o->inletnum = number;
    return PXM_ERR_NONE;
}

PXM_API void rux_pxm_obex_dumpout(void *box, t_symbol *s, long ac, t_atom *av) {
    t_rux_pxm_obex *o = obex_of(box);
    if (o && o->dumpout) outlet_anything(static_cast<t_outlet *>(o->dumpout), s, static_cast<short>(ac), av);
}

// The list is made with the first adornment. A negative index from the append means that it
// failed.
PXM_API t_pxm_result rux_pxm_obex_addadornment(void *box, void *adornment) {
    t_rux_pxm_obex *o = box ? obex_of(box) : nullptr;
    if (!o || !adornment) return PXM_ERR_GENERIC;
    if (!o->adornmentlist && !(o->adornmentlist = pxm_linklist_new())) return PXM_ERR_OUT_OF_MEM;
    return pxm_linklist_append(o->adornmentlist, adornment) < 0 ? PXM_ERR_OUT_OF_MEM : PXM_ERR_NONE;
}

PXM_API void *rux_pxm_obex_adornment_get(void *box, t_symbol *classname) {
    t_rux_pxm_obex *o = obex_of(box);
    if (!o || !o->adornmentlist || !classname) return nullptr;
    void *found = nullptr;
    // found stays null when no adornment has the class name, so the search's own result is not
    // needed.
    pxm_linklist_findfirst(o->adornmentlist, &found, reinterpret_cast<t_cmpfn>(pxm_object_classname_match), classname);
    return found;
}

PXM_API t_pxm_result rux_pxm_obex_proxy_new(void *box, long index) {
    t_rux_pxm_obex *o = box ? obex_of(box) : nullptr;
    if (!o) return PXM_ERR_GENERIC;
    if (!o->proxylist && !(o->proxylist = pxm_linklist_new())) return PXM_ERR_OUT_OF_MEM;
    // The proxy keeps the address of inletnum, so the record must outlive its proxies.
    void *proxy = proxy_new(box, index, &o->inletnum);
    if (!proxy) return PXM_ERR_OUT_OF_MEM;
    return pxm_linklist_append(o->proxylist, proxy) < 0 ? PXM_ERR_OUT_OF_MEM : PXM_ERR_NONE;
}

// Sends a message to the library object and drops its answer. The type is preset to A_NOTHING so
// that a method that answers nothing can be told apart, and an object that comes back is owned
// here and freed.
PXM_API void rux_pxm_obex_gimmeback(void *box, t_symbol *s, long ac, t_atom *av) {
    void *ob = rux_pxm_obex_pxmob_get(box);
    if (!ob || !s) return;
    t_atom rv{};
    rv.a_type = A_NOTHING;
    object_method_typed(ob, s, ac, av, &rv);
    if (rv.a_type == A_OBJ && rv.a_w.w_obj) freeobject(rv.a_w.w_obj);
}

PXM_API void rux_pxm_obex_gimmeback_dumpout(void *box, t_symbol *s, long ac, t_atom *av) {
    void *ob = rux_pxm_obex_pxmob_get(box);
    if (!ob || !s) return;
    t_atom rv{};
    rv.a_type = A_NOTHING;
    object_method_typed(ob, s, ac, av, &rv);
    if (rv.a_type == A_NOTHING) return;
    long count = 1;
    t_atom *list = &rv;
    const bool is_object = rv.a_type == A_OBJ && rv.a_w.w_obj;
    // An object answer is replaced by its atoms. Starting from an empty list keeps the object's
    // own atom from being sent when it yields no value.
    if (is_object) {
        count = 0;
        list = nullptr;
        object_getvalueof(rv.a_w.w_obj, &count, &list);
    }
    // The answer to "getdim" goes out as "dim"; other selectors go out unchanged.
    t_symbol *out = std::strncmp(s->name, "get", 3) == 0 ? gensym(s->name + 3) : s;
    rux_pxm_obex_dumpout(box, out, count, list);
    // Both are released only after the output, which still reads the list.
    if (is_object) {
        if (list) sysmem_freeptr(list);
        freeobject(rv.a_w.w_obj);
    }
}

}  // extern "C"
