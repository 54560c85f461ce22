// Node values: a text or a list of atoms, read and written as text, as atoms and as typed values.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_binbuf.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "kernel/text/binbuf.h"
#include "kernel/objects/object_internal.h"
#include "xmltree.h"

namespace rux {

namespace {

// Keeps a node's value in one of two forms, a block of atoms or a text, and converts it when a
// caller asks for the other. valuekind says which form is held, and the pointer of the other one
// is null. The atom writers, single or array, end in xmltree_node_nodevalue, which copies the new
// atoms, frees the old value through xmltree_value_free and then stores the copy. The typed
// readers go through value_atoms, which tokenizes a text anew at each call, and the string readers
// through xmltree_value_text. No conversion is cached, so reading leaves the node as it was.
constexpr long kMaxAtoms = 2048;
// Counts the terminator: text made from atoms is cut to 8,191 characters. A value stored as text
// is returned whole.
constexpr size_t kMaxValueText = 8192;

enum : char { kNoValue = 0, kAtoms = 1, kText = 2 };

// The atoms of a text value, as the binbuf tokenizer reads them (at most 2,048).
std::vector<t_atom> atoms_of_text(const char *text) {
    std::vector<t_atom> out;
    if (!text) return out;
    // The work buffer is as long as the text plus two, and at least 32,768 bytes, so a single
    // token that fills the whole text still fits.
    std::vector<char> token(std::max<size_t>(std::strlen(text) + 2, 32768));
    char *cursor = const_cast<char *>(text);
    long pos = 0;
    const long length = static_cast<long>(std::strlen(text));
    t_atom a;
    // The size test comes first, so once 2,048 atoms are held readatom is not called again and the
    // rest of the text stays unread.
    while (static_cast<long>(out.size()) < kMaxAtoms && readatom(token.data(), &cursor, &pos, length, &a))
        out.push_back(a);
    return out;
}

// The value's atoms whatever its kind (none for no value).
std::vector<t_atom> value_atoms(t_xmltree_node *x) {
    if (x->valuekind == kAtoms && x->value) return std::vector<t_atom>(x->value, x->value + x->valuecount);
    if (x->valuekind == kText) return atoms_of_text(x->valuetext);
    return {};
}

// Prints six decimals, then drops trailing zeros: 0.5 is printed as 0.500000 and becomes "0.5",
// while 2 becomes "2.", whose point sets it apart from the long 2.
std::string float_text(float f) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(f));
    std::string s = buffer;
    // Trailing zeros go; the point stays.
    if (s.find('.') != std::string::npos)
        while (!s.empty() && s.back() == '0') s.pop_back();
    return s;
}

std::string atoms_text(const t_atom *av, long ac) {
    std::string s;
    for (long i = 0; i < ac; ++i) {
        const t_atom &a = av[i];
        switch (a.a_type) {
        case A_LONG: s += std::to_string(static_cast<long>(a.a_w.w_long)) + " "; break;
        case A_FLOAT: s += float_text(a.a_w.w_float) + " "; break;
        case A_SYM: s += std::string(a.a_w.w_sym ? a.a_w.w_sym->name : "") + " "; break;
        case A_DOLLAR: s += "$" + std::to_string(static_cast<long>(a.a_w.w_long)) + " "; break;
        case A_DOLLSYM: s += "$" + std::string(a.a_w.w_sym ? a.a_w.w_sym->name : ""); break;
        case A_OBJ:
            // The class name is looked up after the liveness check, because an object held by an
            // atom may have been freed elsewhere; such an atom is written as "pointer".
            s += (object_isalive_valid(a.a_w.w_obj) ? std::string(object_classname(a.a_w.w_obj)->name) : "pointer") + " ";
            break;
        default: break;
        }
    }
    if (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Atoms into the caller's list when it gives both, else into a new block of exactly n atoms.
void hand_out(const std::vector<t_atom> &atoms, long *ac, t_atom **av) {
    long n = static_cast<long>(atoms.size());
    // Both *ac and *av are read here, so the caller must set them before the call. With 5 atoms
    // held and room for 3, three are copied and *ac becomes 3. With *ac at 0 or *av null, a block
    // for all 5 is allocated and passes to the caller.
    if (*ac > 0 && *av) {
        n = std::min(n, *ac);
    } else {
        *av = n ? reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom) * static_cast<size_t>(n))) : nullptr;
        // Covers an empty value and a failed allocation alike: the caller gets a null list and a
        // count of 0.
        if (!*av) n = 0;
    }
    if (n) std::memcpy(*av, atoms.data(), sizeof(t_atom) * static_cast<size_t>(n));
    *ac = n;
}

// Returns how many atoms the value has, not how many were written. With 5 atoms and a max of 2,
// two entries are filled and 5 comes back, which tells the caller that its array was too short.
template <class T, class Get>
long get_array(t_xmltree_node *x, long max, T *vals, Get get) {
    if (!x || !vals) return 0;
    std::vector<t_atom> atoms = value_atoms(x);
    for (long i = 0; i < max && i < static_cast<long>(atoms.size()); ++i) vals[i] = get(&atoms[i]);
    return static_cast<long>(atoms.size());
}

// The count is clamped to 0 to 2,048: of 3,000 values the first 2,048 are stored. Zero or a
// negative count reaches xmltree_node_nodevalue as an empty list and so clears the value.
template <class T, class Set>
t_rux_err set_array(t_xmltree_node *x, long count, T *vals, Set set) {
    if (!x || !vals) return RUX_ERR_GENERIC;
    count = std::clamp(count, 0L, kMaxAtoms);
    std::vector<t_atom> atoms(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) set(&atoms[i], vals[i]);
    return xmltree_node_nodevalue(x, nullptr, count, atoms.data());
}

// The type is tested first, so a number in the list gives the empty symbol and the entries after
// it keep their positions.
t_symbol *sym_or_empty(const t_atom *a) { return a->a_type == A_SYM ? atom_getsym(a) : gensym(""); }

}  // namespace

// Frees the value; objects held by object atoms go with it, except those that the value taking
// its place holds as well.
void xmltree_value_free(t_xmltree_node *x, const t_atom *keep, long nkeep) {
    if (x->value) {
        for (int32_t i = 0; i < x->valuecount; ++i) {
            if (x->value[i].a_type != A_OBJ) continue;
            t_object *o = x->value[i].a_w.w_obj;
            bool kept = false;
            // Objects are matched by pointer. When the atoms A and B are replaced by B alone, A is
            // freed and B lives on in the new value.
            for (long k = 0; k < nkeep && !kept; ++k) kept = keep[k].a_type == A_OBJ && keep[k].a_w.w_obj == o;
            if (!kept && object_isalive_valid(o)) freeobject(o);
        }
        sysmem_freeptr(x->value);
    }
    if (x->valuetext) sysmem_freeptr(x->valuetext);
    // Leaves the node in the state of having no value, so a second call finds nothing to free and
    // a caller that fails after this point still leaves a consistent node.
    x->value = nullptr;
    x->valuecount = 0;
    x->valuetext = nullptr;
    x->valuekind = kNoValue;
}

std::string xmltree_value_text(t_xmltree_node *x) {
    if (x->valuekind == kText && x->valuetext) return x->valuetext;
    if (x->valuekind == kAtoms && x->value) {
        std::string s = atoms_text(x->value, x->valuecount);
        if (s.size() > kMaxValueText - 1) s.resize(kMaxValueText - 1);
        return s;
    }
    return std::string();
}

}  // namespace rux

using namespace rux;

extern "C" {

// The old value is freed first, so a null text simply clears the node and counts as success. If
// the allocation fails, the node is left without a value.
RUX_API t_rux_err xmltree_node_setnodevalasstring(t_xmltree_node *x, const char *text) {
    if (!x) return RUX_ERR_GENERIC;
    xmltree_value_free(x);
    if (!text) return RUX_ERR_NONE;
    const size_t len = std::strlen(text);
    x->valuetext = sysmem_newptr(len + 1);
    if (!x->valuetext) return RUX_ERR_OUT_OF_MEMORY;
    std::memcpy(x->valuetext, text, len + 1);
    // Set last, so that kText goes with a text that is allocated and filled.
    x->valuekind = kText;
    return RUX_ERR_NONE;
}

// No atoms, or a null list, clears the value. If the copy cannot be allocated, the function
// returns before the old value is touched.
RUX_API t_rux_err xmltree_node_nodevalue(t_xmltree_node *x, t_symbol *, long ac, t_atom *av) {
    if (!x) return RUX_ERR_GENERIC;
    // A new value may hold atoms of the old one: copy before freeing.
    t_atom *copy = nullptr;
    if (ac > 0 && av) {
        copy = reinterpret_cast<t_atom *>(sysmem_newptr(sizeof(t_atom) * static_cast<size_t>(ac)));
        if (!copy) return RUX_ERR_OUT_OF_MEMORY;
        std::memcpy(copy, av, sizeof(t_atom) * static_cast<size_t>(ac));
    }
    // The copy also serves as the keep list, so objects found in both the old and the new atoms
    // survive the change.
    xmltree_value_free(x, copy, copy ? ac : 0);
    if (!copy) return RUX_ERR_NONE;
    x->value = copy;
    x->valuecount = static_cast<int32_t>(ac);
    x->valuekind = kAtoms;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err xmltree_node_getnodevalue(t_xmltree_node *x, t_symbol *, long *ac, t_atom **av) {
    if (!x || !ac || !av) return RUX_ERR_GENERIC;
    // *ac and *av stay as the caller set them, so success alone does not mean that atoms came
    // back.
    if (x->valuekind == kNoValue) return RUX_ERR_NONE;
    hand_out(value_atoms(x), ac, av);
    return RUX_ERR_NONE;
}

// *size goes in as the room in *text and comes out as the bytes used, terminator included. "hello"
// put into 4 bytes gives "hel" and 4; put into 10 bytes it gives the whole word and 6. With no
// buffer or no room given, a block of the exact size is allocated for the caller.
RUX_API t_rux_err xmltree_node_getnodevalasstring(t_xmltree_node *x, long *size, char **text) {
    if (!x || !size || !text) return RUX_ERR_GENERIC;
    std::string s = xmltree_value_text(x);
    if (*size > 0 && *text) {
        size_t n = std::min(s.size(), static_cast<size_t>(*size - 1));
        std::memcpy(*text, s.data(), n);
        (*text)[n] = 0;
        *size = static_cast<long>(n + 1);
        return RUX_ERR_NONE;
    }
    *text = sysmem_newptr(s.size() + 1);
    if (!*text) {
        *size = 0;
        return RUX_ERR_OUT_OF_MEMORY;
    }
    std::memcpy(*text, s.c_str(), s.size() + 1);
    *size = static_cast<long>(s.size() + 1);
    return RUX_ERR_NONE;
}

// Takes the first atom, though a text is tokenized in full to get it. Without a value the answer
// is the empty symbol.
RUX_API t_symbol *xmltree_node_getnodevalue_sym(t_xmltree_node *x) {
    std::vector<t_atom> a = x ? value_atoms(x) : std::vector<t_atom>();
    return a.empty() ? gensym("") : atom_getsym(&a[0]);
}

RUX_API t_atom_long xmltree_node_getnodevalue_long(t_xmltree_node *x) {
    std::vector<t_atom> a = x ? value_atoms(x) : std::vector<t_atom>();
    return a.empty() ? 0 : atom_getlong(&a[0]);
}

RUX_API t_atom_float xmltree_node_getnodevalue_float(t_xmltree_node *x) {
    std::vector<t_atom> a = x ? value_atoms(x) : std::vector<t_atom>();
    return a.empty() ? 0.0f : atom_getfloat(&a[0]);
}

// The atom can live on the stack because xmltree_node_nodevalue copies it.
RUX_API t_rux_err xmltree_node_nodevalue_sym(t_xmltree_node *x, t_symbol *value) {
    if (!x) return RUX_ERR_GENERIC;
    t_atom a;
    atom_setsym(&a, value);
    return xmltree_node_nodevalue(x, nullptr, 1, &a);
}

RUX_API t_rux_err xmltree_node_nodevalue_long(t_xmltree_node *x, t_atom_long value) {
    if (!x) return RUX_ERR_GENERIC;
    t_atom a;
    atom_setlong(&a, value);
    return xmltree_node_nodevalue(x, nullptr, 1, &a);
}

RUX_API t_rux_err xmltree_node_nodevalue_float(t_xmltree_node *x, t_atom_float value) {
    if (!x) return RUX_ERR_GENERIC;
    t_atom a;
    atom_setfloat(&a, value);
    return xmltree_node_nodevalue(x, nullptr, 1, &a);
}

RUX_API long xmltree_node_getnodevalue_sym_array(t_xmltree_node *x, long max, t_symbol **vals) {
    return get_array(x, max, vals, sym_or_empty);
}

RUX_API long xmltree_node_getnodevalue_long_array(t_xmltree_node *x, long max, t_atom_long *vals) {
    return get_array(x, max, vals, [](const t_atom *a) { return atom_getlong(a); });
}

RUX_API long xmltree_node_getnodevalue_float_array(t_xmltree_node *x, long max, t_atom_float *vals) {
    return get_array(x, max, vals, [](const t_atom *a) { return atom_getfloat(a); });
}

RUX_API t_rux_err xmltree_node_nodevalue_sym_array(t_xmltree_node *x, long count, t_symbol **vals) {
    return set_array(x, count, vals, [](t_atom *a, t_symbol *v) { atom_setsym(a, v); });
}

RUX_API t_rux_err xmltree_node_nodevalue_long_array(t_xmltree_node *x, long count, t_atom_long *vals) {
    return set_array(x, count, vals, [](t_atom *a, t_atom_long v) { atom_setlong(a, v); });
}

RUX_API t_rux_err xmltree_node_nodevalue_float_array(t_xmltree_node *x, long count, t_atom_float *vals) {
    return set_array(x, count, vals, [](t_atom *a, t_atom_float v) { atom_setfloat(a, v); });
}

}  // extern "C"
