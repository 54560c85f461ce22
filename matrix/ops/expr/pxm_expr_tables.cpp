// The expression module's process-wide tables: the named constants, the infix signs with their
// prefix words and precedence, the variables with their fill procedures, and the lookups of
// function words. Built once by the class set-up, only read afterwards.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "pxm_functor.h"
#include "pxm_library.h"
#include "matrix/ops/expr/pxm_expr.h"
#include "matrix/ops/pxm_op_fn.h"
#include "rux_class.h"
#include "rux_classic.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// The three tables by the names the class set-up gives them; each is published once, whole, and
// only read afterwards.
std::unordered_map<t_symbol *, double> *pxm_expr_constants = nullptr;
// Keyed by the sign as written, so "-" leads to the record with the prefix word "sub". The map
// holds plain pointers and never frees its records.
std::unordered_map<t_symbol *, t_pxm_expr_infixop *> *pxm_expr_infix_table = nullptr;
// Keyed by the whole spelling with its numbers, such as "in[0].p[2]". This table also tells
// expr_tables_init whether the set-up has run.
std::unordered_map<t_symbol *, t_pxm_expr_mxfn *> *pxm_expr_variables = nullptr;

// Keys are compared by pointer, which works because gensym gives one symbol for one spelling. A
// table not yet built and an unknown key both answer null, so a caller cannot tell them apart.
template <typename T> const T *find(const std::unordered_map<t_symbol *, T *> *table, t_symbol *key) {
    if (!table) return nullptr;
    auto it = table->find(key);
    return it == table->end() ? nullptr : it->second;
}

// The name is left out without a message when no record can be made. pxm_expr_mxfn_new answers
// null until its class exists, so expr_records_initclasses has to run before the tables are built.
void add_variable(std::unordered_map<t_symbol *, t_pxm_expr_mxfn *> &t, const char *name, ExprVarFn fn, int32_t index,
                  int32_t param, int32_t refresh) {
    if (t_pxm_expr_mxfn *v = pxm_expr_mxfn_new(fn, index, param, 0, refresh)) t[gensym(name)] = v;
}

}  // namespace

void expr_tables_init() {
    // The variables are published last, so finding them set means that the other two tables are
    // set as well.
    if (pxm_expr_variables) return;
    const double pi = 3.14159265358979323846;
    const struct {
        const char *name;
        double value;
    } constants[] = {
        {"PI", pi},
        {"TWOPI", 2.0 * pi},
        {"HALFPI", pi / 2.0},
        {"INVPI", 1.0 / pi},
        {"DEGTORAD", pi / 180.0},
        {"RADTODEG", 180.0 / pi},
        {"E", 2.71828182845905},
        {"LN2", 0.69314718055994530942},
        {"LN10", 2.30258509299404568402},
        {"LOG10E", 0.43429448190325182765},
        {"LOG2E", 1.4426950408889634074},
        {"SQRT2", 1.41421356237309504880},
        {"SQRT1_2", 0.70710678118654752440},
    };
    // Filled through a local pointer and published afterwards, so a lookup finds either no table
    // or the full one.
    auto *c = new std::unordered_map<t_symbol *, double>;
    for (const auto &k : constants) (*c)[gensym(k.name)] = k.value;
    pxm_expr_constants = c;

    // The levels follow the order in which C ranks these operators, from "!" at 1 to "||" at 7.
    // The tokeniser also takes "=", "&" and "|" as signs, but they have no record here and
    // expr_find_infix answers null for them.
    const struct {
        const char *sign, *prefix;
        int32_t level;
    } infix[] = {
        {"!", "not", 1}, {"*", "mult", 2}, {"/", "div", 2}, {"%", "mod", 2}, {"+", "add", 3},
        {"-", "sub", 3}, {">", "gt", 4},   {"<", "lt", 4},  {">=", "gte", 4}, {"<=", "lte", 4},
        {"==", "eq", 5}, {"!=", "neq", 5}, {"&&", "and", 6}, {"||", "or", 7},
    };
    auto *in = new std::unordered_map<t_symbol *, t_pxm_expr_infixop *>;
    for (const auto &i : infix) {
        t_pxm_expr_infixop *r = pxm_expr_infixop_new(gensym(i.sign), gensym(i.prefix), i.level);
        // Keyed by the symbol stored in the record, so the key and the record cannot disagree. A
        // record that could not be made leaves its sign unknown.
        if (r) (*in)[r->infix] = r;
    }
    pxm_expr_infix_table = in;

    auto *v = new std::unordered_map<t_symbol *, t_pxm_expr_mxfn *>;
    char name[64];
    // Each index gets five plain names and then one name per plane. Lookup is by exact spelling,
    // so "in[0]" is found while "in[00]" is not.
    for (int32_t i = 0; i < kExprMax; ++i) {
        std::snprintf(name, sizeof name, "dim[%d]", static_cast<int>(i));
        add_variable(*v, name, pxm_expr_var_dim, i, 0, 0);
        std::snprintf(name, sizeof name, "norm[%d]", static_cast<int>(i));
        add_variable(*v, name, pxm_expr_var_coord, i, 0, 0);
        // For the three coordinate names the param is the mode read by pxm_expr_var_coord: 0 for
        // norm, 1 for snorm and 2 for cell.
        std::snprintf(name, sizeof name, "snorm[%d]", static_cast<int>(i));
        add_variable(*v, name, pxm_expr_var_coord, i, 1, 0);
        std::snprintf(name, sizeof name, "cell[%d]", static_cast<int>(i));
        add_variable(*v, name, pxm_expr_var_coord, i, 2, 0);
        // Inputs carry refresh 1 because their fill reads matrix contents and, for this name, the
        // expression's current plane. The fills above depend only on the matrix info and carry 0.
        std::snprintf(name, sizeof name, "in[%d]", static_cast<int>(i));
        add_variable(*v, name, pxm_expr_var_in, i, 0, 1);
        for (int32_t j = 0; j < kExprMax; ++j) {
            std::snprintf(name, sizeof name, "in[%d].p[%d]", static_cast<int>(i), static_cast<int>(j));
            // Here param is the plane itself, so "in[1].p[2]" is stored with index 1 and param 2.
            add_variable(*v, name, pxm_expr_var_inplane, i, j, 1);
        }
    }
    pxm_expr_variables = v;
}

const t_pxm_expr_mxfn *expr_find_variable(t_symbol *word) { return find(pxm_expr_variables, word); }

const t_pxm_expr_infixop *expr_find_infix(t_symbol *sign) { return find(pxm_expr_infix_table, sign); }

// Leaves *value untouched when it answers false.
bool pxm_expr_find_constant(t_symbol *word, double *value) {
    if (!pxm_expr_constants) return false;
    auto it = pxm_expr_constants->find(word);
    if (it == pxm_expr_constants->end()) return false;
    *value = it->second;
    return true;
}

// "@scale" gives the symbol "scale"; a word without the leading "@", or a null word, gives null.
t_symbol *pxm_expr_attr_name(t_symbol *word) { return word && word->name[0] == '@' ? gensym(word->name + 1) : nullptr; }

// Turns a dotted word into a class name by replacing every point, so "pxm.op" is looked up as
// "pxm_op". Words without the "pxm." prefix or longer than kExprNameChars answer null before any
// lookup.
t_class *pxm_expr_find_class(t_symbol *word) {
    if (!word || std::strncmp(word->name, "pxm.", 4) != 0) return nullptr;
    const size_t length = std::strlen(word->name);
    if (length > kExprNameChars) return nullptr;
    std::string name(word->name, length);
    for (char &c : name)
        if (c == '.') c = '_';
    t_symbol *classname = gensym(name.c_str());
    if (t_class *c = pxm_class_findbyname(classname)) return c;
    // A plug-in of the dotted name may define it.
    void *instance = newinstance(word, 0, nullptr);
    // The instance serves only to get the class registered. It is freed once the second lookup is
    // done, and the answer may still be null if its set-up registered no class of that name.
    if (!instance) return nullptr;
    t_class *c = pxm_class_findbyname(classname);
    freeobject(static_cast<t_object *>(instance));
    return c;
}

bool expr_is_functor(t_symbol *word) { return pxm_functor_lookup(nullptr, word) != nullptr; }

// The class search stands last because it may create and free an object; a word known to either of
// the first two lookups never gets that far.
bool pxm_expr_is_function(t_symbol *word) {
    return pxm_op_fn_lookup(word) || expr_is_functor(word) || pxm_expr_find_class(word);
}

// The names stand in the order of the kind values, so a new kind needs its name at the same
// position. Values outside the table, negative ones included, read as "UNKNOWN".
const char *expr_kind_name(int32_t kind) {
    static const char *const names[] = {"UNKNOWN", "WORD",  "NUMBER", "SPECIAL", "LPAREN", "RPAREN",
                                        "COMMA",   "SEMI",  "GROUP",  "INOP",    "OP",     "VARIABLE"};
    return kind >= 0 && kind < static_cast<int32_t>(sizeof names / sizeof names[0]) ? names[kind] : "UNKNOWN";
}

const ExprSyms &expr_syms() {
    // Interned on the first call; the language makes this initialisation happen once even when
    // threads arrive together.
    static const ExprSyms s = [] {
        ExprSyms y{};
        y.op = gensym("op");
        y.sub = gensym("sub");
        y.minus = gensym("-");
        y.basis = gensym("basis");
        y.setattr = gensym("setattr");
        y.frommatrix = gensym("frommatrix");
        y.setall = gensym("setall");
        y.clear = gensym("clear");
        y.matrix_calc = gensym("matrix_calc");
        y.functor_evaluate = gensym("pxm_functor_evaluate");
        y.getinfo = gensym("getinfo");
        y.setinfo = gensym("setinfo");
        y.float32 = gensym("float32");
        return y;
    }();
    return s;
}

}  // namespace pxm
