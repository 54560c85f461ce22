// The operator objects. Int classes compute in 32-bit two's complement (wrapping); the quotient
// and remainder of the most negative number by -1 give that number and 0, without a trap.
#include "objects/classic/numbers/operators.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "rux_atom.h"
#include "rux_atombuf.h"
#include "rux_inlet.h"
#include "rux_jbox.h"
#include "rux_obex.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"

namespace rux {

namespace {

// Implements the binary operator boxes, each with an int class and, where OpInfo allows it, a
// float class. The position of an operator in this enum is its index everywhere: in kOps, in the
// class handles, in the definer and constructor arrays, and as the template argument that picks
// the arithmetic. op_new chooses the class from the type of the first argument. After that, a
// number or bang at the left computes and sends, while the right inlet and "set" only store an
// operand for the next calculation.
enum Op { kPlus, kMinus, kTimes, kDiv, kGt, kGe, kLt, kLe, kEq, kNe, kBitAnd, kBitOr, kLogAnd, kLogOr, kMod, kShl, kShr };

struct OpInfo {
    const char *name;
    const char *file;
    bool hasfloat;
    bool floatout;  // the float class outputs floats
};

// Rows must stay in the order of Op, because they are looked up by its values: kMod is 14 and has
// to find "%" there.
constexpr OpInfo kOps[kOperatorCount] = {
    {"+", "plus", true, true},
    {"-", "minus", true, true},
    {"*", "times", true, true},
    {"/", "div", true, true},
    {">", "greaterthan", true, false},
    {">=", "greaterthaneq", true, false},
    {"<", "lessthan", true, false},
    {"<=", "lessthaneq", true, false},
    {"==", "equals", true, false},
    {"!=", "notequals", true, false},
    {"&", "bitand", false, false},
    {"|", "bitor", false, false},
    {"&&", "logand", false, false},
    {"||", "logor", false, false},
    {"%", "modulo", true, false},
    {"<<", "shiftleft", false, false},
    {">>", "shiftright", false, false},
};

// The object header comes first, so that op_assist and op_opname can take the same pointer as a
// t_object.
struct t_intop {
    t_object ob;
    t_atom_long left;
    t_atom_long right;
};

struct t_floatop {
    t_object ob;
    double left;
    double right;  // the reciprocal for "/"
};

// The float handles of int-only operators are never used: start-up skips them and op_new refuses a
// float argument first.
t_classhandle g_intclass[kOperatorCount] = {};
t_classhandle g_floatclass[kOperatorCount] = {};

template <int OP>
t_atom_long int_result(t_atom_long l, t_atom_long r) {
    // Sums, differences and products go through unsigned values, since signed overflow is
    // undefined: 2147483647 + 1 wraps to -2147483648. Comparisons below use the signed operands.
    const uint32_t ul = static_cast<uint32_t>(l), ur = static_cast<uint32_t>(r);
    switch (OP) {
    case kPlus: return static_cast<t_atom_long>(ul + ur);
    case kMinus: return static_cast<t_atom_long>(ul - ur);
    case kTimes: return static_cast<t_atom_long>(ul * ur);
    case kDiv:
        if (r == 0) return l;  // only reachable through a zero stored before the guard
        // Negating in unsigned arithmetic avoids the one quotient that does not fit, -2147483648 /
        // -1.
        if (r == -1) return static_cast<t_atom_long>(0u - ul);
        // Division truncates toward zero, so -7 / 2 gives -3.
        return l / r;
    case kGt: return l > r;
    case kGe: return l >= r;
    case kLt: return l < r;
    case kLe: return l <= r;
    case kEq: return l == r;
    case kNe: return l != r;
    case kBitAnd: return l & r;
    case kBitOr: return l | r;
    case kLogAnd: return l != 0 && r != 0;
    case kLogOr: return l != 0 || r != 0;
    case kMod:
        // Both divisors must be caught before the % below: zero is undefined, and -1 can trap with
        // the most negative left operand although the remainder is 0.
        if (r == 0 || r == -1) return 0;
        // The remainder takes the sign of the left operand: -7 % 3 gives -1.
        return l % r;
    // Only the low five bits of the count matter, because a shift by 32 or more is undefined: a
    // count of 33 shifts by 1.
    case kShl: return static_cast<t_atom_long>(ul << (ur & 31u));
    // The left operand stays signed here, so the sign is kept: -8 >> 1 gives -4.
    case kShr: return l >> (ur & 31u);
    }
    return 0;
}

// The send is the methods' last call, so that it is made in place of a return: a chain of
// operators does not grow the stack by a frame per box. What the send answers is the methods'
// answer (callers of a number method ignore it).
template <int OP>
void *int_bang(t_intop *x) {
    return outlet_int(x->ob.outlets, int_result<OP>(x->left, x->right));
}

// The operand is stored before the send, so a later bang repeats the calculation with it.
template <int OP>
void *int_int(t_intop *x, long n) {
    x->left = static_cast<t_atom_long>(n);
    return outlet_int(x->ob.outlets, int_result<OP>(x->left, x->right));
}

template <int OP>
void *int_float(t_intop *x, double f) {
    x->left = float_to_long(f);
    return outlet_int(x->ob.outlets, int_result<OP>(x->left, x->right));
}

void *int_set(t_intop *x, long n) {
    x->left = static_cast<t_atom_long>(n);
    return nullptr;
}

// Sends nothing, so the right operand has to arrive before the left one to count: in "-", 5 at the
// right and then 3 at the left gives -2.
void *int_right(t_intop *x, long n) {
    x->right = static_cast<t_atom_long>(n);
    return nullptr;
}

// The right inlet of int "/" and "%": a zero divisor is stored as 1.
void *int_right_guarded(t_intop *x, long n) {
    // With 1 in place of 0, 12 / 0 gives 12 and 12 % 0 gives 0.
    x->right = n == 0 ? 1 : static_cast<t_atom_long>(n);
    return nullptr;
}

template <int OP>
void *float_out(t_floatop *x) {
    const double l = x->left, r = x->right;
    t_outlet *o = x->ob.outlets;
    // The arithmetic is in double precision; the outlet carries a 32-bit float.
    switch (OP) {
    case kPlus: return outlet_float(o, static_cast<float>(l + r));
    case kMinus: return outlet_float(o, static_cast<float>(l - r));
    case kTimes: return outlet_float(o, static_cast<float>(l * r));
    // Multiplies because right already holds the reciprocal: 8 / 2 is computed as 8 * 0.5.
    case kDiv: return outlet_float(o, static_cast<float>(l * r));
    // Like the int remainder, fmod follows the sign of the left operand: -7.5 and 2 give -1.5.
    case kMod: return outlet_float(o, static_cast<float>(std::fmod(l, r)));
    case kGt: return outlet_int(o, l > r);
    case kGe: return outlet_int(o, l >= r);
    case kLt: return outlet_int(o, l < r);
    case kLe: return outlet_int(o, l <= r);
    case kEq: return outlet_int(o, l == r);
    case kNe: return outlet_int(o, l != r);
    // float_definers instantiates this template for the int-only operators too, so they need a
    // branch, though no float object of theirs is made.
    default: return nullptr;
    }
}

template <int OP>
void *float_bang(t_floatop *x) {
    return float_out<OP>(x);
}

template <int OP>
void *float_int(t_floatop *x, long n) {
    x->left = static_cast<double>(n);
    return float_out<OP>(x);
}

template <int OP>
void *float_float(t_floatop *x, double f) {
    x->left = f;
    return float_out<OP>(x);
}

void *float_set(t_floatop *x, double f) {
    x->left = f;
    return nullptr;
}

void *float_right(t_floatop *x, double f) {
    x->right = f;
    return nullptr;
}

void *float_right_reciprocal(t_floatop *x, double f) {
    // Zero is not replaced as in the int class: the reciprocal becomes infinity, and 3 / 0 sends
    // infinity.
    x->right = 1.0 / f;
    return nullptr;
}

// The first word of the box's text, up to the first space; -1 and an empty text without one.
long op_name(t_object *x, char *text) {
    if (!text) return -1;
    // Emptied first, so that every failure below leaves a terminated string.
    text[0] = 0;
    t_object *box = nullptr;
    if (object_obex_lookup(x, gensym("#B"), &box) != RUX_ERR_NONE || !box || !object_isalive_valid(box)) return -1;
    t_atombuf *words = reinterpret_cast<t_jbox *>(box)->textatoms;
    if (!words || words->a_argc < 1) return -1;
    const char *first = atom_string(&words->a_argv[0]);
    size_t n = std::strcspn(first, " ");
    // Leaves room for the terminator; the caller's buffer must hold kAssistChars characters.
    if (n > kAssistChars - 1) n = kAssistChars - 1;
    std::memcpy(text, first, n);
    text[n] = 0;
    return 0;
}

// The status travels as a pointer value: null for success, -1 cast to a pointer for failure.
void *op_opname(t_object *x, char *text) { return reinterpret_cast<void *>(op_name(x, text)); }

void *op_assist(t_object *x, void *, long kind, long index, char *dst) {
    if (kind == 1) {
        static const char *const inlets[] = {"Set Left Operand, Trigger the Calculation", "Set Right Operand", nullptr};
        classic_assist(dst, "%s", classic_pick(inlets, index));
        return nullptr;
    }
    char name[kAssistChars];
    // A box reading "+ 5" gives "Result = Left + Right"; without a readable box the text is just
    // "Result".
    if (op_name(x, name) == -1)
        classic_assist(dst, "Result");
    else
        classic_assist(dst, "Result = Left %s Right", name);
    return nullptr;
}

template <int OP>
void define_int() {
    classic_defineclass(kOps[OP].name, nullptr, sizeof(t_intop));
    classic_setfilename(kOps[OP].file);
    classic_addmess(int_int<OP>, "int", "\x01");
    classic_addmess(int_bang<OP>, "bang");
    classic_addmess(int_set, "set", "\x01");
    classic_addmess(int_float<OP>, "float", "\x02");
    // The message name goes with the intin(x, 1) inlet made in op_new. Only "/" and "%" need the
    // zero guard; elsewhere zero is an ordinary operand.
    classic_addmess((OP == kDiv || OP == kMod) ? int_right_guarded : int_right, "in1", "\x01");
    classic_addmess(op_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
    classic_addmess(op_opname, "opname", "\x09");
}

template <int OP>
void define_float() {
    classic_defineclass(kOps[OP].name, nullptr, sizeof(t_floatop));
    classic_setfilename(kOps[OP].file);
    classic_addmess(float_int<OP>, "int", "\x01");
    classic_addmess(float_bang<OP>, "bang");
    classic_addmess(float_set, "set", "\x02");
    classic_addmess(float_float<OP>, "float", "\x02");
    // "%" keeps its plain divisor, since fmod needs the value itself.
    classic_addmess(OP == kDiv ? float_right_reciprocal : float_right, "ft1", "\x02");
    classic_addmess(op_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
    classic_addmess(op_opname, "opname", "\x09");
}

// Entry i is define_int<i>, which lets an operator index known only at run time reach code fixed
// at compile time.
template <size_t... I>
constexpr auto int_definers(std::index_sequence<I...>) {
    return std::array<void (*)(), sizeof...(I)>{define_int<I>...};
}

template <size_t... I>
constexpr auto float_definers(std::index_sequence<I...>) {
    return std::array<void (*)(), sizeof...(I)>{define_float<I>...};
}

const auto kIntDefiners = int_definers(std::make_index_sequence<kOperatorCount>());
const auto kFloatDefiners = float_definers(std::make_index_sequence<kOperatorCount>());

// The common constructor: a float argument makes a float object (refused by int-only
// operators), anything else an int object.
void *op_new(int op, long ac, t_atom *av) {
    const OpInfo &info = kOps[op];
    if (ac >= 1 && av[0].a_type == A_FLOAT) {
        if (!info.hasfloat) {
            classic_boxerror("int only");
            return nullptr;
        }
        auto *x = static_cast<t_floatop *>(classic_newobject(&g_floatclass[op], kFloatDefiners[op]));
        if (!x) return nullptr;
        x->left = 0.0;
        x->right = av[0].a_w.w_float;
        outlet_new(x, info.floatout ? "float" : "int");
        floatin(x, 1);
        // The constructor stores the argument directly, so it must invert it as the right inlet
        // does: "/ 4." keeps 0.25.
        if (op == kDiv) x->right = 1.0 / x->right;
        return x;
    }
    auto *x = static_cast<t_intop *>(classic_newobject(&g_intclass[op], kIntDefiners[op]));
    if (!x) return nullptr;
    x->left = 0;
    // A missing argument or one that is not a number counts as 0.
    x->right = ac >= 1 && av[0].a_type == A_LONG ? av[0].a_w.w_long : 0;
    outlet_new(x, "int");
    intin(x, 1);
    // Applies the right inlet's guard to the initial value, so "/" without an argument divides by
    // 1.
    if ((op == kDiv || op == kMod) && x->right == 0) x->right = 1;
    return x;
}

// Binds the operator index into a function of its own, because the constructor's arguments do not
// carry it.
template <int OP>
void *op_ctor(t_symbol *, long ac, t_atom *av) {
    return op_new(OP, ac, av);
}

template <size_t... I>
constexpr auto ctors(std::index_sequence<I...>) {
    return std::array<t_method, sizeof...(I)>{reinterpret_cast<t_method>(op_ctor<I>)...};
}

const auto kCtors = ctors(std::make_index_sequence<kOperatorCount>());

}  // namespace

// An index outside 0 to 16 answers null rather than reading past the table.
const char *operator_name(int index) { return index >= 0 && index < kOperatorCount ? kOps[index].name : nullptr; }

t_method operator_constructor(int index) { return index >= 0 && index < kOperatorCount ? kCtors[index] : nullptr; }

}  // namespace rux

using namespace rux;

extern "C" void operator_initclasses(void) {
    for (int i = 0; i < kOperatorCount; ++i) classic_makeclass(&g_intclass[i], kIntDefiners[i]);
    for (int i = 0; i < kOperatorCount; ++i)
        if (kOps[i].hasfloat) classic_makeclass(&g_floatclass[i], kFloatDefiners[i]);
}
