#include "view/web/web_links.h"

#include <cstdlib>

#include "rux_symbol.h"
#include "kernel/text/utf8_cut.h"

namespace rux {

namespace {

constexpr size_t kMaxElements = 1024;
constexpr size_t kMaxElementBytes = 1023;
constexpr size_t kMaxUrlBytes = 2048;

int hexvalue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length of the well-formed UTF-8 sequence at s[i], or 0.
size_t utf8_sequence(const std::string &s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

std::string web_percentdecode(const std::string &text, size_t maxbytes) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexvalue(text[i + 1]) >= 0 && hexvalue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hexvalue(text[i + 1]) * 16 + hexvalue(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = utf8_sequence(bytes, i);
        if (n) {
            out.append(bytes, i, n);
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    if (out.size() > maxbytes) out.resize(utf8_cutlength(out.c_str(), out.size(), maxbytes));
    return out;
}

std::string web_canonicalurl(const std::string &uri) { return web_percentdecode(uri, kMaxUrlBytes); }

std::vector<std::string> web_linkelements(const std::string &text) {
    std::vector<std::string> raw;
    std::string current;
    bool separated = false;
    for (size_t i = 0; i < text.size() && raw.size() < kMaxElements; ++i) {
        const char c = text[i];
        if (c == '/' && i > 0 && text[i - 1] != '\\') {
            raw.push_back(current);
            current.clear();
            separated = true;
        } else {
            current += c;
            separated = false;
        }
    }
    if (raw.size() < kMaxElements && !(current.empty() && (separated || text.empty()))) raw.push_back(current);
    std::vector<std::string> out;
    out.reserve(raw.size());
    for (const std::string &e : raw) out.push_back(web_percentdecode(e, kMaxElementBytes));
    return out;
}

t_atom web_linkatom(const std::string &e) {
    t_atom a;
    size_t digits = 0, dots = 0;
    bool numeric = !e.empty();
    for (size_t i = 0; i < e.size() && numeric; ++i) {
        const char c = e[i];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++dots;
        else if (!(c == '-' && i == 0)) numeric = false;
    }
    if (numeric && digits > 0 && dots <= 1) {
        if (dots) atom_setfloat(&a, std::strtod(e.c_str(), nullptr));
        else atom_setlong(&a, static_cast<t_atom_long>(std::strtoll(e.c_str(), nullptr, 10)));
    } else {
        atom_setsym(&a, gensym(e.c_str()));
    }
    return a;
}

std::vector<t_atom> web_linkatoms(const std::string &text) {
    std::vector<t_atom> out;
    for (const std::string &e : web_linkelements(text)) out.push_back(web_linkatom(e));
    return out;
}

}  // namespace rux
