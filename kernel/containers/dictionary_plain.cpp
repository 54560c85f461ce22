// Plain values of dictionaries: texts and atom lists held inside the entry without an object of
// their own, made into their string or atom array when a caller is handed the object.
#include <cstring>
#include <vector>

#include "kernel/text/atom_internal.h"
#include "dictionary.h"
#include "kernel/objects/object_internal.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_string.h"
#include "rux_sysmem.h"

namespace rux {

// Packs a text or a list of atoms into one memory block whose pointer sits in the object field of
// an atom, with the type telling which it is. Such a value is later released by plain_release or
// turned into a real object: plain_vessel makes the empty object, then plain_fill hands it the
// existing block. plain_texts_in tells how many strings an atom list needs for that.
bool plain_text_atom(const char *text, size_t length, t_atom *out) {
    auto *block = reinterpret_cast<char *>(sysmem_newptr(static_cast<t_ptr_size>(length + 1)));
    if (!block) return false;
    std::memcpy(block, text, length);
    block[length] = 0;
    out->a_type = kPlainText;
    out->a_w.w_obj = reinterpret_cast<t_object *>(block);
    return true;
}

bool plain_atoms_atom(long ac, const t_atom *av, t_atom *out) {
    t_atom *block = nullptr;
    // An empty list gets a null block and still succeeds; plain_count reads null as 0.
    if (ac > 0) {
        block = reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(ac) * sizeof(t_atom)));
        if (!block) return false;
        std::memcpy(block, av, static_cast<size_t>(ac) * sizeof(t_atom));
    }
    out->a_type = kPlainAtoms;
    out->a_w.w_obj = reinterpret_cast<t_object *>(block);
    return true;
}

const char *plain_text(const t_atom &a) { return reinterpret_cast<const char *>(a.a_w.w_obj); }

long plain_count(const t_atom &a) {
    // The count is not stored but taken from the block size: with 16-byte atoms, 48 bytes give 3.
    return a.a_w.w_obj ? static_cast<long>(sysmem_ptrsize(a.a_w.w_obj) / sizeof(t_atom)) : 0;
}

t_atom *plain_atoms(const t_atom &a) { return reinterpret_cast<t_atom *>(a.a_w.w_obj); }

long plain_texts_in(const t_atom &a) {
    if (a.a_type != kPlainAtoms) return 0;
    const t_atom *av = plain_atoms(a);
    long n = 0;
    for (long i = plain_count(a); i-- > 0;) n += av[i].a_type == kPlainText;
    return n;
}

void plain_release(const t_atom &a, const t_object *keep) {
    if (a.a_type == kPlainAtoms) {
        t_atom *av = plain_atoms(a);
        const long ac = plain_count(a);
        for (long i = 0; i < ac; ++i) {
            // The object passed as keep is spared, so a caller can take one object out of the list
            // and release the rest.
            if (av[i].a_type == A_OBJ && av[i].a_w.w_obj && av[i].a_w.w_obj != keep) object_free_nested(av[i].a_w.w_obj);
            else if (av[i].a_type == kPlainText) sysmem_freeptr(av[i].a_w.w_obj);
        }
    }
    if (atom_is_plain(a) && a.a_w.w_obj) sysmem_freeptr(a.a_w.w_obj);
}

// Looks only at the type, so a null result leaves the value untouched.
t_object *plain_vessel(const t_atom &a) {
    if (a.a_type == kPlainText) return reinterpret_cast<t_object *>(string_new(nullptr));
    t_atomarray *array = atomarray_new(0, nullptr);
    if (array) atomarray_setowns(array, true);
    return reinterpret_cast<t_object *>(array);
}

void plain_fill(t_object *vessel, const t_atom &a, std::vector<t_object *> &strings) {
    if (a.a_type == kPlainText) {
        string_adopt(reinterpret_cast<t_string *>(vessel), reinterpret_cast<char *>(a.a_w.w_obj));
        return;
    }
    auto *array = reinterpret_cast<t_atomarray *>(vessel);
    // The array takes the block itself, so the plain atom must not be released afterwards.
    array->av = plain_atoms(a);
    array->ac = static_cast<t_atom_long>(plain_count(a));
    for (t_atom_long i = 0; i < array->ac; ++i) {
        t_atom &e = array->av[i];
        // Texts use up the strings from the back; once none are left, the remaining texts stay
        // plain.
        if (e.a_type != kPlainText || strings.empty()) continue;
        t_object *str = strings.back();
        strings.pop_back();
        string_adopt(reinterpret_cast<t_string *>(str), reinterpret_cast<char *>(e.a_w.w_obj));
        atom_setobj(&e, str);
    }
}

}  // namespace rux
