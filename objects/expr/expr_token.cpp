// The tokenizer: one token per call, read byte by byte. Numbers are built digit by digit, longs in
// 32-bit integers (wrapping) and floats in 32-bit floats; there is no exponent form.
#include <cstring>

#include "rux_symbol.h"
#include "objects/expr/expr.h"

namespace rux {
namespace expr {

namespace {

struct OpInfo {
    const char *text;
    int32_t precedence;
};

// Indexed by operator code, so the order must match the code constants. A higher precedence binds
// tighter. "-" stands here twice, as the binary operator with 11 and as the unary one with 13.
constexpr OpInfo kOps[] = {
    {"", 0},    {"", 0},    {",", 2},   {"||", 3},  {"&&", 4}, {"|", 5},  {"^", 6},  {"&", 7},  {"!=", 8},
    {"==", 8},  {">=", 9},  {">", 9},   {"<=", 9},  {"<", 9},  {">>", 10}, {"<<", 10}, {"-", 11}, {"+", 11},
    {"%", 12},  {"/", 12},  {"*", 12},  {"-", 13},  {"~", 13}, {"!", 13}, {"]", 14}, {"[", 14}, {")", 14},
    {"(", 14},
};
constexpr int32_t kOpCount = static_cast<int32_t>(sizeof(kOps) / sizeof(kOps[0]));

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
bool is_letter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
// Serves both to read hexadecimal digits and to reject a decimal number that runs into one of
// these letters.
bool is_hexletter(char ch) { return (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'); }
bool is_namechar(char ch) { return is_letter(ch) || is_digit(ch) || ch == '_' || ch == '#'; }

std::string rest(const char *p, const char *end) { return std::string(p, static_cast<size_t>(end - p)); }

// Reads one token of [p, end) into `t`; p moves past it. False after posting an error.
class Reader {
public:
    Reader(Compile &c, const char *end) : c_(c), end_(end) {}

    // The token keeps a pointer into the source text, not a copy, so the text must outlive the
    // tokens. Only spaces and tabs are skipped; a line break is a syntax error. At the end it
    // returns true with kEnd, leaving p where it is.
    bool read(const char *&p, Token &t) {
        while (p < end_ && (*p == ' ' || *p == '\t')) ++p;
        t = Token{};
        t.at = p;
        if (p >= end_) {
            t.kind = kEnd;
            return true;
        }
        const bool ok = read_at(p, t);
        t.length = static_cast<int32_t>(p - t.at);
        return ok;
    }

private:
    bool op(const char *&p, Token &t, int32_t code, int length) {
        t.kind = kOp;
        t.v.l = op_value(code);
        p += length;
        return true;
    }

    // A malformed number says where it comes from; a malformed inlet or a stray character not.
    bool syntax(const char *from, const char *prefix = "") {
        post_error(c_.poster, "%ssyntax error %s", prefix, rest(from, end_).c_str());
        return false;
    }

    bool number_syntax(const char *from) { return syntax(from, "expr: "); }

    bool read_at(const char *&p, Token &t) {
        const char ch = *p;
        // Reads as 0 at the end of the range, so the two-character operators can be tested without
        // looking past end_.
        const char next = p + 1 < end_ ? p[1] : 0;
        switch (ch) {
        case ',': return op(p, t, kComma, 1);
        case '|': return next == '|' ? op(p, t, kLogOr, 2) : op(p, t, kBitOr, 1);
        case '&': return next == '&' ? op(p, t, kLogAnd, 2) : op(p, t, kBitAnd, 1);
        case '^': return op(p, t, kBitXor, 1);
        case '!': return next == '=' ? op(p, t, kNe, 2) : op(p, t, kLogNot, 1);
        case '=':
            if (next == '=') return op(p, t, kEq, 2);
            post_error(c_.poster, "%s", " =");
            return false;
        case '>': return next == '=' ? op(p, t, kGe, 2) : next == '>' ? op(p, t, kShr, 2) : op(p, t, kGt, 1);
        case '<': return next == '=' ? op(p, t, kLe, 2) : next == '<' ? op(p, t, kShl, 2) : op(p, t, kLt, 1);
        // A minus is kMinus whatever stands before it, and "-5" is two tokens. The parser accepts
        // a leading minus only as kNeg.
        case '-': return op(p, t, kMinus, 1);
        case '+': return op(p, t, kPlus, 1);
        case '%': return op(p, t, kMod, 1);
        case '/': return op(p, t, kDiv, 1);
        case '*': return op(p, t, kTimes, 1);
        case '~': return op(p, t, kNot, 1);
        case '[': return op(p, t, kOpenBracket, 1);
        case ']': return op(p, t, kCloseBracket, 1);
        case '(': return op(p, t, kOpenParen, 1);
        case ')': return op(p, t, kCloseParen, 1);
        case ';': post_error(c_.poster, "%s", "expr: ';' not implemented"); return false;
        case '$': return inlet(p, t);
        case '"': return quoted(p, t);
        default: break;
        }
        if (is_digit(ch) || ch == '.') return number(p, t);
        if (is_letter(ch) || ch == '_' || ch == '#') {
            while (p < end_ && is_namechar(*p)) ++p;
            // The name is not looked up here; at and length are all that later steps have to find
            // it by.
            t.kind = kName;
            return true;
        }
        // Bytes outside ASCII end up here as well, since names take only ASCII letters, digits,
        // "_" and "#".
        return syntax(p);
    }

    // Reads hexadecimal after "0x", otherwise a decimal long, or a float once a point is seen. No
    // sign is read. On failure the message quotes the text from the start of the number.
    bool number(const char *&p, Token &t) {
        const char *start = p;
        if (*p == '0' && p + 1 < end_ && (p[1] == 'x' || p[1] == 'X')) {
            // Each digit shifts the value by four bits: 0x1F is 1 * 16 + 15 = 31. Past eight
            // significant digits the upper ones drop out, and 0xFFFFFFFF becomes -1. The "| 0x20"
            // below turns a capital into its small letter.
            uint32_t value = 0;
            for (p += 2; p < end_; ++p) {
                if (is_digit(*p))
                    value = value * 16u + static_cast<uint32_t>(*p - '0');
                else if (is_hexletter(*p))
                    value = value * 16u + static_cast<uint32_t>((*p | 0x20) - 'a' + 10);
                else if (*p == '.')
                    return number_syntax(start);
                else
                    break;
            }
            t.kind = kLong;
            t.v.l = static_cast<int32_t>(value);
            return true;
        }
        // Both integer parts are built side by side because a point may still follow after whole
        // has wrapped: 4294967297 is the long 1, but with a point behind it wholef supplies the
        // value.
        uint32_t whole = 0;    // a long token wraps
        float wholef = 0.0f;   // a float token's integer part, which may pass 32 bits
        float fraction = 0.0f;
        float divisor = 10.0f;
        bool point = false;
        for (; p < end_; ++p) {
            if (is_digit(*p)) {
                const int d = *p - '0';
                if (!point) {
                    whole = whole * 10u + static_cast<uint32_t>(d);
                    wholef = wholef * 10.0f + static_cast<float>(d);
                } else {
                    // For 3.25 this adds 2 / 10 and then 5 / 100, and wholef adds the 3 at the
                    // end.
                    fraction += static_cast<float>(d) / divisor;
                    divisor *= 10.0f;
                }
            } else if (*p == '.') {
                if (point) return number_syntax(start);
                // The point may also come first or last: ".5" and "5." are both floats.
                point = true;
            } else if (is_hexletter(*p)) {
                // This is what refuses "1e5" and "12ab". A letter outside a to f merely ends the
                // number, so "12g" gives 12 and then a name.
                return number_syntax(start);
            } else {
                break;
            }
        }
        if (point) {
            t.kind = kFloat;
            t.v.f = wholef + fraction;
        } else {
            t.kind = kLong;
            t.v.l = static_cast<int32_t>(whole);
        }
        return true;
    }

    // Reads "$", a type letter in either case (or "~") and a number counted from 1. "$i2" becomes
    // kInletI with index 1, the index into slots.
    bool inlet(const char *&p, Token &t) {
        const char *start = p;
        const char letter = p + 1 < end_ ? p[1] : 0;
        int32_t kind = 0;
        switch (letter) {
        case 'i':
        case 'I': kind = kInletI; break;
        case 'f':
        case 'F': kind = kInletF; break;
        case 's':
        case 'S': kind = kInletS; break;
        case '~': kind = kInletTilde; break;
        default: return syntax(start);
        }
        p += 2;
        int64_t n = 0;
        const char *digits = p;
        for (; p < end_ && is_digit(*p); ++p)
            if (n < 1000) n = n * 10 + (*p - '0');
        // Rejects an inlet without a number, and one with a point, such as "$i1.5".
        if (p == digits || (p < end_ && *p == '.')) return syntax(start);
        const std::string text(start, static_cast<size_t>(p - start));
        if (n < 1 || n > kInlets) {
            post_error(c_.poster, "inlet out of range: %s", text.c_str());
            return false;
        }
        // The slots belong to the object and are shared by all tokens: kind 0 means unclaimed, and
        // the first use fixes the type. "$i1 + $f1" therefore fails at the second inlet, while
        // using $i1 twice is fine.
        Node &slot = c_.x->slots[n - 1];
        if (slot.kind == 0) {
            slot.kind = kind;
        } else if (slot.kind != kind) {
            post_error(c_.poster, "inlets can only have one type: %s", text.c_str());
            return false;
        }
        t.kind = kind;
        t.v.l = static_cast<int32_t>(n - 1);
        return true;
    }

    // A double-quoted item: its inside is one name (a symbol constant) or one $s inlet (the
    // symbol that inlet holds).
    bool quoted(const char *&p, Token &t) {
        const char *open = p;
        const char *close = static_cast<const char *>(std::memchr(p + 1, '"', static_cast<size_t>(end_ - p - 1)));
        if (!close) {
            post_error(c_.poster, "%s", "missing '\"'");
            return false;
        }
        p = close + 1;
        const std::string item(open, static_cast<size_t>(p - open));
        if (close == open + 1) {
            post_error(c_.poster, "empty symbol: %s", item.c_str());
            return false;
        }
        // A second Reader bounded by the closing quote reads the inside by the ordinary rules. The
        // inside cannot contain a quote, so this nests only one level deep. An $s inlet found
        // there claims its slot like any other.
        Reader inside(c_, close);
        const char *q = open + 1;
        Token in;
        if (!inside.read(q, in)) return false;
        // Requires the one token to reach the closing quote: "foo bar" is refused, and so is a
        // space after the name, while leading spaces are skipped.
        if (q != close || (in.kind != kName && in.kind != kInletS)) {
            post_error(c_.poster, "bad symbol name: %s", item.c_str());
            return false;
        }
        if (in.kind == kName) {
            t.kind = kSymbol;
            // gensym takes a terminated string and the name in the source text is not terminated,
            // hence the copy.
            t.v.s = gensym(std::string(in.at, static_cast<size_t>(in.length)).c_str());
        } else {
            t.kind = kSymInlet;
            t.v.l = in.v.l;
        }
        return true;
    }

    Compile &c_;
    const char *end_;
};

}  // namespace

// Packs the precedence into the upper 16 bits and the code into the lower: code 17, "+", gives 11
// * 65536 + 17 = 720913. The parser gets the precedence back with a shift by 16. A code outside
// the table gives 0.
int32_t op_value(int32_t code) { return code > 0 && code < kOpCount ? kOps[code].precedence * 65536 + code : 0; }

// Codes 0 and 1 have no text and give null, as do codes outside the table, so the caller must
// check.
const char *op_text(int32_t code) { return code > 1 && code < kOpCount ? kOps[code].text : nullptr; }

// On success the list ends with exactly one kEnd, which the parser needs: it takes size() - 1 as
// the end of the expression and looks one token past an item. On failure the tokens read so far
// remain, without kEnd.
bool tokenize(Compile &c) {
    const char *end = c.text + std::strlen(c.text);
    Reader reader(c, end);
    const char *p = c.text;
    c.tokens.clear();
    c.tokens.reserve(200);
    for (;;) {
        // Growing moves the tokens, so pointers from one token to another, such as the v.close the
        // parser follows, may be set only once the list is complete.
        if (c.tokens.size() == c.tokens.capacity()) c.tokens.reserve(c.tokens.size() + 200);
        Token t;
        if (!reader.read(p, t)) return false;
        c.tokens.push_back(t);
        if (t.kind == kEnd) return true;
    }
}

}  // namespace expr
}  // namespace rux
