// The attribute classes "attribute", "attr_offset" and "attr_offset_array": construction, the
// methods they share (names, types, flags, getter and setter with their filters), cloning and
// freeing.
#include <cstring>

#include "rux_class.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_obex.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/text/atom_internal.h"
#include "attr.h"
#include "attr_defaults.h"
#include "attr_meta_pending.h"
#include "kernel/objects/object_internal.h"

namespace rux {

// These declarations stand outside the unnamed namespace on purpose: inside it they would name
// separate functions with internal linkage and no definition.
void attr_filter_initclasses();
void *attr_gettext_method(t_attr *x, void *owner, long *textsize, char **text, long atomlimit, long charlimit,
                          long flags);
void *attr_getformat_method(t_attr *x, void *owner, long *ac, t_atom **av);

namespace {

// Null until make_classes has run. The tests for attribute classes compare against these pointers,
// so before that an object matches none of them and is handled by message.
t_class *g_attribute = nullptr;
t_class *g_offset = nullptr;
t_class *g_offset_array = nullptr;
// Kept apart from the class pointers because the classes can be made on demand, by a first
// attribute_new for example, before attr_initclasses registers them.
bool g_registered = false;

// Both a null type and the empty symbol mean "atom", so code that gets its type from here need not
// test for null.
t_symbol *type_or_atom(t_symbol *type) {
    if (!type || type == sym_empty()) return gensym("atom");
    return type;
}

// Fills the prefix that the three records share. The filters start out null, which makes the get
// and set paths call the accessors directly until install_filter puts one in. A null name is
// stored as the empty symbol.
void attr_fill(t_attr *a, const char *name, t_symbol *type, long flags, t_method get, t_method set) {
    a->name = gensym(name ? name : "");
    a->type = type;
    a->flags = static_cast<int32_t>(flags);
    a->getter = get;
    a->setter = set;
    a->getfilter = nullptr;
    a->setfilter = nullptr;
}

// Checked before a filter is installed, because the get and set paths later send it "filter"
// without asking again.
bool has_filter_method(t_object *f) {
    if (!object_isalive_valid(f)) return false;
    return class_findmethod(object_class_of(f), attr_syms().filter) != nullptr;
}

// An attribute frees its filters along with itself. The liveness test covers a filter that was
// freed elsewhere in the meantime.
void free_filter(t_object *f) {
    if (f && object_isalive_valid(f)) freeobject(f);
}

// A filter that is missing or no longer alive gives null, so the cloned attribute simply has no
// filter in that slot.
t_object *clone_filter(t_object *f) {
    if (!f || !object_isalive_valid(f)) return nullptr;
    return static_cast<t_object *>(object_method(f, attr_syms().object_clone));
}

// Filtered getter and setter handed out by "getmethod" when a filter is set.
t_rux_err filtered_get(void *owner, t_attr *x, long *ac, t_atom **av) {
    // The owner comes first here, to match the getter's calling order, while attr_get_path takes
    // the attribute first. A caller may have kept this function from "getmethod"; if the filter
    // has been removed since, the call fails instead of falling back to the bare getter.
    if (!x || !x->getfilter) return RUX_ERR_INVALID_PTR;
    return attr_get_path(x, owner, ac, av);
}

t_rux_err filtered_set(void *owner, t_attr *x, long ac, t_atom *av) {
    // The same rule as for filtered_get, tested on the set filter: once that is removed, a kept
    // accessor answers an error.
    if (!x || !x->setfilter) return RUX_ERR_INVALID_PTR;
    return attr_set_path(x, owner, ac, av);
}

// Methods shared by the three classes.
void *m_getname(t_attr *x) { return x ? x->name : sym_empty(); }
void *m_gettype(t_attr *x) { return x ? x->type : sym_empty(); }

// Hands out a function to be called directly, outside attr_get_path and attr_set_path. It reflects
// the filters at this moment: an accessor fetched before a filter was installed goes on bypassing
// it.
void *m_getmethod(t_attr *x, t_symbol *s) {
    if (!x) return nullptr;
    const AttrSyms &sy = attr_syms();
    // With a filter in place the wrapper is given out, so a caller using the function directly
    // still gets filtered values. Without one the bare getter saves the extra call.
    if (s == sy.get) return reinterpret_cast<void *>(x->getfilter ? as_method(filtered_get) : x->getter);
    if (s == sy.set) return reinterpret_cast<void *>(x->setfilter ? as_method(filtered_set) : x->setter);
    return nullptr;
}

// The order of the tests decides when several bits are set: with both the usurp and the defer bit
// on, the answer is A_USURP. With none set it is A_GIMME.
long style_code(int32_t flags, int32_t usurp_low, int32_t usurp, int32_t defer_low, int32_t defer) {
    if (flags & usurp_low) return A_USURP_LOW;
    if (flags & usurp) return A_USURP;
    if (flags & defer_low) return A_DEFER_LOW;
    if (flags & defer) return A_DEFER;
    return A_GIMME;
}

// Answers the calling style as a number carried in the pointer. A null attribute or a selector
// other than "get" and "set" gives A_GIMME.
void *m_getmethodtype(t_attr *x, t_symbol *s) {
    long code = A_GIMME;
    if (x && s == attr_syms().get)
        code = style_code(x->flags, ATTRFLAG_GET_USURP_LOW, ATTRFLAG_GET_USURP, ATTRFLAG_GET_DEFER_LOW,
                          ATTRFLAG_GET_DEFER);
    else if (x && s == attr_syms().set)
        code = style_code(x->flags, ATTRFLAG_SET_USURP_LOW, ATTRFLAG_SET_USURP, ATTRFLAG_SET_DEFER_LOW,
                          ATTRFLAG_SET_DEFER);
    return reinterpret_cast<void *>(code);
}

// The flag bits forbid, while the four questions below ask for permission, so the answer is 1 when
// the bit is clear. With ATTRFLAG_NOSET on, "canset" answers 0 and "canget" is unaffected. A null
// attribute permits nothing.
void *flag_clear(t_attr *x, int32_t bit) { return reinterpret_cast<void *>(static_cast<intptr_t>(x && !(x->flags & bit))); }
void *m_canget(t_attr *x) { return flag_clear(x, ATTRFLAG_NOGET); }
void *m_canset(t_attr *x) { return flag_clear(x, ATTRFLAG_NOSET); }
void *m_usercanget(t_attr *x) { return flag_clear(x, ATTRFLAG_USER_NOGET); }
void *m_usercanset(t_attr *x) { return flag_clear(x, ATTRFLAG_USER_NOSET); }

// Answers null for success and an error code cast to a pointer otherwise. The test of x has to
// come before any use of slot, since the callers pass a null slot for a null attribute.
void *install_filter(t_attr *x, t_object *f, t_object **slot) {
    if (!x) return reinterpret_cast<void *>(RUX_ERR_INVALID_PTR);
    if (!f) {
        *slot = nullptr;  // the old filter stays with whoever holds it
        return nullptr;
    }
    // An object without a "filter" method is refused and the filter already in place stays. When a
    // new one is accepted, the earlier one is not freed, just as on removal.
    if (!has_filter_method(f)) return reinterpret_cast<void *>(RUX_ERR_GENERIC);
    *slot = f;
    return nullptr;
}

// The conditional avoids taking the address of a member through a null pointer; install_filter
// then reports the null attribute.
void *m_filterget(t_attr *x, t_object *f) { return install_filter(x, f, x ? &x->getfilter : nullptr); }
void *m_filterset(t_attr *x, t_object *f) { return install_filter(x, f, x ? &x->setfilter : nullptr); }

// Message form of attr_get_path. The values come back through ac and av, and the error code is
// dropped: the answer is null whatever happened.
void *m_get(t_attr *x, void *owner, long *ac, t_atom **av) {
    if (x) attr_get_path(x, owner, ac, av);
    return nullptr;
}

void *m_set(t_attr *x, void *owner, long ac, t_atom *av) {
    if (x) attr_set_path(x, owner, ac, av);
    return nullptr;
}

// A null name is replaced, so that code reading the name can use the symbol without a test.
void *m_setname(t_attr *x, t_symbol *s) {
    if (x) x->name = s ? s : sym_empty();
    return nullptr;
}

void *m_settype(t_attr *x, t_symbol *s) {
    if (x) x->type = type_or_atom(s);
    return nullptr;
}

// A null function is ignored, so an accessor can be replaced but not taken away by this message.
// Installed filters stay and apply to the new accessor, because the paths read it at the time of
// the call.
void *m_setmethod(t_attr *x, t_symbol *s, t_method m) {
    if (!x || !m) return nullptr;
    if (s == attr_syms().get) x->getter = m;
    else if (s == attr_syms().set) x->setter = m;
    return nullptr;
}

// Replaces the whole set of bits. To change one, read the flags with "getflags", alter the value
// and send it back.
void *m_setflags(t_attr *x, long flags) {
    if (x) x->flags = static_cast<int32_t>(flags);
    return nullptr;
}

void *m_getflags(t_attr *x) { return reinterpret_cast<void *>(static_cast<intptr_t>(x ? x->flags : 0)); }

void *m_register(t_attr *x, t_symbol *name_space, t_symbol *name) { return object_register(name_space, name, x); }

// Per class.
void *attribute_getsize(t_attribute *x) { return reinterpret_cast<void *>(static_cast<intptr_t>(x ? x->size : 0)); }

// Resizes the attribute's own storage to count elements. The rule it keeps is that data and size
// agree: no elements means a null pointer and size 0.
void *attribute_size(t_attribute *x, long count) {
    if (!x || count == x->size) return nullptr;
    if (count <= 0) {
        sysmem_freeptr(x->data);
        x->data = nullptr;
        x->size = 0;
        return nullptr;
    }
    size_t bytes = static_cast<size_t>(count) * attr_typesize(x->a.type);
    // An unknown type has elements of 0 bytes. Asking for one byte keeps the block pointer
    // non-null, so a null result below can only mean that memory ran out.
    if (!bytes) bytes = 1;
    // The request is for the total size, not the increase: going from 2 to 5 "float64" elements
    // asks for 40 bytes.
    void *data = x->data ? sysmem_resizeptrclear(x->data, static_cast<t_ptr_size>(bytes))
                         : sysmem_newptrclear(static_cast<t_ptr_size>(bytes));
    // Neither field has been touched yet, so a failure leaves the attribute with its old block and
    // old count.
    if (!data) return reinterpret_cast<void *>(RUX_ERR_OUT_OF_MEMORY);
    x->data = data;
    x->size = static_cast<int32_t>(count);
    return nullptr;
}

// After the generic clone both attributes point at the same filters. Since each attribute frees
// its own, the copy needs separate ones, or the same filter would be freed from two places.
void clone_filters(t_attr *copy) {
    copy->getfilter = clone_filter(copy->getfilter);
    copy->setfilter = clone_filter(copy->setfilter);
}

void *attribute_clone(t_attribute *x) {
    attr_meta_settle(x);  // the copy takes the attribute's own attributes as objects
    auto *copy = reinterpret_cast<t_attribute *>(object_clone_generic(reinterpret_cast<t_object *>(x)));
    if (!copy) return nullptr;
    clone_filters(&copy->a);
    // The generic clone also copied the pointer to the original's block. It is cleared before
    // anything else so that two attributes do not own, and later free, the same memory.
    copy->data = nullptr;
    size_t bytes = static_cast<size_t>(x->size > 0 ? x->size : 0) * elem_size(attr_elemtype(x->a.type));
    if (x->data) {
        copy->data = sysmem_newptrclear(static_cast<t_ptr_size>(bytes ? bytes : 1));
        // A plain byte copy: for symbol, object and pointer elements the pointers are duplicated,
        // not what they point to.
        if (copy->data && bytes) std::memcpy(copy->data, x->data, bytes);
        // When the block could not be made, the copy is still returned, but as an attribute
        // without elements, which keeps the count in step with the null pointer.
        if (!copy->data) copy->size = 0;
    }
    return copy;
}

// Serves both offset classes. They hold no value of their own, since it is a field of the owner,
// so the filters are all that must be separated after the generic clone.
void *offset_clone(t_attr *x) {
    attr_meta_settle(x);
    auto *copy = reinterpret_cast<t_attr *>(object_clone_generic(reinterpret_cast<t_object *>(x)));
    if (copy) clone_filters(copy);
    return copy;
}

// The class's free method: releases what the attribute holds, namely its own attributes, both
// filters and the value block. Freeing the record itself is not done here.
void *attribute_free(t_attribute *x) {
    attr_meta_drop(x);
    free_filter(x->a.getfilter);
    free_filter(x->a.setfilter);
    x->a.getfilter = x->a.setfilter = nullptr;
    sysmem_freeptr(x->data);
    x->data = nullptr;
    return nullptr;
}

// Used by both offset classes through their common prefix. There is no value block to release,
// because the memory at the offset belongs to the owner.
void *offset_free(t_attr *x) {
    attr_meta_drop(x);
    free_filter(x->getfilter);
    free_filter(x->setfilter);
    x->getfilter = x->setfilter = nullptr;
    return nullptr;
}

// An offset attribute stands for a single field, so its size is fixed and there is no "size"
// message to change it.
void *offset_getsize(t_attr_offset *) { return reinterpret_cast<void *>(1); }

void *offset_offset(t_attr_offset *x, long offset) {
    if (!x) return reinterpret_cast<void *>(RUX_ERR_INVALID_PTR);
    x->offset = static_cast<int32_t>(offset);
    return nullptr;
}

void *offset_getoffset(t_attr_offset *x) { return reinterpret_cast<void *>(static_cast<intptr_t>(x ? x->offset : 0)); }

void *array_offset(t_attr_offset_array *x, long offset) {
    if (!x) return reinterpret_cast<void *>(RUX_ERR_INVALID_PTR);
    x->offset = static_cast<int32_t>(offset);
    return nullptr;
}

void *array_getoffset(t_attr_offset_array *x) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(x ? x->offset : 0));
}

// An offset of 0 means that there is no count field and the array has its full size. A count field
// therefore cannot be the very first member of the owner's record.
void *array_offsetcount(t_attr_offset_array *x, long offset) {
    if (!x) return reinterpret_cast<void *>(RUX_ERR_INVALID_PTR);
    x->countoffset = static_cast<int32_t>(offset);
    return nullptr;
}

void *array_getoffsetcount(t_attr_offset_array *x) {
    return reinterpret_cast<void *>(static_cast<intptr_t>(x ? x->countoffset : 0));
}

// Changes how many elements the attribute assumes, nothing more. Unlike attribute_size it
// allocates no memory: the owner's field must really have this room.
void *array_size(t_attr_offset_array *x, long size) {
    if (!x) return reinterpret_cast<void *>(RUX_ERR_INVALID_PTR);
    x->size = static_cast<int32_t>(size < 0 ? 0 : size);
    return nullptr;
}

void *array_getsize(t_attr_offset_array *x) { return reinterpret_cast<void *>(static_cast<intptr_t>(x ? x->size : 0)); }

// The table holds functions with different signatures, all cast to t_method. A sender must
// therefore pass exactly what the function takes: "get", for example, needs the owner, a long
// pointer and a pointer to an atom list.
void add_common_methods(t_class *c) {
    struct M {
        const char *name;
        t_method fun;
    };
    const M methods[] = {
        {"getname", as_method(m_getname)},
        {"gettype", as_method(m_gettype)},
        {"getmethod", as_method(m_getmethod)},
        {"getmethodtype", as_method(m_getmethodtype)},
        {"canget", as_method(m_canget)},
        {"canset", as_method(m_canset)},
        {"usercanget", as_method(m_usercanget)},
        {"usercanset", as_method(m_usercanset)},
        {"filterget", as_method(m_filterget)},
        {"filterset", as_method(m_filterset)},
        {"get", as_method(m_get)},
        {"set", as_method(m_set)},
        {"gettext", as_method(attr_gettext_method)},
        {"setname", as_method(m_setname)},
        {"settype", as_method(m_settype)},
        {"setmethod", as_method(m_setmethod)},
        {"setflags", as_method(m_setflags)},
        {"getflags", as_method(m_getflags)},
        {"getformat", as_method(attr_getformat_method)},
        {"register", as_method(m_register)},
        {"class_attribute", reinterpret_cast<t_method>(method_true)},
    };
    for (const M &m : methods) class_addmethod(c, m.fun, m.name, A_CANT, 0);
}

t_class *make_class(const char *name, t_method ctor, t_method freefun, long size) {
    t_class *c = class_new(name, ctor, freefun, size, nullptr, A_CANT, 0);
    if (c) add_common_methods(c);
    return c;
}

// Makes the three classes on first use. g_attribute stands for all of them in the test, so a new
// class has to be made in here too, together with the others.
void make_classes() {
    if (g_attribute) return;
    // The public constructors serve as class constructors as well. They call back into
    // make_classes through attribute_class and its siblings, which returns at once when the class
    // pointer is set.
    g_attribute = make_class("attribute", as_method(attribute_new), as_method(attribute_free), sizeof(t_attribute));
    class_addmethod(g_attribute, as_method(attribute_getsize), "getsize", A_CANT, 0);
    class_addmethod(g_attribute, as_method(attribute_size), "size", A_CANT, 0);
    class_addmethod(g_attribute, as_method(attribute_clone), "object_clone", A_CANT, 0);

    g_offset = make_class("attr_offset", as_method(attr_offset_new), as_method(offset_free), sizeof(t_attr_offset));
    class_addmethod(g_offset, as_method(offset_getsize), "getsize", A_CANT, 0);
    class_addmethod(g_offset, as_method(offset_offset), "offset", A_CANT, 0);
    class_addmethod(g_offset, as_method(offset_getoffset), "getoffset", A_CANT, 0);
    class_addmethod(g_offset, as_method(offset_clone), "object_clone", A_CANT, 0);

    // Can share offset_free with "attr_offset", since that touches the common prefix only and the
    // extra fields are plain integers.
    g_offset_array = make_class("attr_offset_array", as_method(attr_offset_array_new), as_method(offset_free),
                                sizeof(t_attr_offset_array));
    class_addmethod(g_offset_array, as_method(array_offset), "offset", A_CANT, 0);
    class_addmethod(g_offset_array, as_method(array_getoffset), "getoffset", A_CANT, 0);
    class_addmethod(g_offset_array, as_method(array_offsetcount), "offsetcount", A_CANT, 0);
    class_addmethod(g_offset_array, as_method(array_getoffsetcount), "getoffsetcount", A_CANT, 0);
    class_addmethod(g_offset_array, as_method(array_size), "size", A_CANT, 0);
    class_addmethod(g_offset_array, as_method(array_getsize), "getsize", A_CANT, 0);
    class_addmethod(g_offset_array, as_method(offset_clone), "object_clone", A_CANT, 0);
}

}  // namespace

// Symbols from gensym are unique for their text, so selectors can be compared by pointer. The
// table is filled on the first call and reused after that.
const AttrSyms &attr_syms() {
    // The values are matched to the fields by position. A symbol added to AttrSyms must be
    // inserted at the same place here, or the later fields silently get the wrong selector.
    static const AttrSyms s{gensym("get"),        gensym("set"),          gensym("getmethod"),
                            gensym("getname"),    gensym("gettype"),      gensym("filter"),
                            gensym("usercanset"), gensym("usercanget"),   gensym("object_clone"),
                            gensym("getsize"),    gensym("")};
    return s;
}

t_class *attribute_class() {
    make_classes();
    return g_attribute;
}
t_class *attr_offset_class() {
    make_classes();
    return g_offset;
}
t_class *attr_offset_array_class() {
    make_classes();
    return g_offset_array;
}

// The test for null comes first because the class pointers are null too before make_classes has
// run; without it a null class would count as an attribute class.
bool attr_is_attr_class(const t_class *c) { return c && (c == g_attribute || c == g_offset || c == g_offset_array); }

t_method attr_accessor(t_object *attr, bool get) {
    const AttrSyms &sy = attr_syms();
    // The object must be valid before its class is read. Anything else, including a valid object
    // of another class, goes on to the message below.
    if (object_valid(attr)) {
        t_class *c = object_class_of(attr);
        if (c && (c == g_attribute || c == g_offset || c == g_offset_array))
            return reinterpret_cast<t_method>(m_getmethod(reinterpret_cast<t_attr *>(attr), get ? sy.get : sy.set));
    }
    // The cast undoes the one in "getmethod", which passes the function as a plain pointer.
    return reinterpret_cast<t_method>(object_method(attr, sy.getmethod, get ? sy.get : sy.set));
}

long attr_flags(t_object *attr) {
    if (object_valid(attr) && attr_is_attr_class(object_class_of(attr)))
        return static_cast<long>(reinterpret_cast<t_attr *>(attr)->flags);
    // Looked up once, on the first call that gets this far, and kept for later ones.
    static t_symbol *const getflags = gensym("getflags");
    return static_cast<long>(reinterpret_cast<intptr_t>(object_method(attr, getflags)));
}

t_symbol *attr_name(t_object *attr) {
    if (object_valid(attr) && attr_is_attr_class(object_class_of(attr))) return reinterpret_cast<t_attr *>(attr)->name;
    static t_symbol *const getname = gensym("getname");
    return static_cast<t_symbol *>(object_method(attr, getname));
}

void attr_initclasses() {
    make_classes();
    // The filter classes have to exist before they are registered below along with the attribute
    // classes.
    attr_filter_initclasses();
    if (g_registered) return;
    // Set before the registrations, so a nested call during them returns early and registers
    // nothing twice.
    g_registered = true;
    t_symbol *nobox = gensym("nobox");
    class_register(nobox, g_attribute);
    class_register(nobox, g_offset);
    class_register(nobox, g_offset_array);
    class_register(nobox, attr_filter_clip_class());
    class_register(nobox, attr_filter_proc_class());
}

// Reads through the getter first and then lets the filter work on the atoms it produced. Both
// "get" and the filtered accessor come through here.
t_rux_err attr_get_path(t_attr *x, void *owner, long *ac, t_atom **av) {
    if (!x->getter) return RUX_ERR_GENERIC;
    auto r = as_long(x->getter(owner, x, ac, av));
    // The filter changes the values in place. It receives the count itself, not a pointer to it,
    // so it can alter atoms but not how many there are. Its answer is ignored, and the getter's
    // code is what the caller sees.
    if (x->getfilter && ac && av)
        object_method(x->getfilter, attr_syms().filter, *ac, *av, owner, x);
    return r;
}

// The mirror of the get path: here the filter runs before the setter, so the setter stores values
// that are already filtered.
t_rux_err attr_set_path(t_attr *x, void *owner, long ac, t_atom *av) {
    if (!x->setter) return RUX_ERR_GENERIC;
    // With no filter the caller's atoms go straight to the setter, uncopied and at any length.
    if (!x->setfilter) return as_long(x->setter(owner, x, ac, av));
    constexpr long kMax = 256;
    t_atom buffer[kMax];
    if (ac < 0 || !av) ac = 0;
    // A filtered set handles at most 256 atoms: of a list of 300, the setter receives the first
    // 256.
    if (ac > kMax) ac = kMax;
    // The filter writes into the atoms it is given, so it works on a copy and the caller's list
    // stays as it was.
    if (ac) std::memcpy(buffer, av, static_cast<size_t>(ac) * sizeof(t_atom));
    object_method(x->setfilter, attr_syms().filter, ac, buffer, owner, x);
    // The buffer ends with this call, so a setter must copy what it wants to keep.
    return as_long(x->setter(owner, x, ac, buffer));
}

}  // namespace rux

using namespace rux;

extern "C" {

// Makes an attribute that carries its own value, starting with one cleared element. Accessors
// passed in are used as they are; a missing one is replaced by a default.
RUX_API t_object *attribute_new(const char *name, t_symbol *type, long flags, t_method mget, t_method mset) {
    t_class *c = attribute_class();
    auto *x = c ? static_cast<t_attribute *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    type = type_or_atom(type);
    // The setter's default also depends on the flags and on whether a custom getter was given. The
    // third argument is true here because the value has storage of its own; the offset
    // constructors pass whether the offset is nonzero.
    attr_fill(&x->a, name, type, flags, mget ? mget : as_method(attribute_default_get),
              mset ? mset : attr_default_setter(flags, mget, true, as_method(attribute_default_set)));
    size_t es = attr_typesize(type);
    x->data = sysmem_newptrclear(static_cast<t_ptr_size>(es ? es : 1));
    // If the block cannot be made, the attribute is still returned, with size 0 to match the null
    // pointer.
    x->size = x->data ? 1 : 0;
    return reinterpret_cast<t_object *>(x);
}

// No value is allocated or read here. The offset is just recorded, and the accessors apply it to
// whichever owner they are called with, so one attribute serves all objects of a class.
RUX_API t_object *attr_offset_new(const char *name, t_symbol *type, long flags, t_method mget, t_method mset,
                                  long offset) {
    t_class *c = attr_offset_class();
    auto *x = c ? static_cast<t_attr_offset *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    attr_fill(&x->a, name, type, flags, mget ? mget : as_method(attr_offset_default_get),
              mset ? mset : attr_default_setter(flags, mget, offset != 0, as_method(attr_offset_default_set)));
    x->offset = static_cast<int32_t>(offset);
    return reinterpret_cast<t_object *>(x);
}

// Mind the argument order: size comes before flags, and the count field's offset before the
// array's own. All four are of type long, so swapped arguments compile without complaint.
RUX_API t_object *attr_offset_array_new(const char *name, t_symbol *type, long size, long flags, t_method mget,
                                        t_method mset, long offsetcount, long offset) {
    t_class *c = attr_offset_array_class();
    auto *x = c ? static_cast<t_attr_offset_array *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    attr_fill(&x->a, name, type, flags, mget ? mget : as_method(attr_offset_array_default_get),
              mset ? mset : attr_default_setter(flags, mget, offset != 0, as_method(attr_offset_array_default_set)));
    x->offset = static_cast<int32_t>(offset);
    // A negative size is taken as 0, as the "size" message does, so the field is not negative from
    // either route.
    x->size = static_cast<int32_t>(size < 0 ? 0 : size);
    x->countoffset = static_cast<int32_t>(offsetcount);
    return reinterpret_cast<t_object *>(x);
}

}  // extern "C"
