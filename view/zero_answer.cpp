// Calls that older programs may still link against: nothing to do, and 0 to answer.
#include "rux_zeroanswer.h"

extern "C" {

RUX_API void *callback_new(t_object *, t_symbol *) { return nullptr; }
RUX_API t_rux_err object_refpage_get_class_info(t_object *, long *, t_symbol ***) { return 0; }
RUX_API t_rux_err object_refpage_get_class_info_fromclassname(t_symbol *, long *, t_symbol ***) { return 0; }
RUX_API long path_fileisresource(const char *, short) { return 0; }
RUX_API void *tabfromhandle(void *) { return nullptr; }

}  // extern "C"
