// Calling methods by selector: untyped calls with raw words, and typed calls with atoms.
#include <cstdarg>
#include <cstdio>

#include "rux_class.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_oldclass.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "object_busy.h"
#include "object_internal.h"
#include "system/info/post.h"

namespace rux {

namespace {

// Sends messages to objects by selector, with raw words or with typed atoms. object_method copies
// its variable arguments into a Words without knowing what the method takes, and
// object_method_words tries the class's method, an attribute accessor, a decorator's inner object
// and a default in turn. Typed sends find a method entry first, and typed_call picks the calling
// form from its first type code. Both routes count the receiver as busy during the call, so a box
// freed by its own method lives until that method returns.
struct Words {
    intptr_t w[16];
    double d[8];
};

// The default "getvalueof": one symbol naming the object's class.
t_rux_err default_getvalueof(void *x, long *ac, t_atom **av) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    // A caller's buffer is used only when it is non-null with a nonzero count; otherwise one atom
    // is allocated, which the caller must free.
    if (!*av || *ac == 0) {
        *av = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        if (!*av) return RUX_ERR_OUT_OF_MEMORY;
    }
    char text[512];
    std::snprintf(text, sizeof(text), "object (%s)", object_classname(x)->name);
    (*av)[0].a_type = A_SYM;
    (*av)[0].a_w.w_sym = gensym(text);
    *ac = 1;
    return RUX_ERR_NONE;
}

void *call(t_method fun, void *x, const Words &a) {
    BusyScope busy(x);
    // All sixteen words and eight doubles are passed each time; the method reads just those it
    // declares.
    return call_method_words(fun, x, true, a.w, 16, a.d, 8);
}

void *object_method_words(void *x, t_symbol *s, const Words &a) {
    if (!s) {
        object_warn(static_cast<t_object *>(x), "trying to call NULL method");
        return nullptr;
    }
    if (!x || !static_cast<t_object *>(x)->messlist) {
        object_warn(static_cast<t_object *>(x), "method %s called on invalid object", s->name);
        return nullptr;
    }
    // Checked before the class is read, since a corrupt object's method list could lead to a wild
    // pointer.
    if (!object_valid(x)) {
        post_bug("zgetfn (%s): corrupt object", s->name);
        return nullptr;
    }
    t_class *c = object_class_of(x);
    if (messlist_header(static_cast<t_object *>(x)->messlist)->tag == CLASS_TAG_OBEX) {
        if (t_messlist *m = class_mess(c, s)) return call(m->fun, x, a);
        void *attr = nullptr;
        long get = 0;
        if (t_method am = object_attr_method(x, s, &attr, &get)) {
            // An attribute method takes the attribute first, then the words.
            Words shifted;
            // Words w0, w1 become attr, w0, w1, matching the accessor's (target, attr, argc,
            // argv). The sixteenth word has no place left and is dropped; doubles keep their
            // positions because they are passed separately.
            shifted.w[0] = reinterpret_cast<intptr_t>(attr);
            for (int i = 1; i < 16; ++i) shifted.w[i] = a.w[i - 1];
            for (int i = 0; i < 8; ++i) shifted.d[i] = a.d[i];
            void *result = call(am, x, shifted);
            // Only a set changes the object, so a get sends no notice.
            if (!get) object_notify(x, gensym("attr_modified"), attr);
            return result;
        }
        if (t_messlist *decorator = class_findmethod(c, gensym("decorator"))) {
            // The address of `s` serves as a one-word argument array, so the decorator receives
            // the selector. If it answers with an object, the whole message is sent there instead;
            // null lets the search go on.
            void *inner = call_method_words(decorator->fun, x, true, reinterpret_cast<const intptr_t *>(&s), 1, nullptr, 0);
            if (inner) return object_method_words(inner, s, a);
        }
        // Comes last, so a class's own "getvalueof" wins over this default.
        if (s == gensym("getvalueof"))
            return reinterpret_cast<void *>(default_getvalueof(x, reinterpret_cast<long *>(a.w[0]),
                                                               reinterpret_cast<t_atom **>(a.w[1])));
        return nullptr;
    }
    // Caught before the method lookup so that the whole object is freed, rather than the class's
    // "free" entry merely being called.
    if (s == gensym("free")) {
        freeobject(x);
        return nullptr;
    }
    if (t_messlist *m = class_findmethod(c, s)) return call(m->fun, x, a);
    return nullptr;
}

// object_method_typedfun, inline in the typed sends.
inline t_rux_err typed_call(void *x, t_messlist *mp, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    ac = atoms_count(ac, av);
    // Cleared before any failure can return, so the caller never reads a stale result.
    if (rv) {
        rv->a_type = A_NOTHING;
        rv->a_w.w_long = 0;
    }
    if (!mp) return RUX_ERR_GENERIC;
    BusyScope busy(x);
    unsigned char code = static_cast<unsigned char>(mp->types[0]);
    switch (code) {
    case A_GIMME:
    case A_DEFER:
    case A_USURP:
    case A_DEFER_LOW:
    case A_USURP_LOW:
        mp->fun(x, s, ac, av);
        return RUX_ERR_NONE;
    // Such a method takes untyped arguments, so a list of atoms cannot be matched to it.
    case A_CANT:
        return RUX_ERR_GENERIC;
    case A_GIMMEBACK:
        if (!rv) return RUX_ERR_GENERIC;
        return static_cast<t_rux_err>(reinterpret_cast<intptr_t>(mp->fun(x, s, ac, av, rv)));
    default:
        typedmess_callmethod(static_cast<t_object *>(x), mp, s, ac, av);
        return RUX_ERR_NONE;
    }
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

// Reads a full set of arguments however few were passed, hence the switched-off address check. Two
// lists walk the same arguments, one for words and one for doubles: where these travel in separate
// registers, passing 5L and 2.0 gives w[0] = 5 and d[0] = 2.0.
__attribute__((no_sanitize_address)) RUX_API void *object_method(void *x, t_symbol *s, ...) {
    Words a;
    va_list ap, aq;
    va_start(ap, s);
    va_copy(aq, ap);
    for (intptr_t &w : a.w) w = va_arg(ap, intptr_t);
    for (double &d : a.d) d = va_arg(aq, double);
    va_end(aq);
    va_end(ap);
    return object_method_words(x, s, a);
}

RUX_API t_method object_getmethod(void *x, t_symbol *s) {
    auto nothing = nothing_method();
    if (!object_valid(x)) return nothing;
    t_class *c = object_class_of(x);
    if (messlist_header(static_cast<t_object *>(x)->messlist)->tag == CLASS_TAG_OBEX) {
        t_method m = class_method(c, s);
        // The do-nothing function stands for "not found", so it is compared with, not null, before
        // attributes are tried.
        if (m != nothing) return m;
        void *attr = nullptr;
        long get = 0;
        t_method am = object_attr_method(x, s, &attr, &get);
        return am ? am : nothing;
    }
    if (s == gensym("free")) return reinterpret_cast<t_method>(freeobject);
    return zgetfn(static_cast<t_object *>(x), s);
}

RUX_API t_rux_err object_method_typed(void *x, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    // Without a selector the atoms supply it: "set 3" sends "set" with 3, while "1 2" sends "list"
    // with both numbers.
    if (!s && ac > 0 && av) {
        if (av[0].a_type == A_SYM) {
            s = av[0].a_w.w_sym;
            ++av;
            --ac;
        } else {
            s = gensym("list");
        }
    }
    // An invalid object gives a null entry, which typed_call turns into an error after clearing
    // `rv`.
    t_messlist *m = object_valid(x) ? typedmess_find(static_cast<t_object *>(x), s, 0) : nullptr;
    return typed_call(x, m, s, ac, av, rv);
}

RUX_API t_rux_err object_method_typedfun(void *x, t_messlist *mp, t_symbol *s, long ac, t_atom *av, t_atom *rv) {
    return typed_call(x, mp, s, ac, av, rv);
}

RUX_API t_rux_err object_getvalueof(void *x, long *ac, t_atom **av) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    return static_cast<t_rux_err>(reinterpret_cast<intptr_t>(object_method(x, gensym("getvalueof"), ac, av)));
}

RUX_API t_rux_err object_setvalueof(void *x, long ac, t_atom *av) {
    if (!ac || !av) return RUX_ERR_INVALID_PTR;
    return static_cast<t_rux_err>(reinterpret_cast<intptr_t>(object_method(x, gensym("setvalueof"), ac, av)));
}

}  // extern "C"
