// The expression evaluator "pxm_expr": up to 32 expressions, each parsed into a tree when it is
// set, fill the planes of one output matrix (plane p from expression p modulo their number).
// Every node of a tree owns a one-plane matrix the size of the output; numbers are filled in,
// variables copy input planes, coordinate ramps or named matrices, registry operators run through
// the matrix message "op", functors through a functor evaluation object, and other matrix
// operator classes through an instance of their own.
//
// The trees are records of this module. Parsing and evaluation recurse over them; no tree deeper
// than kExprMaxDepth levels is kept, so neither overflows the stack. The object's lock is held
// by "matrix_calc" and by every setter.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux_types.h"

namespace pxm {

constexpr int32_t kExprMax = 32;         // expressions, coordinates of a functor call
constexpr int32_t kExprMaxDepth = 256;   // levels below the root
constexpr size_t kExprNameChars = 255;   // longest class word or named-matrix name

// Token kinds, as the dump names them.
enum ExprKind : int32_t {
    kExprUnknown = 0,
    kExprWord = 1,
    kExprNumber = 2,
    kExprSpecial = 3,
    kExprLParen = 4,
    kExprRParen = 5,
    kExprComma = 6,
    kExprSemi = 7,
    kExprGroup = 8,
    kExprInop = 9,
    kExprOp = 10,
    kExprVariable = 11,
};

const char *expr_kind_name(int32_t kind);

// A node and its token: kind, value (a symbol, a float number or the long 0), the evaluation
// cache flag, and what evaluation gives it (its result matrix, and for a functor call the
// evaluation object and the coordinate matrix), freed with the node. The root has no token.
struct ExprNode {
    ExprNode() = default;
    ExprNode(const ExprNode &) = delete;
    ExprNode &operator=(const ExprNode &) = delete;
    ~ExprNode();

    ExprNode *parent = nullptr;
    bool root = false;
    int32_t type = kExprUnknown;
    int32_t valid = 0;
    int32_t visited = 0;
    int32_t height = 1;  // levels of the subtree, itself included
    t_atom val{};
    void *matrix = nullptr;
    void *evaluator = nullptr;
    void *coords = nullptr;
    std::vector<std::unique_ptr<ExprNode>> children;

    t_symbol *symbol() const;  // the value's symbol, or null
    // True when the value is a symbol that begins with "@" (an attribute argument).
    bool is_attribute() const;
};

using ExprNodePtr = std::unique_ptr<ExprNode>;

ExprNodePtr pxm_expr_token_new(int32_t type, const t_atom *val);

}  // namespace pxm

struct t_pxm_expr {
    t_object ob;
    t_symbol *expr[pxm::kExprMax];
    int32_t expr_count;
    int32_t parse_index;
    pxm::ExprNode *trees[pxm::kExprMax];
    t_symbol *precision;
    int32_t verbose;
    int32_t plane;
    int32_t cache;
    int32_t fuse;  // 0: always through the node matrices (tests compare both ways)
    std::mutex lock;
};

namespace pxm {

// A variable's fill procedure: object, node, input list, working description, index, param,
// extra.
using ExprVarFn = t_pxm_result (*)(t_pxm_expr *x, ExprNode *node, void *inputs, pxm_matrix_info *info, int32_t index,
                                   int32_t param, int32_t extra);

}  // namespace pxm

// A variable record of the library class "pxm_expr_mxfn": the procedure that fills a variable's
// node matrix and the parameters it is called with.
struct t_pxm_expr_mxfn {
    t_object ob;
    pxm::ExprVarFn callback;
    int32_t index;
    int32_t param;
    int32_t extra;
    int32_t refresh;  // reads input matrices: never served from the cache
};

// An infix record of the library class "pxm_expr_infixop": a sign and the registry word that
// replaces it.
struct t_pxm_expr_infixop {
    t_object ob;
    t_symbol *infix;
    t_symbol *prefix;
    int32_t precedence;  // 1 binds first
};

namespace pxm {

// Makes and registers the record classes (once); the records below need them.
void expr_records_initclasses();
// Records filled with the values given (object_alloc, so zeroed first); null when the class is
// not made yet or memory runs out. Their classes' free method does nothing.
t_pxm_expr_mxfn *pxm_expr_mxfn_new(ExprVarFn callback, long index, long param, long extra, long refresh);
t_pxm_expr_infixop *pxm_expr_infixop_new(t_symbol *infix, t_symbol *prefix, long precedence);

// The process-wide tables, built by the class set-up and only read afterwards.
void expr_tables_init();
const t_pxm_expr_mxfn *expr_find_variable(t_symbol *word);
const t_pxm_expr_infixop *expr_find_infix(t_symbol *sign);
bool pxm_expr_find_constant(t_symbol *word, double *value);
// The attribute an argument word names: the rest of a word that begins with "@", else null.
t_symbol *pxm_expr_attr_name(t_symbol *word);

// The patterns; tokenising and classifying texts.
void pxm_expr_compile_patterns();
int32_t pxm_expr_token_classify(const char *text, size_t length);
// Appends one node per token of the text to the root's children.
void pxm_expr_tokenize(t_pxm_expr *x, const char *text, ExprNode *root);

// The library class a word beginning with "pxm." names (its points as underscores), loading the
// plug-in of that name when no such class is known; null for other words and names over 255
// characters.
t_class *pxm_expr_find_class(t_symbol *word);
// True when the word is an operator of the registry, a functor name or a library class word.
bool pxm_expr_is_function(t_symbol *word);
bool expr_is_functor(t_symbol *word);

// Parses every expression of the object into its tree slot.
void pxm_expr_parse(t_pxm_expr *x);
void pxm_expr_free_trees(t_pxm_expr *x);
// Posts the subtree, one line per node.
void pxm_expr_print_tree(t_pxm_expr *x, const ExprNode *node, int32_t depth);

// Computes every plane tile by tile when the trees in use hold only numbers, variables and
// registry operators over matrices laid out like the output; false (nothing written) otherwise.
bool expr_fused_calc(t_pxm_expr *x, void *inputs, const pxm_matrix_info &out, char *out_data);

// The two evaluation passes.
t_pxm_result pxm_expr_prepare(t_pxm_expr *x, ExprNode *node, void *inputs, pxm_matrix_info *info, int32_t *fresh);
void *pxm_expr_treecalc(t_pxm_expr *x, ExprNode *node);

// The variable fills and the named-matrix fill.
t_pxm_result pxm_expr_var_in(t_pxm_expr *x, ExprNode *node, void *inputs, pxm_matrix_info *info, int32_t index,
                             int32_t param, int32_t extra);
t_pxm_result pxm_expr_var_inplane(t_pxm_expr *x, ExprNode *node, void *inputs, pxm_matrix_info *info, int32_t index,
                                  int32_t param, int32_t extra);
t_pxm_result pxm_expr_var_dim(t_pxm_expr *x, ExprNode *node, void *inputs, pxm_matrix_info *info, int32_t index,
                              int32_t param, int32_t extra);
t_pxm_result pxm_expr_var_coord(t_pxm_expr *x, ExprNode *node, void *inputs, pxm_matrix_info *info, int32_t index,
                                int32_t param, int32_t extra);
t_pxm_result pxm_expr_fetch_named(ExprNode *node, int32_t plane);

// "frommatrix" of one plane: source plane `from` into plane `to` of the destination, the other
// planes left alone.
t_pxm_result expr_copy_plane(void *dst, void *src, int32_t from, int32_t to);

// Symbols the module compares against, interned once.
struct ExprSyms {
    t_symbol *op, *sub, *minus, *basis, *setattr, *frommatrix, *setall, *clear, *matrix_calc, *functor_evaluate,
        *getinfo, *setinfo, *float32;
};
const ExprSyms &expr_syms();

}  // namespace pxm

extern "C" {

// Registers the class "pxm_expr", compiles the patterns and builds the tables; once, during the
// library's class registration. 0.
t_pxm_result pxm_expr_init(void);

}  // extern "C"
