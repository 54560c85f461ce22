/* The clipboard as the patcher model sees it: the class "clipboard" in "nobox" (made for one use
 * with object_new, sent a message or two, freed) and the two functions below. Data types are
 * bits: 1 any text, 2 older patcher text, 4 a patcher as JSON (plain or compressed), 8 a
 * picture, 16 an attribute set as JSON. */
#ifndef RUX_CLIPBOARD_H
#define RUX_CLIPBOARD_H

#include "rux_types.h"
#include "rux_jgraphics.h"

RUX_BEGIN_DECLS

/* The set of data-type bits the clipboard holds now. */
RUX_API long clipboard_getdatatypes(void);
/* A surface over the clipboard's 24-bit picture (it owns the pixels). 0, or -1 with a message
 * when there is no picture, it has another depth or it is damaged. */
RUX_API long clipboard_getimage(t_jsurface **out);

RUX_END_DECLS

#endif
