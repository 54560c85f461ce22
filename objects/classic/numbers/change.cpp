// "change": passes a number on only when it differs from the previous one (compared as 32-bit
// floats), and reports transitions between zero and non-zero.
#include "rux_atom.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/numbers/storage.h"

namespace rux {

namespace {

// Compares each number with the stored one and acts only on a difference. change_int and
// change_float wrap their input in an atom, and input() updates the state, reports zero
// transitions and then lets the mode decide what leaves the left outlet: the number itself, 1 for
// a rise, or -1 for a fall. Whether the object works with ints or floats is fixed at creation,
// while the mode can be changed later by message.
constexpr char kEvery = 0;
constexpr char kDecreases = 1;
constexpr char kIncreases = 2;

struct t_change {
    t_object ob;
    char mode;
    // Whether the last accepted number was non-zero; input() checks it to detect transitions.
    char nonzero;
    char isfloat;
    t_atom stored;
    t_outlet *right;
    t_outlet *middle;
    t_outlet *left;
};

t_classhandle g_change = nullptr;

// Large ints lose precision here: 16777216 and 16777217 become the same float, so going from one
// to the other does not count as a change.
float as_float(const t_atom &a) {
    return a.a_type == A_FLOAT ? a.a_w.w_float : static_cast<float>(a.a_w.w_long);
}

bool is_zero(const t_atom &a) { return a.a_type == A_FLOAT ? a.a_w.w_float == 0.0f : a.a_w.w_long == 0; }

char mode_of(t_symbol *s) {
    if (s == gensym("+")) return kIncreases;
    if (s == gensym("-")) return kDecreases;
    return kEvery;
}

void input(t_change *x, const t_atom &v) {
    float a = as_float(v), b = as_float(x->stored);
    // A NaN is neither greater nor less, so it ends up as 0 and is ignored like an equal number.
    int cmp = a > b ? 1 : a < b ? -1 : 0;
    if (cmp == 0) return;
    // The state is updated before any output, so a number fed back from an outlet is compared with
    // the new value.
    x->stored = v;
    bool was = x->nonzero != 0;
    bool now = !is_zero(v);
    x->nonzero = now ? 1 : 0;
    // Transitions are reported before the left outlet: going from 0 to 5 sends 1 from the middle
    // and then 5 from the left, and going back sends 1 from the right and then 0.
    if (was && !now) outlet_int(x->right, 1);
    if (!was && now) outlet_int(x->middle, 1);
    switch (x->mode) {
    case kEvery:
        if (v.a_type == A_FLOAT)
            outlet_float(x->left, v.a_w.w_float);
        else
            outlet_int(x->left, v.a_w.w_long);
        break;
    // Going from 3 to 7 sends 1, not 7. Going from 7 to 3 sends nothing here, but 3 is still
    // stored for the next comparison.
    case kIncreases:
        if (cmp == 1) outlet_int(x->left, 1);
        break;
    case kDecreases:
        if (cmp == -1) outlet_int(x->left, -1);
        break;
    }
}

void *change_int(t_change *x, long n) {
    t_atom a;
    atom_setlong(&a, static_cast<t_atom_long>(n));
    input(x, a);
    return nullptr;
}

void *change_float(t_change *x, double f) {
    t_atom a;
    // Without float mode the number is converted before the comparison, so a difference lost in
    // conversion produces no output.
    if (x->isfloat)
        atom_setfloat(&a, f);
    else
        atom_setlong(&a, float_to_long(f));
    input(x, a);
    return nullptr;
}

// Changes the number to compare with and sends nothing; an argument that is not a number is
// ignored.
void *change_set(t_change *x, t_symbol *, long ac, t_atom *av) {
    if (ac >= 1 && (av[0].a_type == A_LONG || av[0].a_type == A_FLOAT)) x->stored = av[0];
    return nullptr;
}

void *change_mode(t_change *x, t_symbol *s) {
    x->mode = mode_of(s);
    return nullptr;
}

void *change_assist(t_change *, void *, long kind, long index, char *dst) {
    static const char *const outlets[] = {" Number if it Changes", " 1 for Logical Transition from 0 to Non-Zero",
                                          " 1 for Logical Transition from Non-Zero to 0", nullptr};
    classic_assist(dst, "%s", kind == 1 ? (index == 0 ? " Repeated to Output if Number Changes" : "")
                                        : classic_pick(outlets, index));
    return nullptr;
}

void define() {
    classic_defineclass("change", nullptr, sizeof(t_change));
    classic_addmess(change_int, "int", "\x01");
    classic_addmess(change_float, "float", "\x02");
    classic_addmess(change_set, "set", "\x08");
    classic_addmess(change_mode, "mode", "\x07");
    classic_addmess(change_assist, "assist", "\x09");
}

}  // namespace

void *change_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_change *>(classic_newobject(&g_change, define));
    if (!x) return nullptr;
    // The default is 0, so a 0 arriving first is not a change.
    atom_setlong(&x->stored, 0);
    long i = 0;
    // A leading number is optional: 5.0 + gives float mode, a stored 5.0 and rises only, while +
    // alone is read as the mode with i still 0.
    if (ac >= 1 && (av[0].a_type == A_LONG || av[0].a_type == A_FLOAT)) {
        x->stored = av[0];
        x->isfloat = av[0].a_type == A_FLOAT ? 1 : 0;
        i = 1;
    }
    x->nonzero = is_zero(x->stored) ? 0 : 1;
    x->mode = i < ac && av[i].a_type == A_SYM ? mode_of(av[i].a_w.w_sym) : kEvery;
    x->right = outlet_new(x, "int");
    x->middle = outlet_new(x, "int");
    x->left = outlet_new(x, x->isfloat ? "float" : "int");
    return x;
}

}  // namespace rux
