// "if": evaluates a condition over its inputs $i1..$i9, $f1..$f9, $s1..$s9 and sends the message
// after "then" when it holds, else the message after "else". A message may go out of a second
// outlet ("out2") or to a named receiver ("send"), and may use the inputs as $ arguments.
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_expr.h"
#include "rux_inlet.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/text/binbuf.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/routing/routing.h"
#include "objects/expr/expr.h"

namespace rux {

namespace {

constexpr int kInputs = 9;

struct t_if {
    t_object ob;
    void *expr;
    t_binbuf *then;
    t_outlet *thenout;
    t_binbuf *otherwise;  // null without "else"
    t_outlet *elseout;
    t_atom result;
    int16_t count;       // the highest input used
    char kinds[kInputs];  // 0 unused, 1 int, 2 float, 3 symbol, 4 and up other kinds
    t_atom inputs[kInputs];
};

t_classhandle g_if = nullptr;

bool holds(const t_atom &a) {
    switch (a.a_type) {
    case A_LONG: return a.a_w.w_long != 0;
    case A_FLOAT: return a.a_w.w_float != 0.0f;
    case A_SYM: return a.a_w.w_sym != nullptr;
    default: return false;
    }
}

void if_evaluate(t_if *x) {
    if (!expr_eval(x->expr, x->count, x->inputs, &x->result)) return;
    if (holds(x->result))
        binbuf_evalargs(x->then, kInputs, x->inputs, reinterpret_cast<t_object *>(x->thenout));
    else if (x->otherwise)
        binbuf_evalargs(x->otherwise, kInputs, x->inputs, reinterpret_cast<t_object *>(x->elseout));
}

// Stores atoms into the inputs from input `first` (1 to 9) on. An int goes into a float input as
// a float, a float into an int input truncated; other mismatches are refused.
void store(t_if *x, long first, long ac, const t_atom *av) {
    for (long i = 0; av && i < ac && first + i <= kInputs; ++i) {
        const long k = first + i - 1;
        const t_atom &a = av[i];
        const int kind = x->kinds[k];
        const bool known = a.a_type == A_LONG || a.a_type == A_FLOAT || a.a_type == A_SYM;
        if (known && (kind == 0 || kind == a.a_type)) {
            x->inputs[k] = a;
        } else if (a.a_type == A_LONG && kind == A_FLOAT) {
            atom_setfloat(&x->inputs[k], static_cast<double>(a.a_w.w_long));
        } else if (a.a_type == A_FLOAT && kind == A_LONG) {
            atom_setlong(&x->inputs[k], float_to_long(a.a_w.w_float));
        } else {
            object_error(&x->ob, "type conflict, %d, if %d, in %d", static_cast<int>(k), kind, static_cast<int>(a.a_type));
        }
    }
}

void *if_int(t_if *x, long n) {
    if (x->kinds[0] == 0 || x->kinds[0] == A_LONG)
        atom_setlong(&x->inputs[0], static_cast<t_atom_long>(n));
    else if (x->kinds[0] == A_FLOAT)
        atom_setfloat(&x->inputs[0], static_cast<double>(static_cast<t_atom_long>(n)));
    if_evaluate(x);
    return nullptr;
}

void *if_float(t_if *x, double f) {
    if (x->kinds[0] == A_LONG)
        atom_setlong(&x->inputs[0], float_to_long(f));
    else if (x->kinds[0] == 0 || x->kinds[0] == A_FLOAT)
        atom_setfloat(&x->inputs[0], f);
    if_evaluate(x);
    return nullptr;
}

void *if_bang(t_if *x) {
    if_evaluate(x);
    return nullptr;
}

// "symbol" and "list": the atoms fill the inputs from the first, then the condition is evaluated.
void *if_list(t_if *x, t_symbol *, long ac, t_atom *av) {
    store(x, 1, ac, av);
    if_evaluate(x);
    return nullptr;
}

void *if_set(t_if *x, t_symbol *, long ac, t_atom *av) {
    store(x, 1, ac, av);
    return nullptr;
}

// "inK", "ftK" and "smK" store into input K + 1; nothing reaches past input 9.
template <int K>
void *if_in(t_if *x, long n) {
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(n));
    store(x, K + 1, 1, &a);
    return nullptr;
}

template <int K>
void *if_ft(t_if *x, double f) {
    t_atom a;
    atom_setfloat(&a, f);
    store(x, K + 1, 1, &a);
    return nullptr;
}

template <int K>
void *if_sm(t_if *x, t_symbol *, long ac, t_atom *av) {
    store(x, K + 1, ac > 1 ? 1 : ac, av);
    return nullptr;
}

void *if_assist(t_if *, void *, long kind, long index, char *dst) {
    if (kind == 1)
        classic_assist(dst, "int = $i%ld, float = $f%ld", index + 1, index + 1);
    else if (index == 0)
        classic_assist(dst, "%s", " Message Following \"then\" or \"else\"");
    else
        classic_assist(dst, "%s", " Message if \"out2\" Follows then or else");
    return nullptr;
}

void *if_free(t_if *x) {
    if (x->expr) freeobject(static_cast<t_object *>(x->expr));
    if (x->then) freeobject(x->then);
    if (x->otherwise) freeobject(x->otherwise);
    x->expr = nullptr;
    x->then = x->otherwise = nullptr;
    return nullptr;
}

template <int... K>
void add_input_methods(std::integer_sequence<int, K...>) {
    char name[8];
    auto add = [&](const char *prefix, int k, t_method m, const char *types) {
        std::snprintf(name, sizeof(name), "%s%d", prefix, k);
        classic_addmess(m, name, types);
    };
    (add("in", K + 1, reinterpret_cast<t_method>(if_in<K + 1>), "\x01"), ...);
    (add("ft", K + 1, reinterpret_cast<t_method>(if_ft<K + 1>), "\x02"), ...);
    (add("sm", K + 1, reinterpret_cast<t_method>(if_sm<K + 1>), "\x08"), ...);
}

void define() {
    classic_defineclass("if", reinterpret_cast<t_method>(if_free), sizeof(t_if));
    classic_addmess(if_int, "int", "\x01");
    classic_addmess(if_float, "float", "\x02");
    classic_addmess(if_bang, "bang");
    classic_addmess(if_list, "symbol", "\x08");
    classic_addmess(if_list, "list", "\x08");
    classic_addmess(if_set, "set", "\x08");
    add_input_methods(std::make_integer_sequence<int, kInputs>{});
    classic_addmess(if_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

// The input number of a "$i1".."$s9" symbol, or 0; its kind in *kind.
int dollar_input(const t_atom &a, char *kind) {
    if (a.a_type != A_SYM || !a.a_w.w_sym) return 0;
    const char *n = a.a_w.w_sym->name;
    if (n[0] != '$' || !n[1] || !std::strchr("ifs", n[1]) || n[2] < '1' || n[2] > '9' || n[3]) return 0;
    *kind = n[1] == 'i' ? A_LONG : n[1] == 'f' ? A_FLOAT : A_SYM;
    return n[2] - '0';
}

// A message after "then" or "else", ready to evaluate: "send name ..." goes to the receivers of
// name, "out2 ..." out of the second outlet, "$i1" and the like become $ arguments.
std::vector<t_atom> prepare(t_if *x, const t_atom *av, long ac, bool *out2) {
    std::vector<t_atom> message(av, av + ac);
    *out2 = false;
    if (!message.empty() && is_symbol(message[0], gensym("send"))) {
        message[0].a_type = A_SEMI;
        message[0].a_w.w_obj = nullptr;
    } else if (!message.empty() && is_symbol(message[0], gensym("out2"))) {
        message.erase(message.begin());
        *out2 = true;
    }
    for (t_atom &a : message) {
        char kind = 0;
        const int n = dollar_input(a, &kind);
        if (!n) continue;
        a.a_type = A_DOLLAR;
        a.a_w.w_obj = nullptr;
        a.a_w.w_long = n;
        if (x->kinds[n - 1] == 0) x->kinds[n - 1] = kind;
        if (x->count < n) x->count = static_cast<int16_t>(n);
    }
    return message;
}

t_binbuf *binbuf_of(std::vector<t_atom> &message) {
    t_binbuf *b = binbuf_new();
    if (b) binbuf_set(b, nullptr, static_cast<long>(message.size()), message.data());
    return b;
}

}  // namespace

void *if_new(t_symbol *, long ac, t_atom *av) {
    ac = atoms_count(ac, av);
    long then = 0;
    while (then < ac && !is_symbol(av[then], gensym("then"))) ++then;
    if (then == ac || then == 0) {
        classic_boxerror("%s", "if: missing then");
        return nullptr;
    }
    t_atom types[kInputs] = {};
    void *e = expr_new(then, av, types);
    if (!e) return nullptr;
    auto *x = static_cast<t_if *>(classic_newobject(&g_if, define));
    if (!x) {
        freeobject(static_cast<t_object *>(e));
        return nullptr;
    }
    x->expr = e;
    static_cast<t_expr *>(e)->owner = &x->ob;
    for (int i = 0; i < kInputs; ++i) {
        x->kinds[i] = static_cast<char>(types[i].a_type);
        if (x->kinds[i]) x->count = static_cast<int16_t>(i + 1);
    }
    long otherwise = then + 1;
    while (otherwise < ac && !is_symbol(av[otherwise], gensym("else"))) ++otherwise;
    bool thenout2 = false, elseout2 = false;
    std::vector<t_atom> thenmessage = prepare(x, av + then + 1, otherwise - then - 1, &thenout2);
    x->then = binbuf_of(thenmessage);
    if (otherwise < ac) {
        std::vector<t_atom> elsemessage = prepare(x, av + otherwise + 1, ac - otherwise - 1, &elseout2);
        x->otherwise = binbuf_of(elsemessage);
    }
    if (!x->then || (otherwise < ac && !x->otherwise)) {
        freeobject(&x->ob);
        return nullptr;
    }
    t_outlet *out2 = thenout2 || elseout2 ? outlet_new(x, nullptr) : nullptr;
    t_outlet *left = outlet_new(x, nullptr);
    x->thenout = thenout2 ? out2 : left;
    x->elseout = elseout2 ? out2 : left;
    for (int n = x->count; n >= 2; --n) {
        switch (x->kinds[n - 1]) {
        case A_FLOAT: floatin(x, static_cast<short>(n - 1)); break;
        case A_SYM: {
            char selector[8];
            std::snprintf(selector, sizeof(selector), "sm%d", n - 1);
            inlet4(x, x, "symbol", selector);
            break;
        }
        case 0:
        case A_LONG: intin(x, static_cast<short>(n - 1)); break;
        default: break;
        }
    }
    // Every input starts as the zero of its kind.
    for (int i = 0; i < kInputs; ++i) {
        switch (x->kinds[i]) {
        case A_FLOAT: atom_setfloat(&x->inputs[i], 0.0); break;
        case A_SYM: atom_setsym(&x->inputs[i], gensym("")); break;
        default: atom_setlong(&x->inputs[i], 0); break;
        }
    }
    return x;
}

}  // namespace rux
