// Evaluating a tree: the preparation pass gives every node a matrix of the working description
// and fills numbers and variables, the calculation pass computes operators, functor calls and
// matrix operator classes into their nodes' matrices. With "cache" on, a node whose subtree reads
// no input and whose layout did not change keeps its matrix from the last calculation.
#include <cstring>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_linklist.h"
#include "matrix/ops/expr/pxm_expr.h"
#include "matrix/ops/pxm_op_fn.h"
#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

// Evaluates a tree in two passes that must run in this order. Preparation walks down, gives the
// argument nodes their matrices, fills the leaves and decides through each node's valid flag what
// may be reused. Calculation then starts at the root's first child and pulls results up, returning
// a valid node's matrix at once and sending other operators to the registry, a functor or a
// library class. Results are borrowed pointers: each matrix belongs to its node and is freed with
// it here, so callers must not free or keep them.
ExprNode::~ExprNode() {
    for (void *o : {matrix, evaluator, coords})
        if (o) pxm_object_free(o);
}

t_symbol *ExprNode::symbol() const { return val.a_type == A_SYM ? val.a_w.w_sym : nullptr; }

bool ExprNode::is_attribute() const {
    // A number has no symbol and is never an attribute; a lone "@" counts as one.
    const t_symbol *s = symbol();
    return s && s->name[0] == '@';
}

ExprNodePtr pxm_expr_token_new(int32_t type, const t_atom *val) {
    ExprNodePtr n = std::make_unique<ExprNode>();
    n->type = type;
    if (val) n->val = *val;
    else atom_setlong(&n->val, 0);
    return n;
}

t_pxm_result expr_copy_plane(void *dst, void *src, int32_t from, int32_t to) {
    t_pxm_matrix_conv_info rec;
    std::memset(&rec, 0, sizeof rec);
    // Zeroed entries would map source plane 0 onto every destination plane, so all are set to -1
    // first and only the wanted one is then filled in. A target outside the plane range leaves the
    // map without any copy.
    for (int32_t &p : rec.planemap) p = -1;
    if (to >= 0 && to < PXM_MATRIX_MAX_PLANECOUNT) rec.planemap[to] = from;
    return static_cast<t_pxm_result>(
        reinterpret_cast<intptr_t>(pxm_object_method(dst, expr_syms().frommatrix, src, &rec)));
}

namespace {

// True when the node's matrix no longer has the working description's type and extents.
bool layout_differs(void *matrix, const pxm_matrix_info &w) {
    pxm_matrix_info m;
    pxm_matrix_info_default(&m);
    pxm_object_method(matrix, expr_syms().getinfo, &m);
    // The dimension counts are compared before the extents, so the loop below reads only
    // dimensions that both descriptions have.
    if (m.type != w.type || m.dimcount != w.dimcount || m.planecount != w.planecount) return true;
    for (int32_t d = 0; d < w.dimcount && d < PXM_MATRIX_MAX_DIMCOUNT; ++d)
        if (m.dim[d] != w.dim[d]) return true;
    return false;
}

void unresolved(t_pxm_expr *x, const ExprNode *c) {
    const t_symbol *s = c->symbol();
    pxm_object_error(x, "pxm.expr: could not resolve variable %s", s ? s->name : "");
}

// The children before the first attribute argument.
size_t argument_count(const ExprNode *node) {
    // For the children x, y, @a, 1 the result is 2, which is also the index where the attribute
    // part starts.
    size_t n = 0;
    while (n < node->children.size() && !node->children[n]->is_attribute()) ++n;
    return n;
}

// The value atoms after the attribute argument at index i, up to the next one.
std::vector<t_atom> attribute_values(const ExprNode *node, size_t i) {
    std::vector<t_atom> values;
    // With the children x, @a, 1, 2, @b, 3 and i = 1 this collects 1 and 2 and stops at @b. An
    // attribute without values gives an empty list.
    for (size_t k = i + 1; k < node->children.size() && !node->children[k]->is_attribute(); ++k)
        values.push_back(node->children[k]->val);
    return values;
}

void *registry_call(t_pxm_expr *x, ExprNode *node, t_symbol *w, const t_pxm_op_fn *fn) {
    // The registry, not the tree, decides how many operands are evaluated. A two-operand operator
    // sends three atoms: its name and two matrices.
    const size_t count = static_cast<size_t>(fn->operand_count > 0 ? fn->operand_count : 0);
    std::vector<t_atom> atoms(1);
    atom_setsym(&atoms[0], w);
    for (size_t k = 0; k < count; ++k) {
        // A missing or null operand is reported and left out, and the operator is still called
        // with a shorter list.
        if (k >= node->children.size()) {
            pxm_object_error(x, "pxm.expr: missing arguments to op %s", w->name);
            continue;
        }
        void *m = pxm_expr_treecalc(x, node->children[k].get());
        if (!m) {
            pxm_object_error(x, "pxm.expr: null matrix in pxm_expr_treecalc");
            continue;
        }
        t_atom a;
        atom_setobj(&a, m);
        atoms.push_back(a);
    }
    if (node->children.size() > count) pxm_object_post(x, "warning: extra arguments to op %s", w->name);
    const ExprSyms &s = expr_syms();
    // The atoms carry borrowed matrices of the child nodes; the result is written into this node's
    // own matrix.
    pxm_object_method(node->matrix, s.op, s.op, static_cast<long>(atoms.size()), atoms.data());
    return node->matrix;
}

void *functor_call(t_pxm_expr *x, ExprNode *node, t_symbol *w) {
    const ExprSyms &s = expr_syms();
    const size_t count = argument_count(node);
    if (count > static_cast<size_t>(kExprMax)) {
        pxm_object_error(x, "pxm.expr: functor %s takes at most %d coordinates", w->name, static_cast<int>(kExprMax));
        return nullptr;
    }
    // Made at the first call and kept on the node, so later calculations reuse it.
    if (!node->coords && !(node->coords = pxm_object_new(_pxm_sym_pxm_matrix, nullptr))) return nullptr;
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    // The extents come from the node's matrix, while type and plane count are replaced: each
    // coordinate takes one float32 plane, so three coordinates give three planes. A call without
    // coordinates still gets one plane.
    pxm_object_method(node->matrix, s.getinfo, &info);
    info.type = s.float32;
    info.planecount = count > 0 ? static_cast<int32_t>(count) : 1;
    pxm_object_method(node->coords, s.setinfo, &info);
    for (size_t k = 0; k < count; ++k) {
        void *m = pxm_expr_treecalc(x, node->children[k].get());
        if (!m) {
            pxm_object_error(x, "pxm.expr: null matrix in pxm_expr_treecalc");
            continue;
        }
        // The argument's position is its plane number, so a coordinate that failed does not shift
        // the ones after it.
        expr_copy_plane(node->coords, m, 0, static_cast<int32_t>(k));
    }
    // Basis and attributes are applied only when the evaluator is made. They come from the parsed
    // text, and a new text brings new nodes, so they cannot change during the evaluator's life.
    if (!node->evaluator) {
        node->evaluator = pxm_object_new(s.functor_evaluate);
        if (!node->evaluator) return nullptr;
        pxm_attr_setsym(node->evaluator, s.basis, w);
        for (size_t i = count; i < node->children.size(); ++i) {
            t_symbol *attr = pxm_expr_attr_name(node->children[i]->symbol());
            // The loop also passes over the value words, which name no attribute and were already
            // collected for the attribute before them.
            if (!attr) continue;
            std::vector<t_atom> atoms(2);
            atom_setsym(&atoms[0], s.basis);
            atom_setsym(&atoms[1], attr);
            for (const t_atom &a : attribute_values(node, i)) atoms.push_back(a);
            object_method_typed(node->evaluator, s.setattr, static_cast<long>(atoms.size()), atoms.data(), nullptr);
        }
    }
    pxm_object_method(node->evaluator, s.matrix_calc, node->coords, node->matrix);
    return node->matrix;
}

// A matrix operator class of the library: a new instance per calculation, made with no words.
void *class_call(t_pxm_expr *x, ExprNode *node, t_symbol *w, t_class *c) {
    const ExprSyms &s = expr_syms();
    // Checked before an instance is made, because only a class with this adornment is treated as
    // able to answer "matrix_calc".
    if (!pxm_class_adornment_get(c, _pxm_sym_pxm_mop)) {
        pxm_object_error(x, "pxm.expr: %s is not a matrix operator", w->name);
        return nullptr;
    }
    void *instance = pxm_object_new(pxm_class_nameget(c), 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L,
                                    0L, 0L);
    if (!instance) {
        pxm_object_error(x, "pxm.expr: unable to create %s", w->name);
        return nullptr;
    }
    t_pxm_linklist *list = pxm_linklist_new();
    const size_t count = argument_count(node);
    for (size_t k = 0; k < count; ++k) {
        void *m = pxm_expr_treecalc(x, node->children[k].get());
        if (!m) {
            pxm_object_error(x, "pxm.expr: null matrix in pxm_expr_treecalc");
            continue;
        }
        if (list) pxm_linklist_append(list, m);
    }
    for (size_t i = count; i < node->children.size(); ++i) {
        t_symbol *attr = pxm_expr_attr_name(node->children[i]->symbol());
        if (!attr) continue;
        std::vector<t_atom> values = attribute_values(node, i);
        // Here the attribute's name is itself the message, with the values as its arguments,
        // unlike the functor evaluator, which gets "setattr". It must precede "matrix_calc" to
        // affect this result.
        object_method_typed(instance, attr, static_cast<long>(values.size()), values.data(), nullptr);
    }
    pxm_object_method(instance, s.matrix_calc, list, node->matrix);
    pxm_object_free(instance);
    // The listed matrices still belong to the child nodes, which free them in their destructors,
    // so only the list may go.
    if (list) pxm_linklist_chuck(list);
    return node->matrix;
}

}  // namespace

// Handles the children of the node, not the node itself, which is why the root needs no matrix. On
// return fresh is 0 when something below was created, laid out anew or read again, telling the
// caller that its own cached result is out of date. A failing child does not end the loop, so one
// pass reports every unresolved name.
t_pxm_result pxm_expr_prepare(t_pxm_expr *x, ExprNode *node, void *inputs, pxm_matrix_info *info, int32_t *fresh) {
    *fresh = 1;
    if (!node) return PXM_ERR_GENERIC;
    const ExprSyms &s = expr_syms();
    t_pxm_result result = PXM_ERR_NONE;
    for (const ExprNodePtr &cp : node->children) {
        ExprNode *c = cp.get();
        // From the first attribute on, the children are names and values read directly from their
        // atoms, so they need no matrix.
        if (c->type == kExprVariable && c->is_attribute()) break;
        if (c->matrix) {
            // Starts from the cache setting; the checks below can only withdraw it.
            c->valid = x->cache;
            if (layout_differs(c->matrix, *info)) {
                c->valid = 0;
                *fresh = 0;
            }
            if (!*fresh) pxm_object_method(c->matrix, s.setinfo, info);
        } else {
            c->matrix = pxm_object_new(_pxm_sym_pxm_matrix, info);
            c->valid = 0;
            *fresh = 0;
            if (!c->matrix) {
                result = PXM_ERR_GENERIC;
                continue;
            }
        }
        switch (c->type) {
        case kExprNumber:
            // A constant is filled again only after a new layout or with the cache off.
            if (!c->valid) pxm_object_method(c->matrix, s.setall, s.setall, 1L, &c->val);
            break;
        case kExprOp: {
            // The recursive call sets its flag to 1 on entry. Passing fresh itself would erase the
            // 0 an earlier sibling had left, and the parent would then reuse an outdated result.
            int32_t below = 1;
            if (pxm_expr_prepare(x, c, inputs, info, &below) != PXM_ERR_NONE) result = PXM_ERR_GENERIC;
            if (!below) {
                *fresh = 0;
                c->valid = 0;
            }
            break;
        }
        case kExprVariable: {
            const t_pxm_expr_mxfn *v = expr_find_variable(c->symbol());
            // Input matrices can change their contents while keeping their layout, so the layout
            // test alone would miss it.
            if (v && v->refresh) {
                c->valid = 0;
                *fresh = 0;
            }
            if (v) {
                if (!c->valid && v->callback) v->callback(x, c, inputs, info, v->index, v->param, v->extra);
                break;
            }
            // A named matrix may have changed since the last calculation.
            c->valid = 0;
            *fresh = 0;
            // The fetch depends on the plane being computed: one expression over a three-plane
            // output fetches with planes 0, 1 and 2 in turn.
            if (pxm_expr_fetch_named(c, x->plane) != PXM_ERR_NONE) {
                unresolved(x, c);
                result = PXM_ERR_GENERIC;
            }
            break;
        }
        default:
            // Token kinds other than number, operator and variable have no value to compute, so
            // they make the preparation fail and calc skips the plane.
            unresolved(x, c);
            result = PXM_ERR_GENERIC;
            break;
        }
    }
    return result;
}

void *pxm_expr_treecalc(t_pxm_expr *x, ExprNode *node) {
    if (!node) return nullptr;
    // Only the first child of the root is evaluated; an empty expression gives null, and its plane
    // is not written.
    if (node->root) return node->children.empty() ? nullptr : pxm_expr_treecalc(x, node->children.front().get());
    if (node->valid && node->matrix) return node->matrix;
    // Leaves were filled during preparation, so their matrix is the result even when the valid
    // flag is off.
    if (node->type == kExprNumber || node->type == kExprVariable) return node->matrix;
    if (node->type != kExprOp || !node->matrix) return nullptr;
    t_symbol *w = node->symbol();
    if (!w) return nullptr;
    // The order decides between equal names: a registry operator wins over a functor, and a
    // functor over a library class.
    if (const t_pxm_op_fn *fn = pxm_op_fn_lookup(w)) return registry_call(x, node, w, fn);
    if (expr_is_functor(w)) return functor_call(x, node, w);
    if (t_class *c = pxm_expr_find_class(w)) return class_call(x, node, w, c);
    return nullptr;
}

}  // namespace pxm
