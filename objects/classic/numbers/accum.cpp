// "accum": a number that can be added to and multiplied, in an int mode (output rounded to the
// nearest integer, halves away from zero) and a float mode; the two modes are two classes of
// one name.
#include <cmath>

#include "rux_inlet.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/numbers/storage.h"

namespace rux {

namespace {

// Holds a running number as a double and changes it by setting, adding or multiplying. The left
// inlet stores and outputs, while the other two inlets and set change the value silently until the
// next output. Int and float mode share the struct and the multiply handler, but each has its own
// class handle and message table, and accum_new picks one from the first argument's type.
struct t_accum {
    t_object ob;
    t_outlet *outlet;
    t_inlet *middle;
    t_inlet *right;
    double value;
};

// The modes register different argument types for set and in1, so each needs a class of its own.
t_classhandle g_intmode = nullptr;
t_classhandle g_floatmode = nullptr;

const char *const kAssistIn[] = {" int Sets and Outputs Value, bang Outputs Value", " Add Input to Current Value",
                                 " Multiplies Current Value by Input", nullptr};

void *accum_assist(t_accum *, void *, long kind, long index, char *dst) {
    classic_assist(dst, "%s", kind == 1 ? classic_pick(kAssistIn, index) : " Accumulator Output");
    return nullptr;
}

// The factor is a float in both modes, so an int-mode value can also be scaled by a fraction.
void *accum_mul(t_accum *x, double f) {
    x->value *= f;
    return nullptr;
}

// Int mode.
void *int_bang(t_accum *x) {
    // Only the output is rounded, while the stored value keeps its fraction. Setting 2 and
    // multiplying by 1.25 stores 2.5 and outputs 3; multiplying by 2 then gives 5, not 6. A value
    // of -2.5 outputs -3.
    outlet_int(x->outlet, float_to_long(std::round(x->value)));
    return nullptr;
}

void *int_int(t_accum *x, long n) {
    x->value = static_cast<double>(n);
    return int_bang(x);
}

// The fraction is kept here too: 2.7 outputs 3 but stays 2.7 for later sums and products.
void *int_float(t_accum *x, double f) {
    x->value = f;
    return int_bang(x);
}

void *int_set(t_accum *x, long n) {
    x->value = static_cast<double>(n);
    return nullptr;
}

// In int mode the amount added is a whole number, though the sum may already have a fraction.
void *int_add(t_accum *x, long n) {
    x->value += static_cast<double>(n);
    return nullptr;
}

// Float mode.
void *float_bang(t_accum *x) {
    outlet_float(x->outlet, x->value);
    return nullptr;
}

void *float_float(t_accum *x, double f) {
    x->value = f;
    return float_bang(x);
}

// Goes through float_float, so an int sets the value and is output as a float.
void *float_int(t_accum *x, long n) { return float_float(x, static_cast<double>(n)); }

void *float_set(t_accum *x, double f) {
    x->value = f;
    return nullptr;
}

void *float_add(t_accum *x, double f) {
    x->value += f;
    return nullptr;
}

void define_int() {
    classic_defineclass("accum", nullptr, sizeof(t_accum));
    classic_addmess(int_bang, "bang");
    classic_addmess(int_int, "int", "\x01");
    classic_addmess(int_float, "float", "\x02");
    classic_addmess(int_set, "set", "\x01");
    classic_addmess(int_add, "in1", "\x01");
    classic_addmess(accum_mul, "in2", "\x02");
    classic_addmess(accum_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

void define_float() {
    classic_defineclass("accum", nullptr, sizeof(t_accum));
    classic_addmess(float_bang, "bang");
    classic_addmess(float_int, "int", "\x01");
    classic_addmess(float_float, "float", "\x02");
    classic_addmess(float_set, "set", "\x02");
    classic_addmess(float_add, "in1", "\x02");
    classic_addmess(accum_mul, "in2", "\x02");
    classic_addmess(accum_assist, "assist", "\x09");
    classic_addmess(stdinletinfo, "inletinfo", "\x09");
}

}  // namespace

void *accum_new(t_symbol *, long ac, t_atom *av) {
    bool floatmode = false;
    double value = 0.0;
    // An int argument of 3 selects int mode and a float argument of 3.0 float mode, each starting
    // at 3. Without an argument the object starts in int mode at 0, and any other type is refused
    // before an object is created.
    if (ac >= 1) {
        if (av[0].a_type == A_LONG) {
            value = static_cast<double>(av[0].a_w.w_long);
        } else if (av[0].a_type == A_FLOAT) {
            floatmode = true;
            value = av[0].a_w.w_float;
        } else {
            error("accum: bad input arg");
            return nullptr;
        }
    }
    auto *x = static_cast<t_accum *>(
        floatmode ? classic_newobject(&g_floatmode, define_float) : classic_newobject(&g_intmode, define_int));
    if (!x) return nullptr;
    x->value = value;
    x->outlet = outlet_new(x, floatmode ? "float" : "int");
    // The right inlet is made before the middle one.
    x->right = inlet4(x, x, "float", "in2");
    // The inlet has to deliver the type that the chosen class registered for in1: float for
    // float_add, int for int_add.
    x->middle = floatmode ? inlet4(x, x, "float", "in1") : intin(x, 1);
    return x;
}

}  // namespace rux
