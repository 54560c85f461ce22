// "abs": the absolute value, as an int (the most negative int stays itself) or, in float mode,
// as a float.
#include <cstdint>

#include "rux_outlet.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/numbers/storage.h"

namespace rux {

namespace {

// Sends out the absolute value of each number, as an int or a float according to a mode that
// abs_new fixes from the type of the first argument. Both input handlers serve both modes and
// convert to the output type as needed.
constexpr int16_t kIntMode = 1;
constexpr int16_t kFloatMode = 2;

struct t_abs {
    t_object ob;
    int16_t mode;
    t_outlet *outlet;
};

t_classhandle g_abs = nullptr;

// Negating in unsigned arithmetic avoids signed overflow: -5 gives 5, and -2147483648 wraps round
// to itself.
t_atom_long int_abs(t_atom_long n) { return n < 0 ? static_cast<t_atom_long>(0u - static_cast<uint32_t>(n)) : n; }

void *abs_int(t_abs *x, long n) {
    // The int is widened to double before it is negated, so in float mode even the most negative
    // 32-bit int gets its true absolute value.
    if (x->mode == kFloatMode)
        outlet_float(x->outlet, n < 0 ? -static_cast<double>(n) : static_cast<double>(n));
    else
        outlet_int(x->outlet, int_abs(static_cast<t_atom_long>(n)));
    return nullptr;
}

void *abs_float(t_abs *x, double f) {
    // Negative zero also equals 0.0, so it goes out as plain zero. In int mode the float is
    // converted first and made positive afterwards.
    if (x->mode == kFloatMode)
        outlet_float(x->outlet, f == 0.0 ? 0.0 : f < 0 ? -f : f);
    else
        outlet_int(x->outlet, int_abs(float_to_long(f)));
    return nullptr;
}

void *abs_assist(t_abs *, void *, long kind, long, char *dst) {
    classic_assist(dst, "%s", kind == 1 ? " Input for Absolute Value" : " Absolute Value of Input");
    return nullptr;
}

void define() {
    classic_defineclass("abs", nullptr, sizeof(t_abs));
    classic_addmess(abs_int, "int", "\x01");
    classic_addmess(abs_float, "float", "\x02");
    classic_addmess(abs_assist, "assist", "\x09");
}

}  // namespace

void *abs_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_abs *>(classic_newobject(&g_abs, define));
    if (!x) return nullptr;
    // Only the argument's type counts, not its value; with no argument or another type the object
    // works in int mode.
    x->mode = ac >= 1 && av[0].a_type == A_FLOAT ? kFloatMode : kIntMode;
    x->outlet = outlet_new(x, x->mode == kFloatMode ? "float" : "int");
    return x;
}

}  // namespace rux
