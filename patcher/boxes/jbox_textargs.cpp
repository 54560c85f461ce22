// A box text with its patcher's arguments put in for "#1" .. "#9".
#include <cstring>

#include "rux_atom.h"
#include "rux_dictionary.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/containers/dictionary.h"
#include "jbox_internal.h"

namespace {

const char *text_of(const t_atom &a) {
    if (a.a_type == A_SYM && a.a_w.w_sym) return a.a_w.w_sym->name;
    if (atomisstring(&a)) return rux::string_text(a.a_w.w_obj);
    return nullptr;
}

// A string atom becomes the symbol of its text.
void to_symbol(t_atom *a) {
    const char *text = rux::string_text(a->a_w.w_obj);
    atom_setsym(a, gensym(text ? text : ""));
}

}  // namespace

long jbox_gettextwithargs(t_dictionary *d, t_symbol *key, long argc, t_atom *argv, long *outc, t_atom **outv) {
    if (outc) *outc = 0;
    if (outv) *outv = nullptr;
    long ac = 0;
    t_atom *stored = nullptr;
    if (!d || !key || dictionary_lookupatoms(d, key, &ac, &stored) != RUX_ERR_NONE || ac < 1 || !stored) return 0;
    auto *copy = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom)) * ac));
    if (!copy) return 0;
    std::memcpy(copy, stored, sizeof(t_atom) * ac);
    bool changed = false;
    for (long i = 0; i < ac; ++i) {
        // Missing arguments keep their placeholder, which then reads as it was stored; the strings
        // of the copy are still the dictionary's own.
        if (!atom_replacepoundarg(copy + i, argc, argv, '#', 1, 1)) continue;
        if (atomisstring(copy + i) && copy[i].a_w.w_obj != stored[i].a_w.w_obj) {
            t_object *made = copy[i].a_w.w_obj;
            to_symbol(copy + i);
            object_free(made);
        }
        const char *before = text_of(stored[i]);
        const char *after = copy[i].a_type == A_SYM ? text_of(copy[i]) : nullptr;
        if (!before || !after || std::strcmp(before, after) != 0) changed = true;
    }
    if (!changed) {
        sysmem_freeptr(copy);
        return 0;
    }
    for (long i = 0; i < ac; ++i)
        if (atomisstring(copy + i)) to_symbol(copy + i);
    if (outc && outv) {
        *outc = ac;
        *outv = copy;
    } else {
        sysmem_freeptr(copy);
    }
    return 1;
}
