// Compiling expressions, and the exported calls through which other objects and plug-ins use
// them.
#include <new>

#include "rux_atom.h"
#include "rux_expr.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/expr/expr.h"

namespace rux {
namespace expr {

namespace {

// The result as an atom.
void extoa(const Node &v, t_atom *a, t_object *poster) {
    switch (v.kind) {
    case kLong:
    case kInletI: atom_setlong(a, v.v.l); break;
    case kFloat:
    case kInletF: atom_setfloat(a, v.v.f); break;
    case kSymbol:
    case kInletS: atom_setsym(a, v.v.s ? v.v.s : gensym("")); break;  // an input never given a symbol
    case kEnd:
        a->a_type = A_NOTHING;
        a->a_w.w_obj = nullptr;
        break;
    default:
        post_error(poster, "extoa: unknown expr type %ld", static_cast<long>(v.kind));
        atom_setlong(a, 0);
        break;
    }
}

// The type an input reports to the caller of expr_new.
long input_type(int32_t kind) {
    switch (kind) {
    case 0: return 0;
    case kInletI: return 1;
    case kInletF: return 2;
    case kInletS: return 3;
    case kInletTilde: return 4;
    default: return -1;
    }
}

// Each atom type pairs only with its own kind, and nothing is converted: a float atom offered to a
// $i input gives false, and expr_eval then leaves that slot alone.
bool fits(int32_t kind, short type) {
    switch (type) {
    case A_LONG: return kind == kLong || kind == kInletI;
    case A_FLOAT: return kind == kFloat || kind == kInletF;
    case A_SYM: return kind == kSymbol || kind == kInletS;
    default: return false;
    }
}

}  // namespace

// All work happens in a local Compile and a fresh array; x->nodes is replaced only at the end, so
// a failure at any step leaves the earlier nodes in place. Errors go to poster, not to x.
bool compile(t_expr *x, const char *text, t_object *poster) {
    Compile c{x, poster, text, text, {}, {}};
    try {
        if (!tokenize(c) || !match(c) || !parse(c)) return false;
    } catch (const std::bad_alloc &) {
        post_error(poster, "%s", "out of memory");
        return false;
    }
    // This has to pass before the nodes are installed, because evaluate runs them with no check of
    // its own on stack depth, slot numbers or the end of the array.
    if (!well_formed(c.nodes)) {
        post_error(poster, "%s", "expr: expression too long");
        return false;
    }
    auto *nodes = new (std::nothrow) Node[c.nodes.size()];
    if (!nodes) {
        post_error(poster, "%s", "out of memory");
        return false;
    }
    for (size_t i = 0; i < c.nodes.size(); ++i) nodes[i] = c.nodes[i];
    delete[] x->nodes;
    x->nodes = nodes;
    return true;
}

// The caller owns the result and releases it with freeobject. Compile errors go to poster, while
// later evaluation errors go to x->owner, which is the expression itself.
t_expr *expr_make(long ac, const t_atom *av, t_object *poster) {
    t_class *c = expr_class();
    auto *x = c ? static_cast<t_expr *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    x->owner = &x->ob;
    const std::string text = atoms_text(atoms_count(ac, av), av, poster);
    if (!compile(x, text.c_str(), poster)) {
        post_error(poster, "bad expression %s", text.c_str());
        freeobject(&x->ob);
        return nullptr;
    }
    return x;
}

}  // namespace expr
}  // namespace rux

using namespace rux;
using namespace rux::expr;

extern "C" {

// When types is given it must have room for kInlets atoms. Just their a_type is written, with the
// number from input_type, so 0 marks an input the expression does not use.
RUX_API void *expr_new(long argc, t_atom *argv, t_atom *types) {
    t_object *poster = classic_constructingbox();
    t_expr *x = expr_make(argc, argv, poster);
    if (!x) return nullptr;
    for (int i = 0; i < kInlets; ++i) {
        const long type = input_type(x->slots[i].kind);
        if (type < 0) {
            post_error(poster, "expr: bad type (%lx) inlet = %d", static_cast<unsigned long>(x->slots[i].kind), i + 1);
            freeobject(&x->ob);
            return nullptr;
        }
        if (types) types[i].a_type = static_cast<short>(type);
    }
    return x;
}

// Returns 1 when evaluation succeeds and 0 otherwise; result is written only on success and may be
// null.
RUX_API short expr_eval(void *object, long argc, t_atom *argv, t_atom *result) {
    if (!is_expr(object)) {
        error("invalid object for expr_eval");
        return 0;
    }
    auto *x = static_cast<t_expr *>(object);
    argc = atoms_count(argc, argv);
    for (long i = 0; i < kInlets; ++i) {
        Node &slot = x->slots[i];
        // Inputs beyond the arguments are reset to zero instead of keeping their last value: with
        // argc 1, $i2 reads 0. An argument of the wrong type, by contrast, keeps what the slot
        // held from an earlier call.
        if (i >= argc) {
            slot.v.word = 0;
            continue;
        }
        const t_atom &a = argv[i];
        if (!fits(slot.kind, a.a_type)) continue;
        // Clears the whole word first, so that no bytes of the previous value remain beside a
        // narrower one.
        slot.v.word = 0;
        switch (a.a_type) {
        case A_LONG: slot.v.l = a.a_w.w_long; break;
        case A_FLOAT: slot.v.f = a.a_w.w_float; break;
        default: slot.v.s = a.a_w.w_sym; break;
        }
    }
    if (!evaluate(x)) return 0;
    if (result) extoa(result_of(x), result, x->owner);
    return 1;
}

}  // extern "C"
