// Replacing a placeholder (a marker character and one digit N) in one atom by argument N.
#include <cstdio>
#include <string>

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "atom_internal.h"

namespace rux {

namespace {

constexpr size_t kTextMax = kAtomTextSize - 1;

// The text that stands for argument d: its atom text, "#d" when placeholders are kept, or "0".
std::string argument_text(long d, long argc, const t_atom *argv, long keep) {
    if (d >= 0 && d < argc) return atom_string(argv + d);
    if (keep) return "#" + std::to_string(d);
    return "0";
}

// The atom that stands for argument d when the whole word is the placeholder.
t_atom argument_atom(long d, long argc, const t_atom *argv, long keep) {
    t_atom a;
    if (d >= 0 && d < argc) return argv[d];
    if (keep) atom_setsym(&a, gensym(("#" + std::to_string(d)).c_str()));
    else atom_setlong(&a, 0);
    return a;
}

t_symbol *symbol_of(std::string text) {
    if (text.size() > kTextMax) text.resize(kTextMax);
    return gensym(text.c_str());
}

// The text of a string object, or null.
const char *string_text(t_object *o) {
    static t_symbol *const getptr = gensym("getptr");
    return static_cast<const char *>(object_method(o, getptr));
}

// A new string object holding the text, or null while strings cannot be made.
t_object *string_make(const std::string &text) {
    static t_symbol *const nobox = gensym("nobox");
    static t_symbol *const string = gensym("string");
    return static_cast<t_object *>(object_new(nobox, string, text.c_str()));
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" RUX_API long atom_replacepoundarg(t_atom *a, long argc, const t_atom *argv, char marker, long keep,
                                             long keepstring) {
    if (!a) return 0;
    if (!argv) argc = 0;
    t_object *old_string = atomisstring(a) ? a->a_w.w_obj : nullptr;
    const char *word = nullptr;
    if (a->a_type == A_SYM && a->a_w.w_sym) word = a->a_w.w_sym->name;
    else if (old_string) {
        word = string_text(old_string);
        if (!word) word = "";
    }

    if (word) {
        if (word[0] != marker || word[1] < '0' || word[1] > '9') return 0;
        long d = word[1] - '0';
        if (!word[2]) {
            *a = argument_atom(d, argc, argv, keep);
        } else {
            std::string text = argument_text(d, argc, argv, keep) + (word + 2);
            if (text.size() > kTextMax) text.resize(kTextMax);
            t_object *made = old_string ? string_make(text) : nullptr;
            if (made) atom_setobj(a, made);
            else atom_setsym(a, symbol_of(text));
        }
        bool still_held = a->a_type == A_OBJ && a->a_w.w_obj == old_string;
        if (old_string && !keepstring && !still_held) object_free(old_string);
        return 1;
    }

    if (marker != '$') return 0;
    if (a->a_type == A_DOLLAR) {
        *a = argument_atom(a->a_w.w_long, argc, argv, keep);
        return 1;
    }
    if (a->a_type == A_DOLLSYM && a->a_w.w_sym) {
        const char *name = a->a_w.w_sym->name;
        if (name[0] < '0' || name[0] > '9') return 0;
        atom_setsym(a, symbol_of(argument_text(name[0] - '0', argc, argv, keep) + (name + 1)));
        return 1;
    }
    return 0;
}
