// A test class whose fields are attributes of every kind, and a client that records the
// notifications it hears.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rux.h"

namespace attrtest {

// Provides an object with a field for each kind of attribute, a listener that logs notifications,
// and short makers for atoms. The class functions build and register their class on the first call
// and return the same pointer afterwards, so tests can compare class attributes by address.
// Calling listen creates a listener, gives it the caller's vector and attaches it to an object;
// notifications then end up in that vector. The vector must outlive the attachment, and tests
// detach the listener before they free it.
struct t_thing {
    t_object ob;
    t_hashtab *obex;
    unsigned char c;
    int32_t l;
    float f32;
    double f64;
    t_symbol *s;
    t_object *o;
    int32_t fixed[4];   // always four elements
    int32_t varr[4];    // `varcount` elements
    // Written by the "varr" setter together with the elements, and read by its getter to decide
    // how many to return.
    int32_t varcount;
    t_symbol *syms[3];
    t_atom atoms[2];
    int32_t hidden;     // read-only for the user
};

inline t_class *thing_class() {
    static t_class *c = [] {
        t_class *k = class_new("attrtest_thing", nullptr, nullptr, sizeof(t_thing), nullptr, 0);
        // Tells the class where the obex pointer sits in the struct; attributes added to a single
        // object are kept there.
        class_obexoffset_set(k, offsetof(t_thing, obex));
        class_addattr(k, attr_offset_new("c", gensym("char"), 0, nullptr, nullptr, offsetof(t_thing, c)));
        class_addattr(k, attr_offset_new("l", gensym("long"), 0, nullptr, nullptr, offsetof(t_thing, l)));
        class_addattr(k, attr_offset_new("f32", gensym("float32"), 0, nullptr, nullptr, offsetof(t_thing, f32)));
        class_addattr(k, attr_offset_new("f64", gensym("float64"), 0, nullptr, nullptr, offsetof(t_thing, f64)));
        class_addattr(k, attr_offset_new("s", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_thing, s)));
        class_addattr(k, attr_offset_new("o", gensym("object"), 0, nullptr, nullptr, offsetof(t_thing, o)));
        // The last two arguments are the offset of a count field and the offset of the elements. A
        // count offset of 0 means there is no such field, so the getter returns all four elements.
        class_addattr(k, attr_offset_array_new("fixed", gensym("long"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(t_thing, fixed)));
        // With a real count offset the 4 is a maximum, and varcount says how many elements are in
        // use.
        class_addattr(k, attr_offset_array_new("varr", gensym("long"), 4, 0, nullptr, nullptr,
                                               offsetof(t_thing, varcount), offsetof(t_thing, varr)));
        class_addattr(k, attr_offset_array_new("syms", gensym("symbol"), 3, 0, nullptr, nullptr, 0,
                                               offsetof(t_thing, syms)));
        class_addattr(k, attr_offset_array_new("atoms", gensym("atom"), 2, 0, nullptr, nullptr, 0,
                                               offsetof(t_thing, atoms)));
        // Code can still set this field; the flag restricts the user, which the quick reference
        // shows as "(get)".
        class_addattr(k, attr_offset_new("hidden", gensym("long"), ATTRFLAG_USER_NOSET, nullptr, nullptr,
                                         offsetof(t_thing, hidden)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline t_thing *thing() { return static_cast<t_thing *>(object_alloc(thing_class())); }

// Records (message, data) of each notification.
struct t_listener {
    t_object ob;
    // Borrowed from the test, so the listener does not free it.
    std::vector<std::pair<std::string, void *>> *heard;
};

// Keeps the message name and the data pointer and ignores the sender. For "attr_modified" the data
// is the attribute that changed.
inline void *listener_notify(t_listener *x, t_symbol *, t_symbol *msg, void *, void *data) {
    x->heard->push_back({msg->name, data});
    return nullptr;
}

inline t_class *listener_class() {
    static t_class *c = [] {
        t_class *k = class_new("attrtest_listener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(listener_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Attaches a listener to `x` (registered under a unique name) that records into `heard`.
inline t_listener *listen(void *x, std::vector<std::pair<std::string, void *>> *heard) {
    auto *l = static_cast<t_listener *>(object_alloc(listener_class()));
    // Set before attaching, because listener_notify uses the pointer without a null check.
    l->heard = heard;
    object_attach_byptr_register(l, x, gensym("nobox"));
    return l;
}

inline t_atom along(long v) {
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(v));
    return a;
}

// The atom stores a 32-bit float, so a value such as 0.1 loses precision here, before any
// attribute sees it.
inline t_atom afloat(double v) {
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}

inline t_atom asym(const char *s) {
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

}  // namespace attrtest
