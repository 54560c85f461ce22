/* The modifier keys and mouse buttons held now. */
#ifndef RUX_JKEYBOARD_H
#define RUX_JKEYBOARD_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Modifier bits of key and mouse messages. */
enum {
    JKEYBOARD_MOD_COMMAND = 1,     /* the command key (control on this platform) */
    JKEYBOARD_MOD_SHIFT = 2,
    JKEYBOARD_MOD_CONTROL = 4,
    JKEYBOARD_MOD_ALT = 8,
    JKEYBOARD_MOD_LEFTBUTTON = 16,
    JKEYBOARD_MOD_RIGHTBUTTON = 32,
    JKEYBOARD_MOD_MIDDLEBUTTON = 64,
    JKEYBOARD_MOD_POPUPCLICK = 128, /* with the right button */
    JKEYBOARD_MOD_CAPSLOCK = 256
};

RUX_API long jkeyboard_getcurrentmodifiers(void);

RUX_END_DECLS

#endif
