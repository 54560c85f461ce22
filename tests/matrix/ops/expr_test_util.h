// Helpers of the expression tests: an expression object with its texts, its trees written out as
// nested calls, and its calculation.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ops_test_util.h"

#include "pxm_atom.h"
#include "pxm_attr.h"
#include "matrix/ops/expr/pxm_expr.h"
#include "rux_atom.h"
#include "rux_object.h"

namespace exprtest {

using pxmtest::Matrix;

struct ObjFree {
    void operator()(void *x) const {
        if (x) pxm_object_free(x);
    }
};
using Obj = std::unique_ptr<void, ObjFree>;

inline t_pxm_expr *as_expr(const Obj &o) { return static_cast<t_pxm_expr *>(o.get()); }

inline t_atom sym(const char *s) { return pxmtest::asym(s); }
inline t_atom num(double v) { return pxmtest::afloat(static_cast<float>(v)); }
inline t_atom lng(t_atom_long v) { return pxmtest::along(v); }

inline long set_atoms(void *x, const char *attr, std::vector<t_atom> atoms) {
    return static_cast<long>(object_attr_setvalueof(x, gensym(attr), static_cast<long>(atoms.size()), atoms.data()));
}

// A new expression object with the texts set (none: no expressions).
inline Obj make_expr(std::vector<const char *> texts = {}, long verbose = 0) {
    Obj e(pxm_object_new(gensym("pxm_expr")));
    EXPECT_NE(e, nullptr);
    if (verbose) set_atoms(e.get(), "verbose", {lng(verbose)});
    std::vector<t_atom> atoms;
    for (const char *t : texts) atoms.push_back(sym(t));
    if (!texts.empty()) set_atoms(e.get(), "expr", atoms);
    return e;
}

// A node and its subtree as nested calls: numbers with %g, words and operators by name.
inline std::string shape(const pxm::ExprNode *n) {
    std::string s;
    if (n->root) {
        for (size_t i = 0; i < n->children.size(); ++i) s += (i ? " " : "") + shape(n->children[i].get());
        return s;
    }
    if (n->type == pxm::kExprNumber) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(atom_getfloat(&n->val)));
        s = text;
    } else if (t_symbol *w = n->symbol()) {
        s = w->name;
    } else {
        s = pxm::expr_kind_name(n->type);
    }
    if (!n->children.empty()) {
        s += "(";
        for (size_t i = 0; i < n->children.size(); ++i) s += (i ? "," : "") + shape(n->children[i].get());
        s += ")";
    }
    return s;
}

// The tree of expression i written out; "<none>" when it has none.
inline std::string tree_of(const Obj &e, int32_t i = 0) {
    const pxm::ExprNode *t = as_expr(e)->trees[i];
    return t ? shape(t) : "<none>";
}

inline long calc(const Obj &e, void *inputs, void *output) { return opstest::calc(e.get(), inputs, output); }

}  // namespace exprtest
