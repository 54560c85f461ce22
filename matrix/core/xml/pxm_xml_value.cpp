// Node values: a list of atoms or a text, each read as the other on demand, whole (no limit
// on the atoms of a text or the text of atoms), and the typed forms of both.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pxm_atom.h"
#include "pxm_memory.h"
#include "matrix/core/xml/pxm_xml_internal.h"
#include "rux_binbuf.h"

namespace pxm {

namespace {

// The token room readatom needs.
constexpr size_t kTokenRoom = 32768;

// Byte size of n atoms. The block is allocated and freed through this one helper, so the size
// given back to pxm_freebytes matches the size asked for as long as valuecount still holds the
// count it was allocated with.
long atom_bytes(long n) { return n * static_cast<long>(sizeof(t_atom)); }

// The atoms of a text, as the runtime's atom reader reads them.
std::vector<t_atom> atoms_of_text(const char *text) {
    std::vector<t_atom> out;
    if (!text || !*text) return out;
    std::vector<char> token(kTokenRoom);
    // The reader takes a non-const cursor and moves it and pos forward on each call, so the loop
    // below ends when it finds no further atom before length. The length leaves out the closing
    // zero byte.
    char *cursor = const_cast<char *>(text);
    long pos = 0;
    const long length = static_cast<long>(std::strlen(text));
    t_atom a;
    while (readatom(token.data(), &cursor, &pos, length, &a)) out.push_back(a);
    return out;
}

// The value's atoms, whatever its kind; false when the node has no value.
bool value_atoms(const t_pxm_xml_node *x, std::vector<t_atom> &out) {
    if (x->valuekind == kAtomValue) {
        // An atom value without atoms still counts as a value: out stays empty and the result is
        // true, which callers tell apart from a node with no value at all.
        if (x->value && x->valuecount > 0) out.assign(x->value, x->value + x->valuecount);
        return true;
    }
    if (x->valuekind == kTextValue) {
        out = atoms_of_text(x->valuestring);
        return true;
    }
    return false;
}

// Appends f with at most six decimals and its trailing zeros cut. The cut stops at the decimal
// point, which is kept so that the text still reads as a float and not as an integer: 100 prints
// as "100.000000" and becomes "100.". Anything that rounds to zero at six decimals, such as
// 0.0000001, comes out as "0.". The largest float needs 39 digits, the point and six decimals, 46
// characters, so the buffer holds any value.
void float_text(std::string &out, float f) {
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(f));
    if (n <= 0) return;
    // Zero digits go from the end, never the first character: 2 gives "2.", 0.5 "0.5".
    while (n > 1 && buffer[n - 1] == '0') --n;
    out.append(buffer, static_cast<size_t>(n));
}

// The first atom of a fresh copy of the value, or none.
template <typename T, typename Get> T first_of(t_pxm_xml_node *x, T none, Get get) {
    std::vector<t_atom> atoms;
    if (!x || !value_atoms(x, atoms) || atoms.empty()) return none;
    return get(&atoms[0]);
}

// Fills vals with at most count converted atoms but returns how many the value has, which can be
// more than were written. With 5 atoms and a count of 3, three entries are set and 5 is returned,
// so a caller must not read vals up to the result without comparing it to count. A count of zero
// only asks for the size, though vals must still be non-null.
template <typename T, typename Get> long array_of(t_pxm_xml_node *x, long count, T *vals, Get get) {
    std::vector<t_atom> atoms;
    if (!x || !vals || !value_atoms(x, atoms)) return 0;
    const long n = static_cast<long>(atoms.size());
    for (long i = 0; i < std::min(count, n); ++i) vals[i] = get(&atoms[static_cast<size_t>(i)]);
    return n;
}

// Turns each plain value into an atom with set and stores the list through pxm_xml_node_nodevalue,
// which makes its own copy, so the vector may go away here. A zero or negative count gives an
// empty list, and that clears the node's value.
template <typename T, typename Set> t_pxm_result set_array(t_pxm_xml_node *x, long count, const T *vals, Set set) {
    if (!x || !vals) return PXM_ERR_GENERIC;
    std::vector<t_atom> atoms(static_cast<size_t>(std::max(count, 0L)));
    for (size_t i = 0; i < atoms.size(); ++i) set(&atoms[i], vals[i]);
    return pxm_xml_node_nodevalue(x, nullptr, static_cast<long>(atoms.size()), atoms.data());
}

}  // namespace

// Frees whichever form of value the node holds and leaves it with none. The node owns the objects
// its atoms name, so they are freed too, except those that also appear in keep. A caller that is
// about to store new atoms passes them as keep, because otherwise an object present in both lists
// would be dead in the new value.
void xml_value_clear(t_pxm_xml_node *x, const t_atom *keep, long nkeep) {
    if (x->value) {
        for (int32_t i = 0; i < x->valuecount; ++i) {
            const t_atom &a = x->value[i];
            if (a.a_type != A_OBJ || !a.a_w.w_obj) continue;
            // The checks below compare addresses only, so they are valid even for an object
            // already freed at an earlier index. The alive test comes last and passes over objects
            // that were freed elsewhere.
            t_object *o = a.a_w.w_obj;
            bool kept = false;
            for (long k = 0; k < nkeep && !kept; ++k) kept = keep[k].a_type == A_OBJ && keep[k].a_w.w_obj == o;
            // An object named twice is freed once.
            for (int32_t j = 0; j < i && !kept; ++j) kept = x->value[j].a_type == A_OBJ && x->value[j].a_w.w_obj == o;
            if (!kept && rux_object_isalive(o)) object_free(o);
        }
        pxm_freebytes(x->value, atom_bytes(x->valuecount));
    }
    // The block size is worked out again from the string length, so valuestring must stay exactly
    // as long as when it was allocated. Shortening it in place would hand back a wrong size.
    if (x->valuestring) pxm_freebytes(x->valuestring, static_cast<long>(std::strlen(x->valuestring)) + 1);
    x->value = nullptr;
    x->valuecount = 0;
    x->valuestring = nullptr;
    x->valuekind = kNoValue;
}

// Appends the atoms to out, separated by spaces, after whatever out already holds: the long 1, the
// float 2 and the symbol foo give "1 2. foo". Objects appear as their class name, and a dead or
// null one leaves only its separator.
void xml_atoms_text(std::string &out, const t_atom *av, long ac) {
    const size_t start = out.size();
    char number[32];
    for (long i = 0; i < ac; ++i) {
        const t_atom &a = av[i];
        switch (a.a_type) {
        case A_LONG:
            std::snprintf(number, sizeof number, "%ld ", static_cast<long>(a.a_w.w_long));
            out += number;
            break;
        case A_FLOAT:
            float_text(out, a.a_w.w_float);
            out += ' ';
            break;
        case A_SYM:
            if (a.a_w.w_sym) out += a.a_w.w_sym->name;
            out += ' ';
            break;
        case A_OBJ:
            if (a.a_w.w_obj && rux_object_isalive(a.a_w.w_obj)) out += object_classname(a.a_w.w_obj)->name;
            out += ' ';
            break;
        case A_DOLLAR:
            std::snprintf(number, sizeof number, "$%ld ", static_cast<long>(a.a_w.w_long));
            out += number;
            break;
        case A_DOLLSYM:
            out += '$';
            if (a.a_w.w_sym) out += a.a_w.w_sym->name;
            break;
        default: break;
        }
    }
    // Drops the separator after the last atom. The comparison with start protects a space that was
    // in out before the call when nothing was appended.
    if (out.size() > start && out.back() == ' ') out.pop_back();
}

// The value as text whatever its kind; a node without a value gives an empty string, the same as
// an empty text.
std::string xml_value_text(const t_pxm_xml_node *x) {
    std::string s;
    if (x->valuekind == kAtomValue && x->value) xml_atoms_text(s, x->value, x->valuecount);
    else if (x->valuekind == kTextValue && x->valuestring) s = x->valuestring;
    return s;
}

}  // namespace pxm

using namespace pxm;

extern "C" {

// Replaces the value with a copy of the given atoms; no atoms means no value. The copy is made
// before the old value is cleared, for two reasons: a failed allocation leaves the node as it was,
// and av may point into the node's own atoms.
PXM_API t_pxm_result pxm_xml_node_nodevalue(t_pxm_xml_node *x, void *, long ac, t_atom *av) {
    if (!x) return PXM_ERR_GENERIC;
    if (ac <= 0 || !av) {
        xml_value_clear(x);
        return PXM_ERR_NONE;
    }
    auto *copy = static_cast<t_atom *>(pxm_getbytes(atom_bytes(ac)));
    if (!copy) return PXM_ERR_OUT_OF_MEM;
    std::memcpy(copy, av, static_cast<size_t>(ac) * sizeof(t_atom));
    // Objects the new value names again stay alive.
    xml_value_clear(x, copy, ac);
    x->value = copy;
    x->valuecount = static_cast<int32_t>(ac);
    x->valuekind = kAtomValue;
    return PXM_ERR_NONE;
}

// Works in two modes. With a positive *ac and a non-null *av the caller's array is filled, cut to
// *ac atoms without notice; otherwise a new block is allocated, which the caller must free.
// Objects in the atoms are shared with the node, not copied. When the node has no value, *ac and
// *av keep what the caller put there, so both should be set beforehand.
PXM_API t_pxm_result pxm_xml_node_getnodevalue(t_pxm_xml_node *x, void *, long *ac, t_atom **av) {
    if (!x || !ac || !av) return PXM_ERR_GENERIC;
    std::vector<t_atom> atoms;
    if (!value_atoms(x, atoms)) return PXM_ERR_NONE;
    long n = static_cast<long>(atoms.size());
    if (*ac > 0 && *av) {
        n = std::min(n, *ac);
    } else {
        *av = n ? static_cast<t_atom *>(pxm_getbytes(atom_bytes(n))) : nullptr;
        if (!*av) n = 0;
    }
    if (n) std::memcpy(*av, atoms.data(), static_cast<size_t>(n) * sizeof(t_atom));
    *ac = n;
    return PXM_ERR_NONE;
}

// Stores a copy of the text, null counting as empty. As with atoms, the old value is cleared only
// after the copy exists, so text may be the node's own valuestring.
PXM_API t_pxm_result pxm_xml_node_setnodevalasstring(t_pxm_xml_node *x, const char *text) {
    if (!x) return PXM_ERR_GENERIC;
    if (!text) text = "";
    const size_t n = std::strlen(text);
    auto *copy = static_cast<char *>(pxm_getbytes(static_cast<long>(n) + 1));
    if (!copy) return PXM_ERR_OUT_OF_MEM;
    std::memcpy(copy, text, n + 1);
    xml_value_clear(x);
    x->valuestring = copy;
    x->valuekind = kTextValue;
    return PXM_ERR_NONE;
}

// Sizes here count the closing zero byte. For the value "abc", a caller's buffer of 10 gets the
// whole text and *size becomes 4, while a buffer of 3 gets "ab" and *size stays 3. Without a
// buffer, a block of 4 is allocated for the caller to free. A node without a value gives an empty
// string and a size of 1.
PXM_API t_pxm_result pxm_xml_node_getnodevalasstring(t_pxm_xml_node *x, long *size, char **text) {
    if (!x || !size || !text) return PXM_ERR_GENERIC;
    const std::string s = xml_value_text(x);
    const long whole = static_cast<long>(s.size()) + 1;
    if (*size > 0 && *text) {
        if (whole < *size) *size = whole;
    } else {
        *text = static_cast<char *>(pxm_getbytes(whole));
        if (!*text) {
            *size = 0;
            return PXM_ERR_OUT_OF_MEM;
        }
        *size = whole;
    }
    // At this point *size is at least 1 and at most the text length plus one, so neither the copy
    // nor the zero after it runs past either buffer.
    std::memcpy(*text, s.data(), static_cast<size_t>(*size - 1));
    (*text)[*size - 1] = 0;
    return PXM_ERR_NONE;
}

PXM_API t_pxm_result pxm_xml_node_nodevalue_long(t_pxm_xml_node *x, t_atom_long v) {
    t_atom a;
    pxm_atom_setlong(&a, v);
    return x ? pxm_xml_node_nodevalue(x, nullptr, 1, &a) : PXM_ERR_GENERIC;
}

PXM_API t_pxm_result pxm_xml_node_nodevalue_float(t_pxm_xml_node *x, t_atom_float v) {
    t_atom a;
    pxm_atom_setfloat(&a, v);
    return x ? pxm_xml_node_nodevalue(x, nullptr, 1, &a) : PXM_ERR_GENERIC;
}

PXM_API t_pxm_result pxm_xml_node_nodevalue_sym(t_pxm_xml_node *x, t_symbol *v) {
    t_atom a;
    pxm_atom_setsym(&a, v);
    return x ? pxm_xml_node_nodevalue(x, nullptr, 1, &a) : PXM_ERR_GENERIC;
}

PXM_API t_pxm_result pxm_xml_node_nodevalue_long_array(t_pxm_xml_node *x, long count, const t_atom_long *vals) {
    return set_array(x, count, vals, [](t_atom *a, t_atom_long v) { pxm_atom_setlong(a, v); });
}

PXM_API t_pxm_result pxm_xml_node_nodevalue_float_array(t_pxm_xml_node *x, long count, const t_atom_float *vals) {
    return set_array(x, count, vals, [](t_atom *a, t_atom_float v) { pxm_atom_setfloat(a, v); });
}

PXM_API t_pxm_result pxm_xml_node_nodevalue_sym_array(t_pxm_xml_node *x, long count, t_symbol **vals) {
    return set_array(x, count, vals, [](t_atom *a, t_symbol *v) { pxm_atom_setsym(a, v); });
}

PXM_API t_atom_long pxm_xml_node_getnodevalue_long(t_pxm_xml_node *x) {
    return first_of<t_atom_long>(x, 0, pxm_atom_getlong);
}

PXM_API t_atom_float pxm_xml_node_getnodevalue_float(t_pxm_xml_node *x) {
    return first_of<t_atom_float>(x, 0.f, pxm_atom_getfloat);
}

// Falls back to the empty symbol and not to null, so a missing value can be used as a symbol
// without a check.
PXM_API t_symbol *pxm_xml_node_getnodevalue_sym(t_pxm_xml_node *x) {
    return first_of<t_symbol *>(x, xml_syms().empty, pxm_atom_getsym);
}

PXM_API long pxm_xml_node_getnodevalue_long_array(t_pxm_xml_node *x, long count, t_atom_long *vals) {
    return array_of(x, count, vals, pxm_atom_getlong);
}

PXM_API long pxm_xml_node_getnodevalue_float_array(t_pxm_xml_node *x, long count, t_atom_float *vals) {
    return array_of(x, count, vals, pxm_atom_getfloat);
}

PXM_API long pxm_xml_node_getnodevalue_sym_array(t_pxm_xml_node *x, long count, t_symbol **vals) {
    return array_of(x, count, vals, pxm_atom_getsym);
}

}  // extern "C"
