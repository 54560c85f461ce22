// What the documentation database keeps of a file: the text of a page without its tags, its
// title, and the box texts of a help patcher.
#include <cstdlib>
#include <cstring>
#include <string>

#include "docdb.h"

namespace docdb {

namespace {

// Appends one code point as UTF-8: each continuation byte carries six bits and the lead byte the
// rest. For 0xE9 the two-byte branch gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9. Values from
// 0x110000 up append nothing.
void append_utf8(std::string &out, unsigned long c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes the entity at s[i] ('&') into out; answers the index after it (i + 1 when it is no
// entity: the '&' is kept).
size_t entity(const std::string &s, size_t i, std::string &out) {
    const size_t semi = s.find(';', i);
    // The semicolon must come at most ten places after the '&', so a bare ampersand in running
    // text does not reach for a distant one. "&#x10FFFF;" has it at nine and still fits.
    if (semi == std::string::npos || semi - i > 10) {
        out += '&';
        return i + 1;
    }
    const std::string name = s.substr(i + 1, semi - i - 1);
    static const struct {
        const char *name;
        const char *text;
    } named[] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
    for (const auto &n : named)
        if (name == n.name) {
            out += n.text;
            return semi + 1;
        }
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        char *end = nullptr;
        const unsigned long c = std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
        // The digits must run to the end of the name, and zero is refused, which also covers a
        // name with no digits such as "#x". "&#233;" parses in base 10 to 233.
        if (end && *end == 0 && c > 0) {
            append_utf8(out, c);
            return semi + 1;
        }
    }
    // Only the '&' is written here; the caller goes on with the next character, so an unknown
    // "&foo;" comes out unchanged.
    out += '&';
    return i + 1;
}

}  // namespace

std::string page_text(const std::string &xml) {
    std::string out;
    out.reserve(xml.size());
    size_t i = 0;
    while (i < xml.size()) {
        const char c = xml[i];
        if (c == '<') {
            // A tag, comment or declaration goes whole; a tag ends a word.
            const bool comment = xml.compare(i, 4, "<!--") == 0;
            // A comment may contain '>', so it ends only at "-->".
            const size_t end = comment ? xml.find("-->", i) : xml.find('>', i);
            // An unclosed tag or comment drops the rest of the page.
            if (end == std::string::npos) break;
            i = end + (comment ? 3 : 1);
            // In "one</p><p>two" the first tag adds a space and the second finds it there, giving
            // "one two". Nothing is added at the start of the text.
            if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
        } else if (c == '&') {
            i = entity(xml, i, out);
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string page_title(const std::string &xml, const char *element) {
    const std::string open = std::string("<") + element;
    size_t at = xml.find(open);
    while (at != std::string::npos) {
        const char next = at + open.size() < xml.size() ? xml[at + open.size()] : 0;
        // The character after the match must end the element's name: a search for "ref" passes
        // over "<reference".
        if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>' || next == '/') break;
        at = xml.find(open, at + 1);
    }
    if (at == std::string::npos) return {};
    const size_t close = xml.find('>', at);
    const std::string tag = xml.substr(at, close == std::string::npos ? std::string::npos : close - at);
    // The leading space keeps attributes such as "filename" from matching; 7 is the length of this
    // pattern.
    size_t name = tag.find(" name=\"");
    if (name == std::string::npos) return {};
    name += 7;
    const size_t end = tag.find('"', name);
    if (end == std::string::npos) return {};
    std::string raw = tag.substr(name, end - name), out;
    for (size_t i = 0; i < raw.size();) {
        if (raw[i] == '&')
            i = entity(raw, i, out);
        else
            out += raw[i++];
    }
    return out;
}

std::string patcher_texts(const std::string &json) {
    // Every string value of a "text" key, at any depth (boxes of subpatchers too).
    std::string out;
    const std::string key = "\"text\"";
    // The document is searched, not parsed: a "text" not followed by a colon and a string is
    // skipped, and the search resumes just behind it.
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        size_t i = at + key.size();
        while (i < json.size() && (json[i] == ' ' || json[i] == '\t' || json[i] == '\n' || json[i] == '\r')) ++i;
        if (i >= json.size() || json[i] != ':') continue;
        ++i;
        while (i < json.size() && (json[i] == ' ' || json[i] == '\t' || json[i] == '\n' || json[i] == '\r')) ++i;
        if (i >= json.size() || json[i] != '"') continue;
        std::string text;
        for (++i; i < json.size() && json[i] != '"'; ++i) {
            if (json[i] != '\\' || i + 1 >= json.size()) {
                text += json[i];
                continue;
            }
            const char e = json[++i];
            switch (e) {
                case 'n': text += '\n'; break;
                case 't': text += '\t'; break;
                case 'r': text += '\r'; break;
                case 'b': case 'f': text += ' '; break;
                case 'u':
                    // The four hex digits follow the 'u'. Moving i by 4 leaves it on the last one,
                    // and the loop's own step passes it.
                    if (i + 4 < json.size()) {
                        append_utf8(text, std::strtoul(json.substr(i + 1, 4).c_str(), nullptr, 16));
                        i += 4;
                    }
                    break;
                // An escaped quote, backslash or slash stands for itself.
                default: text += e; break;
            }
        }
        if (!text.empty()) {
            if (!out.empty()) out += '\n';
            out += text;
        }
        // i is at the closing quote, so the value's own content is not searched for keys. For an
        // unclosed string i is the document's size and the next find ends the loop.
        at = i;
    }
    return out;
}

}  // namespace docdb
