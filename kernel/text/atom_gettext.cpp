// Atoms as text that reads back: symbols quoted or escaped as the tokenizer expects, floats
// without their trailing zeros, objects by their own text or their class name.
#include <algorithm>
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

// Where the text goes: the first pass counts its characters, the second writes them into the
// block (as many as it holds), so that a long text is built once, in the block it is handed in.
class TextOut {
public:
    TextOut(char *block, size_t room) : block_(block), room_(room) {}
    size_t size() const { return size_; }
    void append(const char *p, size_t n) {
        if (block_ && size_ < room_) std::memcpy(block_ + size_, p, std::min(n, room_ - size_));
        size_ += n;
    }
    TextOut &operator+=(char c) {
        append(&c, 1);
        return *this;
    }
    TextOut &operator+=(const char *p) {
        append(p, std::strlen(p));
        return *this;
    }
    TextOut &operator+=(const std::string &text) {
        append(text.data(), text.size());
        return *this;
    }

private:
    char *block_;
    size_t room_;
    size_t size_ = 0;
};

// Appends the name with a backslash before each of the characters in `escaped`, a run of the
// others at a time (a name may be long).
void append_escaped(TextOut &out, const char *name, const char *escaped) {
    for (const char *p = name; *p;) {
        const size_t run = std::strcspn(p, escaped);
        out.append(p, run);
        p += run;
        if (!*p) break;
        out += '\\';
        out += *p++;
    }
}

void append_name(TextOut &out, const char *name, long flags, bool dollar) {
    if ((flags & ATOM_TEXT_UNQUOTED) && !(flags & ATOM_TEXT_QUOTE)) {
        out += name;
        return;
    }
    if (dollar) {
        // A dollar symbol stays one word: the '$' in front and its name with the characters
        // that would end or change the word escaped.
        append_escaped(out, name, "\"\\,; ");
        return;
    }
    if (std::strchr(name, ' ')) {
        out += '"';
        append_escaped(out, name, "\"\\");
        out += '"';
        return;
    }
    append_escaped(out, name, "\"\\,;$");
}

void append_object(TextOut &out, t_object *o) {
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

void append_atom(TextOut &out, const t_atom &a, long flags) {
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

// How many atoms are written between two questions to `stop`.
constexpr long kStopEvery = 65536;

// The atoms' text into `out`; false when `stop` (asked now and then, when given) ended it.
bool append_atoms(TextOut &out, long ac, const t_atom *av, long flags, bool (*stop)()) {
    const char *separator = (flags & ATOM_TEXT_COMMASEP) ? ", " : " ";
    for (long i = 0; i < ac; ++i) {
        if (stop && i % kStopEvery == kStopEvery - 1 && stop()) return false;
        if (i > 0 && av[i].a_type != A_COMMA) out += separator;
        append_atom(out, av[i], flags);
    }
    return true;
}

}  // namespace

t_rux_err atom_gettext_until(long ac, const t_atom *av, long *textsize, char **text, long flags, bool (*stop)()) {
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
    char *made = nullptr;
    try {
        size_t room = given ? static_cast<size_t>(*textsize - 1) : 0;
        if (!given) {
            // Counted as it is written into a small block: most texts fit, and are copied from
            // it; only a longer one is written a second time, into a block of its size.
            char small[256];
            TextOut counted(small, sizeof small);
            if (!append_atoms(counted, ac, av, flags, stop)) return RUX_ERR_GENERIC;
            room = counted.size();
            made = sysmem_newptr(static_cast<t_ptr_size>(room + 1));
            if (!made) return RUX_ERR_GENERIC;
            if (room <= sizeof small) {
                std::memcpy(made, small, room);
                made[room] = 0;
                *text = made;
                *textsize = static_cast<long>(room + 1);
                return RUX_ERR_NONE;
            }
        }
        char *block = given ? *text : made;
        TextOut written(block, room);
        if (!append_atoms(written, ac, av, flags, stop)) {
            sysmem_freeptr(made);
            return RUX_ERR_GENERIC;
        }
        const size_t len = std::min(room, written.size());
        block[len] = 0;
        if (made) {
            *text = made;
            *textsize = static_cast<long>(room + 1);
        }
    } catch (const std::bad_alloc &) {
        sysmem_freeptr(made);
        return RUX_ERR_GENERIC;
    }
    return RUX_ERR_NONE;
}

}  // namespace rux

using namespace rux;

extern "C" RUX_API t_rux_err atom_gettext(long ac, const t_atom *av, long *textsize, char **text, long flags) {
    return atom_gettext_until(ac, av, textsize, text, flags, nullptr);
}
