/*
 * Classifies clipboard text by searching for marker strings, so incomplete or malformed text still
 * gets an answer instead of an error. The kind and legacy tests look at the start of the text
 * through trimmed(), while the counting functions search the whole of it. Both counters stop at 2,
 * since callers learn only none, one or several. Nothing is kept between calls, and the views
 * point into the caller's text.
 */
#include "clipboard_text.h"

#include <algorithm>
#include <cstdint>

#include "patcher/objectbox/patchertext.h"

namespace rux {

namespace {

bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text after its leading white space.
std::string_view trimmed(std::string_view text) {
    // Text of nothing but white space leaves i at the size, where substr still gives an empty
    // view.
    size_t i = 0;
    while (i < text.size() && is_space(static_cast<unsigned char>(text[i]))) ++i;
    return text.substr(i);
}

bool has(std::string_view text, std::string_view key) { return text.find(key) != std::string_view::npos; }

// The position just past the object that opens at `open` (a "{"), braces inside strings not
// counting; npos when it does not close.
size_t skip_object(std::string_view text, size_t open) {
    // The brace at `open` raises depth to 1 itself. For {"a":"}"} opened at 0, the quoted brace is
    // passed over and the answer is 9.
    long depth = 0;
    bool instring = false;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (instring) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') instring = false;
        } else if (c == '"') {
            instring = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Words after "#P" that make no object.
constexpr std::string_view kNotObjects[] = {" window setfont", " connect", " pop", " fasten", " objectname",
                                            " window linecount"};

bool starts_line(std::string_view text, size_t at) {
    // A "#P" counts after any white space or ";", not just after a line break.
    if (at == 0) return true;
    const unsigned char c = static_cast<unsigned char>(text[at - 1]);
    return is_space(c) || c == ';';
}

}  // namespace

bool cliptext_isjson(std::string_view text) {
    const std::string_view t = trimmed(text);
    return !t.empty() && t.front() == '{';
}

t_cliptextkind cliptext_kind(std::string_view text) {
    if (cliptext_isjson(text)) {
        // "boxes" is tested first, so a text with both keys is a patcher.
        if (has(text, "\"boxes\"")) return CLIPTEXT_PATCHER;
        if (has(text, "\"attributes\"")) return CLIPTEXT_ATTRIBUTES;
    }
    // Also reached by JSON that has neither key.
    if (patchertext_findblock(text.data(), static_cast<long>(text.size())) >= 0) return CLIPTEXT_PATCHER;
    return CLIPTEXT_OTHER;
}

bool cliptext_islegacy(std::string_view text) {
    const std::string_view t = trimmed(text);
    return t.substr(0, 7) == "rux v2;" || t.substr(0, 2) == "#P" || t.substr(0, 2) == "#N";
}

long cliptext_jsoncount(std::string_view json) {
    constexpr std::string_view key = "\"box\"";
    const size_t first = json.find(key);
    if (first == std::string_view::npos) return 0;
    const size_t open = json.find('{', first + key.size());
    if (open == std::string_view::npos) return 0;
    // Jumping past the first box keeps boxes nested in it, as in a subpatcher, from counting as a
    // second.
    const size_t end = skip_object(json, open);
    if (end == std::string_view::npos) return 0;
    return json.find(key, end) != std::string_view::npos ? 2 : 1;
}

long cliptext_legacycount(std::string_view text) {
    constexpr std::string_view phrase = "window clipboard copycount";
    const size_t at = text.find(phrase);
    if (at != std::string_view::npos) {
        // The number follows the phrase and one space; a text that ends first counts nothing.
        size_t i = at + phrase.size() + 1;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        long n = 0;
        // Stopping once n reaches 2 keeps a long number from overflowing: "12" gives 1, then 12,
        // and is cut to 2 below.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 2; ++i) n = n * 10 + (text[i] - '0');
        return negative ? 0 : std::min(n, 2L);
    }
    long count = 0;
    for (size_t at2 = text.find("#P"); at2 != std::string_view::npos && count < 2; at2 = text.find("#P", at2 + 2)) {
        if (!starts_line(text, at2)) continue;
        const std::string_view rest = text.substr(at2 + 2);
        bool object = true;
        for (std::string_view word : kNotObjects) {
            // Compares only as far as the shorter one goes, so text cut off in mid word, such as
            // "#P conn", matches " connect" and is not counted.
            const size_t n = std::min(word.size(), rest.size());
            if (rest.substr(0, n) == word.substr(0, n)) {
                object = false;
                break;
            }
        }
        if (object) ++count;
    }
    return count;
}

bool cliptext_copytext(std::string_view text, std::string *out) {
    constexpr std::string_view phrase = "window clipboard copytext";
    const size_t at = text.find(phrase);
    if (at == std::string_view::npos) return false;
    size_t start = std::min(at + phrase.size() + 1, text.size());
    if (start < text.size() && text[start] == '"') ++start;
    const size_t mark = text.find("#E", start);
    if (mark == std::string_view::npos) return false;
    // The copy text ends before the character in front of "#E"; one right at the start leaves
    // nothing.
    size_t end = mark > start ? mark - 1 : start;
    // With "abc" #E the first cut drops the space and this one the closing quote, leaving abc.
    if (end > start && text[end - 1] == '"') --end;
    if (out) out->assign(text.substr(start, end - start));
    return true;
}

}  // namespace rux
