// Objects: allocation, creation by class name, freeing and class queries.
#include <cstdarg>
#include <cstring>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_mess.h"
#include "rux_obex.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "app/objmaker.h"
#include "kernel/attributes/attr.h"
#include "class_method_records.h"
#include "kernel/containers/dictionary.h"
#include "object_internal.h"
#include "kernel/memory/sysmem.h"
#include "patcher/objectbox/newobj.h"

namespace rux {

namespace {

// Copies up to sixteen words and eight doubles of a variable argument list; doubles travel
// apart from the words on this platform, so both sequences are read.
struct ForwardedArgs {
    intptr_t words[16];
    double doubles[8];
};

// Constructors that take one dictionary: a dictionary given as the first atom, completed from
// the class prototype, or a clone of the prototype that holds the patcher being built; the
// remaining atoms go to the class's "stdargs" and, as attribute arguments, into the dictionary.
void *new_from_dictionary(t_class *c, t_messlist *ctor, t_symbol *classname, long ac, t_atom *av, long flags) {
    static t_symbol *const sym_p = gensym("#P");
    static t_symbol *const sym_stdargs = gensym("stdargs");
    t_dictionary *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(ac, av));
    const bool cloned = d == nullptr;
    if (d) {
        class_completedictionary(c, d);
        ++av;
        --ac;
    } else {
        d = reinterpret_cast<t_dictionary *>(class_cloneprototype(c));
        if (!d) return nullptr;
        if (void *patcher = sym_p->thing)
            dictionary_appendobject_flags(d, sym_p, static_cast<t_object *>(patcher), DICTIONARY_ENTRY_REFERENCE);
    }
    if (ac > 0) {
        if (t_messlist *m = class_findmethod(c, sym_stdargs); m && m->fun) {
            long n = ((c->flags & CLASS_FLAG_STDARGS_ALL) || (flags & 2)) ? ac : attr_args_offset(static_cast<short>(ac), av);
            using t_stdargs = void *(*)(t_dictionary *, t_symbol *, long, t_atom *);
            reinterpret_cast<t_stdargs>(m->fun)(d, classname, n, av);
        }
        attr_args_dictionary(d, static_cast<short>(ac), av);
    }
    t_atom a;
    atom_setobj(&a, d);
    void *result = typedmess_callmethod(objmaker(), ctor, classname, 1, &a);
    if (cloned) object_free(d);
    return result;
}

}  // namespace

void *object_alloc_sized(t_class *c, size_t size, bool from_heap) {
    if (!c) return nullptr;
    auto *x = reinterpret_cast<t_object *>(from_heap ? sysmem_heapalloc(size) : sysmem_newptr(static_cast<t_ptr_size>(size)));
    if (!x) return nullptr;
    method_records_share(c);  // before the method list is read: see class_messlist_add
    x->messlist = c->messlist + 1;
    x->magic = OBJ_MAGIC;
    if (!c->tiny) {
        x->inlets = nullptr;
        x->outlets = nullptr;
    }
    if (!(c->flags & CLASS_FLAG_DO_NOT_ZERO)) object_zero(x);
    objects_live_insert(x);
    if (!object_system_ready()) {
        cpost("trying to do this too early\n");
        return x;
    }
    if (c->tiny && c->obexoffset <= 0) return x;
    if (c->obexoffset > 0) object_obex_enforce(x);
    if (c->flags & CLASS_FLAG_BOX) {
        static t_symbol *const sym_p = gensym("#P");
        static t_symbol *const sym_b = gensym("#B");
        if (void *patcher = sym_p->thing) object_obex_store(x, sym_p, static_cast<t_object *>(patcher));
        if (newobj_constructing && !(c->flags & CLASS_FLAG_UIOBJECT))
            if (void *box = sym_b->thing) object_obex_store(x, sym_b, static_cast<t_object *>(box));
        newobj_constructing = 0;
    }
    return x;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void *object_alloc(t_class *c) { return c ? object_alloc_sized(c, static_cast<size_t>(c->size)) : nullptr; }

RUX_API void object_zero(void *x) {
    if (!object_valid(x)) return;
    t_class *c = object_class_of(x);
    size_t from = c->tiny ? sizeof(t_tinyobject) : sizeof(t_object);
    if (static_cast<size_t>(c->size) > from) std::memset(static_cast<char *>(x) + from, 0, static_cast<size_t>(c->size) - from);
}

__attribute__((no_sanitize_address)) RUX_API void *object_new(t_symbol *name_space, t_symbol *classname, ...) {
    t_class *c = class_findbyname(name_space, classname);
    if (!c || !c->ctor || !c->ctor->fun) return nullptr;
    ForwardedArgs args;
    va_list ap, aq;
    va_start(ap, classname);
    va_copy(aq, ap);
    for (intptr_t &w : args.words) w = va_arg(ap, intptr_t);
    for (double &d : args.doubles) d = va_arg(aq, double);
    va_end(aq);
    va_end(ap);
    return call_method_words(c->ctor->fun, nullptr, false, args.words, 16, args.doubles, 8);
}

RUX_API void *object_new_typed(t_symbol *name_space, t_symbol *classname, long ac, t_atom *av) {
    return object_new_fromatoms(classname, name_space, ac, av, 0);
}

RUX_API void *object_new_fromatoms(t_symbol *classname, t_symbol *name_space, long ac, t_atom *av, long flags) {
    ac = atoms_count(ac, av);
    t_class *c = class_findbyname(name_space, classname);
    // A class made only by the runtime itself (one instance, made in place) has no maker.
    if (!c || !c->ctor || !c->ctor->fun) return nullptr;
    t_messlist *ctor = c->ctor;
    if (ctor->types[0] == A_CANT)
        if (t_messlist *wrapper = class_typedwrapper_get(c, gensym("new"))) ctor = wrapper;
    if (c->flags & CLASS_FLAG_NEWDICTIONARY) return new_from_dictionary(c, ctor, classname, ac, av, flags);
    return typedmess_callmethod(objmaker(), ctor, classname, ac, av);
}

RUX_API t_rux_err object_free(void *x) {
    if (!x || !static_cast<t_object *>(x)->messlist) return RUX_ERR_INVALID_PTR;
    freeobject(x);
    return RUX_ERR_NONE;
}

RUX_API t_symbol *object_classname(void *x) {
    if (!object_valid(x)) return gensym("");
    t_class *c = object_class_of(x);
    return c && c->name ? c->name : gensym("");
}

RUX_API t_class *object_class(void *x) { return object_valid(x) ? object_class_of(x) : nullptr; }

RUX_API t_symbol *object_namespace(void *x) {
    t_class *c = object_class(x);
    return c ? class_namespace(c) : gensym("");
}

}  // extern "C"
