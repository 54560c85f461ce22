// The library's attribute classes "pxm_attribute", "pxm_attr_offset" and
// "pxm_attr_offset_array": construction, the messages they share, cloning and freeing.
#include "pxm_attr_class.h"

#include <cstring>
#include <initializer_list>

#include "pxm_memory.h"
#include "pxm_attr_defaults.h"
#include "pxm_attr_text.h"
#include "matrix/core/pxm_result.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_symbol.h"

namespace pxm {

// Builds the library's three attribute classes and the messages they answer. attr_initclasses has
// to run before an attribute can be made: it fills the three class pointers that the constructors
// allocate from and own_attr compares against. The classes share a t_pxm_attr part, so one set of
// handlers serves name, type, accessors, flags and filters. They differ in what else they hold:
// one has its own data block with a count, the others have offsets and, for the array class, a
// size. Reading and writing are passed on to attr_read and attr_write together with the owner.
// Filters belong to their attribute, and are cloned and freed with it.
void attr_filter_initclasses();

namespace {

// The three pointers are null until attr_initclasses has run, and a constructor called before that
// returns null.
t_class *g_attribute = nullptr;
t_class *g_offset = nullptr;
t_class *g_offset_array = nullptr;

// A null name or type becomes the empty symbol, so the handlers can return both without a check.
// Null filters mean that none is installed, which m_getmethod, install and free_filters rely on.
void fill(t_pxm_attr *a, const char *name, t_symbol *type, long flags, t_method get, t_method set) {
    a->name = gensym(name ? name : "");
    a->type = type ? type : attr_syms().empty;
    a->flags = static_cast<int32_t>(flags);
    a->get = get;
    a->set = set;
    a->filterget = a->filterset = nullptr;
    a->reserved = 0;
}

void *attribute_new(const char *name, t_symbol *type, long flags, t_method get, t_method set) {
    auto *x = g_attribute ? static_cast<t_pxm_attribute *>(object_alloc(g_attribute)) : nullptr;
    if (!x) return nullptr;
    // default_setter is given get as the caller passed it, null included, and not the default
    // filled in beside it, so it can tell a custom getter from none.
    fill(&x->a, name, type, flags, get ? get : as_method(attribute_get),
         set ? set : default_setter(flags, get, true, as_method(attribute_set)));
    // A new attribute has no storage. data and count belong together, because the size of the
    // block is worked out from count when it is cloned or freed.
    x->data = nullptr;
    x->count = 0;
    return x;
}

void *offset_new(const char *name, t_symbol *type, long flags, t_method get, t_method set, long offset) {
    auto *x = g_offset ? static_cast<t_pxm_attr_offset *>(object_alloc(g_offset)) : nullptr;
    if (!x) return nullptr;
    // The choice of the default setter depends here on whether the offset is non-zero, where the
    // plain attribute passes true.
    fill(&x->a, name, type, flags, get ? get : as_method(offset_get),
         set ? set : default_setter(flags, get, offset != 0, as_method(offset_set)));
    x->offset = static_cast<int32_t>(offset);
    return x;
}

void *offset_array_new(const char *name, t_symbol *type, long size, long flags, t_method get, t_method set,
                       long offsetcount, long offset) {
    auto *x = g_offset_array ? static_cast<t_pxm_attr_offset_array *>(object_alloc(g_offset_array)) : nullptr;
    if (!x) return nullptr;
    fill(&x->a, name, type, flags, get ? get : as_method(offset_array_get),
         set ? set : default_setter(flags, get, offset != 0, as_method(offset_array_set)));
    x->offset = static_cast<int32_t>(offset);
    // A negative size is stored as 0, as array_size does later, so size stays at zero or above.
    x->size = static_cast<int32_t>(size < 0 ? 0 : size);
    x->offsetcount = static_cast<int32_t>(offsetcount);
    return x;
}

// Messages shared by the three classes.
void *m_getname(t_pxm_attr *x) { return x ? x->name : attr_syms().empty; }
void *m_gettype(t_pxm_attr *x) { return x ? x->type : attr_syms().empty; }

// With a filter installed the caller gets the filtering function in place of the stored accessor,
// which stays in x->get or x->set. A name other than "get" or "set" gives null.
void *m_getmethod(t_pxm_attr *x, t_symbol *s) {
    if (!x) return nullptr;
    if (s == attr_syms().get) return reinterpret_cast<void *>(x->filterget ? as_method(filtered_get) : x->get);
    if (s == attr_syms().set) return reinterpret_cast<void *>(x->filterset ? as_method(filtered_set) : x->set);
    return nullptr;
}

// Replaces the accessor beneath a filter: while one is installed, m_getmethod goes on handing out
// the filtering function. A null method or another name changes nothing, and the answer is null in
// those cases too.
void *m_setmethod(t_pxm_attr *x, t_symbol *s, t_method m) {
    if (x && m) {
        if (s == attr_syms().get) x->get = m;
        else if (s == attr_syms().set) x->set = m;
    }
    return nullptr;
}

// The order of the tests is a precedence. With the usurp and defer bits both set the answer is
// A_USURP, and a low variant wins over its plain one. With none of the four set it is A_GIMME.
long call_kind(int32_t flags, int32_t usurp_low, int32_t usurp, int32_t defer_low, int32_t defer) {
    if (flags & usurp_low) return A_USURP_LOW;
    if (flags & usurp) return A_USURP;
    if (flags & defer_low) return A_DEFER_LOW;
    if (flags & defer) return A_DEFER;
    return A_GIMME;
}

// Getter and setter have separate flag bits, so one may be deferred while the other is not. A null
// attribute or another name answers A_GIMME.
void *m_getmethodtype(t_pxm_attr *x, t_symbol *s) {
    if (x && s == attr_syms().get)
        return as_word(call_kind(x->flags, ATTRFLAG_GET_USURP_LOW, ATTRFLAG_GET_USURP, ATTRFLAG_GET_DEFER_LOW,
                                 ATTRFLAG_GET_DEFER));
    if (x && s == attr_syms().set)
        return as_word(call_kind(x->flags, ATTRFLAG_SET_USURP_LOW, ATTRFLAG_SET_USURP, ATTRFLAG_SET_DEFER_LOW,
                                 ATTRFLAG_SET_DEFER));
    return as_word(A_GIMME);
}

// These flags forbid something, so a clear bit means yes. A null attribute answers 0, the same as
// not permitted.
void *flag_clear(t_pxm_attr *x, int32_t bit) { return as_word(x && !(x->flags & bit)); }
void *m_canget(t_pxm_attr *x) { return flag_clear(x, ATTRFLAG_NOGET); }
void *m_canset(t_pxm_attr *x) { return flag_clear(x, ATTRFLAG_NOSET); }
void *m_usercanget(t_pxm_attr *x) { return flag_clear(x, ATTRFLAG_USER_NOGET); }
void *m_usercanset(t_pxm_attr *x) { return flag_clear(x, ATTRFLAG_USER_NOSET); }

// The attribute owns its filters: one that is replaced or removed is freed.
void *install(t_pxm_attr *x, t_object *filter, t_object *t_pxm_attr::*slot) {
    if (!x) return result_word(PXM_ERR_INVALID_PTR);
    // A filter must be alive and answer the "filter" message. The test comes before the slot is
    // changed, so a refused filter leaves the old one in place. Null passes the test and serves to
    // remove the filter.
    if (filter && (!rux_object_isalive(filter) || !zgetfn(filter, attr_syms().filter))) return result_word(PXM_ERR_GENERIC);
    t_object *old = x->*slot;
    x->*slot = filter;
    // The slot already holds the new filter when the old one is freed, so it does not point at a
    // freed object meanwhile. The comparison keeps a filter that is installed a second time from
    // being freed while in use.
    if (old && old != filter && rux_object_isalive(old)) pxm_object_free(old);
    return nullptr;
}

void *m_filterget(t_pxm_attr *x, t_object *f) { return install(x, f, &t_pxm_attr::filterget); }
void *m_filterset(t_pxm_attr *x, t_object *f) { return install(x, f, &t_pxm_attr::filterset); }

// The message answers null whatever happens; what was read comes back through ac and av.
void *m_get(t_pxm_attr *x, void *owner, long *ac, t_atom **av) {
    attr_read(x, owner, ac, av);
    return nullptr;
}

void *m_set(t_pxm_attr *x, void *owner, long ac, t_atom *av) {
    attr_write(x, owner, ac, av);
    return nullptr;
}

void *m_register(t_pxm_attr *x, t_symbol *name) { return pxm_object_register(x, name); }

void free_filters(t_pxm_attr *x) {
    for (t_object *f : {x->filterget, x->filterset})
        if (f && rux_object_isalive(f)) pxm_object_free(f);
    // Cleared so that a later call does not reach for filters that are gone.
    x->filterget = x->filterset = nullptr;
}

// Expects a fresh generic copy whose slots still hold the original's filters. They are replaced by
// clones, because otherwise both attributes would own and free the same objects.
void clone_filters(t_pxm_attr *copy) {
    copy->filterget = copy->filterget ? object_clone(copy->filterget) : nullptr;
    copy->filterset = copy->filterset ? object_clone(copy->filterset) : nullptr;
}

// Per class.
void *attribute_getsize(t_pxm_attribute *x) { return as_word(x ? x->count : 0); }

void *attribute_clone(t_pxm_attribute *x) {
    auto *copy = reinterpret_cast<t_pxm_attribute *>(object_clone_generic(reinterpret_cast<t_object *>(x)));
    if (!copy) return nullptr;
    clone_filters(&copy->a);
    // The block must not be shared with the original, since attribute_free frees it for each
    // attribute. The pointer is cleared first, so a failed allocation leaves null here.
    copy->data = nullptr;
    // The size in bytes comes from count and the element type: 4 elements of 8 bytes take 32.
    const long bytes = x->count * static_cast<long>(elem_size(elem_of(x->a.type)));
    if (x->data && bytes > 0) {
        copy->data = pxm_getbytes(bytes);
        if (copy->data) std::memcpy(copy->data, x->data, static_cast<size_t>(bytes));
    }
    // With nothing to copy, or after a failed allocation, count drops to 0 so that the clone does
    // not claim elements it has no block for.
    if (!copy->data) copy->count = 0;
    return copy;
}

void *attribute_free(t_pxm_attribute *x) {
    free_filters(&x->a);
    // The size is worked out again from count and type, so both must still be what they were when
    // the block was allocated. This is also why count is reset after the block is freed.
    if (x->data) pxm_freebytes(x->data, x->count * static_cast<long>(elem_size(elem_of(x->a.type))));
    x->data = nullptr;
    x->count = 0;
    return nullptr;
}

// Serves the two offset classes. They hold plain numbers and no data block, so beyond the generic
// copy just the filters need care.
void *attr_clone(t_pxm_attr *x) {
    auto *copy = reinterpret_cast<t_pxm_attr *>(object_clone_generic(reinterpret_cast<t_object *>(x)));
    if (copy) clone_filters(copy);
    return copy;
}

void *attr_free(t_pxm_attr *x) {
    free_filters(x);
    return nullptr;
}

// An attribute of this class stands for one value, so the answer is 1 without a look at the
// object.
void *offset_getsize(t_pxm_attr_offset *) { return as_word(1); }

// Null stands for success here, and an error comes back as a word from result_word. The setters of
// the array class answer in the same way.
void *offset_offset(t_pxm_attr_offset *x, long offset) {
    if (!x) return result_word(PXM_ERR_INVALID_PTR);
    x->offset = static_cast<int32_t>(offset);
    return nullptr;
}

void *offset_getoffset(t_pxm_attr_offset *x) { return as_word(x ? x->offset : 0); }

void *array_offset(t_pxm_attr_offset_array *x, long offset) {
    if (!x) return result_word(PXM_ERR_INVALID_PTR);
    x->offset = static_cast<int32_t>(offset);
    return nullptr;
}

void *array_getoffset(t_pxm_attr_offset_array *x) { return as_word(x ? x->offset : 0); }

// The parameter is called offset but is stored in offsetcount; array_offset sets the other one.
void *array_offsetcount(t_pxm_attr_offset_array *x, long offset) {
    if (!x) return result_word(PXM_ERR_INVALID_PTR);
    x->offsetcount = static_cast<int32_t>(offset);
    return nullptr;
}

void *array_getoffsetcount(t_pxm_attr_offset_array *x) { return as_word(x ? x->offsetcount : 0); }

void *array_size(t_pxm_attr_offset_array *x, long size) {
    if (!x) return result_word(PXM_ERR_INVALID_PTR);
    x->size = static_cast<int32_t>(size < 0 ? 0 : size);
    return nullptr;
}

void *array_getsize(t_pxm_attr_offset_array *x) { return as_word(x ? x->size : 0); }

struct Message {
    const char *name;
    t_method fun;
};

// Adds the shared messages first, then those of the class, and registers the class once its
// messages are complete. "getsize" and "object_clone" come from the class's own list because they
// depend on what it stores. If the class cannot be created the result is null, and so is what its
// constructor returns.
t_class *make_class(const char *name, t_method ctor, t_method freefun, long size,
                    std::initializer_list<Message> own) {
    t_class *c = pxm_class_new(name, ctor, freefun, size, A_CANT, 0);
    if (!c) return nullptr;
    const Message shared[] = {
        {"getname", as_method(m_getname)},
        {"gettype", as_method(m_gettype)},
        {"getmethod", as_method(m_getmethod)},
        {"setmethod", as_method(m_setmethod)},
        {"getmethodtype", as_method(m_getmethodtype)},
        {"canget", as_method(m_canget)},
        {"canset", as_method(m_canset)},
        {"usercanget", as_method(m_usercanget)},
        {"usercanset", as_method(m_usercanset)},
        {"filterget", as_method(m_filterget)},
        {"filterset", as_method(m_filterset)},
        {"get", as_method(m_get)},
        {"getvalueof", as_method(m_get)},
        {"set", as_method(m_set)},
        {"setvalueof", as_method(m_set)},
        {"getformat", as_method(attr_getformat)},
        {"gettext", as_method(attr_gettext)},
        {"register", as_method(m_register)},
        {"class_pxm_attribute", as_method(pxm_method_true)},
    };
    for (const Message &m : shared) class_addmethod(c, m.fun, m.name, A_CANT, 0);
    for (const Message &m : own) class_addmethod(c, m.fun, m.name, A_CANT, 0);
    pxm_class_register(c);
    return c;
}

}  // namespace

// The braces fill AttrSyms in the order of its fields, so a new symbol must stand at the place of
// its field. The symbols are interned at the first call and shared from then on, which lets
// handlers compare names by pointer.
const AttrSyms &attr_syms() {
    static const AttrSyms s{gensym("get"),     gensym("set"),       gensym("filter"),    gensym("getsize"),
                            gensym("gettype"), gensym("filterget"), gensym("filterset"), gensym("")};
    return s;
}

// Gives null for an attribute of a class from elsewhere, which callers take as the sign to use the
// runtime's calls. The test on c matters before attr_initclasses, when a null class would match
// the null pointers. The cast needs t_pxm_attr at the start of all three structs.
t_pxm_attr *own_attr(t_object *attr) {
    t_class *c = object_class(attr);
    if (!c || !(c == g_attribute || c == g_offset || c == g_offset_array)) return nullptr;
    return reinterpret_cast<t_pxm_attr *>(attr);
}

void attr_initclasses() {
    // A repeated call stops here once the first class exists, so the classes are not made and
    // registered again.
    if (g_attribute) return;
    g_attribute = make_class("pxm_attribute", as_method(attribute_new), as_method(attribute_free),
                             sizeof(t_pxm_attribute),
                             {{"getsize", as_method(attribute_getsize)}, {"object_clone", as_method(attribute_clone)}});
    g_offset = make_class("pxm_attr_offset", as_method(offset_new), as_method(attr_free), sizeof(t_pxm_attr_offset),
                          {{"getsize", as_method(offset_getsize)},
                           {"offset", as_method(offset_offset)},
                           {"getoffset", as_method(offset_getoffset)},
                           {"object_clone", as_method(attr_clone)}});
    g_offset_array = make_class("pxm_attr_offset_array", as_method(offset_array_new), as_method(attr_free),
                                sizeof(t_pxm_attr_offset_array),
                                {{"offset", as_method(array_offset)},
                                 {"getoffset", as_method(array_getoffset)},
                                 {"offsetcount", as_method(array_offsetcount)},
                                 {"getoffsetcount", as_method(array_getoffsetcount)},
                                 {"size", as_method(array_size)},
                                 {"getsize", as_method(array_getsize)},
                                 {"object_clone", as_method(attr_clone)}});
    // Sits behind the same guard, so the filter classes are not set up again by a repeated call
    // either.
    attr_filter_initclasses();
}

}  // namespace pxm
