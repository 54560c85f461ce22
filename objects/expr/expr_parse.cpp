// Compiling a token range into nodes. The operator of lowest precedence splits a range; among
// equal precedences the last one does, so operators group from the left. Each node is written
// after its operands (postfix order), so that evaluation is one pass over the array with a stack.
#include <climits>

#include "objects/expr/expr.h"

namespace rux {
namespace expr {

namespace {

bool is_group(const Token &t) { return t.kind == kParen || t.kind == kBracket; }
bool is_unary(int32_t code) { return code == kNeg || code == kNot || code == kLogNot; }

class Parser {
public:
    explicit Parser(Compile &c) : c_(c), tokens_(c.tokens) {}

    // Compiles the tokens [b, e). `args`: the range is (part of) a function's argument list,
    // where commas separate arguments and a whole argument may be a symbol.
    bool range(size_t b, size_t e, bool args) {
        size_t items = 0, chosen = SIZE_MAX;
        int32_t lowest = INT32_MAX;
        for (size_t i = b; i < e; i = next_item(i)) {
            ++items;
            const Token &t = tokens_[i];
            if (t.kind != kOp) continue;
            const int32_t precedence = t.v.l >> 16;
            if (precedence <= lowest) {
                lowest = precedence;
                chosen = i;
            }
        }
        if (items == 1) return single(b, args);
        if (chosen == SIZE_MAX) return fail_dump("missing operation", b);
        const int32_t code = op_code(tokens_[chosen]);
        if (chosen == b) {
            if (!is_unary(code)) {
                if (items == 2) return fail("not a uniary operator");
                return fail_dump("missing operand", chosen);
            }
            if (!range(b + 1, e, false)) return false;
            node(tokens_[chosen]);
            return true;
        }
        if (is_unary(code)) return fail("ex_parse: unary operator should be first");
        if (chosen + 1 == e) return fail_dump("missing operand", chosen);
        if (code == kComma) {
            // A comma writes nothing: it only separates arguments.
            if (!args) return fail_dump("illegal comma", chosen);
            return range(b, chosen, true) && range(chosen + 1, e, true);
        }
        if (!range(b, chosen, false) || !range(chosen + 1, e, false)) return false;
        node(tokens_[chosen]);
        return true;
    }

private:
    // The index after the item at i: a group with its partner, a table or function with the
    // group that follows it.
    size_t next_item(size_t i) const {
        const Token &t = tokens_[i];
        if (is_group(t)) return index_of(t.v.close) + 1;
        const Token &after = tokens_[i + 1];
        if ((t.kind == kTable || t.kind == kInletS) && after.kind == kBracket) return index_of(after.v.close) + 1;
        if (t.kind == kFunction && after.kind == kParen) return index_of(after.v.close) + 1;
        return i + 1;
    }

    size_t index_of(const Token *t) const { return static_cast<size_t>(t - tokens_.data()); }

    bool single(size_t i, bool args) {
        const Token &t = tokens_[i];
        switch (t.kind) {
        case kLong:
        case kFloat:
        case kInletI:
        case kInletF:
        case kInletTilde: node(t); return true;
        case kSymbol:
        case kSymInlet:
            if (!args) return fail_dump("symbols allowed for functions only", i);
            node(t);
            return true;
        case kParen:
        case kBracket: return group(i, t.kind == kParen ? "()" : "[]", false);
        case kTable:
        case kInletS:
            if (tokens_[i + 1].kind != kBracket) return fail_dump("tables need left bracket", i);
            if (!group(i + 1, "[]", false)) return false;
            node(t);
            return true;
        case kFunction: return function(i);
        case kOp: return fail_dump("missing operand", i);
        default:
            dump_tokens(c_, i);
            post_error(c_.poster, "ex_parse: type = 0x%lx", static_cast<unsigned long>(t.kind));
            return false;
        }
    }

    // The inside of the group at i.
    bool group(size_t i, const char *empty, bool args) {
        const size_t b = i + 1, e = index_of(tokens_[i].v.close);
        if (b == e) {
            post_error(c_.poster, "empty \"%s\"", empty);
            dump_tokens(c_, i);
            return false;
        }
        return range(b, e, args);
    }

    bool function(size_t i) {
        const Function *f = tokens_[i].v.fn;
        const Token &paren = tokens_[i + 1];
        if (paren.kind != kParen) return fail("ex_parse: no parenthesis");
        const size_t b = i + 2, e = index_of(paren.v.close);
        if (b == e) return fail_dump("missing argument", i);
        long count = 1;
        for (size_t k = b; k < e; k = next_item(k))
            if (tokens_[k].kind == kOp && op_code(tokens_[k]) == kComma) ++count;
        if (count != f->argc) {
            post_error(c_.poster, "function \"%s\" needs %ld arguments", f->name, static_cast<long>(f->argc));
            return false;
        }
        if (!range(b, e, true)) return false;
        node(tokens_[i]);
        return true;
    }

    void node(const Token &t) { c_.nodes.push_back(Node{t.v, t.kind}); }

    bool fail(const char *message) {
        post_error(c_.poster, "%s", message);
        return false;
    }

    bool fail_dump(const char *message, size_t from) {
        post_error(c_.poster, "%s", message);
        dump_tokens(c_, from);
        return false;
    }

    Compile &c_;
    std::vector<Token> &tokens_;
};

}  // namespace

bool parse(Compile &c) {
    c.nodes.clear();
    c.nodes.reserve(c.tokens.size());
    if (c.tokens.empty() || c.tokens[0].kind == kEnd) {
        post_error(c.poster, "%s", "missing operand");
        return false;
    }
    Parser p(c);
    if (!p.range(0, c.tokens.size() - 1, false)) return false;
    c.nodes.push_back(Node{{}, kEnd});
    return true;
}

}  // namespace expr
}  // namespace rux
