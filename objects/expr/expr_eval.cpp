// The evaluator: one pass over the nodes, each after its operands, with a stack. Long arithmetic
// wraps in 32 bits; a float on either side makes a float; a symbol counts as the integer of its
// identity.
#include <cstdint>

#include "kernel/objects/object_internal.h"
#include "objects/expr/expr.h"

namespace rux {
namespace expr {

namespace {

// The number that type errors of each binary operator report.
int check_number(int32_t code, bool right, bool leftfloat) {
    // Only kMod and kDiv look at the flags: a bad right operand of % reports 736 after a float and
    // 711 otherwise, a bad left one 741. leftfloat has no effect unless right is set.
    switch (code) {
    case kLogOr: return 776;
    case kLogAnd: return 774;
    case kBitOr: return 772;
    case kBitXor: return 770;
    case kBitAnd: return 768;
    case kNe: return 766;
    case kEq: return 764;
    case kGe: return 762;
    case kGt: return 760;
    case kLe: return 758;
    case kLt: return 756;
    case kShr: return 754;
    case kShl: return 752;
    case kMinus: return 750;
    case kPlus: return 748;
    case kMod: return right ? (leftfloat ? 736 : 711) : 741;
    case kDiv: return right ? (leftfloat ? 678 : 658) : 683;
    case kTimes: return 634;
    default: return 0;
    }
}

bool is_value(const Node &v) { return v.kind == kLong || v.kind == kFloat || v.kind == kSymbol; }

// The default reads the long member, which is right only for kLong, so callers are expected to
// pass values.
int32_t as_long(const Node &v) {
    switch (v.kind) {
    case kFloat: return float_to_long(v.v.f);
    case kSymbol: return symbol_word(v.v.s);
    default: return v.v.l;
    }
}

// A float holds 24 significant bits, so a large long may be rounded on the way: 16777217 becomes
// 16777216.
float as_float(const Node &v) { return v.kind == kFloat ? v.v.f : static_cast<float>(as_long(v)); }

bool truth(const Node &v) { return as_long(v) != 0; }

// Signed overflow is undefined in C++, so sums are done on unsigned numbers and brought back here:
// 2147483647 + 1 comes out as -2147483648.
int32_t wrap(uint32_t u) { return static_cast<int32_t>(u); }

template <typename T>
bool relation(int32_t code, T a, T b) {
    // The default stands for kLt, so only the six comparison codes may be passed in.
    switch (code) {
    case kNe: return a != b;
    case kEq: return a == b;
    case kGe: return a >= b;
    case kGt: return a > b;
    case kLe: return a <= b;
    default: return a < b;
    }
}

// Comparisons of longs give longs; a float on either side compares in floating point and gives
// a float. Two symbols are the same exactly when they are one symbol.
void compare(int32_t code, const Node &l, const Node &r, Node *out) {
    if (l.kind == kFloat || r.kind == kFloat)
        set_float(out, relation(code, as_float(l), as_float(r)) ? 1.0f : 0.0f);
    else if ((code == kEq || code == kNe) && l.kind == kSymbol && r.kind == kSymbol)
        set_long(out, relation(code, l.v.s, r.v.s));
    else
        set_long(out, relation(code, as_long(l), as_long(r)));
}

// Expects both operands to have passed is_value, and out to be a node apart from them. False is
// returned only for an unknown operator; a zero divisor still produces a result.
bool binary(t_expr *x, int32_t code, const Node &l, const Node &r, Node *out) {
    const bool lf = l.kind == kFloat, rf = r.kind == kFloat;
    switch (code) {
    case kPlus:
    case kMinus:
    case kTimes:
        if (lf || rf) {
            const float a = as_float(l), b = as_float(r);
            set_float(out, code == kPlus ? a + b : code == kMinus ? a - b : a * b);
        } else {
            const auto a = static_cast<uint32_t>(as_long(l)), b = static_cast<uint32_t>(as_long(r));
            set_long(out, wrap(code == kPlus ? a + b : code == kMinus ? a - b : a * b));
        }
        return true;
    case kDiv:
        // A zero divisor is replaced by 1, so 5.0 / 0 gives 5.0 and never an infinity. This branch
        // posts no message, while the two below do.
        if (lf) {
            float b = as_float(r);
            if (b == 0.0f) b = 1.0f;
            set_float(out, l.v.f / b);
        } else if (rf) {
            float b = r.v.f;
            if (b == 0.0f) {
                post_error(x->owner, "%s", "divide by zero detected");
                b = 1.0f;
            }
            set_float(out, as_float(l) / b);
        } else {
            // Between longs the quotient is cut toward zero, so -7 / 2 is -3. With a zero divisor
            // the dividend comes back unchanged.
            const int32_t a = as_long(l);
            int32_t b = as_long(r);
            if (b == 0) {
                post_error(x->owner, "%s", "divide by zero detected");
                b = 1;
            }
            // The most negative long by -1 wraps to itself instead of trapping.
            set_long(out, b == -1 ? wrap(0u - static_cast<uint32_t>(a)) : a / b);
        }
        return true;
    // Both sides are made long first, so the result is a long even for floats. It takes the sign
    // of the left side: -7 % 3 is -1.
    case kMod: {
        const int32_t a = as_long(l);
        int32_t b = as_long(r);
        if (b == 0) {
            post_error(x->owner, "%s", "divide by zero detected");
            b = 1;
        }
        // Any long modulo -1 is 0, and answering directly avoids the most negative long % -1,
        // which is undefined and traps on some processors.
        set_long(out, b == -1 ? 0 : a % b);
        return true;
    }
    case kNe:
    case kEq:
    case kGe:
    case kGt:
    case kLe:
    case kLt: compare(code, l, r, out); return true;
    // Both sides were evaluated before the operator was reached, so && and || never skip their
    // right operand or its effects, such as a table store.
    case kLogAnd: set_long(out, truth(l) && truth(r)); return true;
    case kLogOr: set_long(out, truth(l) || truth(r)); return true;
    case kBitAnd: set_long(out, as_long(l) & as_long(r)); return true;
    case kBitOr: set_long(out, as_long(l) | as_long(r)); return true;
    case kBitXor: set_long(out, as_long(l) ^ as_long(r)); return true;
    case kShl:
        // The count is reduced to 0 to 31, since shifting by 32 or more is undefined: 1 << 33
        // gives 2, and a count of -1 acts as 31.
        set_long(out, wrap(static_cast<uint32_t>(as_long(l)) << (static_cast<uint32_t>(as_long(r)) & 31u)));
        return true;
    // The left side stays signed, so the sign is kept: -8 >> 1 is -4.
    case kShr: set_long(out, as_long(l) >> (static_cast<uint32_t>(as_long(r)) & 31u)); return true;
    default: post_error(x->owner, "ex_print: bad op 0x%x", static_cast<unsigned>(code)); return false;
    }
}

// evaluate passes the same node as v and out, so each result must be worked out completely before
// out is written, as the calls here do.
void unary(int32_t code, const Node &v, Node *out) {
    switch (code) {
    case kNeg:
        if (v.kind == kFloat)
            set_float(out, -v.v.f);
        else
            set_long(out, wrap(0u - static_cast<uint32_t>(as_long(v))));
        break;
    case kNot: set_long(out, ~as_long(v)); break;
    // Logical not tests a float directly against zero instead of converting it to long, so !0.5 is
    // 0. The answer is a long for every kind.
    default: set_long(out, v.kind == kFloat ? v.v.f == 0.0f : v.kind == kSymbol ? v.v.s == nullptr : v.v.l == 0);
        break;
    }
}

// The errors of evaluation, kept out of the way of the common path.
[[gnu::cold, gnu::noinline]] bool fail(t_expr *x, const char *message) {
    // Always answers false, so that evaluate can report and leave in one statement.
    post_error(x->owner, "%s", message);
    return false;
}

// The left operand is tested first, so when both are bad only the left one is reported.
[[gnu::cold, gnu::noinline]] bool fail_operand(t_expr *x, int32_t code, const Node &l, const Node &r) {
    if (!is_value(l))
        post_error(x->owner, "ex_eval(%d): bad left type %ld", check_number(code, false, false), static_cast<long>(l.kind));
    else
        post_error(x->owner, "ex_eval(%d): bad right type %ld", check_number(code, true, l.kind == kFloat),
                   static_cast<long>(r.kind));
    return false;
}

[[gnu::cold, gnu::noinline]] bool fail_kind(t_expr *x, const Node *n) {
    post_error(x->owner, "ex_eval: unexpected type %d", static_cast<int>(n->kind));
    return false;
}

// A binary operator over the two values on top of the stack, into the lower one.
inline bool apply(t_expr *x, int32_t code, Node &l, const Node &r) {
    // Floats on both sides, the common case of arithmetic, directly.
    if (l.kind == kFloat && r.kind == kFloat) {
        // These three write straight into l and need no further checks. Every other operator
        // leaves the switch and takes the general path below.
        switch (code) {
        case kPlus: set_float(&l, l.v.f + r.v.f); return true;
        case kMinus: set_float(&l, l.v.f - r.v.f); return true;
        case kTimes: set_float(&l, l.v.f * r.v.f); return true;
        default: break;
        }
    }
    if (__builtin_expect(!is_value(l) || !is_value(r), 0)) return fail_operand(x, code, l, r);
    // The result is built apart from the operands and copied over l only on success.
    Node out;
    if (!binary(x, code, l, r, &out)) return false;
    copy_value(&l, out);
    return true;
}

}  // namespace

// The nodes stand after their operands: each pushes its value on a stack, taking its operands from
// the top. The compile makes sure that every node finds its operands.
bool evaluate(t_expr *x) {
    // For "$i1 + 2" with 5 in slot 0, the stack goes from 5 to 5, 2; the operator then leaves 7,
    // and kEnd copies it to the result slot. Nodes are only read, so one compile serves any number
    // of evaluations.
    const Node *n = x->nodes;
    if (!n || n->kind == kEnd) return false;
    // Never checked for overflow here: a node adds at most one value, and well_formed refuses more
    // than kMostNodes nodes.
    Node stack[kMostNodes];
    Node *top = stack;  // the next free place
    for (;; ++n) {
        switch (n->kind) {
        // well_formed accepts only lists that reach kEnd with exactly one value, so stack[0] is
        // the whole result.
        case kEnd: copy_value(&result_of(x), stack[0]); return true;
        case kLong:
        case kFloat:
        case kSymbol: *top++ = *n; break;
        case kInletI: set_long(top++, x->slots[n->v.l].v.l); break;
        case kInletF: set_float(top++, x->slots[n->v.l].v.f); break;
        case kSymInlet: set_symbol(top++, x->slots[n->v.l].v.s); break;
        case kOp: {
            // Only the low 16 bits identify the operator; well_formed masks the value the same
            // way, and both must agree on which operators are unary.
            const int32_t code = n->v.l & 0xFFFF;
            if (code == kNeg || code == kNot || code == kLogNot) {
                unary(code, top[-1], &top[-1]);
            } else {
                // The result replaces the left operand at top[-2], and dropping the right one then
                // leaves it on top.
                if (!apply(x, code, top[-2], top[-1])) return false;
                --top;
            }
            break;
        }
        case kFunction: {
            const Function *f = n->v.fn;
            if (__builtin_expect(f->argc > kMostArgs, 0)) return fail(x, "eval_func: asking too many arguments");
            // The arguments already lie in order on the stack, the first one deepest, so the
            // function reads them in place. With three arguments, the result lands on the first
            // and top drops by two.
            Node *args = top - f->argc;
            // A separate node is needed because a function may write its result before it has read
            // its arguments, as f_checksum does.
            Node out;
            f->call(f->argc, args, &out, x);
            copy_value(args, out);
            top = args + 1;
            break;
        }
        case kTable:
        case kInletS:
            // The value on top is both the input and the place for the answer, so the depth stays
            // the same, as well_formed assumes.
            if (!eval_table(x, n, &top[-1])) return false;
            break;
        default: return fail_kind(x, n);
        }
    }
}

// Replays the effect of each node on the stack depth without computing anything. Its cases must be
// kept in step with evaluate, whose stack accesses depend on them.
bool well_formed(const std::vector<Node> &nodes) {
    if (nodes.size() > static_cast<size_t>(kMostNodes)) return false;
    long depth = 0;
    for (const Node &n : nodes) {
        switch (n.kind) {
        // Two values with no operator between them end at depth 2 and an empty list at 0; both are
        // refused.
        case kEnd: return depth == 1;
        case kOp: {
            const int32_t code = n.v.l & 0xFFFF;
            const long operands = code == kNeg || code == kNot || code == kLogNot ? 1 : 2;
            // A binary operator takes two values and leaves one, lowering the depth by 1; a unary
            // one leaves it unchanged.
            if (depth < operands) return false;
            depth -= operands - 1;
            break;
        }
        case kFunction:
            if (depth < n.v.fn->argc) return false;
            depth -= n.v.fn->argc - 1;
            break;
        case kTable:
        case kInletS:
            if (depth < 1) return false;
            break;
        case kInletI:
        case kInletF:
        case kSymInlet:
            // The index goes directly into x->slots during evaluation. The limit also keeps an
            // expression from reading the result slot, which lies just past the inputs.
            if (n.v.l < 0 || n.v.l >= kInlets) return false;
            ++depth;
            break;
        default: ++depth; break;
        }
    }
    // No kEnd was found, and evaluate would run off the end of the array.
    return false;
}

}  // namespace expr
}  // namespace rux
