// Atoms as text that reads back: symbols quoted or escaped as the tokenizer expects, floats
// without their trailing zeros, objects by their own text or their class name.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "atom_internal.h"
#include "kernel/objects/object_internal.h"

namespace rux {

namespace {

void drop_trailing_zeros(std::string &text) {
    size_t point = text.find('.');
    if (point == std::string::npos) return;
    size_t end = text.size();
    while (end > point + 1 && text[end - 1] == '0') --end;
    text.resize(end);
}

std::string format(const char *fmt, int precision, double v) {
    char buf[512];
    std::snprintf(buf, sizeof(buf), fmt, precision, v);
    return buf;
}

// The fewest decimals (at least one) with which the text reads back as the same float.
std::string precise_float(float f) {
    double v = f;
    if (!std::isfinite(v)) return format("%.*f", 6, v);
    for (int p = 1; p < 60; ++p) {
        std::string text = format("%.*f", p, v);
        if (std::strtof(text.c_str(), nullptr) == f) return text;
    }
    return format("%.*f", 60, v);
}

std::string float_text(float f, long flags) {
    std::string text;
    if (flags & ATOM_TEXT_TWODECIMALS) text = format("%.*f", 2, f);
    else if (flags & ATOM_TEXT_PRECISE) text = precise_float(f);
    else text = format("%.*f", 6, f);
    if (!(flags & ATOM_TEXT_FULLFLOAT)) drop_trailing_zeros(text);
    return text;
}

void append_name(std::string &out, const char *name, long flags, bool dollar) {
    if ((flags & ATOM_TEXT_UNQUOTED) && !(flags & ATOM_TEXT_QUOTE)) {
        out += name;
        return;
    }
    if (dollar) {
        // A dollar symbol stays one word: the '$' in front and its name with the characters
        // that would end or change the word escaped.
        for (const char *p = name; *p; ++p) {
            if (std::strchr("\"\\,; ", *p)) out += '\\';
            out += *p;
        }
        return;
    }
    if (std::strchr(name, ' ')) {
        out += '"';
        for (const char *p = name; *p; ++p) {
            if (*p == '"' || *p == '\\') out += '\\';
            out += *p;
        }
        out += '"';
        return;
    }
    for (const char *p = name; *p; ++p) {
        if (std::strchr("\"\\,;$", *p)) out += '\\';
        out += *p;
    }
}

void append_object(std::string &out, t_object *o) {
    if (!o || !object_isalive_valid(o)) {
        out += "<unknown>";
        return;
    }
    long size = 0;
    char *text = nullptr;
    static t_symbol *const getvaluetext = gensym("getvaluetext");
    object_method(o, getvaluetext, &size, &text);
    if (size && text) out += text;
    else out += object_classname(o)->name;
    if (text) sysmem_freeptr(text);
}

void append_atom(std::string &out, const t_atom &a, long flags) {
    char number[64];
    switch (a.a_type) {
    case A_LONG:
        std::snprintf(number, sizeof(number), "%ld", static_cast<long>(a.a_w.w_long));
        out += number;
        break;
    case A_FLOAT: out += float_text(a.a_w.w_float, flags); break;
    case A_SYM:
        if (a.a_w.w_sym && a.a_w.w_sym->name) append_name(out, a.a_w.w_sym->name, flags, false);
        else out += "<unknown>";
        break;
    case A_OBJ: append_object(out, a.a_w.w_obj); break;
    case A_SEMI: out += ';'; break;
    case A_COMMA: out += ','; break;
    case A_DOLLAR:
        std::snprintf(number, sizeof(number), "$%ld", static_cast<long>(a.a_w.w_long));
        out += number;
        break;
    case A_DOLLSYM:
        out += '$';
        append_name(out, a.a_w.w_sym && a.a_w.w_sym->name ? a.a_w.w_sym->name : "", flags, true);
        break;
    default: out += "<unknown>"; break;
    }
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" RUX_API t_rux_err atom_gettext(long ac, const t_atom *av, long *textsize, char **text, long flags) {
    if (!textsize || !text) return RUX_ERR_GENERIC;
    const bool given = *text && *textsize > 0;
    if (ac == 0) {
        if (given) {
            (*text)[0] = 0;
        } else {
            *text = sysmem_newptr(1);
            if (!*text) return RUX_ERR_GENERIC;
            (*text)[0] = 0;
            *textsize = 0;
        }
        return RUX_ERR_NONE;
    }
    if (!av || ac < 0) return RUX_ERR_GENERIC;
    std::string out;
    try {
        const char *separator = (flags & ATOM_TEXT_COMMASEP) ? ", " : " ";
        for (long i = 0; i < ac; ++i) {
            if (i > 0 && av[i].a_type != A_COMMA) out += separator;
            append_atom(out, av[i], flags);
        }
    } catch (const std::bad_alloc &) {
        return RUX_ERR_GENERIC;
    }
    size_t len = out.size();
    if (!given) {
        *text = sysmem_newptr(static_cast<t_ptr_size>(len + 1));
        if (!*text) return RUX_ERR_GENERIC;
        *textsize = static_cast<long>(len + 1);
    } else if (len > static_cast<size_t>(*textsize - 1)) {
        len = static_cast<size_t>(*textsize - 1);
    }
    std::memcpy(*text, out.data(), len);
    (*text)[len] = 0;
    return RUX_ERR_NONE;
}
