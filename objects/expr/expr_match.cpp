// Matching over the whole token list: brackets and parentheses with their partners, unary minus,
// and names that become tables or functions. Also the dump of tokens after a parse error.
#include <cstdio>
#include <string>

#include "rux_symbol.h"
#include "objects/expr/expr.h"

namespace rux {
namespace expr {

namespace {

// The kind is tested first because op_code has meaning only for an operator token.
bool is_op(const Token &t, int32_t code) { return t.kind == kOp && op_code(t) == code; }

// Matches the groups from `i` until the closer `close` (0 at top level), leaving i on it.
bool match_groups(Compile &c, size_t &i, int32_t close) {
    // Each opener starts a deeper call that stops on its closer, and the caller then steps past
    // it. In "(1 + [2])" the outer call handles the parenthesis and a nested one the bracket.
    std::vector<Token> &tokens = c.tokens;
    // The list must end with a kEnd token, because nothing else stops the index.
    while (tokens[i].kind != kEnd) {
        Token &t = tokens[i];
        if (is_op(t, kOpenParen) || is_op(t, kOpenBracket)) {
            const bool paren = is_op(t, kOpenParen);
            const size_t open = i++;
            if (!match_groups(c, i, paren ? kCloseParen : kCloseBracket)) return false;
            // The opener changes from an operator into kParen or kBracket and points at its
            // closer, which stays an operator. That pointer leads into the vector, so no token may
            // be added or removed afterwards.
            tokens[open].kind = paren ? kParen : kBracket;
            tokens[open].v.close = &tokens[i];
            ++i;
        } else if (is_op(t, kCloseParen) || is_op(t, kCloseBracket)) {
            // Refuses a closer of the other sort, as in "(1]", and at top level any closer at all.
            if (close == 0 || op_code(t) != close) {
                post_error(c.poster, "%s", "parenthesis or brackets not matched");
                return false;
            }
            return true;
        } else {
            ++i;
        }
    }
    if (close != 0) {
        post_error(c.poster, "open %s not matched", close == kCloseParen ? "parenthesis" : "bracket");
        return false;
    }
    return true;
}

std::string name_of(const Token &t) { return std::string(t.at, static_cast<size_t>(t.length)); }

}  // namespace

// Three passes in a fixed order. Unary minus comes first, while an opener is still an operator:
// once "(" is a kParen, the minus in "(-1)" would look binary. Names come last because they are
// told apart by the kParen or kBracket that follows them.
bool match(Compile &c) {
    std::vector<Token> &tokens = c.tokens;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!is_op(tokens[i], kMinus)) continue;
        // A minus is binary only after something that ends an operand. In "3 - -2" the second one
        // follows an operator and becomes kNeg, while in "(1) - 2" the closer keeps it binary.
        const bool after_operand =
            i > 0 && !(tokens[i - 1].kind == kOp && !is_op(tokens[i - 1], kCloseParen) &&
                       !is_op(tokens[i - 1], kCloseBracket));
        if (!after_operand) tokens[i].v.l = op_value(kNeg);
    }
    size_t i = 0;
    if (!match_groups(c, i, 0)) return false;
    // Stopping at kEnd guarantees that tokens[k + 1] exists for every name examined.
    for (size_t k = 0; tokens[k].kind != kEnd; ++k) {
        Token &t = tokens[k];
        if (t.kind != kName) continue;
        const std::string name = name_of(t);
        if (tokens[k + 1].kind == kBracket) {
            t.kind = kTable;
            // Only the name is recorded here; whether such a table exists is not checked, so an
            // expression compiles without it.
            t.v.s = gensym(name.c_str());
        } else if (tokens[k + 1].kind == kParen) {
            const Function *f = function_find(t.at, static_cast<size_t>(t.length));
            if (!f) {
                post_error(c.poster, "function %s not found", name.c_str());
                return false;
            }
            t.kind = kFunction;
            t.v.fn = f;
        } else {
            // A name with neither a bracket nor a parenthesis after it has no meaning here and
            // fails the compile.
            post_error(c.poster, "bad string \"%s\"", name.c_str());
            return false;
        }
    }
    return true;
}

void dump_tokens(Compile &c, size_t from) {
    std::string line;
    // Large enough for the longest float that "%f" can print. Names have no such limit, so their
    // cases append to line directly and continue, which also avoids adding the previous piece a
    // second time.
    char piece[96];
    for (size_t k = from; k < c.tokens.size() && c.tokens[k].kind != kEnd; ++k) {
        const Token &t = c.tokens[k];
        switch (t.kind) {
        case kLong: std::snprintf(piece, sizeof(piece), "%ld ", static_cast<long>(t.v.l)); break;
        case kFloat: std::snprintf(piece, sizeof(piece), "%f ", static_cast<double>(t.v.f)); break;
        case kOp:
            // An operator without a text is shown by its full value instead, so the dump goes on
            // after it.
            if (const char *text = op_text(op_code(t)))
                std::snprintf(piece, sizeof(piece), "%s ", text);
            else
                std::snprintf(piece, sizeof(piece), "ex_print: bad op 0x%lx ", static_cast<unsigned long>(t.v.l));
            break;
        case kName: line += name_of(t) + " "; continue;
        case kFunction: std::snprintf(piece, sizeof(piece), "%s ", t.v.fn->name); break;
        case kTable: line += std::string(t.v.s->name) + " "; continue;
        case kSymbol: line += "\"" + std::string(t.v.s->name) + "\" "; continue;
        // Tokens count inputs from 0 while the text counts from 1, so slot 0 is printed as $s1;
        // the cases below do the same.
        case kSymInlet: std::snprintf(piece, sizeof(piece), "\"$s%ld\" ", static_cast<long>(t.v.l) + 1); break;
        case kInletI: std::snprintf(piece, sizeof(piece), "$i%ld ", static_cast<long>(t.v.l) + 1); break;
        case kInletF: std::snprintf(piece, sizeof(piece), "$f%ld ", static_cast<long>(t.v.l) + 1); break;
        case kInletS: std::snprintf(piece, sizeof(piece), "$s%ld ", static_cast<long>(t.v.l) + 1); break;
        case kInletTilde: std::snprintf(piece, sizeof(piece), "$~%ld ", static_cast<long>(t.v.l) + 1); break;
        case kParen: std::snprintf(piece, sizeof(piece), "%s", "( "); break;
        case kBracket: std::snprintf(piece, sizeof(piece), "%s", "[ "); break;
        default: std::snprintf(piece, sizeof(piece), "ex_print: bad type 0x%lx ", static_cast<unsigned long>(t.kind)); break;
        }
        line += piece;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // The dump belongs to the error report it follows, and shows as an error.
    post_error(c.poster, "%s", line.c_str());
}

}  // namespace expr
}  // namespace rux
