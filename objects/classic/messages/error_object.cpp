// "error": while on, puts out every error that objects post, as the message "error" followed by
// the poster's post name with ":" and the words of the text.
#include "rux_error.h"
#include "rux_outlet.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "objects/classic/classic.h"
#include "objects/classic/messages/messages.h"

namespace rux {

namespace {

// Switches listening through error_int, which float input and the creation argument also go
// through, and passes the atoms of each error it is handed to its outlet unchanged. The on field
// mirrors the object's place in the subscriber list, so the two must change together.
struct t_error {
    t_object ob;
    t_atom_long on;
};

t_classhandle g_error = nullptr;

void *error_int(t_error *x, long n) {
    t_atom_long on = n != 0 ? 1 : 0;
    // error_subscribe adds an entry on every call: without this test a second 1 would deliver each
    // error twice, and one 0 would remove only one entry.
    if (on == x->on) return nullptr;
    x->on = on;
    if (on)
        error_subscribe(&x->ob);
    else
        error_unsubscribe(&x->ob);
    return nullptr;
}

void *error_float(t_error *x, double f) { return error_int(x, float_to_long(f)); }

void *error_error(t_error *x, t_symbol *, long ac, t_atom *av) {
    outlet_anything(x->ob.outlets, gensym("error"), static_cast<short>(ac), av);
    return nullptr;
}

void *error_assist(t_error *, void *, long kind, long, char *dst) {
    classic_assist(dst, "%s", kind == 1 ? " 1 Turns Error Listening On, 0 Turns It Off" : " Error Message Output");
    return nullptr;
}

void *error_free(t_error *x) {
    // The subscriber list keeps a bare pointer, so the entry must go before the object does.
    if (x->on) error_unsubscribe(&x->ob);
    return nullptr;
}

void define() {
    classic_defineclass("error", reinterpret_cast<t_method>(error_free), sizeof(t_error));
    classic_addmess(error_int, "int", "\x01");
    classic_addmess(error_float, "float", "\x02");
    classic_addmess(error_error, "error", "\x08");
    classic_addmess(error_assist, "assist", "\x09");
}

}  // namespace

void *error_new(long on) {
    auto *x = static_cast<t_error *>(classic_newobject(&g_error, define));
    if (!x) return nullptr;
    x->on = 0;
    outlet_new(x, nullptr);
    // Needs on to be 0 still, or error_int would return before subscribing; the outlet is made
    // first because errors can arrive from here on.
    if (on) error_int(x, 1);
    return x;
}

}  // namespace rux
