// The state of the modifier keys, the period key and the mouse buttons at the moment of the
// call. Without a display nothing is down. Tests replace the source.
#pragma once

namespace rux {

struct SysKeyState {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool capslock = false;     // toggled on
    bool rightbutton = false;
    bool period = false;
    bool any = false;          // any key or button at all
};

using SysKeySource = SysKeyState (*)();

// The current state: from the installed source, else from the toolkit when a display is up.
SysKeyState sysinfo_keystate();
// Installs a source of key state (null restores the toolkit's).
void sysinfo_setkeysource(SysKeySource source);
// The scheduler's stop key: the period key with Ctrl.
bool sysinfo_stopkeydown();

// The centre of a rectangle of 16-bit coordinates, each half floored.
void sysinfo_rectcenter(int top, int left, int bottom, int right, int *h, int *v);

}  // namespace rux
