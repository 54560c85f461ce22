// Setting and reading atoms, argument fetchers, type tests and equality.
#include <cmath>
#include <cstdio>

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "atom_internal.h"
#include "kernel/objects/object_internal.h"
#include "system/info/post.h"

namespace rux {

t_symbol *sym_empty() {
    static t_symbol *const s = gensym("");
    return s;
}

// Liveness is tested before the class name is read, since the pointer may outlive its object. The
// text returned belongs to the symbol and is not the caller's to free.
const char *atom_objectname(const void *o) {
    if (!object_isalive_valid(o)) return "";
    t_symbol *name = object_classname(const_cast<void *>(o));
    return name && name->name ? name->name : "";
}

namespace {

// The class of an object atom is `name`. Only objects the registry knows are read.
bool atom_isclass(const t_atom *a, t_symbol *name) {
    // The type tag decides which union member is valid, so it must be tested before w_obj is read.
    if (!a || a->a_type != A_OBJ || !a->a_w.w_obj) return false;
    if (!object_isalive_valid(a->a_w.w_obj)) return false;
    return object_classname_compare(a->a_w.w_obj, name) != 0;
}

// Reads w_sym without looking at the tag, so callers must already be in the A_SYM case.
const char *symbol_name(const t_atom *a) { return a->a_w.w_sym ? a->a_w.w_sym->name : ""; }

}  // namespace

// Symbols compare by pointer, which is enough because gensym interns them. Object atoms match none
// of the pairs, so two atoms holding the same object are unequal, as are two null atom pointers.
bool atom_equal(const t_atom *a, const t_atom *b) {
    if (!a || !b) return false;
    if (a->a_type == A_SYM && b->a_type == A_SYM) return a->a_w.w_sym == b->a_w.w_sym;
    if (a->a_type == A_LONG && b->a_type == A_LONG) return a->a_w.w_long == b->a_w.w_long;
    if (a->a_type == A_FLOAT && b->a_type == A_FLOAT) return a->a_w.w_float == b->a_w.w_float;
    // Converting the integer to a 32-bit float would make 16777217 equal to 16777216; the wider
    // type keeps them apart.
    if (a->a_type == A_LONG && b->a_type == A_FLOAT)
        return static_cast<long double>(a->a_w.w_long) == static_cast<long double>(b->a_w.w_float);
    if (a->a_type == A_FLOAT && b->a_type == A_LONG)
        return static_cast<long double>(a->a_w.w_float) == static_cast<long double>(b->a_w.w_long);
    return false;
}

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API t_rux_err atom_setlong(t_atom *a, t_atom_long b) {
    if (!a) return RUX_ERR_INVALID_PTR;
    a->a_type = A_LONG;
    a->a_w.w_long = b;
    return RUX_ERR_NONE;
}

RUX_API t_rux_err atom_setfloat(t_atom *a, double b) {
    if (!a) return RUX_ERR_INVALID_PTR;
    a->a_type = A_FLOAT;
    // Precision is lost here if t_atom_float is narrower than double.
    a->a_w.w_float = static_cast<t_atom_float>(b);
    return RUX_ERR_NONE;
}

// A null symbol is stored as given: atom_getsym then hands back null, while the numeric getters
// read it as empty text.
RUX_API t_rux_err atom_setsym(t_atom *a, t_symbol *b) {
    if (!a) return RUX_ERR_INVALID_PTR;
    a->a_type = A_SYM;
    a->a_w.w_sym = b;
    return RUX_ERR_NONE;
}

// Only the pointer is kept, with no liveness check; atom_isclass makes that check when the atom is
// read.
RUX_API t_rux_err atom_setobj(t_atom *a, void *b) {
    if (!a) return RUX_ERR_INVALID_PTR;
    a->a_type = A_OBJ;
    a->a_w.w_obj = static_cast<t_object *>(b);
    return RUX_ERR_NONE;
}

// The atom must not be null, unlike in atom_getsym and atom_getobj. Integers come back unclamped,
// while floats and symbols are limited to the 32-bit range.
RUX_API t_atom_long atom_getlong(const t_atom *a) {
    switch (a->a_type) {
    case A_LONG: return a->a_w.w_long;
    case A_FLOAT: {
        // Truncation toward zero; values outside the 32-bit range saturate, NaN gives 0.
        double v = std::trunc(static_cast<double>(a->a_w.w_float));
        // NaN fails both range comparisons below and would otherwise come out as INT32_MAX.
        if (std::isnan(v)) return 0;
        if (v >= -2147483648.0 && v <= 2147483647.0) return static_cast<t_atom_long>(v);
        return v < 0 ? INT32_MIN : INT32_MAX;
    }
    case A_SYM: {
        long value = 0;
        // A leading number is enough: "12abc" gives 12 and "3.7" gives 3. Only text that does not
        // start with a number reaches the warning.
        if (std::sscanf(symbol_name(a), "%ld", &value) == 1) {
            // Numbers past the 32-bit range read as its nearest end, as the tokenizer reads them.
            if (value > INT32_MAX) return INT32_MAX;
            if (value < INT32_MIN) return INT32_MIN;
            return static_cast<t_atom_long>(value);
        }
        post_warning("%s: bad number", symbol_name(a));
        return 0;
    }
    default: return 0;
    }
}

// Follows atom_getlong's rules for symbols and other types, but without clamping; the atom must
// not be null here either.
RUX_API t_atom_float atom_getfloat(const t_atom *a) {
    switch (a->a_type) {
    case A_LONG: return static_cast<t_atom_float>(a->a_w.w_long);
    case A_FLOAT: return a->a_w.w_float;
    case A_SYM: {
        float value = 0;
        if (std::sscanf(symbol_name(a), "%f", &value) == 1) return value;
        post_warning("%s: bad number", symbol_name(a));
        return 0;
    }
    default: return 0;
    }
}

// A wrong type or a null atom gives the empty symbol, so null comes back only when the atom itself
// holds it.
RUX_API t_symbol *atom_getsym(const t_atom *a) {
    if (!a || a->a_type != A_SYM) return sym_empty();
    return a->a_w.w_sym;
}

RUX_API void *atom_getobj(const t_atom *a) {
    if (!a || a->a_type != A_OBJ) return nullptr;
    return a->a_w.w_obj;
}

// Maps a float of 0 to 1 onto 0 to 255, truncating: 0.5 becomes 127.5, then 127. Integers are
// taken as already in that range and only clamped, so 300 gives 255.
RUX_API long atom_getcharfix(const t_atom *a) {
    double v = 0;
    if (a && a->a_type == A_LONG) v = a->a_w.w_long;
    else if (a && a->a_type == A_FLOAT) v = std::trunc(static_cast<double>(a->a_w.w_float) * 255.0);
    if (!(v > 0)) return 0;  // NaN too
    if (v > 255) return 255;
    return static_cast<long>(v);
}

RUX_API long atom_gettype(const t_atom *a) { return a ? a->a_type : 0; }

// On failure *c is left alone, so a caller can preset a default. An argument of another type is
// not a failure: it goes through atom_getlong's conversion.
RUX_API t_rux_err atom_arg_getlong(t_atom_long *c, long idx, long ac, const t_atom *av) {
    if (!c || !ac || !av || idx < 0 || idx >= ac) return RUX_ERR_GENERIC;
    *c = atom_getlong(av + idx);
    return RUX_ERR_NONE;
}

RUX_API t_rux_err atom_arg_getfloat(float *c, long idx, long ac, const t_atom *av) {
    if (!c || !ac || !av || idx < 0 || idx >= ac) return RUX_ERR_GENERIC;
    *c = atom_getfloat(av + idx);
    return RUX_ERR_NONE;
}

// The value passes through atom_getfloat, so a symbol such as "0.1" arrives with float precision
// only.
RUX_API t_rux_err atom_arg_getdouble(double *c, long idx, long ac, const t_atom *av) {
    if (!c || !ac || !av || idx < 0 || idx >= ac) return RUX_ERR_GENERIC;
    *c = static_cast<double>(atom_getfloat(av + idx));
    return RUX_ERR_NONE;
}

RUX_API t_rux_err atom_arg_getsym(t_symbol **c, long idx, long ac, const t_atom *av) {
    if (!c || !ac || !av || idx < 0 || idx >= ac) return RUX_ERR_GENERIC;
    *c = atom_getsym(av + idx);
    return RUX_ERR_NONE;
}

RUX_API long atomisstring(const t_atom *a) {
    static t_symbol *const name = gensym("string");
    return atom_isclass(a, name);
}

RUX_API long atomisatomarray(const t_atom *a) {
    static t_symbol *const name = gensym("atomarray");
    return atom_isclass(a, name);
}

RUX_API long atomisdictionary(const t_atom *a) {
    static t_symbol *const name = gensym("dictionary");
    return atom_isclass(a, name);
}

}  // extern "C"
