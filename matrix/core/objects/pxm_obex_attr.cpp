// How a wrapping box answers its library object's methods and attributes, the wrapper's own
// attributes, and the "@name values" groups of creation arguments.
#include <cstring>

#include "pxm_memory.h"
#include "pxm_wrapper.h"
#include "pxm_wrapper_internal.h"
#include "rux_class.h"
#include "rux_hashtab.h"
#include "rux_itm.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_oldclass.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"

namespace pxm {

namespace {

// Makes a box answer for its library object. While the box class is set up,
// rux_pxm_class_addmethods gives it a forwarding message for each callable method and attribute of
// the library class, and rux_pxm_classex_addattr adds attributes of the wrapper itself. At run
// time the forwarding bodies take the library object from the box's record and do nothing if none
// is bound. The wrapper's own attributes are looked up in the class extension's list through
// wrapper_attr_find. rux_pxm_attr_args uses both sources to apply creation arguments.
long word_long(void *w) { return static_cast<long>(reinterpret_cast<intptr_t>(w)); }

long attr_flag(t_object *attr, t_symbol *which) { return word_long(object_method(attr, which)); }

long method_kind(t_object *attr, t_symbol *which) {
    return word_long(object_method(attr, wrapper_syms().getmethodtype, which));
}

t_method attr_proc(t_object *attr, t_symbol *which) {
    return reinterpret_cast<t_method>(object_method(attr, wrapper_syms().getmethod, which));
}

bool starts_with_get(t_symbol *s) { return s && std::strncmp(s->name, "get", 3) == 0; }

// Bodies of the forwarding messages (whole list, on the box).
void *fwd_gimme(void *box, t_symbol *s, long ac, t_atom *av) {
    // A whole-list method takes the selector as its first argument.
    if (void *ob = rux_pxm_obex_pxmob_get(box)) pxm_object_method(ob, s, s, static_cast<long>(static_cast<short>(ac)), av);
    return nullptr;
}

// For methods with declared argument types: typedmess checks the atoms against those types and
// passes them as separate arguments.
void *fwd_typed(void *box, t_symbol *s, long ac, t_atom *av) {
    if (void *ob = rux_pxm_obex_pxmob_get(box)) typedmess(static_cast<t_object *>(ob), s, ac, av);
    return nullptr;
}

// Gives fwd_gimme the short count and void result that defer and defer_low expect of a function.
void deliver_gimme(void *box, t_symbol *s, short ac, t_atom *av) { fwd_gimme(box, s, ac, av); }

// The box is queued and not its library object, so the object is looked up again on delivery and a
// message to a box that has lost it meanwhile is dropped.
void *fwd_defer(void *box, t_symbol *s, long ac, t_atom *av) {
    if (rux_pxm_obex_pxmob_get(box)) defer(box, deliver_gimme, s, static_cast<short>(ac), av);
    return nullptr;
}

void *fwd_defer_low(void *box, t_symbol *s, long ac, t_atom *av) {
    if (!rux_pxm_obex_pxmob_get(box)) return nullptr;
    // A nonzero queue state sends the message at once; otherwise it waits at the back of the
    // low-priority queue.
    if (rux_pxm_getqueuestate())
        fwd_gimme(box, s, ac, av);
    else
        defer_low(box, deliver_gimme, s, static_cast<short>(ac), av);
    return nullptr;
}

// The setter and getter messages of a library attribute.
void *fwd_attr_set(void *box, t_symbol *s, long ac, t_atom *av) {
    void *ob = rux_pxm_obex_pxmob_get(box);
    if (!ob) return nullptr;
    object_attr_setvalueof(ob, s, ac, av);
    // Sent in the box's name whatever the setter answered, with the attribute object as data so
    // that a receiver can ask it for its name.
    if (t_object *attr = object_attr_get(ob, s)) object_notify(box, wrapper_syms().attr_modified, attr);
    return nullptr;
}

// "getgain" reads the attribute "gain" and sends its values under "gain" to the box's dumpout
// method. The AtomList frees the values when the function returns.
void *fwd_attr_get(void *box, t_symbol *s, long, t_atom *) {
    void *ob = rux_pxm_obex_pxmob_get(box);
    if (!ob || !starts_with_get(s)) return nullptr;
    t_symbol *name = gensym(s->name + 3);
    AtomList values;
    object_attr_getvalueof(ob, name, &values.ac, &values.av);
    dumpout_method(box, name, values.ac, values.av);
    return nullptr;
}

// Library methods with these names are skipped by rux_pxm_class_addmethods, so they are not
// forwarded from the box.
bool is_standard_wrap_message(t_symbol *s) {
    static t_symbol *const own[] = {gensym("importattrs"), gensym("exportattrs"), gensym("exportsummary")};
    for (t_symbol *o : own)
        if (s == o) return true;
    return false;
}

// The messages of one attribute, each plain or wrapped as its getter and setter report.
void add_attr_messages(t_object *attr, t_symbol *name, t_method setbody, t_method getbody) {
    const WrapperSyms &w = wrapper_syms();
    // An attribute "gain" gets the messages "gain" and "getgain", each only if the user may set or
    // read it. The kind asked of the attribute decides whether the message is called directly,
    // deferred or usurped.
    if (attr_flag(attr, w.usercanset)) addmess_kind(setbody, name->name, method_kind(attr, w.set));
    if (attr_flag(attr, w.usercanget)) {
        if (t_symbol *getname = derived_name("get", name, ""))
            addmess_kind(getbody, getname->name, method_kind(attr, w.get));
    }
}

t_symbol *attr_name(t_object *attr) { return static_cast<t_symbol *>(object_method(attr, wrapper_syms().getname)); }

// Has the shape pxm_linklist_findfirst wants: nonzero stops the search at this element.
long name_match(void *attr, void *name) {
    return attr && attr_name(static_cast<t_object *>(attr)) == static_cast<t_symbol *>(name);
}

}  // namespace

// A kind that is not one of these five adds no message.
void addmess_kind(t_method body, const char *name, long kind) {
    switch (kind) {
    case A_GIMME: addmess(body, name, A_GIMME, 0); break;
    case A_DEFER: rux_addmethod_defer(body, name); break;
    case A_USURP: rux_addmethod_usurp(body, name); break;
    case A_DEFER_LOW: rux_addmethod_defer_low(body, name); break;
    case A_USURP_LOW: rux_addmethod_usurp_low(body, name); break;
    default: break;
    }
}

// Null also stands for a box whose class has no extension or no wrapper attributes.
t_object *wrapper_attr_find(void *box, t_symbol *name) {
    t_pxm_linklist *list = rux_pxm_obex_attrlist_get(box);
    if (!list || !name) return nullptr;
    void *found = nullptr;
    pxm_linklist_findfirst(list, &found, name_match, name);
    return static_cast<t_object *>(found);
}

}  // namespace pxm

using namespace pxm;

extern "C" {

// Must run while the box class is being set up, since the messages go to the class under
// construction.
PXM_API void rux_pxm_class_addmethods(t_class *pxmclass) {
    if (!pxmclass || !pxmclass->messlist) return;
    // The first entry of a method list is its header, not a method, so the walk starts at the
    // second.
    for (const t_messlist *m = pxmclass->messlist + 1; m->sym; ++m) {
        if (is_standard_wrap_message(m->sym)) continue;
        t_method body = nullptr;
        switch (static_cast<unsigned char>(m->types[0])) {
        case A_GIMME: body = reinterpret_cast<t_method>(fwd_gimme); break;
        // This continue belongs to the for loop: a method that cannot be called by message gets no
        // forwarder.
        case A_CANT: continue;
        case A_DEFER: body = reinterpret_cast<t_method>(fwd_defer); break;
        case A_DEFER_LOW: body = reinterpret_cast<t_method>(fwd_defer_low); break;
        case A_USURP:
        // Both usurping kinds share one body, which works with the usurp list that
        // rux_pxm_obex_new puts in the record.
        case A_USURP_LOW: body = reinterpret_cast<t_method>(rux_pxm_usurp_method); break;
        default: body = reinterpret_cast<t_method>(fwd_typed); break;
        }
        // Whatever the library method's own type, the box takes the whole list, since the
        // forwarding bodies want the selector and the atoms.
        oldclass_addmess(body, m->sym, A_GIMME, 0);
    }
    if (!pxmclass->attributes) return;
    long count = 0;
    t_symbol **keys = nullptr;
    hashtab_getkeys(pxmclass->attributes, &count, &keys);
    for (long i = 0; i < count; ++i) {
        t_object *attr = nullptr;
        if (hashtab_lookup(pxmclass->attributes, keys[i], &attr) != 0 || !attr) continue;
        add_attr_messages(attr, keys[i], reinterpret_cast<t_method>(fwd_attr_set),
                          reinterpret_cast<t_method>(fwd_attr_get));
    }
    // The array of keys is the caller's to free; the symbols in it are not.
    if (keys) sysmem_freeptr(keys);
}

// The attribute joins the list before its messages are added, because those messages find it there
// by name. If memory runs out, no message is added.
PXM_API t_pxm_result rux_pxm_classex_addattr(t_rux_pxm_classex *cex, void *attr) {
    if (!cex || !attr) return PXM_ERR_INVALID_PTR;
    if (!cex->attributes && !(cex->attributes = pxm_linklist_new())) return PXM_ERR_OUT_OF_MEM;
    if (pxm_linklist_append(cex->attributes, attr) < 0) return PXM_ERR_OUT_OF_MEM;
    add_attr_messages(static_cast<t_object *>(attr), attr_name(static_cast<t_object *>(attr)),
                      reinterpret_cast<t_method>(rux_pxm_obex_attr_set),
                      reinterpret_cast<t_method>(rux_pxm_obex_attr_getdump));
    return PXM_ERR_NONE;
}

PXM_API t_pxm_linklist *rux_pxm_obex_attrlist_get(void *box) {
    t_rux_pxm_classex *cex = rux_pxm_classex_get(box);
    return cex ? cex->attributes : nullptr;
}

// An unknown name or an attribute without a getter reports success and leaves ac and av untouched,
// so the caller must set them to an empty list beforehand.
PXM_API t_pxm_result rux_pxm_obex_attr_get(void *box, t_symbol *s, long *ac, t_atom **av) {
    if (!box || !rux_pxm_obex_attrlist_get(box)) return PXM_ERR_GENERIC;
    t_object *attr = wrapper_attr_find(box, s);
    if (!attr) return PXM_ERR_NONE;
    t_method get = attr_proc(attr, wrapper_syms().get);
    if (!get) return PXM_ERR_NONE;
    return static_cast<t_pxm_result>(word_long(get(box, attr, ac, av)));
}

PXM_API t_pxm_result rux_pxm_obex_attr_set(void *box, t_symbol *s, long ac, t_atom *av) {
    t_object *attr = wrapper_attr_find(box, s);
    t_pxm_result r = PXM_ERR_NONE;
    if (attr)
        if (t_method set = attr_proc(attr, wrapper_syms().set)) r = static_cast<t_pxm_result>(word_long(set(box, attr, ac, av)));
    if (!box) return r;
    // Sent whatever result the setter gave; the result goes back to the caller.
    object_notify(box, wrapper_syms().attr_modified, attr);
    t_rux_pxm_obex *o = obex_of(box);
    // The enclosing patcher box is told as well, unless it is the box itself, which would then be
    // told twice.
    if (o && o->patcherbox && o->patcherbox != box) object_notify(o->patcherbox, wrapper_syms().attr_modified, attr);
    return r;
}

PXM_API t_pxm_result rux_pxm_obex_attr_getdump(void *box, t_symbol *s, long, t_atom *) {
    // The length check keeps the step past the first three characters inside the string.
    if (!box || !s || std::strlen(s->name) < 3) return PXM_ERR_NONE;
    t_symbol *name = gensym(s->name + 3);
    AtomList values;
    const t_pxm_result r = rux_pxm_obex_attr_get(box, name, &values.ac, &values.av);
    // A failed read posts the error and sends nothing out.
    if (r) {
        pxm_error_code(box, r);
        return r;
    }
    dumpout_method(box, name, values.ac, values.av);
    return PXM_ERR_NONE;
}

// Both "gain" and "getgain" ask about the attribute "gain". The wrapper's own attributes are
// searched before the library object's.
PXM_API long rux_pxm_method_is_attr(void *box, t_symbol *s) {
    if (!box || !s) return 0;
    t_symbol *name = starts_with_get(s) ? gensym(s->name + 3) : s;
    if (wrapper_attr_find(box, name)) return 1;
    void *ob = rux_pxm_obex_pxmob_get(box);
    return ob && object_attr_get(ob, name) ? 1 : 0;
}

// Answers how many plain arguments come before the first "@name": 320 240 @gain 1 gives 2. Without
// such a symbol the answer is the full count.
PXM_API long rux_pxm_attr_args_offset(short ac, t_atom *av) {
    if (!av || ac <= 0) return ac;
    for (short i = 0; i < ac; ++i)
        if (av[i].a_type == A_SYM && av[i].a_w.w_sym && av[i].a_w.w_sym->name[0] == '@') return i;
    return ac;
}

// The library object must already be bound to the box, or the groups meant for it are not
// recognized. In 320 @gain 0.5 @dim 4 4 the first group starts at 1 with one value, and the second
// at 3 with two.
PXM_API void rux_pxm_attr_args(void *box, short ac, t_atom *av) {
    if (!box || !av || ac <= 0) return;
    long at = rux_pxm_attr_args_offset(ac, av);
    // at stands on an "@" symbol in each round, because both the first offset and the end of a
    // group are found by that test; the name can therefore be read without checking again.
    while (at < ac) {
        t_symbol *name = gensym(av[at].a_w.w_sym->name + 1);
        const long first = at + 1;
        long end = first;
        while (end < ac && !(av[end].a_type == A_SYM && av[end].a_w.w_sym && av[end].a_w.w_sym->name[0] == '@')) ++end;
        const long count = end - first;
        // Moved on before the group is applied, so each continue below goes to the next group.
        at = end;
        // A last group without values is not applied.
        if (count == 0 && end >= ac) break;
        t_atom *values = av + first;
        t_object *attr = wrapper_attr_find(box, name);
        // A wrapper attribute that the user may not set does not end the search: a library
        // attribute of the same name can still take the values.
        if (attr && attr_flag(attr, wrapper_syms().usercanset)) {
            if (t_method set = attr_proc(attr, wrapper_syms().set)) set(box, attr, count, values);
            continue;
        }
        if (void *ob = rux_pxm_obex_pxmob_get(box)) {
            if (object_attr_usercanset(ob, name)) {
                object_attr_setvalueof(ob, name, count, values);
                continue;
            }
            // A library class can let a plain method be used as an argument: for "@read" its extra
            // entry "read_argsafe" holds the symbol of the message to send with the values.
            t_symbol *key = derived_name("", name, "_argsafe");
            auto *safe = key ? static_cast<t_symbol *>(class_extra_lookup(object_class(ob), key)) : nullptr;
            if (safe) {
                t_atom rv{};
                object_method_typed(ob, safe, count, values, &rv);
                continue;
            }
        }
        // Goes to the box's own method of that name, and is passed over without an error if there
        // is none.
        if (name == wrapper_syms().attrindex) {
            if (t_method m = zgetfn(static_cast<t_object *>(box), name)) m(box, name, count, values);
            continue;
        }
        // An unknown name is reported and the groups after it are still applied.
        pxm_object_error(box, "%s: \"%s\" is not a valid attribute argument", object_classname(box)->name, name->name);
    }
}

}  // extern "C"
