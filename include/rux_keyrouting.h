/* Key events handed to the "key" and "keyup" objects of every patcher. */
#ifndef RUX_KEYROUTING_H
#define RUX_KEYROUTING_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* A key press (release) with its character (0: none), the toolkit's key code (-1: none), the
 * program's modifier bits and the program's key code. Sends, right to left, the program code,
 * the modifiers in the objects' layout, the toolkit code and the character to every "key"
 * ("keyup") object; an event whose modifiers carry 0x200 reaches nobody. Answers 1 while some
 * object of the kind exists, else 0. */
RUX_API long rux_unicodekeydown(long character, long platformcode, long modifiers, long keycode);
RUX_API long rux_unicodekeyup(long character, long platformcode, long modifiers, long keycode);

/* The older entry for plug-ins: sends the modifier word, 255 and the character's low byte to
 * the "key" objects, right to left. Answers 1 while some "key" object exists, else 0. */
RUX_API long plug_dokey(unsigned short character, long ignored, unsigned short modifiers);

RUX_END_DECLS

#endif
