// Binbuf text: the form in which atom lists are written to text files and read back by the
// tokenizer. Symbols are escaped so that separators, dollar arguments and numbers inside names
// survive the round trip.
#include "kernel/binbuf_textwriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/atom_internal.h"

namespace rux {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An optional leading '-', digits, at most one '.', at least one digit, up to the first space.
bool looks_like_number(const std::string &text) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    bool digit = false, point = false;
    for (; i < text.size() && text[i] != ' '; ++i) {
        char c = text[i];
        if (is_digit(c)) digit = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    return digit;
}

// The escaped text between double quotes, its escapes undone except before '\\' and '"'.
std::string quoted(const std::string &escaped) {
    std::string out = "\"";
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        if (c == '\\' && i + 1 < escaped.size()) {
            char next = escaped[++i];
            if (next == '\\' || next == '"') out += '\\';
            out += next;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string symbol_text(const char *name) {
    std::string escaped = binbuf_escapedname(name);
    if (escaped.find(' ') != std::string::npos || looks_like_number(escaped)) return quoted(escaped);
    return escaped;
}

// The integer part carried by one away from zero: "%d." of it.
std::string carried(const std::string &text, double value) {
    char copy[256];
    std::snprintf(copy, sizeof(copy), "%s", text.c_str());
    int whole = 0;
    std::sscanf(copy, "%d", &whole);
    whole += value < 0 ? -1 : 1;
    char out[64];
    std::snprintf(out, sizeof(out), "%d.", whole);
    return out;
}

// Rounds away the tails that single precision leaves on values of magnitude 2 and above.
std::string corrected(std::string text, double value) {
    size_t point = text.find('.');
    if (point == std::string::npos || point == 0) return text;
    double whole = std::trunc(value);
    if (!(whole >= 2 || whole <= -2)) return text;
    if (text.size() - point - 1 < 5) return text;
    char *d = &text[point + 1];
    if (d[1] == '9' && d[2] == '9') {
        if (d[0] == '9') return carried(text, value);
        ++d[0];
        return text.substr(0, point + 2);
    }
    if (d[2] == '9' && (d[3] == '9' || d[3] == '8')) {
        ++d[1];
        return text.substr(0, point + 3);
    }
    if ((d[2] == '0' && d[3] == '0') || (d[1] == '0' && d[2] == '0')) {
        if (d[1] != '0') return text.substr(0, point + 3);
        if (d[0] != '0') return text.substr(0, point + 2);
        return text.substr(0, point + 1);
    }
    return text;
}

void append_atom(std::string &out, const t_atom &a) {
    char buf[64];
    switch (a.a_type) {
    case A_LONG:
        std::snprintf(buf, sizeof(buf), "%ld", static_cast<long>(a.a_w.w_long));
        out += buf;
        break;
    case A_FLOAT: out += binbuf_floattext(a.a_w.w_float); break;
    case A_SYM: out += symbol_text(a.a_w.w_sym && a.a_w.w_sym->name ? a.a_w.w_sym->name : ""); break;
    case A_OBJ:
        out += '(';
        out += atom_objectname(a.a_w.w_obj);
        out += ')';
        break;
    case A_SEMI: out += ";\r\n"; break;
    case A_COMMA: out += ','; break;
    case A_DOLLAR:
        std::snprintf(buf, sizeof(buf), "$%ld", static_cast<long>(a.a_w.w_long));
        out += buf;
        break;
    case A_DOLLSYM:
        out += '$';
        out += binbuf_escapedname(a.a_w.w_sym && a.a_w.w_sym->name ? a.a_w.w_sym->name : "");
        break;
    default: out += "???"; break;
    }
}

}  // namespace

std::string binbuf_escapedname(const char *name) {
    if (!name) return std::string();
    if (name[0] == '$' && name[1] >= '1' && name[1] <= '9') return std::string("\\") + name;
    std::string out;
    for (const char *p = name; *p; ++p) {
        if (*p == '"' || *p == ',' || *p == ';' || *p == '\\') out += '\\';
        out += *p;
    }
    return out;
}

bool binbuf_needsescape(const char *name) { return name && binbuf_escapedname(name) != name; }

std::string binbuf_floattext(double value) {
    char buf[512];
    std::snprintf(buf, sizeof(buf), "%f", value);
    std::string text = buf;
    size_t point = text.find('.');
    if (point != std::string::npos) {
        size_t end = text.size();
        while (end > point + 1 && text[end - 1] == '0') --end;
        text.resize(end);
    }
    return corrected(text, value);
}

void binbuf_atomstext(std::string &out, long ac, const t_atom *av) {
    for (long i = 0; av && i < ac; ++i) {
        const t_atom &a = av[i];
        bool separator = a.a_type == A_SEMI || a.a_type == A_COMMA;
        if (i > 0 && !separator && av[i - 1].a_type != A_SEMI) out += ' ';
        append_atom(out, a);
    }
}

}  // namespace rux
