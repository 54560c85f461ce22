/* Calls kept for programs written against older interfaces: each does nothing, leaves its
 * outputs untouched and answers 0 (or null). */
#ifndef RUX_ZEROANSWER_H
#define RUX_ZEROANSWER_H

#include "rux_object.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

RUX_API void *callback_new(t_object *owner, t_symbol *selector);
RUX_API t_rux_err object_refpage_get_class_info(t_object *x, long *numtags, t_symbol ***tags);
RUX_API t_rux_err object_refpage_get_class_info_fromclassname(t_symbol *classname, long *numtags, t_symbol ***tags);
RUX_API long path_fileisresource(const char *name, short path);
RUX_API void *tabfromhandle(void *handle);

RUX_END_DECLS

#endif
