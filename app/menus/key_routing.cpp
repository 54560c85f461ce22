// Key events of the patcher windows go out of the listener outlets of the "key" and "keyup"
// objects, which reach every such object at once.
#include "rux_keyrouting.h"

#include "kernel/messages/outlet.h"
#include "objects/classic/patchers/keys.h"

namespace rux {

namespace {

enum Fan { kCharacter, kPlatform, kModifiers, kIndependent };

// Events carrying this caller bit are meant for nobody.
constexpr long kIgnoreBit = 0x200;

bool listened(t_outlet *fan) { return fan && fan->connections; }

bool anyone(t_outlet *const *fans, int count) {
    for (int i = 0; i < count; ++i)
        if (listened(fans[i])) return true;
    return false;
}

// The caller's modifier bits in the layout of the objects' modifier outlet.
long outlet_modifiers(long mods) {
    static const struct {
        long from, to;
    } kMap[] = {{0x1, 0x100}, {0x2, 0x200}, {0x100, 0x400}, {0x8, 0x800}, {0x4, 0x1000}};
    long out = 0;
    for (const auto &m : kMap)
        if (mods & m.from) out |= m.to;
    return out;
}

void send(t_outlet *fan, long v) {
    if (fan) outlet_int(fan, static_cast<t_atom_long>(v));
}

// Right to left, so that a patch reading the character finds the other values already set.
void key_outputevent(t_outlet *const *fans, long character, long platformcode, long modifiers, long keycode) {
    if (modifiers & kIgnoreBit) return;
    send(fans[kIndependent], keycode);
    send(fans[kModifiers], outlet_modifiers(modifiers));
    if (platformcode != -1) send(fans[kPlatform], platformcode);
    if (character != 0) send(fans[kCharacter], character);
}

void key_outputplugkey(t_outlet *const *fans, long key, long modifiers) {
    send(fans[kModifiers], modifiers);
    send(fans[kPlatform], (key >> 8) & 0xFF);
    send(fans[kCharacter], key & 0xFF);
}

long deliver(bool keyup, long character, long platformcode, long modifiers, long keycode) {
    t_outlet *const *fans = key_fans(keyup);
    if (!anyone(fans, kKeyFans)) return 0;
    key_outputevent(fans, character, platformcode, modifiers, keycode);
    return 1;
}

}  // namespace

}  // namespace rux

extern "C" {

RUX_API long rux_unicodekeydown(long character, long platformcode, long modifiers, long keycode) {
    return rux::deliver(false, character, platformcode, modifiers, keycode);
}

RUX_API long rux_unicodekeyup(long character, long platformcode, long modifiers, long keycode) {
    return rux::deliver(true, character, platformcode, modifiers, keycode);
}

RUX_API long plug_dokey(unsigned short character, long, unsigned short modifiers) {
    t_outlet *const *fans = rux::key_fans(false);
    if (!rux::anyone(fans, rux::kModifiers + 1)) return 0;
    rux::key_outputplugkey(fans, (character & 0xFF) | 0xFF00, modifiers);
    return 1;
}

}  // extern "C"
