// The texts of the search results page: escaping, and the excerpt of a record around the text.
// Contents are UTF-8; bytes that are not (older pages in the Mac character set) are read as that
// set's typographic marks, and the same marks in UTF-8 read the same way.
#include <cstring>
#include <string>

#include "tools/docwindow/docsearch.h"

namespace rux {

namespace {

constexpr size_t kBefore = 50;   // characters looked back for a capital
constexpr size_t kLength = 150;  // characters after the reference point

// The length of the valid UTF-8 character at s[i], or 0 when the byte starts none.
size_t utf8_length(const std::string &s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    unsigned long min = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) n = 2, min = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000;
    else return 0;
    if (i + n > s.size()) return 0;
    unsigned long v = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    return n;
}

// The start of the character before position i (i > 0).
size_t previous(const std::string &s, size_t i) {
    size_t j = i - 1;
    while (j > 0 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80 && i - j < 4) --j;
    return utf8_length(s, j) == i - j ? j : i - 1;
}

// Moves count characters on from i (at most to the end).
size_t advance(const std::string &s, size_t i, size_t count) {
    for (; count > 0 && i < s.size(); --count) {
        const size_t n = utf8_length(s, i);
        i += n ? n : 1;
    }
    return i;
}

// Plain blanks, dashes and quotes for the typographic marks, whether UTF-8 or single bytes.
std::string plain_marks(const std::string &s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8_length(s, i);
        const auto c = static_cast<unsigned char>(s[i]);
        if (n == 0) {
            switch (c) {
                case 0xCA: out += ' '; break;
                case 0xD1: out += '-'; break;
                case 0xD2: case 0xD3: out += '"'; break;
                case 0xD4: case 0xD5: out += '\''; break;
                default: out += '?'; break;
            }
            ++i;
            continue;
        }
        const std::string ch = s.substr(i, n);
        if (c == '\t' || c == '\n' || ch == "\xC2\xA0")
            out += ' ';
        else if (ch == "\xE2\x80\x94")
            out += '-';
        else if (ch == "\xE2\x80\x9C" || ch == "\xE2\x80\x9D")
            out += '"';
        else if (ch == "\xE2\x80\x98" || ch == "\xE2\x80\x99")
            out += '\'';
        else
            out += ch;
        i += n;
    }
    return out;
}

}  // namespace

std::string docsearch_escape(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string docsearch_percent(const std::string &text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string docsearch_excerpt(const std::string &content, const std::string &text) {
    size_t ref = text.empty() ? std::string::npos : content.find(text);
    if (ref == std::string::npos) ref = 0;
    // Back to a capital within 50 characters, the reference point's own included.
    size_t start = ref;
    size_t at = ref;
    for (size_t seen = 0; seen < kBefore; ++seen) {
        if (at < content.size() && content[at] >= 'A' && content[at] <= 'Z') {
            start = at;
            break;
        }
        if (at == 0) break;
        at = previous(content, at);
    }
    size_t end = content.size();
    const size_t mark = advance(content, ref, kLength);
    if (mark < content.size()) {
        const size_t blank = content.find(' ', mark);
        if (blank != std::string::npos) end = blank;
    }
    std::string excerpt = plain_marks(content.substr(start, end - start));
    // Its length in characters decides the ellipsis.
    const bool longer = advance(excerpt, 0, kLength) < excerpt.size();
    std::string out;
    size_t from = 0;
    if (!text.empty()) {
        for (size_t hit = excerpt.find(text); hit != std::string::npos; hit = excerpt.find(text, from)) {
            out += docsearch_escape(excerpt.substr(from, hit - from));
            out += "<strong>" + docsearch_escape(text) + "</strong>";
            from = hit + text.size();
        }
    }
    out += docsearch_escape(excerpt.substr(from));
    if (longer) out += " ...";
    return out;
}

}  // namespace rux
