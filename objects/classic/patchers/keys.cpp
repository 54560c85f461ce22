// "key" and "keyup": every key press (release) that the application receives comes out of every
// such object in every patcher. The objects hold no event themselves: each kind has four
// process-wide listener outlets without an owner, and each object connects its own four outlets
// to them, so one send reaches all objects of the kind.
#include "objects/classic/patchers/keys.h"

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "objects/classic/classic.h"

namespace rux {

namespace {

struct t_key {
    t_object ob;
    t_outlet *out[kKeyFans];  // leftmost first
};

struct Kind {
    const char *name;
    const char *texts[kKeyFans];
    t_class *cls;
    t_outlet *fans[kKeyFans];
};

Kind g_down = {"key",
               {"ASCII Code of Key Pressed", "Platform-Specific Keyboard Code of Key Pressed",
                "Modifier Keys of Key Pressed", "Platform-Independent Keyboard Code of Key Pressed"},
               nullptr,
               {}};
Kind g_up = {"keyup",
             {"ASCII Code of Key Released", "Platform-Specific Keyboard Code of Key Released",
              "Modifier Keys of Key Released", "Platform-Independent Keyboard Code of Key Released"},
             nullptr,
             {}};

Kind &kind_of(t_key *x) { return object_class(x) == g_up.cls ? g_up : g_down; }

void *key_assist(t_key *x, void *, long kind, long index, char *dst) {
    const Kind &k = kind_of(x);
    classic_assist(dst, "%s", kind == 2 && index >= 0 && index < kKeyFans ? k.texts[index] : "");
    return nullptr;
}

// Marks the class as one that reports the keyboard.
void *key_keyboard(t_key *) { return reinterpret_cast<void *>(1); }

void *key_free(t_key *x) {
    Kind &k = kind_of(x);
    for (int i = 0; i < kKeyFans; ++i)
        if (k.fans[i] && x->out[i]) outlet_rm(k.fans[i], x->out[i]);
    return nullptr;
}

void *make(Kind &k) {
    if (!k.cls) return nullptr;
    auto *x = static_cast<t_key *>(object_alloc(k.cls));
    if (!x) return nullptr;
    // Set again in case methods were added to the class since, moving its block.
    reinterpret_cast<t_messlist_header *>(k.cls->messlist)->noinlet = 1;
    for (int i = 0; i < kKeyFans; ++i)
        if (!k.fans[i]) k.fans[i] = outlet_new(nullptr, "int");
    for (int i = kKeyFans - 1; i >= 0; --i) x->out[i] = outlet_new(x, "int");
    for (int i = 0; i < kKeyFans; ++i)
        if (k.fans[i] && x->out[i]) outlet_add(k.fans[i], x->out[i]);
    return x;
}

void *new_down() { return make(g_down); }
void *new_up() { return make(g_up); }

void initclass(Kind &k, void *(*mnew)()) {
    if (k.cls) return;
    t_class *c = class_new(k.name, reinterpret_cast<t_method>(mnew), reinterpret_cast<t_method>(key_free),
                           sizeof(t_key), nullptr, 0);
    class_addmethod(c, reinterpret_cast<t_method>(key_assist), "assist", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(key_keyboard), "(keyboard)", A_CANT, 0);
    if (t_object *method = class_getmethod_object(c, gensym("(keyboard)")))
        object_addattr_parse(method, "documentable", gensym("long"), 0, "1");
    class_register(gensym("box"), c);
    reinterpret_cast<t_messlist_header *>(c->messlist)->noinlet = 1;
    k.cls = c;
}

}  // namespace

t_outlet *const *key_fans(bool keyup) { return keyup ? g_up.fans : g_down.fans; }

void *key_new() {
    key_initclass();
    return make(g_down);
}

void *keyup_new() {
    keyup_initclass();
    return make(g_up);
}

}  // namespace rux

extern "C" {

void key_initclass(void) { rux::initclass(rux::g_down, rux::new_down); }
void keyup_initclass(void) { rux::initclass(rux::g_up, rux::new_up); }

}  // extern "C"
