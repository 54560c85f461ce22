// "trigger" (alias "t"): every input goes out of every outlet, from the right, converted by the
// outlet's kind.
#include <cctype>
#include <cstring>

#include "rux_atom.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/lists/lists.h"

namespace rux {

namespace {

// What an outlet does with an input. The constant kinds send their stored value whatever comes in,
// kPass follows the input's own type, and the others convert.
enum Kind : int16_t {
    kPass = 0,
    kLongConst = 1,
    kFloatConst = 2,
    kSymConst = 3,
    kBang = 4,
    kInt = 5,
    kFloat = 6,
    kSym = 7,
    kList = 8,
};

// One outlet and its rule. The member of the constant that is valid follows from kind: l, f or s
// for the three constant kinds; the remaining kinds do not read it.
struct Entry {
    int16_t kind;
    union {
        t_atom_long l;
        t_atom_float f;
        t_symbol *s;
    } constant;
    t_outlet *outlet;
};

struct t_trigger {
    t_object ob;
    int16_t count;
    Entry *entries;
};

t_classhandle g_trigger = nullptr;

// The input as the table of conversions sees it.
enum InputKind { kInInt, kInFloat, kInList, kInOther, kInBang };

// Holds the number in both forms, worked out once by the handler, so every outlet converts from
// the same value. Inputs without a leading number leave both at 0.
struct Input {
    InputKind kind;
    t_symbol *selector;  // the message's own selector (list, other, bang)
    long ac;
    t_atom *av;
    t_atom_long i;  // the input's number as an integer
    double f;       // and as a float
};

// A number does not travel through here: only the selector is sent, without atoms. A list keeps
// its atoms behind that same selector, and other messages and bangs pass unchanged.
void send_as_symbol(t_outlet *o, const Input &in) {
    switch (in.kind) {
    case kInInt:
    case kInFloat: outlet_anything(o, gensym(""), 0, nullptr); break;
    case kInList: outlet_anything(o, gensym(""), static_cast<short>(in.ac), in.av); break;
    case kInOther: outlet_anything(o, in.selector, static_cast<short>(in.ac), in.av); break;
    case kInBang: outlet_bang(o); break;
    }
}

void send_entry(const Entry &e, const Input &in) {
    t_outlet *o = e.outlet;
    switch (e.kind) {
    case kLongConst: outlet_int(o, e.constant.l); return;
    case kFloatConst: outlet_float(o, e.constant.f); return;
    case kSymConst: outlet_anything(o, e.constant.s, 0, nullptr); return;
    // Relies on the order of InputKind, where int, float and list come first and are the kinds
    // with a usable number. The list 3 4 sends 3; the message foo 3 sends 0.
    case kInt: outlet_int(o, in.kind <= kInList ? in.i : 0); return;
    case kFloat: outlet_float(o, in.kind <= kInList ? in.f : 0.0); return;
    case kSym: send_as_symbol(o, in); return;
    case kList:
        switch (in.kind) {
        // A lone number is wrapped as a list of one atom. The atom can live on the stack because
        // the outlet call finishes before the function returns.
        case kInInt: {
            t_atom a;
            atom_setlong(&a, in.i);
            outlet_list(o, gensym("list"), 1, &a);
            return;
        }
        case kInFloat: {
            t_atom a;
            atom_setfloat(&a, in.f);
            outlet_list(o, gensym("list"), 1, &a);
            return;
        }
        case kInList: outlet_list(o, gensym("list"), static_cast<short>(in.ac), in.av); return;
        case kInOther: outlet_anything(o, in.selector, static_cast<short>(in.ac), in.av); return;
        case kInBang: outlet_bang(o); return;
        }
        return;
    case kPass:
        switch (in.kind) {
        case kInInt: outlet_int(o, in.i); return;
        case kInFloat: outlet_float(o, in.f); return;
        // A list that starts with a number leaves as that first number alone, so 1 2 3 sends 1;
        // other lists go out with their atoms.
        case kInList:
            if (in.ac > 0 && in.av[0].a_type == A_LONG)
                outlet_int(o, in.i);
            else if (in.ac > 0 && in.av[0].a_type == A_FLOAT)
                outlet_float(o, in.f);
            else
                send_as_symbol(o, in);
            return;
        default: send_as_symbol(o, in); return;
        }
    default: outlet_bang(o); return;
    }
}

void fan(t_trigger *x, const Input &in) {
    // Index 0 is the leftmost outlet here, the reverse of bangbang's array, so the loop runs
    // downward to send from the right.
    for (int16_t k = static_cast<int16_t>(x->count - 1); k >= 0; --k) send_entry(x->entries[k], in);
}

void *trigger_int(t_trigger *x, long n) {
    fan(x, {kInInt, nullptr, 0, nullptr, static_cast<t_atom_long>(n), static_cast<double>(static_cast<t_atom_long>(n))});
    return nullptr;
}

void *trigger_float(t_trigger *x, double f) {
    // Narrowed to the atom's float type first, so the integer and the float both derive from the
    // value an atom would hold.
    auto ff = static_cast<t_atom_float>(f);
    fan(x, {kInFloat, nullptr, 0, nullptr, float_to_long(ff), static_cast<double>(ff)});
    return nullptr;
}

// Only the first atom supplies the number: 3.7 5 gives f 3.7 and i 3, while a list starting with a
// symbol keeps 0 for both.
void *trigger_list(t_trigger *x, t_symbol *s, long ac, t_atom *av) {
    ac = atoms_count(ac, av);
    Input in{kInList, s, ac, av, 0, 0.0};
    if (ac > 0 && av[0].a_type == A_LONG) {
        in.i = av[0].a_w.w_long;
        in.f = static_cast<double>(in.i);
    } else if (ac > 0 && av[0].a_type == A_FLOAT) {
        in.f = av[0].a_w.w_float;
        in.i = float_to_long(in.f);
    }
    fan(x, in);
    return nullptr;
}

void *trigger_anything(t_trigger *x, t_symbol *s, long ac, t_atom *av) {
    fan(x, {kInOther, s, atoms_count(ac, av), av, 0, 0.0});
    return nullptr;
}

void *trigger_bang(t_trigger *x) {
    fan(x, {kInBang, gensym("bang"), 0, nullptr, 0, 0.0});
    return nullptr;
}

void *trigger_assist(t_trigger *x, void *, long kind, long index, char *dst) {
    if (kind == 1) {
        classic_assist(dst, "%s", "Message to be Fanned to Multiple Outputs");
        return nullptr;
    }
    if (index < 0 || index >= x->count) return nullptr;
    const Entry &e = x->entries[index];
    // Turns the position from the left into the firing order. With three outlets, index 2 gives 1
    // and index 0 gives 3.
    const long order = x->count - index;
    switch (e.kind) {
    case kPass: classic_assist(dst, "Output Order %ld (%s)", order, "anything"); break;
    case kLongConst: classic_assist(dst, "Output Order %ld (%ld)", order, static_cast<long>(e.constant.l)); break;
    case kFloatConst: classic_assist(dst, "Output Order %ld (%f)", order, static_cast<double>(e.constant.f)); break;
    // The name can be read without a check, because entry_of picks this kind only for a non-null
    // symbol.
    case kSymConst: classic_assist(dst, "Output Order %ld (%s)", order, e.constant.s->name); break;
    case kInt: classic_assist(dst, "Output Order %ld (%s)", order, "int"); break;
    case kFloat: classic_assist(dst, "Output Order %ld (%s)", order, "float"); break;
    case kSym: classic_assist(dst, "Output Order %ld (%s)", order, "symbol"); break;
    case kList: classic_assist(dst, "Output Order %ld (%s)", order, "list"); break;
    default: classic_assist(dst, "Output Order %ld (%s)", order, "bang"); break;
    }
    return nullptr;
}

// Releases only the table; the outlets it points to are not freed here.
void *trigger_free(t_trigger *x) {
    sysmem_freeptr(x->entries);
    x->entries = nullptr;
    return nullptr;
}

void define() {
    classic_defineclass("trigger", reinterpret_cast<t_method>(trigger_free), sizeof(t_trigger));
    classic_addmess(trigger_int, "int", "\x01");
    classic_addmess(trigger_float, "float", "\x02");
    classic_addmess(trigger_list, "list", "\x08");
    classic_addmess(trigger_anything, "anything", "\x08");
    classic_addmess(trigger_bang, "bang");
    classic_addmess(trigger_assist, "assist", "\x09");
}

// The entry and outlet type of one creation argument.
Entry entry_of(const t_atom &a, const char **type) {
    // Starts with every field zero. The outlet stays null until trigger_new makes it.
    Entry e{};
    *type = nullptr;
    if (a.a_type == A_FLOAT) {
        e.kind = kFloatConst;
        e.constant.f = a.a_w.w_float;
        *type = "float";
    } else if (a.a_type == A_LONG) {
        e.kind = kLongConst;
        e.constant.l = a.a_w.w_long;
        *type = "int";
    } else if (a.a_type == A_SYM && a.a_w.w_sym) {
        const char *n = a.a_w.w_sym->name;
        // The length test must come before strchr, which also finds the terminating zero and would
        // otherwise accept an empty name.
        if (n[0] && !n[1] && std::strchr("bfils", n[0])) {
            switch (n[0]) {
            case 'b': e.kind = kBang, *type = "bang"; break;
            case 'f': e.kind = kFloat, *type = "float"; break;
            case 'i': e.kind = kInt, *type = "int"; break;
            // The list and symbol kinds leave the type null, since such an outlet can send more
            // than one kind of message.
            case 'l': e.kind = kList; break;
            default: e.kind = kSym; break;
            }
        } else if (n[0] == '#' && std::isdigit(static_cast<unsigned char>(n[1]))) {
            // A # followed by a digit, such as #1, passes its input on; a # followed by something
            // else is an ordinary constant. The cast keeps isdigit within the range it accepts.
            e.kind = kPass;
        } else {
            e.kind = kSymConst;
            e.constant.s = a.a_w.w_sym;
            // The word also names the outlet's type, so foo makes an outlet of type foo, but words
            // beginning with "get" leave it untyped. The pointer is the symbol's own text, not a
            // copy.
            if (std::strncmp(n, "get", 3) != 0) *type = n;
        }
    } else {
        e.kind = kBang;
        *type = "bang";
    }
    return e;
}

}  // namespace

void *trigger_new(t_symbol *, long ac, t_atom *av) {
    ac = atoms_count(ac, av);
    // The count is kept in an int16_t, so arguments past 32,767 get no outlet.
    if (ac > INT16_MAX) ac = INT16_MAX;
    auto *x = static_cast<t_trigger *>(classic_newobject(&g_trigger, define));
    if (!x) return nullptr;
    // Without arguments there are two outlets, both of kind kInt and untyped.
    const long count = ac > 0 ? ac : 2;
    x->entries = reinterpret_cast<Entry *>(sysmem_newptrclear(static_cast<long>(sizeof(Entry) * count)));
    if (!x->entries) {
        freeobject(&x->ob);
        return nullptr;
    }
    x->count = static_cast<int16_t>(count);
    // Outlets are made from the right, so the last argument goes first and entries[k] ends up as
    // outlet k from the left.
    for (long k = count - 1; k >= 0; --k) {
        Entry &e = x->entries[k];
        const char *type = nullptr;
        if (ac > 0)
            e = entry_of(av[k], &type);
        else
            e.kind = kInt;
        // Set after the entry is filled, because the assignment from entry_of replaces the whole
        // entry, its outlet included.
        e.outlet = outlet_new(x, type);
    }
    return x;
}

}  // namespace rux
