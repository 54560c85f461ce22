// The expression engine: a small language over nine numbered inputs, compiled from text into a
// node array (each node after its operands) that one pass with a stack evaluates each time the
// inputs change.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rux_object.h"
#include "rux_types.h"

namespace rux {

struct t_expr;

namespace expr {

// Kinds of tokens, nodes and values.
enum Kind : int32_t {
    kEnd = 0,
    kLong = 1,
    kFloat = 2,
    kOp = 3,
    kName = 4,       // tokens only
    kTable = 5,      // a table name: its symbol
    kFunction = 6,   // an entry of the function table
    kSymbol = 7,     // a symbol constant
    kSymInlet = 8,   // a quoted $s inlet: the symbol that inlet holds
    kParen = 9,      // a parenthesis group (matching only)
    kBracket = 16,   // a bracket group (matching only)
    kInletI = 17,
    kInletF = 18,
    kInletS = 19,
    kInletTilde = 20,
};

constexpr int kInlets = 9;
constexpr int kMostArgs = 10;          // of a function
constexpr size_t kTextChars = 255;     // of an expression made from atoms
constexpr size_t kMessageChars = 256;  // of a message, with its end
constexpr int kMostNodes = 256;        // of a compiled expression (a text of 255 characters has fewer)

// Operator codes; a token's value is precedence × 65536 + code.
enum Op : int32_t {
    kComma = 2,
    kLogOr = 3,
    kLogAnd = 4,
    kBitOr = 5,
    kBitXor = 6,
    kBitAnd = 7,
    kNe = 8,
    kEq = 9,
    kGe = 10,
    kGt = 11,
    kLe = 12,
    kLt = 13,
    kShr = 14,
    kShl = 15,
    kMinus = 16,
    kPlus = 17,
    kMod = 18,
    kDiv = 19,
    kTimes = 20,
    kNeg = 21,
    kNot = 22,  // "~"
    kLogNot = 23,
    kCloseBracket = 24,
    kOpenBracket = 25,
    kCloseParen = 26,
    kOpenParen = 27,
};

struct Function;
struct Token;

union Value {
    int32_t l;
    float f;
    t_symbol *s;
    const Function *fn;
    const Token *close;  // of a group: the matching close token
    intptr_t word;
};

// A node of the compiled array, and a value at run time (kinds long, float, symbol).
struct Node {
    Value v;
    int32_t kind;
};

// A token with the text it was read from (for names and messages).
struct Token {
    Value v;
    int32_t kind;
    const char *at;
    int32_t length;
};

// A function receives its argument values and writes its result.
struct Function {
    const char *name;
    void (*call)(int argc, const Node *argv, Node *result, t_expr *x);
    int argc;
};

// The function table, ended by an entry without a name; the entry of a name, or null.
const Function *function_table();
const Function *function_find(const char *name, size_t length);

}  // namespace expr

// A compiled expression: an object of the class "expr", also the expression box. Its nodes stand
// after their operands and end with an end node.
struct t_expr {
    t_object ob;
    t_outlet *outlet;  // the box's
    expr::Node *nodes;
    expr::Node slots[expr::kInlets + 1];  // the nine inlets, then the result
    t_object *owner;                      // the object errors are posted against
    t_object *symbolinputs[expr::kInlets];  // the box's $s inlets' receivers, null elsewhere
};

namespace expr {

inline Node &result_of(t_expr *x) { return x->slots[kInlets]; }

// Values are written a whole word at a time (a long's 32 bits or a float's bits, zero-extended),
// and copied kind and word apart, so that each read finds the one store that wrote it.
inline void set_long(Node *n, int32_t l) {
    n->kind = kLong;
    n->v.word = static_cast<intptr_t>(static_cast<uint32_t>(l));
}

inline void set_float(Node *n, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    n->kind = kFloat;
    n->v.word = static_cast<intptr_t>(bits);
}

inline void set_symbol(Node *n, t_symbol *s) {
    n->kind = kSymbol;
    n->v.s = s;
}

inline void copy_value(Node *to, const Node &from) {
    to->kind = from.kind;
    to->v.word = from.v.word;
}

// Posts an error against an object (or with `error` when it is null), formatted into a message
// of at most 255 bytes cut at a whole UTF-8 character.
void post_error(t_object *poster, const char *fmt, ...) RUX_PRINTF(2, 3);

// The text of atoms as an expression is written: at most 255 characters; past that the text
// ends and "expr: args truncated" is posted.
std::string atoms_text(long ac, const t_atom *av, t_object *poster);

// One compile: the text, its position, the tokens and the nodes. Nothing is shared between
// compiles, so expressions may be compiled on several threads at once.
struct Compile {
    t_expr *x;
    t_object *poster;
    const char *text;
    const char *pos;
    std::vector<Token> tokens;
    std::vector<Node> nodes;
};

// The steps of a compile; each posts its errors and answers false on failure.
bool tokenize(Compile &c);
bool match(Compile &c);
bool parse(Compile &c);
// Posts the tokens from `from` on, as the dump that follows a parse error.
void dump_tokens(Compile &c, size_t from);
// Text of an operator.
const char *op_text(int32_t code);
inline int32_t op_code(const Token &t) { return t.v.l & 0xFFFF; }
int32_t op_value(int32_t code);  // precedence × 65536 + code

// Compiles the text into x's nodes (replacing none on failure): true on success.
bool compile(t_expr *x, const char *text, t_object *poster);

// Evaluates x's nodes into its result slot: false on failure.
bool evaluate(t_expr *x);
// Whether the nodes of a compile evaluate to one value, each node finding its operands.
bool well_formed(const std::vector<Node> &nodes);
// A table node `n` read at the index in `value`, which becomes the value read: false on failure.
bool eval_table(t_expr *x, const Node *n, Node *value);

// The class "expr", made on first use, and whether an object is of it.
t_class *expr_class();
bool is_expr(const void *x);
// A new expression object compiled from atoms: null (after posting) when it does not compile.
t_expr *expr_make(long ac, const t_atom *av, t_object *poster);
// Integer of a symbol's identity as the arithmetic sees it.
inline int32_t symbol_word(t_symbol *s) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(s)); }

}  // namespace expr
}  // namespace rux
