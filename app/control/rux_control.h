// The control object "rux": the one object that receives the messages addressed to the
// application, whose class attributes are the preferences.
#pragma once

#include <cstdint>

#include "rux_types.h"
#include "rux_object.h"

namespace rux {

struct t_rux {
    t_object ob;
    t_object *activewindow;  // the active document window
    t_atom_long eventinterval;  // the event timer's period in ms
    t_symbol *fontpanelfontname;
    float fontpanelfontsize;
    char fontpanelfontface;
    double fontpanelfontcolor[4];
    t_atom_long quitting;  // 1 while a quit is under way
};

// Makes the object maker and "#N", the class "rux" and its one instance (bound to "rux",
// registered in "nobox"), "g_rux_newest", the preference defaults and the class "dll". Once.
void rux_init();
// The class "rux" (null before rux_init).
t_class *rux_class();

// The sleep interval of the main loop in ms (2 at start).
int32_t rux_sleepinterval();
void rux_setsleepinterval(int32_t ms);
// The option "noloadbangdisable" of the text preference files (off at start).
bool rux_noloadbangdisable();
// Whether "hidecursor" has the pointer hidden.
bool rux_cursorshown();
// The default patcher size of "setdefaultpatcherwidth" and "setdefaultpatcherheight".
int16_t rux_defaultpatcherwidth();
int16_t rux_defaultpatcherheight();
// Non-zero when "ruxinwmenu" 0 keeps the console's command out of the menu-bar object's menus.
char rux_noruxinwmenu();

// Get-and-reply: sends one atom to the thing of `receiver` through its own method for "int"
// (a long) or "float" (a float); nothing when the symbol names no object or the object has no
// such method.
void rux_reply(t_symbol *receiver, const t_atom &value);
void rux_reply_long(t_symbol *receiver, t_atom_long value);
void rux_reply_float(t_symbol *receiver, double value);
// Sends the message to the thing of `receiver` through its own method for the selector; nothing
// when the symbol names no live object or the object has no such method.
void rux_send(t_symbol *receiver, t_symbol *selector, long ac, t_atom *av);

// The options-changed flag: set when the preferences must be saved.
bool rux_optionsdirty();
void rux_setoptionsdirty(bool dirty);
// The snap-to-grid state, the thing of "g_rux_snaptogrid".
int32_t *rux_snaptogrid_state();

}  // namespace rux

extern "C" {
// Applies the preference disablewindowanimation to the system's window animation (none here).
void main_setwindowanimation(void);
// Sends "refresh" to the owner of every top-level window (deferred at low priority).
void toplevelwindows_refresh(void);
// The preference allwindowsactive changed: every document window follows it.
void toplevelwindows_allwindowsactive(long value);
}
