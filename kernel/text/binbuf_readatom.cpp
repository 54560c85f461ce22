// The text tokenizer of binbufs. Two modes share one skeleton: the first makes every token with
// a quoted part a symbol; the second, used while legacy patcher text and clipboard text are
// read, ends tokens at ";" and "," even inside quotes and keeps the quotes of a quoted part
// without white space.
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "rux_binbuf.h"
#include "rux_symbol.h"
#include "binbuf.h"

namespace rux {

namespace {

std::atomic<bool> g_legacy{false};

// A token ends at this many characters.
constexpr size_t kTokenMax = 32767;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_xdigit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Characters that need no decision inside a token: everything but backslash, double quote,
// separators, white space and the terminating zero.
struct PlainTable {
    bool plain[256];
    constexpr PlainTable() : plain() {
        for (int c = 0; c < 256; ++c)
            plain[c] = !(c == 0 || c == '\\' || c == '"' || c == ';' || c == ',' || c == ' ' || c == '\t' ||
                         c == '\n' || c == '\v' || c == '\f' || c == '\r');
    }
};
constexpr PlainTable kPlain;

void set_symbol(t_atom *ap, const char *text) {
    ap->a_type = A_SYM;
    ap->a_w.w_sym = gensym(text);
}

// A number token: a long (decimal, or hexadecimal after "0x") or a float with one point. False
// when the token is to be a symbol.
bool read_number(const char *token, size_t len, t_atom *ap) {
    size_t k = token[0] == '-' ? 1 : 0;
    if (k >= len) return false;
    bool hex = false, digits = false;
    int points = 0;
    // Decimal integers are accumulated here; the value only has to tell whether it fits 32 bits.
    constexpr int64_t kDecimalCap = 100000000000LL;
    int64_t value = 0;
    for (; k < len; ++k) {
        char c = token[k];
        if (!hex && is_digit(c)) {
            value = value * 10 + (c - '0');
            if (value > kDecimalCap) value = kDecimalCap;  // far beyond 32 bits, and no overflow
            digits = true;
            continue;
        }
        if (hex) {
            if (!is_xdigit(c)) return false;
            digits = true;
        } else if (c == 'x' && k == 1 && token[0] == '0') {
            hex = true;
            digits = false;
        } else if (is_digit(c)) {
            digits = true;
        } else if (c == '.') {
            ++points;
        } else {
            return false;
        }
    }
    // A token without a digit ("0x", "-.", ".") is no number.
    if (!digits || points > 1) return false;
    if (points == 1) {
        ap->a_type = A_FLOAT;
        ap->a_w.w_float = std::strtof(token, nullptr);
        return true;
    }
    // An integer beyond 32 bits keeps its magnitude as a float rather than wrapping.
    if (hex) {
        unsigned long long v = std::strtoull(token, nullptr, 16);
        if (v > 0xFFFFFFFFull) {
            ap->a_type = A_FLOAT;
            ap->a_w.w_float = std::strtof(token, nullptr);
        } else {
            // Up to 32 bits the value is the bit pattern, as "%lx" reads it.
            ap->a_type = A_LONG;
            ap->a_w.w_long = static_cast<t_atom_long>(static_cast<uint32_t>(v));
        }
    } else {
        long long v = token[0] == '-' ? -value : value;
        if (v > INT32_MAX || v < INT32_MIN) {
            ap->a_type = A_FLOAT;
            ap->a_w.w_float = std::strtof(token, nullptr);
        } else {
            ap->a_type = A_LONG;
            ap->a_w.w_long = static_cast<t_atom_long>(v);
        }
    }
    return true;
}

}  // namespace

long readatom_atmost(const char *text, long size) {
    if (!text || size <= 0) return 0;
    long n = size / static_cast<long>(kTokenMax) + 1;
    bool in_word = false;
    for (long i = 0; i < size && text[i]; ++i) {
        const char c = text[i];
        if (c == ';' || c == ',') {
            ++n;
            in_word = false;
        } else if (is_space(c)) {
            in_word = false;
        } else if (!in_word) {
            ++n;
            in_word = true;
        }
    }
    return n;
}

bool readatom_setlegacymode(bool legacy) { return g_legacy.exchange(legacy); }

bool readatom_legacymode() { return g_legacy.load(); }

}  // namespace rux

using namespace rux;

extern "C" RUX_API short readatom(char *token, char **text, long *n, long length, t_atom *ap) {
    if (!token || !text || !*text || !n || !ap || *n < 0) return 0;
    const char *s = *text;
    long i = *n;
    while (i < length && s[i] && is_space(s[i])) ++i;
    *n = i;
    if (i >= length || !s[i]) return 0;
    ap->a_w.w_obj = nullptr;
    if (s[i] == ';' || s[i] == ',') {
        ap->a_type = s[i] == ';' ? A_SEMI : A_COMMA;
        *n = i + 1;
        return 1;
    }

    const bool legacy = readatom_legacymode();
    size_t len = 0;
    bool quoted_any = false, in_quote = false, first_escaped = false;
    size_t quote_start = 0;
    bool quote_space = false;   // the open quoted part holds white space
    bool just_opened = false;   // the last character taken was an opening quote
    bool put_back = false;      // quotes were put back into this token
    bool add_space = false;
    while (i < length && len < kTokenMax) {
        char c = s[i];
        if (kPlain.plain[static_cast<unsigned char>(c)]) {
            token[len++] = c;
            ++i;
            just_opened = false;
            continue;
        }
        if (!c) break;
        if (c == '\\') {
            if (i + 1 >= length || !s[i + 1]) {
                ++i;
                break;
            }
            if (len == 0) first_escaped = true;
            token[len++] = s[i + 1];
            i += 2;
            just_opened = false;
            continue;
        }
        if (c == '"') {
            ++i;
            if (!in_quote) {
                in_quote = quoted_any = just_opened = true;
                quote_start = len;
                quote_space = false;
                continue;
            }
            in_quote = just_opened = false;
            if (legacy && !quote_space && len + 2 <= kTokenMax) {
                for (size_t k = len; k > quote_start; --k) token[k] = token[k - 1];
                token[quote_start] = '"';
                len += 1;
                token[len++] = '"';
                put_back = true;
            }
            continue;
        }
        if (c == ';' || c == ',') {
            if (!in_quote || legacy) {
                if (in_quote && just_opened && !put_back) add_space = true;
                break;
            }
        } else if (is_space(c)) {
            if (!in_quote) break;
            quote_space = true;
        }
        token[len++] = c;
        ++i;
        just_opened = false;
    }
    if (add_space && len < kTokenMax) token[len++] = ' ';
    token[len] = 0;
    *n = i;

    if (len == 0) {
        if (!legacy && quoted_any) {
            set_symbol(ap, "");
            return 1;
        }
        return 0;
    }
    if (!legacy && quoted_any) {
        set_symbol(ap, token);
        return 1;
    }
    if (!first_escaped && token[0] == '$' && is_digit(token[1])) {
        if (len == 2) {
            ap->a_type = A_DOLLAR;
            ap->a_w.w_long = token[1] - '0';
            return 1;
        }
        if (!(token[2] >= '1' && token[2] <= '9')) {
            ap->a_type = A_DOLLSYM;
            ap->a_w.w_sym = gensym(token + 1);
            return 1;
        }
    }
    if (!read_number(token, len, ap)) set_symbol(ap, token);
    return 1;
}
