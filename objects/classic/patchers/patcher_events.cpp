// loadbang, freebang, closebang and active: each puts out what its patcher tells it.
#include "objects/classic/patchers/patcher_events.h"

#include "rux_jkeyboard.h"
#include "rux_loadbang.h"
#include "rux_outlet.h"
#include "app/control/rux_control.h"
#include "objects/classic/classic.h"

namespace rux {

namespace {

// Each of the four classes is a bare t_object with one outlet and no other state. The public
// constructors pass a class handle and a define function to classic_newobject, and with_outlet
// then adds the outlet that the handlers send through. An event arrives as a message to a handler,
// which answers with a bang or, for active, with 1 or 0. Only loadbang's handler can stay silent,
// after asking the modifier query and the setting.
t_classhandle g_loadbang = nullptr;
t_classhandle g_freebang = nullptr;
t_classhandle g_closebang = nullptr;
t_classhandle g_active = nullptr;

// Never null: the setter puts the keyboard's query back when given null, so loadbang_loadbang
// calls it without a check.
long (*g_modifiers)() = jkeyboard_getcurrentmodifiers;

void *out_bang(t_object *x) {
    outlet_bang(x->outlets);
    return nullptr;
}

// Holding Control and Shift while a patcher loads holds its loadbangs back, unless the
// "noloadbangdisable" setting is on.
void *loadbang_loadbang(t_object *x) {
    long mods = g_modifiers();
    // Command counts as Control here, so Command with Shift holds the bang back just as Control
    // with Shift does, while either key alone does not.
    bool control = (mods & (JKEYBOARD_MOD_CONTROL | JKEYBOARD_MOD_COMMAND)) != 0;
    bool shift = (mods & JKEYBOARD_MOD_SHIFT) != 0;
    if (control && shift && !noloadbangdisable_get()) return nullptr;
    return out_bang(x);
}

void *loadbang_assist(t_object *, void *, long, long index, char *dst) {
    classic_assist(dst, "%s", index == 0 ? " Outputs bang When Patcher Window is Loaded" : "");
    return nullptr;
}

void define_loadbang() {
    classic_defineclass("loadbang", nullptr, sizeof(t_object));
    classic_addmess(loadbang_loadbang, "loadbang");
    // A bang or a double-click goes straight to out_bang, so the object still fires by hand while
    // the keys that silence "loadbang" are held.
    classic_addmess(out_bang, "bang");
    classic_addmess(out_bang, "dblclick", "\x09");
    classic_addmess(loadbang_assist, "assist", "\x09");
}

void *freebang_assist(t_object *, void *, long, long index, char *dst) {
    classic_assist(dst, "%s", index == 0 ? " Sends bang When Patcher Is Freed" : "");
    return nullptr;
}

void define_freebang() {
    classic_defineclass("freebang", nullptr, sizeof(t_object), true);
    classic_addmess(out_bang, "freebang", "\x09");
    classic_addmess(freebang_assist, "assist", "\x09");
}

void *closebang_assist(t_object *, void *, long, long index, char *dst) {
    classic_assist(dst, "%s", index == 0 ? " Sends bang When Patcher Window Is Closed" : "");
    return nullptr;
}

void define_closebang() {
    classic_defineclass("closebang", nullptr, sizeof(t_object), true);
    classic_addmess(out_bang, "bang");
    classic_addmess(closebang_assist, "assist", "\x09");
}

void *active_int(t_object *x, long n) {
    // Any nonzero number counts as active: 5 and -1 both put out 1, and only 0 puts out 0.
    outlet_int(x->outlets, n != 0 ? 1 : 0);
    return nullptr;
}

void *active_assist(t_object *, void *, long, long index, char *dst) {
    classic_assist(dst, "%s", index == 0 ? " 1 When Window Active, O When Window Inactive" : "");
    return nullptr;
}

void define_active() {
    classic_defineclass("active", nullptr, sizeof(t_object), true);
    classic_addmess(active_int, "int", "\x01");
    classic_addmess(active_assist, "assist", "\x09");
}

void *with_outlet(void *x, const char *type) {
    // A failed creation passes through as null, so the constructors can return the result without
    // a check of their own.
    if (x) outlet_new(x, type);
    return x;
}

}  // namespace

void loadbang_setmodifierquery(long (*query)()) { g_modifiers = query ? query : jkeyboard_getcurrentmodifiers; }

void *loadbang_new() { return with_outlet(classic_newobject(&g_loadbang, define_loadbang), "bang"); }
void *freebang_new() { return with_outlet(classic_newobject(&g_freebang, define_freebang), "bang"); }
void *closebang_new() { return with_outlet(classic_newobject(&g_closebang, define_closebang), "bang"); }
void *active_new() { return with_outlet(classic_newobject(&g_active, define_active), "int"); }

}  // namespace rux

extern "C" RUX_API long noloadbangdisable_get(void) { return rux::rux_noloadbangdisable() ? 1 : 0; }
