// The text form of a binbuf: atoms separated by blanks, a line break after every semicolon,
// symbols escaped and quoted so that the tokenizer reads them back as the same symbols, and
// floats in their shortest "%f" form.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_object.h"
#include "rux_sysmem.h"
#include "binbuf.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

std::atomic<bool> g_floatcorrection{true};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_xdigit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// True when the tokenizer would read the text as a number: an optional "-", digits with at
// most one point and at least one digit, or "0x" and hexadecimal digits.
bool looks_like_number(const std::string &t) {
    if (t.size() > 2 && t[0] == '0' && t[1] == 'x') {
        for (size_t i = 2; i < t.size(); ++i)
            if (!is_xdigit(t[i])) return false;
        return true;
    }
    size_t i = t[0] == '-' ? 1 : 0;
    bool digit = false;
    int points = 0;
    for (; i < t.size(); ++i) {
        if (is_digit(t[i])) digit = true;
        else if (t[i] == '.' && ++points == 1) continue;
        else return false;
    }
    return digit;
}

// Corrects the digits of a "%f" text whose integer part is at least 2 in magnitude, so that
// 2.4999 reads 2.5 and 2.50001 reads 2.5.
void correct_digits(std::string &t) {
    size_t point = t.find('.');
    if (point == std::string::npos || point == 0) return;
    const char *d = t.c_str() + point + 1;
    if (std::strlen(d) < 5) return;
    if (d[1] == '9' && d[2] == '9') {
        if (d[0] == '9') {
            // Carry into the integer part.
            long whole = std::strtol(t.c_str(), nullptr, 10);
            whole += t[0] == '-' ? -1 : 1;
            t = std::to_string(whole) + ".";
        } else {
            t[point + 1] = static_cast<char>(d[0] + 1);
            t.resize(point + 2);
        }
    } else if (d[2] == '9' && (d[3] == '9' || d[3] == '8')) {
        t[point + 2] = static_cast<char>(d[1] + 1);
        t.resize(point + 3);
    } else if ((d[2] == '0' && d[3] == '0') || (d[1] == '0' && d[2] == '0')) {
        if (d[1] == '0') t.resize(d[0] == '0' ? point + 1 : point + 2);
        else t.resize(point + 3);
    }
}

}  // namespace

bool binbuf_setfloatdisplaycorrection(bool on) { return g_floatcorrection.exchange(on); }
bool binbuf_floatdisplaycorrection() { return g_floatcorrection.load(); }

std::string binbuf_floattext(double value) {
    char buf[512];
    std::snprintf(buf, sizeof(buf), "%f", value);
    std::string t = buf;
    size_t point = t.find('.');
    if (point == std::string::npos) return t;  // "inf", "nan"
    size_t end = t.size();
    while (end > point + 1 && t[end - 1] == '0') --end;
    t.resize(end);
    // Truncated toward zero at least 2 or at most -2.
    if (binbuf_floatdisplaycorrection() && (value >= 2.0 || value <= -2.0)) correct_digits(t);
    return t;
}

std::string binbuf_escapename(const char *name) {
    std::string out;
    // "$" and a digit would read as a dollar argument.
    if (name[0] == '$' && is_digit(name[1])) out = "\\";
    for (const char *p = name; *p; ++p) {
        if (*p == '"' || *p == ',' || *p == ';' || *p == '\\') out += '\\';
        out += *p;
    }
    return out;
}

std::string binbuf_symboltext(const char *name) {
    std::string escaped = binbuf_escapename(name);
    // The empty symbol would vanish; two quotes read back as the empty symbol.
    if (escaped.empty()) return "\"\"";
    bool space = false;
    for (char c : escaped)
        if (is_space(c)) space = true;
    if (!space && !looks_like_number(escaped)) return escaped;
    // Inside quotes only an escaped backslash or double quote keeps its backslash.
    std::string out = "\"";
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 1 < escaped.size()) {
            char next = escaped[++i];
            if (next == '\\' || next == '"') out += '\\';
            out += next;
        } else {
            out += escaped[i];
        }
    }
    out += '"';
    return out;
}

void binbuf_atomtext(std::string &out, const t_atom &a) {
    char num[64];
    switch (a.a_type) {
    case A_LONG:
        std::snprintf(num, sizeof(num), "%ld", static_cast<long>(a.a_w.w_long));
        out += num;
        break;
    case A_FLOAT: out += binbuf_floattext(a.a_w.w_float); break;
    case A_SYM: out += binbuf_symboltext(a.a_w.w_sym && a.a_w.w_sym->name ? a.a_w.w_sym->name : ""); break;
    case A_OBJ: {
        t_object *o = a.a_w.w_obj;
        out += '(';
        out += !o ? "NULL" : object_valid(o) ? object_classname(o)->name : "?";
        out += ')';
        break;
    }
    case A_SEMI: out += ";\r\n"; break;
    case A_COMMA: out += ','; break;
    case A_DOLLAR:
        std::snprintf(num, sizeof(num), "$%ld", static_cast<long>(a.a_w.w_long));
        out += num;
        break;
    case A_DOLLSYM:
        // Not quoted: white space in the name keeps a backslash so the name stays whole.
        out += '$';
        for (char c : binbuf_escapename(a.a_w.w_sym && a.a_w.w_sym->name ? a.a_w.w_sym->name : "")) {
            if (is_space(c)) out += '\\';
            out += c;
        }
        break;
    default: out += "???"; break;
    }
}

void binbuf_atomstext(std::string &out, long ac, const t_atom *av) {
    for (long i = 0; av && i < ac; ++i) {
        const bool separator = av[i].a_type == A_SEMI || av[i].a_type == A_COMMA;
        if (i > 0 && !separator && av[i - 1].a_type != A_SEMI) out += ' ';
        binbuf_atomtext(out, av[i]);
    }
}

}  // namespace rux

using namespace rux;

extern "C" RUX_API short binbuf_totext(t_binbuf *x, t_handle h, t_ptr_size *size) {
    if (size) *size = 0;
    if (!h || !binbuf_valid(x)) return 1;
    long was_locked = sysmem_lockhandle(x->b_data, 1);
    std::string out;
    long t = 0, v = 0;
    t_atom a;
    bool first = true, after_semicolon = false;
    while (binbuf_getatom(x, &t, &v, &a) == 0) {
        const bool separator = a.a_type == A_SEMI || a.a_type == A_COMMA;
        if (!first && !separator && !after_semicolon) out += ' ';
        first = false;
        after_semicolon = a.a_type == A_SEMI;
        binbuf_atomtext(out, a);
    }
    sysmem_lockhandle(x->b_data, was_locked);
    if (out.size() > UINT32_MAX / 2 || sysmem_resizehandle(h, static_cast<t_ptr_size>(out.size())) != RUX_ERR_NONE) return 1;
    if (!out.empty()) std::memcpy(*h, out.data(), out.size());
    if (size) *size = static_cast<t_ptr_size>(out.size());
    return 0;
}
