// The "expr" box: a value into the left inlet evaluates the expression and sends the result; the
// other inlets only store. The class is also that of the expressions other objects make.
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "rux_atom.h"
#include "rux_inlet.h"
#include "rux_mess.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/expr/expr.h"
#include "objects/expr/expr_box.h"

namespace rux {
namespace expr {

namespace {

// Stays null until the class is first made, and is_expr relies on that to answer false before any
// expression exists.
t_classhandle g_expr = nullptr;
t_classhandle g_symbolinput = nullptr;

// What a $s inlet receives, whatever the message, reaches the box as "sm" with the inlet's number
// and the message's atoms, so that a number there is refused with the inlet's own error instead
// of by the kernel's typed inlet.
struct t_symbolinput {
    t_object ob;
    // Not owned by the input. The box holds the input in symbolinputs and frees it in box_free.
    t_object *owner;
    t_symbol *selector;  // "sm1" .. "sm8"
};

// The selector picks the slot: "sm2" arrives at box_sm<2>, which hands the atoms to put_symbol for
// slot 2, the one written $s3.
void relay(t_symbolinput *x, long ac, t_atom *av) { typedmess(x->owner, x->selector, ac, av); }

void *symbolinput_bang(t_symbolinput *x) {
    // No atoms are passed, so put_symbol finds no symbol and reports that the inlet expects one.
    relay(x, 0, nullptr);
    return nullptr;
}

void *symbolinput_int(t_symbolinput *x, long n) {
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(n));
    relay(x, 1, &a);
    return nullptr;
}

void *symbolinput_float(t_symbolinput *x, double f) {
    t_atom a;
    atom_setfloat(&a, f);
    relay(x, 1, &a);
    return nullptr;
}

void *symbolinput_list(t_symbolinput *x, t_symbol *, long ac, t_atom *av) {
    relay(x, ac, av);
    return nullptr;
}

// "symbol foo" passes foo; any other message passes its selector first.
void *symbolinput_anything(t_symbolinput *x, t_symbol *s, long ac, t_atom *av) {
    if (s == gensym("symbol")) {
        relay(x, ac, av);
        return nullptr;
    }
    // One place more than the arguments, for the selector in front: "foo 1 2" becomes three atoms.
    // put_symbol looks at the first alone, so foo is what gets stored.
    std::vector<t_atom> atoms(static_cast<size_t>(atoms_count(ac, av)) + 1);
    atom_setsym(atoms.data(), s);
    for (size_t i = 1; i < atoms.size(); ++i) atoms[i] = av[i - 1];
    relay(x, static_cast<long>(atoms.size()), atoms.data());
    return nullptr;
}

void define_symbolinput() {
    classic_defineclass("expr_symbolinput", nullptr, sizeof(t_symbolinput));
    classic_addmess(symbolinput_bang, "bang");
    classic_addmess(symbolinput_int, "int", "\x01");
    classic_addmess(symbolinput_float, "float", "\x02");
    classic_addmess(symbolinput_list, "list", "\x08");
    classic_addmess(symbolinput_anything, "anything", "\x08");
}

// The caller must keep the returned object, which may be null, in symbolinputs, since that is
// where box_free looks for the inputs to free.
t_object *symbolinput_new(t_expr *owner, const char *selector) {
    auto *x = static_cast<t_symbolinput *>(classic_newobject(&g_symbolinput, define_symbolinput, false));
    if (!x) return nullptr;
    x->owner = &owner->ob;
    x->selector = gensym(selector);
    inlet4(owner, x, nullptr, nullptr);
    return &x->ob;
}

// The word is cleared before the narrower member is written, as expr_eval does for its arguments.
void store_long(Node &slot, int32_t l) {
    slot.v.word = 0;
    slot.v.l = l;
}

void store_float(Node &slot, float f) {
    slot.v.word = 0;
    slot.v.f = f;
}

// Sends nothing when evaluation fails, since evaluate has then already reported or had no nodes to
// run. A symbol result is not sent either, but reported.
void box_output(t_expr *x) {
    if (!evaluate(x)) return;
    const Node &r = result_of(x);
    if (r.kind == kLong)
        outlet_int(x->outlet, r.v.l);
    else if (r.kind == kFloat)
        outlet_float(x->outlet, r.v.f);
    else
        post_error(&x->ob, "bang: unrecognized result %ld", static_cast<long>(r.kind));
}

// A long into slot k.
void put_long(t_expr *x, int k, int32_t n) {
    // Kind 0 means the expression never mentions this input, and a number arriving there is
    // dropped without a message. A $f slot takes the number as a float, a $s slot refuses it.
    Node &slot = x->slots[k];
    if (slot.kind == kInletI)
        store_long(slot, n);
    else if (slot.kind == kInletF)
        store_float(slot, static_cast<float>(n));
    else if (slot.kind != 0)
        post_error(&x->ob, "expr_integer: bad type for inlet %d", k + 1);
}

void put_float(t_expr *x, int k, float f) {
    Node &slot = x->slots[k];
    if (slot.kind == kInletF)
        store_float(slot, f);
    else if (slot.kind == kInletI)
        store_long(slot, float_to_long(f));
    else if (slot.kind != 0)
        post_error(&x->ob, "expr_flt: bad type for inlet %d", k + 1);
}

// Only the first atom counts. If it is missing or not a symbol, the slot keeps its earlier symbol
// and an error is posted.
void put_symbol(t_expr *x, int k, long ac, const t_atom *av) {
    Node &slot = x->slots[k];
    if (slot.kind == kInletS) {
        if (ac > 0 && av && av[0].a_type == A_SYM) {
            slot.v.word = 0;
            slot.v.s = av[0].a_w.w_sym;
        } else {
            post_error(&x->ob, "list: inlet %d expects a symbol", k + 1);
        }
    } else if (slot.kind != 0) {
        post_error(&x->ob, "expr: list: bad type for inlet %d", k + 1);
    }
}

// The left inlet stores before it evaluates, so the result uses the new number. If slot 0 is a $s
// input or unused, nothing is stored and no error is posted, but the expression is still
// evaluated.
void *box_int(t_expr *x, long n) {
    Node &slot = x->slots[0];
    if (slot.kind == kInletI) store_long(slot, static_cast<int32_t>(n));
    // Narrowing to 32 bits comes first, so $f1 sees the same number that $i1 would: where long has
    // 64 bits, 4294967297 is stored as 1.0.
    if (slot.kind == kInletF) store_float(slot, static_cast<float>(static_cast<int32_t>(n)));
    box_output(x);
    return nullptr;
}

void *box_float(t_expr *x, double f) {
    Node &slot = x->slots[0];
    if (slot.kind == kInletF) store_float(slot, static_cast<float>(f));
    if (slot.kind == kInletI) store_long(slot, float_to_long(f));
    box_output(x);
    return nullptr;
}

void *box_bang(t_expr *x) {
    box_output(x);
    return nullptr;
}

// Stores without evaluating. Unless slot 0 is a $s input the message is ignored silently, because
// put_symbol is not called.
void *box_set(t_expr *x, t_symbol *, long ac, t_atom *av) {
    if (x->slots[0].kind == kInletS) put_symbol(x, 0, ac, av);
    return nullptr;
}

// Output follows even if put_symbol refused the atoms; the expression then runs with the symbol
// stored earlier.
void *box_symbol(t_expr *x, t_symbol *s, long ac, t_atom *av) {
    box_set(x, s, ac, av);
    box_output(x);
    return nullptr;
}

// The slot number is a template argument because a method is registered as a plain function and is
// not told which selector called it.
template <int K>
void *box_in(t_expr *x, long n) {
    put_long(x, K, static_cast<int32_t>(n));
    return nullptr;
}

template <int K>
void *box_ft(t_expr *x, double f) {
    put_float(x, K, static_cast<float>(f));
    return nullptr;
}

template <int K>
void *box_sm(t_expr *x, t_symbol *, long ac, t_atom *av) {
    put_symbol(x, K, ac, av);
    return nullptr;
}

// Kind 1 asks about an inlet and anything else about the outlet. The index counts from 0 and the
// inputs from 1, so index 2 describes $i3, $f3 and $s3.
void *box_assist(t_expr *, void *, long kind, long index, char *dst) {
    if (kind != 1)
        classic_assist(dst, "%s", " Expression Result");
    else if (index == 0)
        classic_assist(dst, "%s", " Evaluate Expression, int $i1, float $f1, table $s1");
    else
        classic_assist(dst, "int $i%ld, float $f%ld, table $s%ld", index + 1, index + 1, index + 1);
    return nullptr;
}

// Also runs when expr_make gives up on a failed compile, so nodes may still be null, which
// delete[] accepts. Slots that are not $s inputs have no input object, hence the test in the loop.
void *box_free(t_expr *x) {
    delete[] x->nodes;
    x->nodes = nullptr;
    for (t_object *&input : x->symbolinputs)
        if (input) {
            freeobject(input);
            input = nullptr;
        }
    return nullptr;
}

// The selectors "in1".."in9", "ft1".."ft9" and "sm1".."sm9" of slots 1 to 9 (slot 9 is the
// result, which no inlet reaches).
template <int... K>
void add_slot_methods(std::integer_sequence<int, K...>) {
    // One buffer serves all the selectors and is overwritten at each step, so this depends on
    // classic_addmess being done with the text when it returns.
    char name[8];
    auto add = [&](const char *prefix, int k, t_method m, const char *types) {
        std::snprintf(name, sizeof(name), "%s%d", prefix, k);
        classic_addmess(m, name, types);
    };
    (add("in", K + 1, reinterpret_cast<t_method>(box_in<K + 1>), "\x01"), ...);
    (add("ft", K + 1, reinterpret_cast<t_method>(box_ft<K + 1>), "\x02"), ...);
    (add("sm", K + 1, reinterpret_cast<t_method>(box_sm<K + 1>), "\x08"), ...);
}

// The sequence runs from 0 to kInlets - 1 and add_slot_methods adds 1 to each, because slot 0 is
// served by "int", "float", "symbol" and "set".
void define() {
    classic_defineclass("expr", reinterpret_cast<t_method>(box_free), sizeof(t_expr));
    classic_addmess(box_int, "int", "\x01");
    classic_addmess(box_float, "float", "\x02");
    classic_addmess(box_bang, "bang");
    classic_addmess(box_symbol, "symbol", "\x08");
    classic_addmess(box_set, "set", "\x08");
    add_slot_methods(std::make_integer_sequence<int, kInlets>{});
    classic_addmess(box_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

}  // namespace

// Expressions may be made on several threads at once (expr_new is exported): the first ones
// must not define the class twice.
t_class *expr_class() {
    static std::mutex making;
    std::lock_guard<std::mutex> lock(making);
    return classic_makeclass(&g_expr, define);
}

// The order matters: the pointer must be known to be a live object before its class is read. This
// lets expr_eval take an arbitrary pointer from its caller.
bool is_expr(const void *x) {
    return g_expr && x && object_isalive_valid(x) && object_class_of(x) == classic_class(g_expr);
}

}  // namespace expr

// Compiles first, then adds inlets to suit the kinds that the compile left in the slots, and the
// outlet last. Null is returned when there is no expression or it does not compile.
void *expr_box_new(t_symbol *, long ac, t_atom *av) {
    using namespace expr;
    t_object *box = classic_constructingbox();
    if (atoms_count(ac, av) <= 0) {
        expr_class();
        classic_boxerror("%s", "missing an expression");
        return nullptr;
    }
    t_expr *x = expr_make(ac, av, box);
    if (!x) return nullptr;
    bool made = false;
    // Inlets are created from right to left, as Max expects. The loop ends at slot 1 because slot
    // 0 is the box's own left inlet.
    for (int n = kInlets; n >= 2; --n) {
        const int32_t kind = x->slots[n - 1].kind;
        char selector[8];
        switch (kind) {
        case kInletI: intin(x, static_cast<short>(n - 1)); break;
        case kInletF: floatin(x, static_cast<short>(n - 1)); break;
        case kInletS:
            std::snprintf(selector, sizeof(selector), "sm%d", n - 1);
            x->symbolinputs[n - 1] = symbolinput_new(x, selector);
            break;
        case 0:
            // An unused slot gets an inlet only if one to its right exists, so that inlet
            // positions match input numbers. For "$i1 + $f4", slot 3 gets a float inlet and slots
            // 2 and 1 get int inlets whose numbers put_long ignores; slots 4 to 8 get none.
            if (made) intin(x, static_cast<short>(n - 1));
            break;
        default:
            // The continue skips setting made, so a refused kind neither gets an inlet nor causes
            // the unused slots to its left to be filled.
            post_error(box, "bad type (%lx) inlet = %d", static_cast<unsigned long>(kind), n - 1);
            continue;
        }
        if (kind != 0) made = true;
    }
    // Made without a fixed type because box_output sends an int or a float depending on the
    // result. Expressions made through expr_new get no outlet; their callers read the result from
    // expr_eval.
    x->outlet = outlet_new(x, nullptr);
    return x;
}

}  // namespace rux
