/* String objects: an object of the class "string" holding one zero-terminated text, with the
 * methods "getptr", "setptr", "getvalueof", "setvalueof", "getvaluetext", "setvaluetext" and
 * "object_clone" (called with object_method). */
#ifndef RUX_STRING_H
#define RUX_STRING_H

#include "rux_types.h"
#include "rux_object.h"

RUX_BEGIN_DECLS

typedef struct t_string t_string;

/* A new string object with a copy of the text (or no text for null). */
RUX_API t_string *string_new(const char *text);
/* The object's text, or null. */
RUX_API const char *string_getptr(t_string *x);

RUX_END_DECLS

#endif
