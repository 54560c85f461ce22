// "value" (alias "v"): one value shared by every value object of a name, kept in the name's
// binding object and put out on bang.
#include <vector>

#include "rux_atom.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "objects/classic/classic.h"
#include "objects/classic/named/named.h"

namespace rux {

namespace {

// Gives several objects of one name a common value by storing it in their binding object instead
// of in themselves. The input handlers turn each kind of message into an atom list and hand it to
// through_setvalue; value_bang reads the list back and chooses the message form from its length
// and first atom. Setting causes no output. value_new acquires the binding and value_free releases
// it, so the value lasts as long as something still holds the name.
struct t_value {
    t_object ob;
    t_through *binding;
};

t_classhandle g_value = nullptr;

void *value_bang(t_value *x) {
    t_through *b = x->binding;
    t_outlet *o = x->ob.outlets;
    short n = b->count;
    // Nothing has been stored yet, or an empty list has cleared the value.
    if (n <= 0 || !b->value) return nullptr;
    // A copy goes out: an object below may set the shared value while it travels.
    std::vector<t_atom> copy(b->value, b->value + n);
    t_atom *av = copy.data();
    // With two or more atoms, a leading symbol becomes the message name: foo 1 2 goes out as foo
    // with two arguments, while 1 2 3 goes out as a list of three.
    if (n >= 2) {
        if (av[0].a_type == A_SYM)
            outlet_anything(o, av[0].a_w.w_sym, static_cast<short>(n - 1), av + 1);
        else
            outlet_list(o, gensym("list"), n, av);
        return nullptr;
    }
    // A single atom goes out as its own type; a lone symbol becomes a message without arguments.
    switch (av[0].a_type) {
    case A_LONG: outlet_int(o, av[0].a_w.w_long); break;
    case A_FLOAT: outlet_float(o, av[0].a_w.w_float); break;
    case A_SYM: outlet_anything(o, av[0].a_w.w_sym, 0, nullptr); break;
    default: break;
    }
    return nullptr;
}

void *value_int(t_value *x, long n) {
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(n));
    through_setvalue(x->binding, 1, &a);
    return nullptr;
}

void *value_float(t_value *x, double f) {
    t_atom a;
    atom_setfloat(&a, f);
    through_setvalue(x->binding, 1, &a);
    return nullptr;
}

// Stored as two atoms, the word symbol and then s, so a later bang sends a symbol message with s
// as its argument. Stored alone, s would go out as the message name.
void *value_symbol(t_value *x, t_symbol *s) {
    t_atom a[2];
    atom_setsym(a, gensym("symbol"));
    atom_setsym(a + 1, s);
    through_setvalue(x->binding, 2, a);
    return nullptr;
}

// An empty list clears the shared value, since through_setvalue then stores a null pointer and a
// count of 0.
void *value_list(t_value *x, t_symbol *, long ac, t_atom *av) {
    through_setvalue(x->binding, ac, av);
    return nullptr;
}

// The message name is put back in front of its arguments: foo 1 2 arrives as s = foo and ac = 2,
// and is stored as three atoms. Without memory for them the old value stays.
void *value_anything(t_value *x, t_symbol *s, long ac, t_atom *av) {
    t_atom *all = atom_dynamic_start(nullptr, 0, ac + 1);
    if (!all) return nullptr;
    atom_setsym(all, s);
    for (long i = 0; i < ac; ++i) all[i + 1] = av[i];
    through_setvalue(x->binding, ac + 1, all);
    // through_setvalue has made its own copy, so the temporary array can go.
    atom_dynamic_end(nullptr, all);
    return nullptr;
}

void *value_dblclick(t_value *x) {
    namemenu_show(x->binding);
    return nullptr;
}

void *value_assist(t_value *x, void *, long kind, long, char *dst) {
    if (kind == 1)
        classic_assist(dst, "%s", "int or float Sets Value, bang Causes Output");
    else
        classic_assist(dst, "Value Shared by All value %s Objects", x->binding->name->name);
    return nullptr;
}

void *value_free(t_value *x) {
    namedobject_remove(&x->ob);
    through_release(x->binding);
    x->binding = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("value", reinterpret_cast<t_method>(value_free), sizeof(t_value));
    classic_addmess(value_bang, "bang");
    classic_addmess(value_int, "int", "\x01");
    classic_addmess(value_float, "float", "\x02");
    classic_addmess(value_symbol, "symbol", "\x03");
    classic_addmess(value_list, "list", "\x08");
    classic_addmess(value_anything, "anything", "\x08");
    classic_addmess(value_dblclick, "dblclick", "\x09");
    classic_addmess(value_assist, "assist", "\x09");
}

}  // namespace

// The first argument must be a symbol, the name; the rest are an optional starting value.
void *value_new(t_symbol *, long ac, t_atom *av) {
    if (ac < 1 || av[0].a_type != A_SYM) {
        classic_boxerror("value: new: missing or bad arguments");
        return nullptr;
    }
    t_symbol *name = av[0].a_w.w_sym;
    t_through *binding = through_acquire(name);
    if (!binding) {
        classic_boxerror("value: %s: already exists", name->name);
        return nullptr;
    }
    auto *x = static_cast<t_value *>(classic_newobject(&g_value, define));
    if (!x) {
        through_release(binding);
        return nullptr;
    }
    x->binding = binding;
    outlet_new(x, nullptr);
    // With a name and one number, ac is 2 and one atom is stored, replacing the value for every
    // object of the name. With the name alone, a value already there is kept.
    if (ac > 1) through_setvalue(binding, ac - 1, av + 1);
    namedobject_add(&x->ob);
    return x;
}

}  // namespace rux
