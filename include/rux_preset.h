/* Taking part in presets: an object answers the message "preset" by writing the messages that
 * would restore its present state into the current preset buffer. Outside a store the buffer
 * does not exist and these calls do nothing. */
#ifndef RUX_PRESET_H
#define RUX_PRESET_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* Appends one message built from the format letters and the values that follow: 'o' an object,
 * 's' a symbol (both pointers), 'l' a long, 'f' a double. At most 30 atoms; an unknown letter ends
 * the message. The message starts with the object, its class name and a selector, as in
 * preset_store("ossl", x, classname, gensym("int"), 7L). */
RUX_API void preset_store(const char *fmt, ...);
/* Appends: object, its class name, "set", value. */
RUX_API void preset_set(t_object *obj, t_atom_long value);
/* Appends: object, its class name, "int", value. */
RUX_API void preset_int(t_object *obj, t_atom_long value);

RUX_END_DECLS

#endif
