// Parsing an expression in five passes: tokens, a tree of groups and calls, infix signs turned
// into prefix operators by precedence, cleaning, and folding of constant operators. Each pass
// rebuilds a node's child list in one walk, so a long flat expression parses in linear time, and
// no tree is kept whose leaves lie deeper than kExprMaxDepth levels below the root.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "pxm_library.h"
#include "matrix/ops/expr/pxm_expr.h"
#include "matrix/ops/pxm_op_fn.h"
#include "rux_atom.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

using Children = std::vector<ExprNodePtr>;

// The parent takes ownership through its child list; the pointer back to it owns nothing.
void adopt(ExprNode *parent, ExprNodePtr child) {
    child->parent = parent;
    parent->children.push_back(std::move(child));
}

// A leaf has height 1 and an operator over two leaves has height 2. Only direct children are
// looked at, so their heights must be brought up to date first.
void update_height(ExprNode *n) {
    int32_t h = 0;
    for (const ExprNodePtr &c : n->children) h = std::max(h, c->height);
    n->height = h + 1;
}

// True when a node at `depth` with its subtree reaches below the deepest level allowed.
bool too_deep(t_pxm_expr *x, int32_t depth, const ExprNode *n) {
    // A node at level 3 with height 2 has its lowest leaves at level 3 + 2 - 1 = 4.
    if (depth + n->height - 1 <= kExprMaxDepth) return false;
    pxm_object_error(x, "pxm.expr: expression nested deeper than %d levels", static_cast<int>(kExprMaxDepth));
    return true;
}

const char *text_of(const t_pxm_expr *x) {
    const int32_t i = x->parse_index;
    return i >= 0 && i < kExprMax && x->expr[i] ? x->expr[i]->name : "";
}

// Nests the flat token list by moving a current parent down at each opening and up at each closing
// parenthesis, with no recursion. For a*(b+1) the root gets a, the sign and a group holding b, +
// and 1.
t_pxm_result pxm_expr_build_tree(t_pxm_expr *x, ExprNode *root) {
    if (!root) return PXM_ERR_GENERIC;
    // The tokens are taken out first, because the root's child list is refilled while they are
    // being read.
    Children seq = std::move(root->children);
    root->children.clear();
    ExprNode *parent = root;
    int32_t depth = 0;  // the current parent's level
    for (size_t i = 0; i < seq.size(); ++i) {
        ExprNodePtr t = std::move(seq[i]);
        switch (t->type) {
        case kExprWord: {
            t_symbol *w = t->symbol();
            double constant = 0.0;
            if (pxm_expr_is_function(w)) {
                if (i + 1 >= seq.size()) {
                    pxm_object_error(x, "pxm.expr: operator expects parentheses: %s", w->name);
                    return PXM_ERR_GENERIC;
                }
                if (seq[i + 1]->type != kExprLParen) {
                    pxm_object_error(x, "pxm.expr: operator expects parentheses %s", w->name);
                    return PXM_ERR_GENERIC;
                }
                // The call node itself collects the arguments, so its opening parenthesis is
                // dropped and makes no group; the matching closing one then ends the call.
                seq[++i].reset();
                t->type = kExprOp;
            } else if (pxm_expr_find_constant(w, &constant)) {
                t->type = kExprNumber;
                atom_setfloat(&t->val, constant);
            } else {
                // No check is made that the name exists; it is looked up when the expression is
                // calculated.
                t->type = kExprVariable;
            }
            break;
        }
        case kExprNumber:
        case kExprComma:
            break;
        case kExprSpecial:
            if (!pxm_op_fn_lookup(t->symbol())) {
                pxm_object_error(x, "pxm.expr: special is not infix: %s", t->symbol()->name);
                return PXM_ERR_GENERIC;
            }
            t->type = kExprInop;
            break;
        case kExprLParen:
            t->type = kExprGroup;
            atom_setlong(&t->val, 0);
            break;
        case kExprRParen:
            // At the root there is nothing left to close, and stepping up further would leave the
            // tree.
            if (parent == root) {
                pxm_object_error(x, "pxm.expr: unmatched parentheses at depth %d in %s", static_cast<int>(depth),
                                 text_of(x));
                return PXM_ERR_GENERIC;
            }
            parent = parent->parent;
            --depth;
            continue;
        default:
            pxm_object_post(x, "pxm.expr: excountered token %d, ignoring", static_cast<int>(t->type));
            continue;
        }
        if (depth + 1 > kExprMaxDepth) {
            pxm_object_error(x, "pxm.expr: expression nested deeper than %d levels", static_cast<int>(kExprMaxDepth));
            return PXM_ERR_GENERIC;
        }
        // The plain pointer is taken before ownership moves into the parent, since t is empty
        // afterwards.
        ExprNode *node = t.get();
        adopt(parent, std::move(t));
        if (node->type == kExprOp || node->type == kExprGroup) {
            parent = node;
            ++depth;
        }
    }
    return PXM_ERR_NONE;  // groups still open close silently
}

// A minus first or after a sign or a comma negates what follows: sub(0, next).
t_pxm_result unary_minus(t_pxm_expr *x, ExprNode *node, int32_t depth) {
    Children &ch = node->children;
    Children out;
    out.reserve(ch.size());
    t_pxm_result r = PXM_ERR_NONE;
    const ExprSyms &s = expr_syms();
    for (size_t i = 0; i < ch.size(); ++i) {
        ExprNodePtr c = std::move(ch[i]);
        // Judged by what has already been put out: in a - -b the first minus follows a and stays
        // infix, while the second follows a sign and becomes sub(0, b).
        const bool leading = out.empty() || out.back()->type == kExprInop || out.back()->type == kExprComma;
        if (r == PXM_ERR_NONE && c->symbol() == s.minus && leading) {
            c->type = kExprOp;
            atom_setsym(&c->val, s.sub);
            t_atom zero;
            atom_setfloat(&zero, 0.0);
            adopt(c.get(), pxm_expr_token_new(kExprNumber, &zero));
            // The minus takes just the next child, before any level of precedence runs, so -a*b
            // becomes sub(0, a) * b.
            if (i + 1 < ch.size()) adopt(c.get(), std::move(ch[++i]));
            update_height(c.get());
            if (too_deep(x, depth + 1, c.get())) r = PXM_ERR_GENERIC;
        }
        // Children are still moved across after a failure, so the list put back below has no empty
        // pointers.
        out.push_back(std::move(c));
    }
    ch = std::move(out);
    return r;
}

// One level of precedence over the children, left to right.
t_pxm_result convert_level(t_pxm_expr *x, ExprNode *node, int32_t depth, int32_t level, t_pxm_result *kept);

// Rewrites the child list of one node, level 1 binding tightest and level 7 loosest. If the table
// puts * on a lower level than +, a+b*c first becomes a + mult(b, c) and then add(a, mult(b, c)).
t_pxm_result pxm_expr_infix_to_prefix(t_pxm_expr *x, ExprNode *node, int32_t depth) {
    if (!node) return PXM_ERR_GENERIC;
    if (unary_minus(x, node, depth) != PXM_ERR_NONE) return PXM_ERR_GENERIC;
    // A failure inside a child is remembered and returned at the end, so its siblings are still
    // converted; a failure on this node's own level stops at once.
    t_pxm_result kept = PXM_ERR_NONE;
    for (int32_t level = 1; level <= 7; ++level)
        if (convert_level(x, node, depth, level, &kept) != PXM_ERR_NONE) return PXM_ERR_GENERIC;
    update_height(node);
    return kept;
}

t_pxm_result convert_level(t_pxm_expr *x, ExprNode *node, int32_t depth, int32_t level, t_pxm_result *kept) {
    Children &ch = node->children;
    Children out;
    out.reserve(ch.size());
    t_pxm_result r = PXM_ERR_NONE;
    for (size_t i = 0; i < ch.size(); ++i) {
        ExprNodePtr c = std::move(ch[i]);
        // After a failure the remaining children pass through unchanged, so none are lost from the
        // list.
        if (r != PXM_ERR_NONE) {
            out.push_back(std::move(c));
            continue;
        }
        if (c->type != kExprInop) {
            // The mark makes the first level that meets a child convert its inside, and the later
            // levels skip it. Without it every level would walk the whole subtree again.
            if (!c->visited) {
                const t_pxm_result sub = pxm_expr_infix_to_prefix(x, c.get(), depth + 1);
                if (sub != PXM_ERR_NONE) *kept = sub;
                c->visited = 1;
            }
            out.push_back(std::move(c));
            continue;
        }
        t_symbol *sign = c->symbol();
        const t_pxm_expr_infixop *infix = expr_find_infix(sign);
        if (!infix || infix->precedence != level) {
            out.push_back(std::move(c));
            continue;
        }
        const t_pxm_op_fn *fn = pxm_op_fn_lookup(infix->prefix);
        if (!fn) {
            pxm_object_error(x, "pxm.expr: no associated prefix op for infix (%s)", sign->name);
            r = PXM_ERR_GENERIC;
            out.push_back(std::move(c));
            continue;
        }
        // An infix sign with one operand takes what follows it and leaves the term before it
        // alone.
        if (fn->operand_count == 1) {
            if (i + 1 < ch.size()) adopt(c.get(), std::move(ch[++i]));
        } else {
            // A two-operand sign needs a finished term before it and a child after it, so "*b" and
            // "a*" both end here.
            if (out.empty() || i + 1 >= ch.size()) {
                pxm_object_error(x, "pxm.expr: missing siblings converting infix to prefix (%s)", sign->name);
                r = PXM_ERR_GENERIC;
                out.push_back(std::move(c));
                continue;
            }
            // Taking the left operand from the output makes equal signs group from the left: a-b-c
            // gives sub(a, b) first, which the next minus pops, giving sub(sub(a, b), c).
            ExprNodePtr previous = std::move(out.back());
            out.pop_back();
            adopt(c.get(), std::move(previous));
            adopt(c.get(), std::move(ch[++i]));
        }
        c->type = kExprOp;
        atom_setsym(&c->val, infix->prefix);
        // A right operand that was not converted yet may still have an old height. The new
        // operator is not marked visited, so the next level's walk goes into it and sets the
        // height again.
        update_height(c.get());
        if (too_deep(x, depth + 1, c.get())) r = PXM_ERR_GENERIC;
        out.push_back(std::move(c));
    }
    ch = std::move(out);
    return r;
}

// Removes commas and replaces each group with its first child, so operators and calls are left
// with their operands as direct children.
t_pxm_result pxm_expr_clean(t_pxm_expr *x, ExprNode *node) {
    if (!node) return PXM_ERR_GENERIC;
    Children out;
    out.reserve(node->children.size());
    for (ExprNodePtr &slot : node->children) {
        ExprNodePtr c = std::move(slot);
        // Loops because a group may hold another group: ((a)) is unwrapped twice before a is
        // cleaned and kept.
        for (;;) {
            if (c->type == kExprComma) break;
            if (c->type == kExprGroup) {
                if (c->children.size() > 1)
                    pxm_object_error(x, "pxm.expr: GROUP node on clean pass has more than 1 child node");
                if (c->children.empty()) {
                    pxm_object_error(x, "pxm.expr: GROUP node on clean pass has no child node");
                    // An empty group is kept as a child after the message, and the pass still
                    // reports success.
                    out.push_back(std::move(c));
                    break;
                }
                // The child is detached from the group before the assignment deletes the group.
                ExprNodePtr first = std::move(c->children.front());
                c = std::move(first);  // the group goes, with any other children
                continue;
            }
            pxm_expr_clean(x, c.get());
            out.push_back(std::move(c));
            break;
        }
    }
    node->children = std::move(out);
    // A term taken out of a group still points to the deleted group as its parent, so all the
    // links are set anew.
    for (ExprNodePtr &c : node->children) c->parent = node;
    update_height(node);
    return PXM_ERR_NONE;
}

// Works from the leaves up, so constants collapse through several levels: in 2*3+1 the product
// becomes 6 and the sum then becomes 7. The root and operators with any operand that isn't a
// number are left as they are.
t_pxm_result pxm_expr_fold_constants(t_pxm_expr *x, ExprNode *node) {
    if (!node) return PXM_ERR_GENERIC;
    bool numbers = true;
    for (ExprNodePtr &c : node->children) {
        pxm_expr_fold_constants(x, c.get());
        if (c->type != kExprNumber) numbers = false;
    }
    if (node->root || node->type != kExprOp || node->children.empty() || !numbers) return PXM_ERR_NONE;
    t_symbol *word = node->symbol();
    // Functors and operator classes are not evaluated here, even when all their operands are
    // numbers.
    if (!word || expr_is_functor(word) || pxm_expr_find_class(word)) return PXM_ERR_NONE;
    // What "op" computes on two one-cell float64 matrices, the result in the first.
    if (!pxm_op_fn_lookup(word)) pxm_object_error(x, "pxm_op: no operator %s", word->name);
    double a = atom_getfloat(&node->children[0]->val);
    // A unary operator sees its one operand in both inputs, as it does in the fused calculation.
    double b = node->children.size() > 1 ? static_cast<double>(atom_getfloat(&node->children[1]->val)) : a;
    double out = a;
    const t_pxm_vector_arg in1 = {&a, 0}, in2 = {&b, 0}, result = {&out, 0};
    // Folding is done in float64 whatever the expression's precision, so 1/2*4 keeps the 0.5 in
    // between and gives 2. Conversion to the precision comes later, when the number is used.
    pxm_op_fn_kernel(word, _pxm_sym_float64)(1, nullptr, &in1, &in2, &result);
    node->type = kExprNumber;
    atom_setfloat(&node->val, out);
    // The operands are dropped after their values have been read, and the node becomes a leaf of
    // height 1.
    node->children.clear();
    node->height = 1;
    return PXM_ERR_NONE;
}

void dump(t_pxm_expr *x, const ExprNode *root, const char *title) {
    if (!x->verbose) return;
    pxm_object_post(x, "--------------------------");
    pxm_object_post(x, "%s", title);
    pxm_expr_print_tree(x, root, 0);
}

}  // namespace

void pxm_expr_print_tree(t_pxm_expr *x, const ExprNode *node, int32_t depth) {
    if (!node) return;
    std::string line(static_cast<size_t>(depth) * 4, ' ');
    if (node->root) {
        line += "ROOT (NULL)";
    } else if (node->type == kExprNumber) {
        double v = 0.0;
        if (node->val.a_type == A_LONG) v = node->val.a_w.w_long;
        else if (node->val.a_type == A_FLOAT) v = node->val.a_w.w_float;
        // Large enough for any finite double under %f: the largest has 309 digits before the
        // point, about 325 characters with the sign, fraction and label.
        char number[512];
        std::snprintf(number, sizeof number, " NUMBER %f", v);
        line += number;
    } else {
        line += " ";
        line += expr_kind_name(node->type);
        line += " ";
        if (t_symbol *s = node->symbol()) line += s->name;
    }
    pxm_object_post(x, "%s", line.c_str());
    for (const ExprNodePtr &c : node->children) pxm_expr_print_tree(x, c.get(), depth + 1);
}

// Runs the passes on each expression separately, so an error in one doesn't stop the rest. A slot
// in trees is written only after every pass succeeds, and a slot that is null makes the fused
// calculation leave its planes unchanged.
void pxm_expr_parse(t_pxm_expr *x) {
    for (int32_t i = 0; i < x->expr_count && i < kExprMax; ++i) {
        x->parse_index = i;
        ExprNodePtr root = std::make_unique<ExprNode>();
        root->root = true;
        pxm_expr_tokenize(x, x->expr[i] ? x->expr[i]->name : "", root.get());
        dump(x, root.get(), "parsed tokens");
        // Leaving the loop body here destroys the unfinished tree, since root still owns it.
        if (pxm_expr_build_tree(x, root.get()) != PXM_ERR_NONE) continue;
        dump(x, root.get(), "built tree");
        if (pxm_expr_infix_to_prefix(x, root.get(), 0) != PXM_ERR_NONE) continue;
        dump(x, root.get(), "converted infix to prefix");
        if (pxm_expr_clean(x, root.get()) != PXM_ERR_NONE) continue;
        dump(x, root.get(), "cleaned tree");
        // Comes after cleaning, because a number still wrapped in a group would not count as a
        // number.
        if (pxm_expr_fold_constants(x, root.get()) != PXM_ERR_NONE) continue;
        dump(x, root.get(), "flattened constants");
        // Ownership passes to the raw pointer in trees. An older tree in the slot is not deleted
        // here, so pxm_expr_free_trees has to run before parsing again.
        x->trees[i] = root.release();
    }
}

// Deleting a root frees its whole tree, as each node owns its children. The slots are set to null
// so that a second call has nothing to delete.
void pxm_expr_free_trees(t_pxm_expr *x) {
    for (ExprNode *&t : x->trees) {
        delete t;
        t = nullptr;
    }
}

}  // namespace pxm
