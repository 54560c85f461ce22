// Tokenising: the four patterns, compiled once, cut an expression text into commas,
// parentheses, words, numbers and signs; text that no pattern takes is skipped. Bytes are taken
// as they are (no UTF-8), and numbers are read in the C locale.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <cstring>
#include <string>

#include "matrix/ops/expr/pxm_expr.h"
#include "rux_atom.h"
#include "rux_post.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Room for match offsets: the whole match and its groups take one pair each. pcre2_match returns 0
// when the pairs run out.
constexpr uint32_t kPairs = 256;

// The patterns character for character: every backslash belongs to the pattern.
const char *const kToken =
    R"((\,)|(\()|(\))|((@?([a-z]|[A-Z])+\w*(\[[0-9]+\])?)(\.([a-z]|[A-Z])+\w*(\[[0-9]+\])*)?)|(([0-9]*\.?[0-9]+)|([0-9]+\.?[0-9]*))|(\*|\/|\+|\-|%|&&|&|\|\||\||>\=|>|<\=|<|\=\=|\=|\!\=|\!))";
// Like the two patterns below it is not anchored, so it matches a text that merely contains a
// word. That suffices for pieces already cut by kToken, but it makes the order of the tests in
// pxm_expr_token_classify matter.
const char *const kWord = R"(((@?([a-z]|[A-Z])+\w*(\[[0-9]+\])?)(\.([a-z]|[A-Z])+\w*(\[[0-9]+\])?)*))";
const char *const kNumber = R"((([0-9]*\.?[0-9]+)|([0-9]+\.?[0-9]*)))";
// Alternatives are tried from left to right, so in kToken a longer sign has to stand before its
// own beginning. With "<" ahead of "<=", the text "a<=b" would be cut into "<" and "=".
const char *const kSpecial = R"((\*|\/|\+|\-|%|&&|&|\|\||\||>\=|>|<\=|<|\=\=|\=|\!\=|\!))";

// A pattern that failed to compile stays null; match() then reports no match, and tokens of that
// kind are not recognised.
struct Patterns {
    pcre2_code *token = nullptr, *word = nullptr, *number = nullptr, *special = nullptr;
};
Patterns g_patterns;

pcre2_code *compile(const char *pattern, const char *name) {
    int code = 0;
    PCRE2_SIZE at = 0;
    pcre2_code *re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &code, &at, nullptr);
    if (!re) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(code, message, sizeof message);
        error("pxm.expr: PCRE error compiling %s (%s)", name, reinterpret_cast<const char *>(message));
        return nullptr;
    }
    // Compiling for the machine takes the place of studying the pattern.
    const int jit = pcre2_jit_compile(re, PCRE2_JIT_COMPLETE);
    // Failure here is not fatal, since pcre2_match falls back to its interpreter. BADOPTION is
    // passed over quietly because it is the answer of a library built without JIT support.
    if (jit != 0 && jit != PCRE2_ERROR_JIT_BADOPTION) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(jit, message, sizeof message);
        error("pxm.expr: PCRE error studying %s (%s)", name, reinterpret_cast<const char *>(message));
    }
    return re;
}

// Each thread matches with match data of its own.
struct MatchData {
    pcre2_match_data *md = pcre2_match_data_create(kPairs, nullptr);
    ~MatchData() {
        if (md) pcre2_match_data_free(md);
    }
};

// Every match on a thread writes into this same block, so offsets read from it last only until the
// next match, including those made while classifying a token.
pcre2_match_data *match_data() {
    thread_local MatchData data;
    return data.md;
}

// A missing pattern or missing match data counts as no match, which ends tokenising without an
// error.
int match(const pcre2_code *re, const char *text, size_t length, size_t start, pcre2_match_data *md) {
    if (!re || !md) return PCRE2_ERROR_NOMATCH;
    return pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(text), length, start, 0, md, nullptr);
}

bool matches(const pcre2_code *re, const char *text, size_t length) {
    return match(re, text, length, 0, match_data()) >= 1;
}

// Appends a token of the text to the root's children.
void pxm_expr_append_token(t_pxm_expr *x, ExprNode *root, const char *text, size_t length) {
    if (!root) {
        pxm_object_error(x, "pxm.expr: no tree to append token");
        return;
    }
    const int32_t kind = pxm_expr_token_classify(text, length);
    const std::string s(text, length);
    t_atom val;
    if (kind == kExprNumber) {
        float v = 0.0f;
        // On failure, overflow included, from_chars leaves v at 0, so the error is posted and a
        // token of value 0 is still appended. Only plain decimals arrive here: "2.5e3" is cut into
        // the number 2.5 and the word "e3".
        if (std::from_chars(text, text + length, v).ec != std::errc()) pxm_object_error(x, "%s: bad number", s.c_str());
        atom_setfloat(&val, v);
    } else {
        atom_setsym(&val, gensym(s.c_str()));
    }
    ExprNodePtr node = pxm_expr_token_new(kind, &val);
    // The parent is a plain back pointer; the root's child list owns the node. It is set before
    // the move, which leaves `node` empty.
    node->parent = root;
    root->children.push_back(std::move(node));
}

}  // namespace

// Has to run before any text is tokenised, as without the patterns nothing matches and no tokens
// are appended.
void pxm_expr_compile_patterns() {
    if (g_patterns.token) return;
    g_patterns.token = compile(kToken, "re_token");
    g_patterns.word = compile(kWord, "re_word");
    g_patterns.number = compile(kNumber, "re_number");
    g_patterns.special = compile(kSpecial, "re_special");
}

// The word test comes before the number test because "in[0]" also contains digits and would pass
// as a number. Brackets and commas are settled first, by their single byte.
int32_t pxm_expr_token_classify(const char *text, size_t length) {
    if (length == 1) {
        if (text[0] == '(') return kExprLParen;
        if (text[0] == ')') return kExprRParen;
        if (text[0] == ',') return kExprComma;
    }
    if (matches(g_patterns.word, text, length)) return kExprWord;
    if (matches(g_patterns.number, text, length)) return kExprNumber;
    if (matches(g_patterns.special, text, length)) return kExprSpecial;
    return kExprUnknown;
}

// Searches onward from `at`, so spaces and unknown characters between tokens are passed over. "a +
// 2.5" appends the word "a", the sign "+" and the number 2.5, in text order.
void pxm_expr_tokenize(t_pxm_expr *x, const char *text, ExprNode *root) {
    pcre2_match_data *md = match_data();
    const size_t length = std::strlen(text);
    size_t at = 0;
    while (at <= length) {
        const int rc = match(g_patterns.token, text, length, at, md);
        if (rc == PCRE2_ERROR_NOMATCH) return;
        if (rc < PCRE2_ERROR_NOMATCH) {
            pxm_object_error(x, "pxm.expr: PCRE error %d", rc);
            return;
        }
        if (rc == 0) pxm_object_error(x, "pxm.expr: maximum substrings reached");
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
        // Copied out before the append, because classifying the token matches again with this same
        // match data and overwrites the offsets.
        const size_t begin = ov[0], end = ov[1];
        if (end > begin) pxm_expr_append_token(x, root, text + begin, end - begin);
        // An empty match moves on by one byte, so the loop always advances and ends.
        at = end > at ? end : at + 1;
    }
}

}  // namespace pxm
