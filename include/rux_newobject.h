/* Boxes made from a line of attribute text: "@ruxclass" names the box class, the other "@"
 * names its attributes ("@patching_rect 5 5 100 20 @text \"+ 1\""). The text becomes the box
 * dictionary that the patcher's "newobject" message makes a box from. */
#ifndef RUX_NEWOBJECT_H
#define RUX_NEWOBJECT_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Formats the attribute text (cut at 4,095 characters) and makes the box in the patcher; the
 * new box, or null when the patcher refuses it. */
RUX_API t_object *newobject_sprintf(t_object *patcher, const char *fmt, ...) RUX_PRINTF(2, 3);
/* Sends the patcher "newobject" with the dictionary (which holds the box under "box"); the box
 * the patcher answers, or null. */
RUX_API t_object *newobject_fromdictionary(t_object *patcher, t_dictionary *d);

RUX_END_DECLS

#endif
