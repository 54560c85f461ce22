// The "obex_tester" class: a test object of the newer interface whose methods report what they
// receive and whose attributes exercise the attribute kinds, their defaults, categories and
// sticky values.
#include <cstddef>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_obex.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "object_internal.h"

namespace rux {

namespace {

// Defines a class whose methods post what they were called with, so that message dispatch and
// attribute handling can be observed. obex_tester_initclass builds the class once, and tester_new
// allocates an instance and applies attributes from the dictionary it is given. The instance
// starts with its t_object header, as it is cast to and from a plain object, and its `obex` field
// is the word in which obex storage is kept. Every method reports through one helper that writes
// to two outputs.
struct t_obex_tester {
    t_object ob;
    t_hashtab *obex;
};

// Used by tester_new to allocate, and also as the guard that keeps the class from being built
// twice.
t_class *g_class = nullptr;

// Posts a line and writes it to the debugger output too.
template <typename... Args>
void report(t_obex_tester *x, const char *fmt, Args... args) {
    object_post(&x->ob, fmt, args...);
    cpost(fmt, args...);
    // The formats carry no newline of their own, so the debugger line is ended here.
    cpost("\n");
}

void *tester_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_obex_tester *>(object_alloc(g_class));
    if (!x) return nullptr;
    // The dictionary is only read and not freed here. When it was cloned from the class prototype,
    // new_from_dictionary frees it after this constructor returns.
    if (t_object *d = object_dictionaryarg(ac, av)) attr_dictionary_process(x, reinterpret_cast<t_dictionary *>(d));
    return x;
}

void *tester_bang(t_obex_tester *x) {
    report(x, "obex tester bang");
    return nullptr;
}

void *tester_int(t_obex_tester *x, long n) {
    // "%d" expects an int, so a wider long is narrowed for the report: with a 64-bit long,
    // 4294967298 is posted as 2.
    report(x, "obex tester int %d", static_cast<int>(n));
    return nullptr;
}

void *tester_float(t_obex_tester *x, double f) {
    report(x, "obex tester float %f", f);
    return nullptr;
}

void *tester_symbol(t_obex_tester *x, t_symbol *s) {
    report(x, "obex tester symbol %s", s ? s->name : "");
    return nullptr;
}

void *tester_gimme(t_obex_tester *x, t_symbol *, long ac, t_atom *) {
    report(x, "obex tester gimme: ac %d", static_cast<int>(ac));
    return nullptr;
}

// Also bound to "myhiddenmess", so the reported selector is what tells the two apart.
void *tester_anything(t_obex_tester *x, t_symbol *s, long, t_atom *) {
    report(x, "obex tester anything: %s", s ? s->name : "");
    return nullptr;
}

void *tester_cant(t_obex_tester *x) {
    report(x, "obex tester CANT");
    return nullptr;
}

// The answer goes back through `rv`, not the return value: a first atom of 5 stores 25, and a call
// without atoms stores -1 while reporting 0.
void *tester_gimmeback(t_obex_tester *x, t_symbol *, long ac, t_atom *av, t_atom *rv) {
    long first = ac > 0 && av ? atom_getlong(av) : 0;
    report(x, "obex tester gimmeback av = %d", static_cast<int>(first));
    if (rv) atom_setlong(rv, ac > 0 ? static_cast<t_atom_long>(first * first) : -1);
    return nullptr;
}

// The same text gives the attribute its value and its "default". The attribute must be added
// first, because the two calls after it refer to it by name.
void add_attr(t_class *c, const char *name, const char *type, const char *value, const char *category) {
    class_addattr(c, attribute_new_parse(name, gensym(type), 0, value));
    class_attr_addattr_parse(c, name, "default", gensym(type), 0, value);
    class_attr_addattr_format(c, name, "category", gensym("symbol"), 0, "s", gensym(category));
}

}  // namespace

void obex_tester_initclass() {
    if (g_class) return;
    t_class *c = class_new("obex_tester", reinterpret_cast<t_method>(tester_new), nullptr, sizeof(t_obex_tester),
                           nullptr, A_GIMME, 0);
    // Makes object_new_fromatoms build a dictionary from the arguments and pass it as the single
    // atom that tester_new looks for.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    // Must be set before any instance exists, because object_alloc uses the offset to create
    // storage. Without it, storage would go through the inlet list instead.
    class_obexoffset_set(c, offsetof(t_obex_tester, obex));
    g_class = c;
    class_addmethod(c, reinterpret_cast<t_method>(tester_bang), "bang", 0);
    class_addmethod(c, reinterpret_cast<t_method>(tester_int), "int", A_LONG, 0);
    class_addmethod(c, reinterpret_cast<t_method>(tester_float), "float", A_FLOAT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(tester_symbol), "symbol", A_SYM, 0);
    class_addmethod(c, reinterpret_cast<t_method>(tester_gimme), "gimme", A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(tester_anything), "anything", A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(tester_anything), "myhiddenmess", A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(tester_cant), "cant", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(tester_gimmeback), "gimmeback", A_GIMMEBACK, 0);
    // Sticky values: every attribute added from here on carries these.
    class_sticky(c, gensym("sticky_attr"), gensym("label"),
                 attribute_new_parse("label", gensym("symbol"), 0, "tester"));
    add_attr(c, "attrchar", "char", "7", "Numbers");
    add_attr(c, "attrint", "long", "42", "Numbers");
    add_attr(c, "attrfloat", "float32", "0.5", "Numbers");
    add_attr(c, "attrsym", "symbol", "hello", "Text");
    add_attr(c, "attrintarray", "long", "1 2 3", "Numbers");
    add_attr(c, "attratomarray", "atom", "1 two 3.5", "Text");
    // Registered last, once its methods and attributes are in place.
    class_register(gensym("nobox"), c);
}

}  // namespace rux
