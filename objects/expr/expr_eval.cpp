// The evaluator: walks the prefix-order nodes recursively. Long arithmetic wraps in 32 bits; a
// float on either side makes a float; a symbol counts as the integer of its identity.
#include <cstdint>

#include "kernel/object_internal.h"
#include "objects/expr/expr.h"

namespace rux {
namespace expr {

namespace {

// The number that type errors of each binary operator report.
int check_number(int32_t code, bool right, bool leftfloat) {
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

int32_t as_long(const Node &v) {
    switch (v.kind) {
    case kFloat: return float_to_long(v.v.f);
    case kSymbol: return symbol_word(v.v.s);
    default: return v.v.l;
    }
}

float as_float(const Node &v) { return v.kind == kFloat ? v.v.f : static_cast<float>(as_long(v)); }

bool truth(const Node &v) { return as_long(v) != 0; }

Node long_value(int32_t l) {
    Node n{};
    n.kind = kLong;
    n.v.l = l;
    return n;
}

Node float_value(float f) {
    Node n{};
    n.kind = kFloat;
    n.v.f = f;
    return n;
}

int32_t wrap(uint32_t u) { return static_cast<int32_t>(u); }

bool compare(int32_t code, const Node &l, const Node &r, Node *out) {
    if (l.kind == kFloat || r.kind == kFloat) {
        const float a = as_float(l), b = as_float(r);
        bool t = false;
        switch (code) {
        case kNe: t = a != b; break;
        case kEq: t = a == b; break;
        case kGe: t = a >= b; break;
        case kGt: t = a > b; break;
        case kLe: t = a <= b; break;
        default: t = a < b; break;
        }
        *out = float_value(t ? 1.0f : 0.0f);
        return true;
    }
    // Two symbols are the same exactly when they are one symbol.
    if ((code == kEq || code == kNe) && l.kind == kSymbol && r.kind == kSymbol) {
        *out = long_value((l.v.s == r.v.s) == (code == kEq));
        return true;
    }
    const int32_t a = as_long(l), b = as_long(r);
    bool t = false;
    switch (code) {
    case kNe: t = a != b; break;
    case kEq: t = a == b; break;
    case kGe: t = a >= b; break;
    case kGt: t = a > b; break;
    case kLe: t = a <= b; break;
    default: t = a < b; break;
    }
    *out = long_value(t);
    return true;
}

bool binary(t_expr *x, int32_t code, const Node &l, const Node &r, Node *out) {
    const bool lf = l.kind == kFloat, rf = r.kind == kFloat;
    switch (code) {
    case kPlus:
    case kMinus:
    case kTimes:
        if (lf || rf) {
            const float a = as_float(l), b = as_float(r);
            *out = float_value(code == kPlus ? a + b : code == kMinus ? a - b : a * b);
        } else {
            const auto a = static_cast<uint32_t>(as_long(l)), b = static_cast<uint32_t>(as_long(r));
            *out = long_value(wrap(code == kPlus ? a + b : code == kMinus ? a - b : a * b));
        }
        return true;
    case kDiv:
        if (lf) {
            float b = as_float(r);
            if (b == 0.0f) b = 1.0f;
            *out = float_value(l.v.f / b);
        } else if (rf) {
            float b = r.v.f;
            if (b == 0.0f) {
                post_error(x->owner, "%s", "divide by zero detected");
                b = 1.0f;
            }
            *out = float_value(as_float(l) / b);
        } else {
            const int32_t a = as_long(l);
            int32_t b = as_long(r);
            if (b == 0) {
                post_error(x->owner, "%s", "divide by zero detected");
                b = 1;
            }
            // The most negative long by -1 wraps to itself instead of trapping.
            *out = long_value(b == -1 ? wrap(0u - static_cast<uint32_t>(a)) : a / b);
        }
        return true;
    case kMod: {
        const int32_t a = as_long(l);
        int32_t b = as_long(r);
        if (b == 0) {
            post_error(x->owner, "%s", "divide by zero detected");
            b = 1;
        }
        *out = long_value(b == -1 ? 0 : a % b);
        return true;
    }
    case kNe:
    case kEq:
    case kGe:
    case kGt:
    case kLe:
    case kLt: return compare(code, l, r, out);
    case kLogAnd: *out = long_value(truth(l) && truth(r)); return true;
    case kLogOr: *out = long_value(truth(l) || truth(r)); return true;
    case kBitAnd: *out = long_value(as_long(l) & as_long(r)); return true;
    case kBitOr: *out = long_value(as_long(l) | as_long(r)); return true;
    case kBitXor: *out = long_value(as_long(l) ^ as_long(r)); return true;
    case kShl:
        *out = long_value(wrap(static_cast<uint32_t>(as_long(l)) << (static_cast<uint32_t>(as_long(r)) & 31u)));
        return true;
    case kShr: *out = long_value(as_long(l) >> (static_cast<uint32_t>(as_long(r)) & 31u)); return true;
    default: post_error(x->owner, "ex_print: bad op 0x%x", static_cast<unsigned>(code)); return false;
    }
}

bool unary(int32_t code, const Node &v, Node *out) {
    switch (code) {
    case kNeg:
        *out = v.kind == kFloat ? float_value(-v.v.f) : long_value(wrap(0u - static_cast<uint32_t>(as_long(v))));
        return true;
    case kNot: *out = long_value(~as_long(v)); return true;
    default: *out = long_value(v.kind == kFloat ? v.v.f == 0.0f : v.kind == kSymbol ? v.v.s == nullptr : v.v.l == 0);
        return true;
    }
}

const Node *operation(t_expr *x, const Node *n, Node *out) {
    const int32_t code = n->v.l & 0xFFFF;
    const Node *p = n + 1;
    if (p->kind == kEnd) {
        post_error(x->owner, "%s", "ex_eval: not enough nodes 1");
        return nullptr;
    }
    Node l{};
    if (!(p = eval_node(x, p, &l))) return nullptr;
    if (code == kNeg || code == kNot || code == kLogNot) return unary(code, l, out) ? p : nullptr;
    if (p->kind == kEnd) {
        post_error(x->owner, "%s", "ex_eval: not enough nodes 2");
        return nullptr;
    }
    Node r{};
    if (!(p = eval_node(x, p, &r))) return nullptr;
    if (!is_value(l)) {
        post_error(x->owner, "ex_eval(%d): bad left type %ld", check_number(code, false, false), static_cast<long>(l.kind));
        return nullptr;
    }
    if (!is_value(r)) {
        post_error(x->owner, "ex_eval(%d): bad right type %ld", check_number(code, true, l.kind == kFloat),
                   static_cast<long>(r.kind));
        return nullptr;
    }
    return binary(x, code, l, r, out) ? p : nullptr;
}

const Node *call(t_expr *x, const Node *n, Node *out) {
    const Function *f = n->v.fn;
    if (f->argc > kMostArgs) {
        post_error(x->owner, "%s", "eval_func: asking too many arguments");
        return nullptr;
    }
    Node args[kMostArgs] = {};
    const Node *p = n + 1;
    for (int i = 0; i < f->argc; ++i) {
        if (p->kind == kEnd) {
            post_error(x->owner, "%s", "ex_eval: not enough nodes 1");
            return nullptr;
        }
        if (!(p = eval_node(x, p, &args[i]))) return nullptr;
    }
    *out = Node{};
    f->call(f->argc, args, out, x);
    return p;
}

}  // namespace

const Node *eval_node(t_expr *x, const Node *n, Node *out) {
    switch (n->kind) {
    case kLong:
    case kFloat:
    case kSymbol: *out = *n; return n + 1;
    case kInletI:
    case kInletF:
    case kSymInlet: {
        const int32_t index = n->v.l;
        if (index < 0 || index >= kInlets) {
            post_error(x->owner, "%s", "ex_eval: inlet number not set");
            return nullptr;
        }
        const Node &slot = x->slots[index];
        *out = Node{};
        if (n->kind == kInletI) {
            out->kind = kLong;
            out->v.l = slot.v.l;
        } else if (n->kind == kInletF) {
            out->kind = kFloat;
            out->v.f = slot.v.f;
        } else {
            out->kind = kSymbol;
            out->v.s = slot.v.s;
        }
        return n + 1;
    }
    case kOp: return operation(x, n, out);
    case kFunction: return call(x, n, out);
    case kTable:
    case kInletS: return eval_table(x, n, out);
    default: post_error(x->owner, "ex_eval: unexpected type %d", static_cast<int>(n->kind)); return nullptr;
    }
}

bool evaluate(t_expr *x) {
    if (!x->nodes || x->nodes[0].kind == kEnd) return false;
    Node result{};
    if (!eval_node(x, x->nodes, &result)) return false;
    result_of(x) = result;
    return true;
}

}  // namespace expr
}  // namespace rux
